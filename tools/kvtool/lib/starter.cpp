/*
 * Writes a starter game folder: four scripts taken from string literals and a set of PNG pictures
 * drawn pixel by pixel from rectangles, discs and rounded rectangles. WriteStarterGame refuses a
 * folder that exists and is not empty, creates scripts/ and pictures/, writes the scripts, then
 * builds every bitmap and writes them in turn, stopping at the first failure with error naming the
 * path. Several pictures are twice as tall as they appear in the game, with the picture in the
 * upper half and its mask below. Put clips, so shapes may run past the edges. Words on pictures go
 * through GlyphRenderer and are skipped when the font is not ready, and the window geometry here
 * must agree with the TXW_ values in kConfig.
 */
#include "starter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/bitmap.h"
#include "base/files.h"
#include "base/png.h"
#include "text/glyph_renderer.h"
#include "text/quick_buttons.h"

namespace kv::tool {
namespace {

namespace fs = std::filesystem;

// The message window, as the configuration below places it. The quick-button
// panel sits at a fixed place on the stage (kPanelX, kPanelY) and is cut from
// the skin, so the window must cover it.
constexpr int kWindowX = 20, kWindowY = 416, kWindowW = 770, kWindowH = 176;
// Must equal NP_SZ_X and NP_SZ_Y in kConfig.
constexpr int kPlateW = 160, kPlateH = 32;
// Must equal CLICK_WAIT_SIZE_X, CLICK_WAIT_SIZE_Y and CLICK_WAIT_PAT in kConfig.
constexpr int kMarkSize = 24, kMarkFrames = 4;

// The TXW_ values must equal kWindowX, kWindowY, kWindowW and kWindowH, because WindowSkin draws
// the skin at that size and cuts the quick-button panel out of it. Changing one side without the
// other puts the panel in the wrong place.
const char kConfig[] = R"(; The game's configuration: one KEY:value a line. docs/config.md lists every key.
TITLE:My first game
; Where the player's settings live (~/.config/kvengine/Software/MyCircle/FirstGame.ini, section [first]).
MAKER_REG:Software\MyCircle\FirstGame
GAME_ID:first
DEFAULT_NAME:Hana
DEFAULT_NAME2:Sora
FONT_NAME:IPAGothic
; The message window: 770 x 176 at the foot of the stage. It covers the
; quick-button panel (stage 707,464 to 785,584), which is cut from its skin.
TXW_OFS_X:20
TXW_OFS_Y:416
TXW_SIZE_X:770
TXW_SIZE_Y:176
TXW_COLOR_R:24
TXW_COLOR_G:40
TXW_COLOR_B:32
TXW_ALPHA:170
TXW_ALPHA2:210
FONT_SIZE:22
; English text: glyphs take their own widths and rows break at spaces.
TX_WORD_WRAP:1
; Text: row 0 is the speaker's name plate, text starts on row 1.
TX_OFS_X:20
TX_OFS_Y:16
TX_PITCH_X:11
TX_PITCH_Y:32
MOJI_MAX_X:58
MOJI_MAX_Y:4
; The full-screen text layout ("*mode 1").
TX2_OFS_X:60
TX2_OFS_Y:60
TX2_PITCH_X:12
TX2_PITCH_Y:32
MOJI_MAX2_X:56
MOJI_MAX2_Y:16
; The name plate, relative to the window's corner, and the click-wait mark.
NP_OFS_X:20
NP_OFS_Y:8
NP_SZ_X:160
NP_SZ_Y:32
CLICK_WAIT_OFS_X:676
CLICK_WAIT_OFS_Y:562
CLICK_WAIT_SIZE_X:24
CLICK_WAIT_SIZE_Y:24
CLICK_WAIT_PAT:4
CLICK_WAIT_TIMING:2
; Speakers: number, name, text colour (red, green, blue: 0-9 and A-F give
; 16 times the digit, G gives 255). Speaker 1's plate is the picture np01.
NAME:1,Hana,GGG
NAME:2,Sora,AEG
END
)";

// Written as scripts/main.txt; its chain target must match the name of stitle.txt.
const char kMain[] = R"(; The engine starts every game with the script "main".
; This one goes straight to the title screen, a script of its own.
*chain stitle
)";

