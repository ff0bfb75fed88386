// The resume sidecar: its file format, whether it belongs to a slot, and the
// places of a slot moved into edited scripts.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/system_vars.h"
#include "save/resume_sidecar.h"
#include "test_support.h"

namespace kv::save {
namespace {

int32_t OffsetOf(const std::string& script, const std::string& line) {
  const size_t at = script.find(std::string(1, '\0') + line + '\0');
  return at == std::string::npos ? -1 : static_cast<int32_t>(at + 1);
}

ScriptSource Scripts(const std::map<std::string, std::string>& scripts) {
  return [scripts](std::string_view name) -> std::optional<std::vector<uint8_t>> {
    auto it = scripts.find(std::string(name));
    if (it == scripts.end()) return std::nullopt;
    return std::vector<uint8_t>(it->second.begin(), it->second.end());
  };
}

// A game saved in "sub", called from "main", while the line "Two." waits for
// its click, after a choice whose "backto" point is kept.
struct Saved {
  std::string main = test::NulLines({";", "*call sub", "Back.", "\\"});
  std::string sub = test::NulLines({":top", "*backto", "One.", "\\", "Two.", "*se click", "Three.", "\\"});
  SlotFile file;
  std::vector<uint8_t> bytes;
  Sidecar sidecar;

  Saved() {
    file.names.loadedName = "sub";
    file.names.scriptName = "sub";
    file.record[kLineStart] = OffsetOf(sub, "Two.");
    file.record[kResumePos] = OffsetOf(sub, "*se click");
    file.s[sysvar::kChoiceReturn] = OffsetOf(sub, "*backto");
    file.record[kCallDepth] = 1;
    file.names.frameNames[0] = "main";
    file.record[kCallResume] = OffsetOf(main, "Back.");
    bytes = EncodeSlotFile(file);
    sidecar = MakeSidecar(file, 99, bytes, "demo", Scripts({{"main", main}, {"sub", sub}}));
  }
};

TEST(ResumeSidecar, RoundTripsAndRefusesEveryDamagedCopy) {
  const Saved saved;
  ASSERT_EQ(saved.sidecar.places.size(), 4u);
  const std::vector<uint8_t> bytes = EncodeSidecar(saved.sidecar);
  const Result<Sidecar> decoded = DecodeSidecar(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, saved.sidecar);

  // Cut anywhere, longer, or any bit flipped: refused, never half read.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeSidecar(std::span(bytes).first(n)).ok()) << n;
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(DecodeSidecar(longer).ok());
  for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
    std::vector<uint8_t> flipped = bytes;
    flipped[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    EXPECT_FALSE(DecodeSidecar(flipped).ok()) << bit;
  }
  // A later version is refused by name, before its checksum is looked at.
  std::vector<uint8_t> newer = bytes;
  newer[8] = 2;
  EXPECT_EQ(DecodeSidecar(newer).error(), "version 2 (this engine reads version 1)");
}

TEST(ResumeSidecar, MovesEveryPlaceIntoTheEditedScripts) {
  Saved saved;
  // A line above the call in "main"; in "sub" two lines above the place and
  // the waiting line translated.
  const std::string main = test::NulLines({";", "; new", "*call sub", "Back.", "\\"});
  const std::string sub =
      test::NulLines({":top", "*backto", "One.", "\\", "Inserted.", "\\", "Zwei.", "*se click", "Three.", "\\"});
  SlotFile file = saved.file;
  const SidecarOutcome outcome =
      ApplySidecar(saved.sidecar, 99, saved.bytes, "demo", Scripts({{"main", main}, {"sub", sub}}), file);
  EXPECT_EQ(outcome.ignored, "");
  EXPECT_EQ(outcome.changedScripts, (std::vector<std::string>{"sub", "main"}));
  EXPECT_EQ(file.record[kResumePos], OffsetOf(sub, "*se click"));
  // Found through its neighbour: counting alone would land on "Inserted.".
  EXPECT_EQ(file.record[kLineStart], OffsetOf(sub, "Zwei."));
  EXPECT_EQ(file.s[sysvar::kChoiceReturn], OffsetOf(sub, "*backto"));
  EXPECT_EQ(file.record[kCallResume], OffsetOf(main, "Back."));
  EXPECT_EQ(file.record[kScriptSize], static_cast<int32_t>(sub.size()));

  // Unchanged scripts: nothing moves, nothing to tell.
  file = saved.file;
  const SidecarOutcome same =
      ApplySidecar(saved.sidecar, 99, saved.bytes, "demo", Scripts({{"main", saved.main}, {"sub", saved.sub}}), file);
  EXPECT_TRUE(same.changedScripts.empty());
  EXPECT_EQ(EncodeSlotFile(file), saved.bytes);
}

TEST(ResumeSidecar, OneThatDoesNotBelongChangesNothing) {
  const Saved saved;
  const std::string edited = test::NulLines({":top", "new", "*backto", "One.", "\\", "Two.", "*se click"});
  const ScriptSource scripts = Scripts({{"main", saved.main}, {"sub", edited}});
  struct Case {
    const char* what;
    int slot;
    std::string gameId;
    std::function<void(SlotFile&, Sidecar&)> change;
    const char* ignored;
  };
  const Case cases[] = {
      {"another slot", 98, "demo", nullptr, "it was written for slot 99"},
      {"another game", 99, "other", nullptr, "it was written for the game \"demo\""},
      {"another save in the slot", 99, "demo", [](SlotFile& f, Sidecar&) { f.v[1] = 1; },
       "it was written for another save in this slot"},
      {"a place the slot does not have", 99, "demo",
       [](SlotFile&, Sidecar& s) { s.places.back().frame = 3; }, "its places do not match the save"},
      {"a place at another offset", 99, "demo", [](SlotFile&, Sidecar& s) { s.places[0].savedPos += 1; },
       "its places do not match the save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotFile file = saved.file;
    Sidecar sidecar = saved.sidecar;
    if (c.change) c.change(file, sidecar);
    const std::vector<uint8_t> bytes = EncodeSlotFile(file);
    const SlotFile before = file;
    const SidecarOutcome outcome = ApplySidecar(sidecar, c.slot, bytes, c.gameId, scripts, file);
    EXPECT_EQ(outcome.ignored, c.ignored);
    EXPECT_TRUE(outcome.changedScripts.empty());
    EXPECT_EQ(EncodeSlotFile(file), EncodeSlotFile(before));
  }

  // The player's comment is rewritten in place: the sidecar still belongs.
  std::vector<uint8_t> commented = saved.bytes;
  ASSERT_TRUE(PatchComment(commented, "before the storm"));
  SlotFile file = saved.file;
  EXPECT_EQ(ApplySidecar(saved.sidecar, 99, commented, "demo", scripts, file).ignored, "");
}

}  // namespace
}  // namespace kv::save
