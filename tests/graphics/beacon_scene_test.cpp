// The demo's beacon scene played headless from the demo's own built art:
// every picture the stage shows while it runs is checked against what the
// scene's pictures and animation member say it must be.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/system_vars.h"
#include "data/archive.h"
#include "graphics/animation_member.h"
#include "graphics/picture.h"
#include "picture_encoder.h"
#include "shell/runner.h"
#include "script_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

bool Same(const Bitmap& shown, int x0, int y0, const Bitmap& picture, int px, int py, int w, int h) {
  for (int r = 0; r < h; ++r)
    if (std::memcmp(shown.Row(y0 + r) + 3 * x0, picture.Row(py + r) + 3 * px, 3 * w) != 0) return false;
  return true;
}

// The pictures the beam animation can show, in order: each key frame, with
// every partial frame pasted over the picture before it.
std::vector<Bitmap> BeamPictures(const std::string& archive) {
  ArchiveIndex index = OpenArchiveIndex(archive, ArchiveFormat::Media).value();
  const std::vector<uint8_t> member = *ReadMember(index, index.Lookup("beam"));
  const AnimationMember a = ParseAnimationMember(member, member.size()).value();
  std::vector<Bitmap> pictures;
  Bitmap current(a.width, a.height);
  for (const AnimationFrame& f : a.frames) {
    if (f.kind == CatchUpPoint) continue;
    const Bitmap decoded = DecodeJpeg(std::span(member).subspan(f.offset, f.size)).value();
    if (f.kind == KeyFrame) current = decoded;
    else CopyClipped(current, f.x, f.y, decoded, 0, 0, decoded.Width(), decoded.Height());
    pictures.push_back(current);
  }
  return pictures;
}

TEST(BeaconScene, EveryPictureShownIsOneTheSceneMakes) {
  // The demo's staged sources with a story that plays only this scene.
  test::TempDir src, game, config, saves;
  fs::copy(fs::path(KV_DEMO_DIR).parent_path() / "demo-src", src.path(), fs::copy_options::recursive);
  test::WriteText(src / "scripts/main.txt", "*gameinit\n*call beacon\n>Aoi\nThe end.\n\\\n");
  std::string error;
  ASSERT_TRUE(tool::BuildGame(src.path(), game.path(), error)) << error;

  const std::vector<Bitmap> beam = BeamPictures(game / "kv_anim.kvl");
  std::vector<Bitmap> lamps;
  for (int i = 0; i < 3; ++i) lamps.push_back(tool::ReadPng(src / ("pictures/lamp" + std::to_string(i) + ".png")).value());
  const Bitmap tower = tool::ReadPng(src / "pictures/Atower.png").value();
  auto rowKey = [](const Bitmap& b, int y) {
    return std::string(reinterpret_cast<const char*>(b.Row(y)), 3 * 800);
  };
  std::map<std::string, std::vector<int>> towerRows;
  for (int y = 0; y + 600 <= tower.Height(); ++y) towerRows[rowKey(tower, y)].push_back(y);

  // A click every four seconds ends each page; none falls in the scroll.
  std::string events;
  for (int t = 3000; t <= 40000; t += 4000) events += std::to_string(t) + " click 700 60\n";
  HeadlessBackend backend(ParseEventScript(events).value());
  IniSettingsStore store(config / "cfg");
  Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
  EngineOptions options;
  options.gameDir = game.path();
  options.saveDir = saves.path();
  options.seed = 1;
  Engine engine(platform, options);

  std::vector<int> beamShown, lampShown, scrollRows, glideX;
  int flashes = 0, negatives = 0, moved = 0;
  backend.clock.onAdvance = [&, chained = backend.clock.onAdvance](int64_t from, int64_t to) {
    if (chained) chained(from, to);
    const Bitmap& shown = backend.display.stage();
    for (int i = 0; i < static_cast<int>(beam.size()); ++i)
      if (Same(shown, 240, 150, beam[i], 0, 0, 320, 200)) {
        if (beamShown.empty() || beamShown.back() != i) beamShown.push_back(i);
        break;
      }
    for (int i = 0; i < 3; ++i)
      if (Same(shown, 0, 0, lamps[i], 0, 0, 800, 600) && (lampShown.empty() || lampShown.back() != i))
        lampShown.push_back(i);
    if (auto rows = towerRows.find(rowKey(shown, 0)); rows != towerRows.end())
      for (int y : rows->second)
        if (Same(shown, 0, 0, tower, 0, y, 800, 600)) {
          if (scrollRows.empty() || scrollRows.back() != y) scrollRows.push_back(y);
          break;
        }
    const Bitmap& frame = engine.stage.frameBitmap;
    bool white = true, negative = true;
    for (int y = 0; y < 600 && (white || negative); y += 7)
      for (int x = 0; x < 800; x += 5) {
        const uint8_t* p = shown.Row(y) + 3 * x;
        const uint8_t* q = frame.Row(y) + 3 * x;
        white = white && p[0] == 255 && p[1] == 255 && p[2] == 255;
        negative = negative && p[0] == 255 - q[0] && p[1] == 255 - q[1] && p[2] == 255 - q[2];
      }
    flashes += white;
    negatives += negative;
    // The picture moved down inside the window: black above, the frame below.
    if (shown.Row(0)[0] == 0 && shown.Row(0)[1200] == 0 && Same(shown, 0, 10, frame, 0, 0, 800, 500)) ++moved;
    const int x = engine.vars.S(sysvar::kSpriteX + 1);
    if (glideX.empty() || glideX.back() != x) glideX.push_back(x);
  };
  RunEngine(engine, 40000);

  // The beam: several of its pictures, in order, ending on the last.
  EXPECT_GE(beamShown.size(), 10u);
  EXPECT_TRUE(std::is_sorted(beamShown.begin(), beamShown.end()));
  ASSERT_FALSE(beamShown.empty());
  EXPECT_EQ(beamShown.back(), static_cast<int>(beam.size()) - 1);
  // The lamp: 0, 1, 0, 2 and round again.
  ASSERT_GE(lampShown.size(), 4u);
  EXPECT_EQ(std::vector<int>(lampShown.begin(), lampShown.begin() + 4), (std::vector<int>{0, 1, 0, 2}));
  // The scroll: from the bottom of the tower up to its top, one row at a time.
  ASSERT_GE(scrollRows.size(), 100u);
  EXPECT_EQ(scrollRows.back(), 0);
  EXPECT_TRUE(std::is_sorted(scrollRows.rbegin(), scrollRows.rend()));
  // The effect: white flashes, negatives, the picture moved down 10.
  EXPECT_GE(flashes, 2);
  EXPECT_GE(negatives, 2);
  EXPECT_GE(moved, 1);
  // The glide: Aoi from 250 to 300 over twenty frames.
  EXPECT_GE(glideX.size(), 5u);
  EXPECT_NE(std::find(glideX.begin(), glideX.end(), 300), glideX.end());
  EXPECT_EQ(engine.state.scriptName, "main");
}

}  // namespace
}  // namespace kv
