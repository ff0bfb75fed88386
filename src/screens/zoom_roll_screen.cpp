/*
 * Plays a zoom roll from a definition script. RunZoomRoll loads and parses the script, blanks two
 * stage-size pictures and a text sheet, pushes this screen, runs the steps in Run until they end,
 * a stop is asked or the window closes, and then undoes all of that. Gra flips which picture is
 * current and records where each picture's zoom stands, and Block draws centred lines onto the
 * sheet. ZoomRollTick, called on timer ticks while the roll runs, reads that shared state
 * (current_, zoomBase_, switchTime_, textMode_, textTime_) and composes each frame.
 */
#include "screens/zoom_roll_screen.h"

#include <algorithm>

#include "base/diag.h"
#include "core/screen_stack.h"
#include "data/script_loader.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"

namespace kv {

namespace {
constexpr char kRollFace[] = "Sazanami Gothic WTK";
// 28 points on the 96-dpi screens the games were made for; the glyph cell
// holds up to about 32 pixels, so the lines are drawn a little smaller.
constexpr int kTextSize = 30;
constexpr int kSheetWidth = 500;
constexpr int kLinePitch = 36;
constexpr int kW = Bitmap::kStageWidth, kH = Bitmap::kStageHeight;
constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace

int ZoomRollScreen::ZoomSteps(int64_t elapsedMs) {
  // Read literally the steps would fall back from 199 to 100 at 16 s, a
  // visible jump of the picture; it stops at 200 instead (where 16 s lands).
  if (elapsedMs < 0) return 0;
  // Example: 4000 ms gives 50 steps, and 16000 ms or more gives 200; negative times give 0.
  return static_cast<int>(std::min<int64_t>(elapsedMs / 80, 200));
}

void ZoomRollScreen::RunZoomRoll(std::string_view name) {
  // A second call while a roll runs does nothing, because the screen is already on the stack and
  // its state is in use.
  if (running_) return;
  ScriptLoader& loader = e_.loader;
  // When the script does not load, nothing is pushed and the menu is left alone.
  if (!loader.LoadScript(name, ScriptTarget::Aux)) return;
  const auto aux = loader.Aux();
  const ZoomRollDefinition definition =
      ParseZoomRoll(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()));
  for (const std::string& note : definition.diagnostics)
    DiagnosticF("sroll %.*s: %s", static_cast<int>(name.size()), name.data(), note.c_str());
  // The font is set up on the first roll and reused by later ones.
  if (!fontReady_) {
    font_.SetFont({kRollFace, kTextSize, false, e_.encoding});
    fontReady_ = true;
  }
  EngineState& s = e_.state;
  // Paired with the decrement after Run, so nested disabling by other code keeps its count.
  s.menu.disabled += 1;
  // Both pictures start black at stage size, so the first picture fades in from black.
  for (Bitmap& p : pictures_) {
    p.Resize(kW, kH);
    p.Fill(0);
  }
  current_ = 0;
  zoomBase_ = {0, 0};
  waitTotal_ = 0;
  textSheet_.Resize(kSheetWidth, 10 * kLinePitch);
  textLevel_ = 0;
  textMode_ = 0;
  stopRequest_ = false;
  // One shared start: wait deadlines, the first picture's zoom and any text fade all count from
  // here.
  startTime_ = switchTime_ = textTime_ = e_.clock.NowMs();
  running_ = true;
  e_.screens.Push(*this);
  // Blocks here until the steps end, a stop is asked or the window closes.
  Run(definition);
  e_.screens.Remove(*this);
  running_ = false;
  s.menu.disabled -= 1;
  // Frees the pictures' and sheet's memory until the next roll.
  for (Bitmap& p : pictures_) p.Resize(0, 0);
  textSheet_.Resize(0, 0);
}

void ZoomRollScreen::Run(const ZoomRollDefinition& definition) {
  EngineState& s = e_.state;
  Clock& clock = e_.clock;
  for (const ZoomRollStep& step : definition.steps) {
    switch (step.kind) {
      case ZoomRollStep::Gra: Gra(step.name); break;
      case ZoomRollStep::Wait: {
        waitTotal_ += step.value;
        // Waits are in units of 100 ms and add up from the start. Example: @WAIT 30 then @WAIT 20
        // end at start+3000 and start+5000, however long the lines in between took.
        const int64_t deadline = startTime_ + 100 * waitTotal_;
        while (clock.NowMs() < deadline && !stopRequest_ && !s.closed) {
          e_.frameClock.ProcessMessages();
          // Sleeps at most 1 ms at a time and never past the deadline, so presses and close
          // requests are seen promptly.
          clock.SleepUntil(std::min(clock.NowMs() + 1, deadline));
        }
        break;
      }
      case ZoomRollStep::Moj:
        textMode_ = step.value;
        // Mode 0 toggles the text at once between hidden (0) and full (255). Other modes are fade
        // directions that the tick applies from textTime_.
        if (step.value == 0) textLevel_ = textLevel_ != 0 ? 0 : 255;
        textTime_ = clock.NowMs();
        break;
      case ZoomRollStep::Clear:
        // Zero bytes add nothing in the tick, so a cleared sheet shows no text.
        for (int y = 0; y < textSheet_.Height(); ++y) std::fill_n(textSheet_.Row(y), textSheet_.Stride(), 0);
        break;
      case ZoomRollStep::Block: Block(step.lines); break;
      case ZoomRollStep::End: return;
    }
    // A stop or a closed window ends the roll after the step that just ran.
    if (stopRequest_ || s.closed) return;
  }
}

void ZoomRollScreen::Gra(const std::string& name) {
  const int64_t now = e_.clock.NowMs();
  // The other picture becomes current; the previous one stays loaded and fades out.
  current_ = 1 - current_;
  Bitmap& picture = pictures_[current_];
  // Only a successfully loaded picture whose size is not the stage's is copied into a stage-size
  // bitmap at its top left.
  if (e_.pictures.LoadPicture(name, picture) && (picture.Width() != kW || picture.Height() != kH)) {
    // The resampling reads the whole stage's area from both pictures.
    Bitmap fitted(kW, kH);
    CopyClipped(fitted, 0, 0, picture, 0, 0, kW, kH);
    picture = std::move(fitted);
  }
  zoomBase_[current_] = 0;
  // The new picture starts unzoomed, while the old one keeps the zoom it reached. The tick adds
  // the steps since this switch to both pictures, so the old one keeps zooming without a jump.
  zoomBase_[1 - current_] = ZoomSteps(now - switchTime_);
  switchTime_ = now;
}

void ZoomRollScreen::Block(const std::vector<std::string>& lines) {
  const int count = static_cast<int>(lines.size());
  // The sheet is exactly as tall as the block's lines; an empty block gives height 0.
  textSheet_.Resize(kSheetWidth, count * kLinePitch);
  Bitmap scratch(1, 1);
  for (int i = 0; i < count; ++i) {
    // Measures the line by drawing it far above a 1×1 scratch bitmap, then centres it. Example: a
    // width of 300 gives x = 100.
    const int width = font_.DrawText(lines[i], 0, -1000, scratch, kWhite);
    font_.DrawText(lines[i], (kSheetWidth - width) / 2, kLinePitch * i, textSheet_, kWhite);
  }
}

void ZoomRollScreen::ZoomRollTick() {
  // tickBusy_ keeps a tick that arrives during drawing from starting a second frame.
  if (!running_ || tickBusy_) return;
  tickBusy_ = true;
  Stage& stage = e_.stage;
  Bitmap& frame = stage.frameBitmap;
  if (frame.Width() != kW || frame.Height() != kH) frame.Resize(kW, kH);
  const int64_t now = e_.clock.NowMs();
  const int64_t e = now - switchTime_;
  // Rises by one level per 8 ms and is full after 2048 ms (1024 ms gives 128). It is flipped when
  // picture 0 is current, so the fade always moves toward the current picture.
  int weight = e >= 2048 ? 255 : static_cast<int>(std::max<int64_t>(e, 0) / 8);
  if (current_ == 0) weight = 255 - weight;
  const int z = ZoomSteps(e);
  const int zoom[2] = {zoomBase_[0] + z, zoomBase_[1] + z};

  SetBlendLevel(weight);
  // Odd rows are blacked every frame; only even rows are drawn below.
  for (int y = 1; y < kH; y += 2) std::fill_n(frame.Row(y), 3 * kW, 0);
  // Each picture magnified by (Z + 500) / 500 about the centre: the source
  // column of every stage column, once per frame.
  std::array<std::array<int, kW>, 2> sourceX;
  for (int k = 0; k < 2; ++k)
    for (int x = 0; x < kW; ++x) sourceX[k][x] = (128000 * x - 51200000) / (zoom[k] + 500) / 256 + 400;
  std::array<std::array<uint8_t, 3 * kW>, 2> rows;
  for (int y = 0; y < kH; y += 2) {
    for (int k = 0; k < 2; ++k) {
      // The same mapping for rows, about row 300.
      const int sy = (128000 * y - 38400000) / (zoom[k] + 500) / 256 + 300;
      const uint8_t* src = pictures_[k].Row(sy);
      uint8_t* out = rows[k].data();
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = src + 3 * sourceX[k][x];
        out[3 * x] = p[0];
        out[3 * x + 1] = p[1];
        out[3 * x + 2] = p[2];
      }
    }
    BlendUniform(rows[0].data(), rows[1].data(), 3 * kW / 8, frame.Row(y));
  }

