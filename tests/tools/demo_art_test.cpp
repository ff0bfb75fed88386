// The demo's message-window pictures as the engine finds them in the built
// game: sizes that match its configuration (a stacked picture one row too
// tall is not drawn at all), a plate for every speaker, and masks that do
// what the window needs.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "data/archive.h"
#include "data/game_config.h"
#include "graphics/picture.h"
#include "data/script_loader.h"
#include "text/glyph_renderer.h"

namespace kv {
namespace {

class DemoArt : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scripts = OpenArchiveIndex(JoinPath(KV_DEMO_DIR, "kv_data.kvl"), ArchiveFormat::Script);
    ASSERT_TRUE(scripts.ok()) << scripts.error();
    auto member = ReadMember(*scripts, scripts->Lookup("_config"));
    ASSERT_TRUE(member);
    MaskScript(*member);
    ConfigResult parsed = ParseGameConfig(std::string_view(reinterpret_cast<const char*>(member->data()), member->size()));
    ASSERT_FALSE(parsed.error);
    config_ = parsed.config;
    auto pictures = OpenArchiveIndex(JoinPath(KV_DEMO_DIR, "kv_gra.kvl"), ArchiveFormat::Media);
    ASSERT_TRUE(pictures.ok()) << pictures.error();
    pictures_ = *pictures;
  }

  // The picture, or an empty bitmap when it is missing.
  Bitmap Load(const std::string& name) const {
    auto member = ReadMember(pictures_, pictures_.Lookup(name));
    if (!member) return {};
    Result<Bitmap> decoded = DecodePackedPicture(*member);
    return decoded.ok() ? *decoded : Bitmap();
  }

  GameConfig config_;
  ArchiveIndex pictures_;
};

int Grey(const Bitmap& b, int x, int y) { return b.Row(y)[3 * x + 1]; }

TEST_F(DemoArt, WindowPicturesMatchTheConfiguration) {
  const GameConfig& c = config_;
  struct Expected {
    std::string name;
    int width, height;
  };
  std::vector<Expected> expected = {
      {"sys_tw", c.txwSizeX, 2 * c.txwSizeY},
      {"sys_tw1", c.txwSizeX, c.txwSizeY},
      {"sys_clickw", c.clickWaitPat * c.clickWaitSizeX, 2 * c.clickWaitSizeY},
  };
  // Plates are loaded from np01 upward until one is missing.
  for (int i = 1; i < kSpeakerCount; ++i)
    if (c.speakers[i].defined) {
      char name[8];
      std::snprintf(name, sizeof name, "np%02d", i);
      expected.push_back({name, c.npSzX, 2 * c.npSzY});
    }
  for (const Expected& e : expected) {
    Bitmap b = Load(e.name);
    EXPECT_EQ(b.Width(), e.width) << e.name;
    EXPECT_EQ(b.Height(), e.height) << e.name;
  }

  // The plate is cut from the window background, the text rows below it
  // stay inside the window, and the mark sits on the window.
  EXPECT_LE(c.npOfsX + c.npSzX, c.txwSizeX);
  EXPECT_LE(c.npOfsY + c.npSzY, c.txOfsY + c.txPitchY);
  EXPECT_LE(c.txOfsY + (c.mojiMaxY - 1) * c.txPitchY + kGlyphCellHeight, c.txwSizeY);
  EXPECT_LE(c.txOfsX + (c.mojiMaxX + 2) * c.txPitchX, c.txwSizeX);
  EXPECT_LE(c.txwOfsY + c.txwSizeY, Bitmap::kStageHeight);
  EXPECT_GE(c.clickWaitOfsY, c.txwOfsY);
  EXPECT_LE(c.clickWaitOfsX + c.clickWaitSizeX, c.txwOfsX + c.txwSizeX);
  EXPECT_LE(c.clickWaitOfsY + c.clickWaitSizeY, c.txwOfsY + c.txwSizeY);
}

