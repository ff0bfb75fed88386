// The skip and auto badge as a headless frame shows it: up while the mode
// runs, away when it ends, left out where the game's quick-button panel shows
// the mode already or the player turned it off.

#include <gtest/gtest.h>

#include <cstring>

#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "shell/engine.h"
#include "test_support.h"

namespace kv {
namespace {

// A page after page, for ever.
constexpr const char* kPages = "*win_open\n:top\nA page of text.\n\\\n*go top\n";

bool SameArea(const Bitmap& a, const Bitmap& b, const Rect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    if (std::memcmp(a.Row(y) + 3 * r.left, b.Row(y) + 3 * r.left, 3 * static_cast<size_t>(r.Width())) != 0)
      return false;
  return true;
}

TEST(ModeBadge, ShownWhileSkipOrAutoRunsUnlessThePanelShowsItOrTheSettingIsOff) {
  test::TempDir dir;
  // A game without a quick-button panel, and the demo, whose panel has a
  // skip button but no auto button.
  test::MakeGame(dir / "plain", {{"_config", "TITLE:T\nMAKER_REG:Software\\T\nGAME_ID:t\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\n"},
                                 {"main", kPages}});
  test::BuildDemoWithMain(dir / "demo", std::string("*gra Aharbour 9\n") + kPages);
  using K = ModeBadge::Kind;
  const struct {
    const char* game;
    const char* events;
    int setting;
    K expected;
  } cases[] = {
      {"plain", "2500 keydown Ctrl\n", 1, K::Skip},
      {"plain", "2500 key Space\n", 1, K::Auto},
      {"plain", "2500 key Space\n", 0, K::None},
      {"plain", "2500 key Space\n3500 key Space\n", 1, K::None},  // auto on, then off again
      {"demo", "2500 key Space\n", 1, K::Auto},
      {"demo", "2500 keydown Ctrl\n", 1, K::None},  // the panel's skip button shows pressed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " " + c.events);
    HeadlessBackend backend(ParseEventScript(c.events).value());
    IniSettingsStore store(dir / "cfg");
    Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
    EngineOptions options;
    options.gameDir = dir / c.game;
    options.saveDir = dir / "save";
    options.seed = 7;
    Engine engine(platform, options);
    engine.FormCreate();
    engine.settings.modeBadge = c.setting;
    engine.settings.seen = 0;  // skipping goes on over unread pages
    while (backend.clock.NowMs() < 5000) {
      engine.ProcessMessages();
      engine.AppIdle();
    }
    EXPECT_EQ(engine.modeBadge.shown(), c.expected);
    // The window shows the badge over the picture; the stage itself stays clean.
    EXPECT_EQ(SameArea(backend.display.frame(), engine.stage.screen, ModeBadge::kArea), c.expected == K::None);
    EXPECT_TRUE(SameArea(backend.display.frame(), engine.stage.screen, {100, 0, 800, 600}));
  }
}

}  // namespace
}  // namespace kv