// The picture named by *gra here must be one that WriteStarterGame writes, and "*chain scene1"
// must match scene1.txt.
const char kTitle[] = R"(; The title screen. "*gameinit" clears the story's variables and flags,
; so every start from here is a new game.
*gameinit
; On the title the player may load but not save: S000 is the menu lock
; (0 save and load, 1 load only, 2 neither), S028 switches saving, the
; backlog and hiding the window (0 off). docs/script.md explains both.
!S000=1;S028=0
:menu
*win_close
*gra Atitle 9
*select
{Start
*chain scene1
{Quit
*exitgame
*go menu
}
)";

// Uses the pictures Aroom and Bhana written below. The speakers Hana and Sora match NAME:1 and
// NAME:2 in kConfig, whose plates are np01 and np02.
const char kScene[] = R"(; The first scene: a background, a standing picture, two speakers and a
; choice. Lines starting with ";" are comments; docs/script.md explains the rest.
*stitle The first scene
; The story has begun: saving (S, Q), loading and the backlog are open.
!S000=0;S028=1
*gra Aroom 9
*gra Bhana 6
>Hana
"Welcome! This is the first scene of your game."
\
>Sora
"Where shall we go this afternoon?"
*select
{The beach
!V001=1
>Hana
"The beach it is. Bring a towel!"
\
{The hills
!V001=2
>Sora
"The hills, then. It is a long climb, but the view is worth it."
\
}
*clrb 6
The sun went down over the town.
\
*chain stitle
)";

// --- Drawing ----------------------------------------------------------------

struct Rgb {
  // Components are plain ints that may go outside 0 to 255; Put clamps them only when it writes.
  int r, g, b;
};

// Linear blend with t clamped to 0 to 1 and results truncated toward zero. Example: black to white
// at 0.5 gives 127.
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
          static_cast<int>(a.b + (b.b - a.b) * t)};
}

// Pixels are 3 bytes each, stored blue, green, red. Points outside the bitmap are ignored, which
// lets every shape below be drawn partly off the edge.
void Put(Bitmap& bmp, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
  uint8_t* p = bmp.Row(y) + 3 * x;
  p[0] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
  p[2] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
}

// Half-open: covers x0 up to x1 - 1 and y0 up to y1 - 1.
void FillRect(Bitmap& bmp, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(bmp, x, y, c);
}

// A filled disc including its rim: every pixel whose squared distance is at most r squared.
void Disc(Bitmap& bmp, int cx, int cy, int r, Rgb c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(bmp, x, y, c);
}

// True inside a w x h rectangle with corners rounded by r.
bool InRoundRect(int x, int y, int w, int h, int r) {
  // Clamps the point into the rectangle shrunk by r and tests whether it lies within r of that
  // nearest inner point. Example: w = h = 10, r = 3, point (0,0) clamps to (3,3), squared distance
  // 18 > 9, so the corner is outside.
  const int cx = std::clamp(x, r, w - 1 - r), cy = std::clamp(y, r, h - 1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

const Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};
const Rgb kEdge{226, 240, 230}, kPanelTop{44, 78, 62}, kPanelBottom{16, 30, 24};

// A plate w x h stacked over its mask: a rounded bar with a light edge.
Bitmap StackedPlate(int w, int h, Rgb top, Rgb bottom, Rgb edge) {
  // Rows 0 to h - 1 hold the plate and rows h to 2h - 1 its mask: white on the rim and grey 220
  // inside. The corner radius is at most 8, and smaller for short plates (h / 3, so 5 for h = 16).
  Bitmap bmp(w, 2 * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!InRoundRect(x, y, w, h, std::min(8, h / 3))) continue;
      // Testing against the rectangle moved by 2 and shrunk by 4 leaves a band 2 pixels wide on
      // every side.
      const bool rim = !InRoundRect(x - 2, y - 2, w - 4, h - 4, std::min(6, h / 3)) || x < 2 || y < 2;
      // The gradient is sampled at pixel centres, (y + 0.5) / h, so even the first and last rows
      // are slightly blended.
      Put(bmp, x, y, rim ? edge : Mix(top, bottom, (y + 0.5) / h));
      Put(bmp, x, h + y, rim ? kWhite : Rgb{220, 220, 220});
    }
  return bmp;
}

