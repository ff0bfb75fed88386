// The demo's extras, run headless through the engine binary: pictures the
// story shows unlock the gallery for the next start, the music room plays a
// piece, and the route tree lists only the routes taken.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/wav.h"
#include "script_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const std::string kEngine = KV_ENGINE_PATH;

// The demo's staged sources with "main" replaced, built into a game folder.
void BuildDemoWithMain(const std::string& gameDir, const std::string& main) {
  test::TempDir src;
  fs::copy(fs::path(KV_DEMO_DIR).parent_path() / "demo-src", src.path(), fs::copy_options::recursive);
  test::WriteText(src / "scripts/main.txt", main);
  std::string error;
  ASSERT_TRUE(tool::BuildGame(src.path(), gameDir, error)) << error;
}

test::CommandResult Run(const std::string& game, const test::TempDir& out, const std::string& name,
                        const std::string& events, int ms, const std::string& extra = "") {
  test::WriteText(out / (name + ".events"), events);
  return test::RunCommand(kEngine + " " + game + " --headless --run-ms " + std::to_string(ms) + " --events " +
                          (out / (name + ".events")) + " --config-dir " + (out / "config") + " --save-dir " +
                          (out / "save") + " --dump-state " + (out / (name + ".json")) + " --dump-frame " +
                          (out / (name + ".png")) + extra);
}

TEST(ExtrasDemo, SeenPicturesUnlockTheGalleryAndTheMusicRoomPlays) {
  test::TempDir game, out;
  // The first start shows two of the five event pictures (the quay, and the
  // first of the gate's two) and closes; the global data keeps them.
  BuildDemoWithMain(game.path(), "*gameinit\n*gra Aev_quay 0\n*gra Aev_gate 0\n*exitgame\n");
  auto first = Run(game.path(), out, "first", "", 3000);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(test::ReadText(out / "first.json").find("\"seenPictures\":[0,1]"), std::string::npos);

  // The demo as it is: "Extras" on the title (the fourth of five options),
  // then the music room's tab and its second piece.
  auto second = Run(KV_DEMO_DIR, out, "second", "3000 click 400 284\n", 4000);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const std::string gallery = test::ReadText(out / "second.json");
  for (const char* field : {"\"engineMode\":6", "\"view\":\"VIEW_1\"", "\"total\":5", "\"seen\":2",
                            "\"percentDigits\":[-1,4,0]", "\"entries\":[3,2,1,1,0,"})
    EXPECT_NE(gallery.find(field), std::string::npos) << field;

  auto music = Run(KV_DEMO_DIR, out, "music", "3000 click 400 284\n4000 click 480 36\n5000 click 400 184\n", 9000,
                   " --dump-audio " + (out / "music.wav"));
  ASSERT_EQ(music.exitCode, 0) << music.output;
  const std::string state = test::ReadText(out / "music.json");
  for (const char* field : {"\"view\":\"VIEW_3\"", "\"playing\":2", "\"S\":[2,0,0,2,"})
    EXPECT_NE(state.find(field), std::string::npos) << field;
  // Something sounds in the last seconds, after the press.
  auto wav = ReadWav(out / "music.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  const auto& samples = wav->samples;
  const size_t from = samples.size() * 7 / 9;
  int64_t energy = 0;
  for (size_t i = from; i < samples.size(); ++i) energy += std::abs(samples[i]);
  EXPECT_GT(energy, 0);
}

TEST(ExtrasDemo, RouteTreeListsOnlyTheRoutesTaken) {
  test::TempDir game, out;
  // The harbour, the town map and the gate were reached; the lighthouse and
  // the morning ferry were not.
  BuildDemoWithMain(game.path(), "*gameinit\n!T0010=1;T0012=1;T0020=1\n*call routes\n");
  // One click ends the keeper's page; then the pointer rests on the harbour.
  auto r = Run(game.path(), out, "tree", "2000 click 400 300\n3000 move 300 120\n", 4000);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string json = test::ReadText(out / "tree.json");
  for (const char* field :
       {"\"open\":true", "\"rows\":[\"The harbour\",\"The gate\"]", "\"subEntries\":[\"The town map\"]",
        "\"T\":[10,12,20]", "\"choiceState\":6"})
    EXPECT_NE(json.find(field), std::string::npos) << field;
}

}  // namespace
}  // namespace kv