  const int64_t t = now - textTime_;
  // fast reaches 255 after 512 ms (2 ms per level), slow after 2048 ms (8 ms per level). Modes 1
  // and 2 fade in, −1 and −2 fade out, and any other mode keeps the level as it is.
  auto fast = [t] { return t >= 512 ? 255 : static_cast<int>(std::max<int64_t>(t, 0) / 2); };
  auto slow = [t] { return t >= 2048 ? 255 : static_cast<int>(std::max<int64_t>(t, 0) / 8); };
  switch (textMode_) {
    case 1: textLevel_ = fast(); break;
    case 2: textLevel_ = slow(); break;
    case -1: textLevel_ = 255 - fast(); break;
    case -2: textLevel_ = 255 - slow(); break;
    default: break;
  }
  SetBlendLevel(textLevel_);
  // A sheet taller than the stage gives a negative top; the rows outside the stage are skipped
  // below.
  const int top = (kH - textSheet_.Height()) / 2, left = (kW - kSheetWidth) / 2;
  for (int r = 0; r < textSheet_.Height(); ++r) {
    // A block taller than the stage keeps to the stage's rows.
    if (top + r < 0 || top + r >= kH) continue;
    uint8_t* row = frame.Row(top + r) + 3 * left;
    // Adds the white text, scaled by the level, onto the picture row; black sheet pixels leave the
    // row unchanged.
    AddScaled(textSheet_.Row(r), row, 3 * kSheetWidth / 8, row);
  }
  stage.CopyToScreen(frame);
  tickBusy_ = false;
}

}  // namespace kv