// Text centred in a box, when a font is there to draw it.
void Caption(GlyphRenderer& font, std::string_view text, Bitmap& bmp, int x, int y, int w, int h, Rgb c, int size) {
  if (!font.ready()) return;
  // What a draw into a 1 x 1 scratch bitmap returns is used as the text's width, so the real draw
  // can be centred.
  Bitmap measure(1, 1);
  const int width = font.DrawText(text, 0, 0, measure, 0);
  // The colour is packed with red in the low byte, then green, then blue. Vertically the box of
  // the font size is centred, then raised by 2 pixels.
  font.DrawText(text, x + (w - width) / 2, y + (h - size) / 2 - 2, bmp,
                static_cast<uint32_t>(c.r | c.g << 8 | c.b << 16));
}

// Indexed by button number minus 1, in the order of kQuickButtonTable.
const char* const kButtonLabels[kQuickButtons] = {"Skip", "Auto",  "Hide",  "Q.Save", "Q.Load", "Log",
                                                  "Voice", "Config", "Auto+", "Auto-", "Save", "Load"};

void ButtonFace(GlyphRenderer& font, Bitmap& bmp, int x0, int y0, int w, int h, std::string_view text, int look) {
  // look 0, 1 and 2 pick the plain, lit and pressed fills that QuickButtonSheet stacks. The
  // outline is always one pixel of kEdge.
  const Rgb fill = look == 0 ? Rgb{40, 70, 56} : look == 1 ? Rgb{80, 140, 110} : Rgb{200, 160, 70};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      Put(bmp, x0 + x, y0 + y, x == 0 || y == 0 || x == w - 1 || y == h - 1 ? kEdge : fill);
  Caption(font, text, bmp, x0, y0, w, h, kWhite, 13);
}

// "sys_tw" (the window over its opacity mask) and "sys_tw1" (white where the
// player's window colour and opacity apply). The quick-button panel is
// opaque and keeps its own colours.
void WindowSkin(GlyphRenderer& font, Bitmap& skin, Bitmap& tint) {
  // skin holds the window above its mask, so it is twice the window's height. tint is the window's
  // size and is white only inside the rim.
  const int w = kWindowW, h = kWindowH;
  skin.Resize(w, 2 * h);
  tint.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!InRoundRect(x, y, w, h, 12)) continue;
      const bool rim = !InRoundRect(x - 3, y - 3, w - 6, h - 6, 10);
      Put(skin, x, y, rim ? kEdge : Mix(kPanelTop, kPanelBottom, (y + 0.5) / h));
      Put(skin, x, h + y, rim ? Rgb{240, 240, 240} : Rgb{180, 180, 180});
      if (!rim) Put(tint, x, y, kWhite);
    }
  // The panel's stage position less the window's corner gives its place inside the skin.
  const int px = kPanelX - kWindowX, py = kPanelY - kWindowY;
  FillRect(skin, px, py, px + kPanelWidth, py + kPanelHeight, kPanelBottom);
  FillRect(skin, px, h + py, px + kPanelWidth, h + py + kPanelHeight, kWhite);
  // Black in the tint keeps the player's window colour off the panel. The white mask rows above
  // make the panel fully opaque.
  FillRect(tint, px, py, px + kPanelWidth, py + kPanelHeight, kBlack);
  for (int b = 1; b <= kQuickButtons; ++b) {
    const QuickButtonPlace& s = kQuickButtonTable[b - 1];
    // A button whose table x is negative has no place on the panel and gets no face here, though
    // it still appears in the sprite sheet.
    if (s.x >= 0) ButtonFace(font, skin, px + s.x, py + s.y, s.width, s.height, kButtonLabels[b - 1], 0);
  }
}