TEST_F(DemoArt, MasksFrameTheWindowAndCarryTheNames) {
  const GameConfig& c = config_;
  const int w = c.txwSizeX, h = c.txwSizeY;
  Bitmap skin = Load("sys_tw"), tint = Load("sys_tw1");
  ASSERT_EQ(skin.Height(), 2 * h);
  ASSERT_EQ(tint.Height(), h);
  EXPECT_EQ(Grey(skin, 0, h), 0);                   // the corner outside the rounded edge
  EXPECT_GE(Grey(skin, w / 2, h + 1), 240);         // the light border on the top edge
  EXPECT_GT(Grey(skin, w / 2, h + h / 2), 100);     // the panel: translucent
  EXPECT_LT(Grey(skin, w / 2, h + h / 2), 220);
  EXPECT_EQ(Grey(tint, w / 2, 2), 0);               // the frame keeps its own colour
  EXPECT_GE(Grey(tint, w / 2, h / 2), 200);         // the panel takes the player's
  Bitmap mark = Load("sys_clickw");
  ASSERT_EQ(mark.Height(), 2 * c.clickWaitSizeY);
  for (int f = 0; f < c.clickWaitPat; ++f)  // every frame shows something
    EXPECT_GT(Grey(mark, f * c.clickWaitSizeX + c.clickWaitSizeX / 2, c.clickWaitSizeY + c.clickWaitSizeY / 2), 200)
        << "frame " << f;

  // Each plate's name is written in its speaker's colour, right of the small
  // diamond (which has that colour too).
  if (!GlyphRenderer(FontSpec{"IPAPGothic", 18, true}).ready()) GTEST_SKIP() << "no font";
  for (int i = 1; i < kSpeakerCount; ++i) {
    if (!c.speakers[i].defined) continue;
    char name[8];
    std::snprintf(name, sizeof name, "np%02d", i);
    Bitmap plate = Load(name);
    ASSERT_EQ(plate.Height(), 2 * c.npSzY) << name;
    const uint32_t colour = c.speakers[i].colour;
    int inked = 0;
    for (int y = 0; y < c.npSzY; ++y)
      for (int x = 24; x < c.npSzX; ++x) {
        const uint8_t* p = plate.Row(y) + 3 * x;
        const int dr = p[2] - int(colour & 0xFF), dg = p[1] - int(colour >> 8 & 0xFF), db = p[0] - int(colour >> 16);
        inked += std::abs(dr) + std::abs(dg) + std::abs(db) < 48;
      }
    EXPECT_GT(inked, 20) << name;
  }
}

// The choice plates: the lit plate the size of the plain one, rows that do
// not overlap, and a window-layout plate narrow enough that the pointer Up
// and Down put at its right edge less 7 lies over the row it lights.
TEST_F(DemoArt, ChoicePlatesFitTheirRows) {
  const Bitmap plate = Load("sys_sw"), lit = Load("sys_sw2");
  const Bitmap page = Load("sys_sw_m1"), pageLit = Load("sys_sw_m1om");
  ASSERT_GT(plate.Width(), 0);
  ASSERT_GT(page.Width(), 0);
  EXPECT_TRUE(lit.Width() == plate.Width() && lit.Height() == plate.Height());
  EXPECT_TRUE(pageLit.Width() == page.Width() && pageLit.Height() == page.Height());
  EXPECT_LE(plate.Height() / 2, 50);
  const int pointerX = (Bitmap::kStageWidth - plate.Width()) / 2 + plate.Width() - 7;
  EXPECT_TRUE(pointerX > 195 && pointerX < 604) << pointerX;
  EXPECT_LE(page.Height() / 2, config_.tx2PitchY);
  EXPECT_LE(page.Width(), Bitmap::kStageWidth);
}

// The town map's definition against its pictures: every rectangle on the
// stage and clear of the sea, whose colour region finds the sea on the parts
// sheet and nothing else inside the rectangles.
TEST_F(DemoArt, TheTownMapsRegionsMatchItsPictures) {
  auto scripts = OpenArchiveIndex(JoinPath(KV_DEMO_DIR, "kv_data.kvl"), ArchiveFormat::Script);
  ASSERT_TRUE(scripts.ok());
  auto member = ReadMember(*scripts, scripts->Lookup("map"));
  ASSERT_TRUE(member);
  MaskScript(*member);
  std::vector<std::string> lines;
  for (size_t start = 0; start < member->size();) {
    const auto* begin = reinterpret_cast<const char*>(member->data()) + start;
    lines.emplace_back(begin, strnlen(begin, member->size() - start));
    start += lines.back().size() + 1;
  }
  const auto section = std::find(lines.begin(), lines.end(), ":town");
  ASSERT_NE(section, lines.end());
  const Bitmap parts = Load("townmap_lit");
  ASSERT_EQ(parts.Width(), 800);
  const auto key = [&](int x, int y) {
    const uint8_t* p = parts.Row(y) + 3 * x;
    return (p[2] << 16 | p[1] << 8 | p[0]) & 0xF0F0F0;
  };
  const int regions = std::stoi(*(section + 1));
  uint32_t seaKey = 0;
  std::vector<std::array<int, 4>> rects;
  for (int i = 0; i < regions; ++i) {
    const std::string& line = *(section + 2 + i);
    if (line[0] == '$') {
      const auto digit = [&](int k) { return static_cast<uint32_t>(std::stoi(line.substr(k, 1), nullptr, 16)); };
      seaKey = digit(1) << 20 | digit(2) << 12 | digit(3) << 4;
      continue;
    }
    std::array<int, 4> r{};
    for (int k = 0; k < 4; ++k) r[k] = std::stoi(CsvField(line, k + 1));
    EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] <= 800 && r[3] <= 416) << line << ": clear of the message window";
    rects.push_back(r);
  }
  ASSERT_NE(seaKey, 0u);
  EXPECT_EQ(key(20, 300), seaKey);
  EXPECT_EQ(key(400, 500), seaKey);
  for (const auto& r : rects)
    for (int y = r[1]; y < r[3]; y += 3)
      for (int x = r[0]; x < r[2]; x += 3) ASSERT_NE(key(x, y), seaKey) << x << "," << y;
}

}  // namespace
}  // namespace kv
