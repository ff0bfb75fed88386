#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/bitmap.h"
#include "base/png.h"
#include "data/script_loader.h"
#include "dev_session.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "shell/engine.h"
#include "shell/runner.h"
#include "shell/state_dump.h"
#include "state_dump_fields.h"
#include "test_support.h"

namespace kv {
namespace {

std::vector<uint8_t> Lines(const std::string& text) {
  const std::string nul = test::NulLines(text);
  return {nul.begin(), nul.end()};
}

TEST(ScriptLines, PositionsMoveToTheSameLineOrTheLabelBefore) {
  const std::vector<uint8_t> old = Lines("a\n:top\nb\nc\n:mid\nd\ne\n");
  struct Case {
    const char* now;
    int oldLine;  // 1-based line of the old script
    int newPos;
  } cases[] = {
      {"a\n:top\nB longer\nc\n:mid\nd\ne\n", 6, 23},  // line 6 ("d") at its new offset
      {"x\ny\nz\n", 2, 2},                             // shorter but the line is there
      {"a\n:top\nb\n", 6, 7},                          // line 6 gone, ":mid" too: after ":top"
      {"a\n:mid\nd\n", 7, 7},                          // line 7 gone: after ":mid", which moved
      {"a\n", 4, 0},                                   // no label left: the start
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> now = Lines(c.now);
    int32_t pos = 0;
    for (int line = 1; line < c.oldLine; ++pos)
      if (old[static_cast<size_t>(pos)] == 0) ++line;
    EXPECT_EQ(MapPositionByLine(old, now, pos), c.newPos) << c.now << " line " << c.oldLine;
  }
}

// The demo played from its sources with --dev's session: a line of the page
// on screen edited on disk shows within a poll, in the same place, and the
// harbour's picture repainted shows at once.
TEST(DevSession, EditedLineAndPictureShowAtOnce) {
  test::TempDir src, cache, cfg;
  std::filesystem::copy(std::filesystem::path(KV_DEMO_DIR).parent_path() / "demo-src", src.path(),
                        std::filesystem::copy_options::recursive);
  test::WriteText(src / "scripts/main.txt", "*chain prologue\n");
  tool::DevSession dev;
  std::string error;
  ASSERT_TRUE(dev.Start(src.path(), cache.path(), error)) << error;

  HeadlessBackend backend(ParseEventScript("").value());
  IniSettingsStore store(cfg / "cfg");
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  EngineOptions options;
  options.gameDir = dev.gameDir();
  options.seed = 1;
  options.saveDir = cfg / "save";
  Engine engine(platform, options);

  const std::string prologue = src / "scripts/prologue.txt";
  std::string before;
  int64_t editedAt = -1, reloadedAt = -1, paintedAt = -1, pictureReloadedAt = -1, mistakeAt = -1;
  std::vector<std::string> reports;
  dev.onReport = [&](const std::string& what) { reports.push_back(what); };
  RunEngine(engine, 7000, [&] {
    const int64_t now = backend.clock.NowMs();
    if (editedAt < 0 && now >= 5000) {
      before = DumpStateJson(engine);
      std::string text = test::ReadText(prologue);
      const size_t at = text.find("I said to nobody in particular.");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, 31, "I told the gulls instead.");
      test::WriteText(prologue, text);
      editedAt = now;
    }
    if (paintedAt < 0 && now >= 6000) {
      Bitmap red(Bitmap::kStageWidth, Bitmap::kStageHeight);
      red.Fill(0x002020C0);
      ASSERT_TRUE(WritePng(src / "pictures/Aharbour.png", red));
      paintedAt = now;
    }
    // A mistaken command added below: the engine would skip it in silence.
    if (mistakeAt < 0 && pictureReloadedAt >= 0 && now >= 6500) {
      test::WriteText(prologue, test::ReadText(prologue) + "*selcet\n");
      mistakeAt = now;
    }
    if (dev.Poll(engine, now) && mistakeAt < 0) (paintedAt < 0 ? reloadedAt : pictureReloadedAt) = now;
  });
  ASSERT_TRUE(dev.lastProblem().empty()) << dev.lastProblem();
  ASSERT_GE(reloadedAt, 0);
  EXPECT_LE(reloadedAt - editedAt, tool::DevSession::kPollPeriodMs);
  std::printf("reload after a script edit: %.0f ms\n", dev.lastReloadMs());

  // The page typed again with the new line, in the same rows, waiting for
  // the same click; the backlog holds the page once.
  const std::string ended = DumpStateJson(engine);
  auto was = test::StateDumpFields(before), is = test::StateDumpFields(ended);
  std::string expected = was["textGrid"];
  const size_t at = expected.find("I said to nobody in particular.");
  ASSERT_NE(at, std::string::npos) << expected;
  expected.replace(at, 31, "I told the gulls instead.");
  EXPECT_EQ(is["textGrid"], expected);
  for (const char* field : {"scriptName", "clickWait", "callDepth", "windowOpen", "engineMode"})
    EXPECT_EQ(is[field], was[field]) << field;
  EXPECT_EQ(is["backlog"].find("nobody"), std::string::npos) << is["backlog"];
  EXPECT_NE(is["backlog"].find("gulls"), std::string::npos) << is["backlog"];
  const std::string& b = is["backlog"];
  EXPECT_EQ(b.find("gulls"), b.rfind("gulls")) << b;

  // The harbour repainted red: the stage shows it (above the message window).
  ASSERT_GE(pictureReloadedAt, 0);
  EXPECT_LE(pictureReloadedAt - paintedAt, tool::DevSession::kPollPeriodMs);
  const uint8_t* pixel = backend.display.frame().Row(100) + 400 * 3;
  // Pixels lie in memory as blue, green, red.
  EXPECT_EQ(pixel[0] | pixel[1] << 8 | pixel[2] << 16, 0xC02020)
      << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
  std::printf("reload after a picture edit: %.0f ms\n", dev.lastReloadMs());

  // The reload of the mistaken script reports what kvtool check says of it.
  ASSERT_GE(mistakeAt, 0);
  bool reported = false;
  for (const std::string& r : reports)
    reported = reported || (r.find("prologue.txt:") != std::string::npos &&
                            r.find(": error: unknown command \"*selcet\"") != std::string::npos);
  EXPECT_TRUE(reported) << ::testing::PrintToString(reports);
}

}  // namespace
}  // namespace kv