// "sys_qbtn": each button's column holds its plain, lit and pressed faces.
Bitmap QuickButtonSheet(GlyphRenderer& font) {
  // Three strips, each kQuickButtonStripHeight tall: plain, lit and pressed, each button at its
  // spriteX.
  Bitmap bmp(718, 3 * kQuickButtonStripHeight);
  // Buttons whose columns overlap others are drawn first, so the panel's own faces win.
  for (int b : {11, 12, 2, 3, 7, 9, 10, 8, 4, 5, 6, 1}) {
    const QuickButtonPlace& s = kQuickButtonTable[b - 1];
    for (int look = 0; look < 3; ++look)
      ButtonFace(font, bmp, s.spriteX, look * kQuickButtonStripHeight, s.width, kQuickButtonStripHeight,
                 kButtonLabels[b - 1], look);
  }
  return bmp;
}

// "sys_clickw": a downward triangle bobbing over four frames, the pictures
// in the upper row and their masks below.
Bitmap ClickWaitMark() {
  // Four frames side by side across the top row, with their masks in the row below.
  Bitmap bmp(kMarkSize * kMarkFrames, 2 * kMarkSize);
  for (int f = 0; f < kMarkFrames; ++f) {
    // Frames 1 and 2 sit 2 pixels lower, which makes the bob.
    const int bob = f == 1 || f == 2 ? 2 : 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < kMarkSize; ++x) {
        // Row y has half-width 9 - y around x = 12. Row 0 spans x = 3 to 21 (19 pixels) and row 9
        // is the single pixel x = 12, so the triangle points down.
        const int half = 9 - y;
        if (std::abs(x - kMarkSize / 2) > half) continue;
        Put(bmp, f * kMarkSize + x, 7 + bob + y, {255, 236, 170});
        Put(bmp, f * kMarkSize + x, kMarkSize + 7 + bob + y, kWhite);
      }
  }
  return bmp;
}

// "np01", "np02": name plates over their masks, the name written on them.
Bitmap NamePlate(GlyphRenderer& font, std::string_view name, Rgb colour) {
  Bitmap plate = StackedPlate(kPlateW, kPlateH, kPanelTop, kPanelBottom, kEdge);
  // The dot and the name are drawn on a copy only kPlateH rows tall, so they stay in the picture
  // half. The copy is then written back over the plate's upper rows, and the mask half is
  // untouched.
  Bitmap face(kPlateW, kPlateH);
  for (int y = 0; y < kPlateH; ++y) std::copy(plate.Row(y), plate.Row(y) + 3 * kPlateW, face.Row(y));
  Disc(face, 14, kPlateH / 2, 4, colour);
  Caption(font, name, face, 20, 0, kPlateW - 28, kPlateH, colour, 18);
  for (int y = 0; y < kPlateH; ++y) std::copy(face.Row(y), face.Row(y) + 3 * kPlateW, plate.Row(y));
  return plate;
}

Bitmap Title(GlyphRenderer& big, GlyphRenderer& small) {
  // Stage-sized, 800 x 600. The sky blend reaches its lower colour at y = 420, because Mix clamps
  // t, and stays there.
  Bitmap bmp(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) Put(bmp, x, y, Mix({30, 60, 120}, {250, 190, 140}, y / 420.0));
  Disc(bmp, 600, 380, 70, {255, 230, 170});
  for (int x = 0; x < 800; ++x) {
    // Hills are filled one column at a time, from a sine curve that rises and falls 40 pixels
    // around y = 400, down to the bottom edge.
    const int hill = 400 + static_cast<int>(40 * std::sin(x / 90.0));
    FillRect(bmp, x, hill, x + 1, 600, {34, 70, 52});
  }
  // Above the option plates, which a select centres on the stage.
  Caption(big, "My first game", bmp, 0, 60, 800, 60, kWhite, 40);
  Caption(small, "made with kvengine", bmp, 0, 120, 800, 30, {240, 240, 255}, 18);
  return bmp;
}

// Wall gradient above y = 440 and flat floor below.
Bitmap Room() {
  Bitmap bmp(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      Put(bmp, x, y, y < 440 ? Mix({200, 176, 140}, {150, 120, 96}, y / 440.0) : Rgb{110, 80, 60});
  // The frame is drawn first, then the glass inside it, then the two bars across the glass.
  FillRect(bmp, 480, 90, 720, 330, {90, 70, 50});  // a window onto the sky
  FillRect(bmp, 492, 102, 708, 318, {140, 190, 240});
  FillRect(bmp, 596, 102, 604, 318, {90, 70, 50});
  FillRect(bmp, 492, 206, 708, 214, {90, 70, 50});
  return bmp;
}

// The standing picture "Bhana" and its mask "Mhana" (white shows the
// picture, black what lies below).
void StandingPicture(Bitmap& picture, Bitmap& mask) {
  // The picture and its mask are separate bitmaps of the same size. Each figure paints the picture
  // and whitens the mask, and later figures paint over earlier ones: body, then hair, then face.
  constexpr int w = 300, h = 560;
  picture.Resize(w, h);
  mask.Resize(w, h);
  auto figure = [&](const std::function<bool(int, int)>& inside, Rgb c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (inside(x, y)) {
          Put(picture, x, y, c);
          Put(mask, x, y, kWhite);
        }
  };
  // A rounded body 200 x 400, moved 50 to the right and cut off above y = 220 so that the head
  // overlaps it.
  figure([](int x, int y) { return y > 220 && InRoundRect(x - 50, y - 220, 200, 400, 60); }, {200, 90, 110});
  figure([](int x, int y) { return (x - 150) * (x - 150) + (y - 150) * (y - 150) <= 75 * 75; }, {120, 70, 50});
  figure([](int x, int y) { return (x - 150) * (x - 150) + (y - 165) * (y - 165) <= 58 * 58; }, {250, 220, 196});
  // The eyes go on the picture only; they lie inside the face disc, whose mask pixels are already
  // white.
  Disc(picture, 128, 160, 6, {40, 40, 60});
  Disc(picture, 172, 160, 6, {40, 40, 60});
}

}  // namespace

// Must list what WriteStarterGame writes: four scripts and the 18 entries of its pictures table as
// .png, 22 paths in all. Here only its length is used, in NewCommand's message.
std::vector<std::string> StarterFiles() {
  return {"scripts/_config.txt", "scripts/main.txt",     "scripts/stitle.txt",     "scripts/scene1.txt",
          "pictures/Atitle.png",  "pictures/Aroom.png",   "pictures/Bhana.png",     "pictures/Mhana.png",
          "pictures/sys_tw.png",  "pictures/sys_tw1.png", "pictures/sys_clickw.png", "pictures/np01.png",
          "pictures/np02.png",    "pictures/sys_sw.png",  "pictures/sys_sw2.png",   "pictures/sys_sw_m1.png",
          "pictures/sys_sw_m1om.png", "pictures/sys_qbtn.png", "pictures/sys_bl_bar.png", "pictures/sys_bl_cur.png",
          "pictures/sys_blVR.png", "pictures/sys_blVR2.png"};
}

bool WriteStarterGame(const std::string& dir, std::string& error) {
  std::error_code ec;
  // Refuses a path that exists but is not a directory, or is a non-empty directory. The error_code
  // overloads keep a failed check from throwing.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
    error = dir + ": already exists and is not an empty folder";
    return false;
  }
  for (const char* sub : {"scripts", "pictures"})
    if (!MakeDirectories(JoinPath(dir, sub))) {
      error = JoinPath(dir, sub) + ": cannot create";
      return false;
    }
  // Writes each script atomically and records the failing path. The || chain below stops at the
  // first write that fails.
  auto text = [&](const std::string& name, std::string_view body) {
    const std::string path = JoinPath(dir, name);
    if (WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()))) return true;
    error = path + ": cannot write";
    return false;
  };
  if (!text("scripts/_config.txt", kConfig) || !text("scripts/main.txt", kMain) ||
      !text("scripts/stitle.txt", kTitle) || !text("scripts/scene1.txt", kScene))
    return false;

  // Four renderers of one family, at the sizes the captions pass to Caption: 13 for buttons, 18
  // for plates and the subtitle, 40 for the title.
  GlyphRenderer font(FontSpec{"IPAPGothic", 13, false}), plateFont(FontSpec{"IPAPGothic", 18, true}),
      big(FontSpec{"IPAPGothic", 40, true}), small(FontSpec{"IPAPGothic", 18, false});
  Bitmap skin, tint, hana, hanaMask;
  WindowSkin(font, skin, tint);
  StandingPicture(hana, hanaMask);
  // The backlog bar bitmap holds a dark track and a grey strip; the knob is a small stacked plate.
  Bitmap bar(128, 580), knob = StackedPlate(16, 20, {240, 228, 190}, {190, 160, 100}, {60, 50, 30});
  FillRect(bar, 6, 22, 26, 558, {30, 50, 40});
  FillRect(bar, 102, 0, 122, 580, {150, 150, 150});
  // Each name becomes pictures/NAME.png. The names must agree with StarterFiles and with what the
  // scripts and kConfig refer to.
  const std::vector<std::pair<std::string, Bitmap>> pictures = {
      {"Atitle", Title(big, small)},
      {"Aroom", Room()},
      {"Bhana", hana},
      {"Mhana", hanaMask},
      {"sys_tw", skin},
      {"sys_tw1", tint},
      {"sys_clickw", ClickWaitMark()},
      {"np01", NamePlate(plateFont, "Hana", kWhite)},
      {"np02", NamePlate(plateFont, "Sora", {160, 224, 255})},
      {"sys_sw", StackedPlate(416, 44, kPanelTop, kPanelBottom, kEdge)},
      {"sys_sw2", StackedPlate(416, 44, {250, 244, 224}, {230, 214, 176}, {255, 214, 140})},
      {"sys_sw_m1", StackedPlate(600, 28, {20, 40, 30}, {20, 40, 30}, {170, 200, 180})},
      {"sys_sw_m1om", StackedPlate(600, 28, {120, 90, 30}, {60, 40, 20}, {255, 214, 140})},
      {"sys_qbtn", QuickButtonSheet(font)},
      {"sys_bl_bar", bar},
      {"sys_bl_cur", knob},
      {"sys_blVR", StackedPlate(16, 16, {200, 220, 210}, {200, 220, 210}, {200, 220, 210})},
      {"sys_blVR2", StackedPlate(16, 16, {255, 214, 120}, {255, 214, 120}, {255, 214, 120})},
  };
  // Stops at the first picture that cannot be written; files already written remain.
  for (const auto& [name, bitmap] : pictures) {
    const std::string path = JoinPath(dir, "pictures/" + name + ".png");
    if (!WritePng(path, bitmap)) {
      error = path + ": cannot write";
      return false;
    }
  }
  return true;
}

// Exit codes: 0 for help or success, 2 for a wrong argument count or an argument starting with
// "--", 1 when writing fails.
int NewCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: kvtool new DIR\n"
                "Writes a starter game's sources into DIR (a new or empty folder): a title, one scene with a\n"
                "choice and every system picture. Then: kvtool build DIR OUT; kvengine OUT\n");
    return 0;
  }
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
    std::fprintf(stderr, "kvtool: new takes one folder\nusage: kvtool new DIR\n");
    return 2;
  }
  std::string error;
  if (!WriteStarterGame(args[0], error)) {
    std::fprintf(stderr, "kvtool: new: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote a starter game to %s (%zu files); build it with: kvtool build %s OUT_DIR\n", args[0].c_str(),
              StarterFiles().size(), args[0].c_str());
  return 0;
}

}  // namespace kv::tool
