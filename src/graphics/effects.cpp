/*
 * Runs the script's screen effects: named step tables from the "effect" script, shakes, numbered
 * special effects, emotion marks, sprite glides, and up to 32 stage objects with an optional
 * off-screen buffer. Effects works only through its peers: engine state, stage bitmaps, frame
 * clock, variables, loader, pictures and random numbers. Most timed effects sit between Begin and
 * End, call FrameClockStart, and then advance by the value FrameClockWait returns. The emotion
 * mark and the objects keep save-under bitmaps, so that what lay beneath them can be shown again.
 */
#include "graphics/effects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/numbers.h"
#include "base/random.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "data/settings.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "platform/clock.h"
#include "core/frame_clock.h"

namespace kv {

namespace {

// Every bitmap the effects draw on is brought to this stage size.
constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;

// Resizes only on a mismatch, so a bitmap that is already stage size keeps its pixels.
void EnsureStageSize(Bitmap& b) {
  if (b.Width() != kW || b.Height() != kH) b.Resize(kW, kH);
}


// A colour digit: 0-9 and A-F times 16, G full.
uint32_t Digit(char c) {
  // '9' gives 144, 'A' 160, 'F' 240 and 'G' 255; any other character gives 0.
  if (c >= '0' && c <= '9') return 16u * static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return 16u * static_cast<uint32_t>(c - 'A' + 10);
  if (c == 'G') return 255;
  return 0;
}

}  // namespace

// Looks for the line ":NAME", where the name is upper-cased but the script line is compared as it
// stands. Each following line, up to the next ':' line, becomes steps. Returns the number of steps
// written, or 0 when there is no header. Lines starting with letters other than F, N and S are
// skipped.
int ParseEffectDefinition(std::string_view script, std::string_view name,
                          std::array<EffectStep, kMaxEffectSteps>& table) {
  const std::vector<std::string_view> lines = ScriptLines(script);
  const std::string header = ":" + UpperSjis(name);
  size_t i = 0;
  while (i < lines.size() && lines[i] != header) ++i;
  if (i == lines.size()) return 0;
  int count = 0;
  // Hands out table slots in order and returns null once kMaxEffectSteps are used; each caller
  // then returns, dropping the rest.
  auto next = [&]() -> EffectStep* { return count < kMaxEffectSteps ? &table[count++] : nullptr; };
  for (++i; i < lines.size(); ++i) {
    const std::string line = UpperSjis(lines[i]);
    if (!line.empty() && line[0] == ':') break;
    if (line.empty()) continue;
    // Fields come in code, duration pairs, up to 100 of them. "F" shows the frame, four characters
    // fill with a colour, and five fade to it, with the last digit as the level. The first colour
    // digit goes to the lowest byte: "F8G0" gives 0x00FF80.
    if (line[0] == 'F') {
      for (int pair = 0; pair < 100; ++pair) {
        const std::string code = CsvField(line, 2 * pair);
        if (code.empty() || code[0] != 'F') break;
        EffectStep* step = next();
        if (step == nullptr) return count;
        if (code.size() == 1) {
          step->kind = EffectStep::ShowFrame;
        } else if (code.size() == 4 || code.size() == 5) {
          step->colour = Digit(code[1]) | Digit(code[2]) << 8 | Digit(code[3]) << 16;
          step->kind = code.size() == 4 ? EffectStep::Fill : EffectStep::Fade;
          if (code.size() == 5) step->level = static_cast<int32_t>(Digit(code[4]));
        }
        step->durationMs = ParseLooseInt(CsvField(line, 2 * pair + 1));
      }
    } else if (line[0] == 'N') {
      for (int field = 1; field <= 100; ++field) {
        const std::string duration = CsvField(line, field);
        if (duration.empty()) break;
        EffectStep* step = next();
        if (step == nullptr) return count;
        step->kind = field % 2 == 1 ? EffectStep::Negative : EffectStep::ShowFrame;
        step->durationMs = ParseLooseInt(duration);
      }
    } else if (line[0] == 'S') {
      const int32_t duration = ParseLooseInt(CsvField(line, 1));
      for (int pair = 0;; ++pair) {
        const std::string x = CsvField(line, 2 + 2 * pair);
        if (x.empty()) break;
        EffectStep* step = next();
        if (step == nullptr) return count;
        step->kind = EffectStep::Move;
        step->durationMs = duration;
        step->x = ParseLooseInt(x);
        step->y = ParseLooseInt(CsvField(line, 3 + 2 * pair));
      }
    }
  }
  return count;
}

// Splits on ',' or ':' into at most 32 fields, skipping leading spaces and keeping up to 31
// characters of each. Empty text gives no fields; "A," gives two fields, the second one empty.
std::vector<SplitField> SplitArguments(std::string_view text) {
  std::vector<SplitField> fields;
  if (text.empty()) return fields;
  size_t pos = 0;
  while (fields.size() < 32) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    size_t end = pos;
    while (end < text.size() && text[end] != ',' && text[end] != ':') ++end;
    SplitField field;
    field.text = std::string(text.substr(pos, std::min<size_t>(end - pos, 31)));
    const int32_t number = ParseLooseInt(field.text);
    // A zero result counts as a number only when the text starts with '0': "X" and "" get -99999,
    // while "0" gets 0.
    field.value = (number != 0 || (!field.text.empty() && field.text[0] == '0')) ? number : -99999;
    fields.push_back(std::move(field));
    if (end >= text.size()) break;
    pos = end + 1;
  }
  return fields;
}

Effects::Effects(Peers peers) : p_(peers) {}

// Must be paired with End one call at a time, because a second Begin would save the flags that the
// first one set.
void Effects::Begin() {
  EngineState& s = p_.state;
  wasBusy_ = s.busy;
  wasInterruptible_ = s.interruptible;
  s.busy = true;
  // Interruptible so that a close request reaches the command; clicks do
  // not cut these short.
  s.interruptible = true;
}

void Effects::End() {
  EngineState& s = p_.state;
  s.busy = wasBusy_;
  s.interruptible = wasInterruptible_;
  // Only request 1 is consumed; a request of 2 stays set, so CloseRequested keeps seeing it.
  if (s.interruptRequest == 1) s.interruptRequest = 0;
}

bool Effects::CloseRequested() const { return p_.state.interruptRequest == 2 || p_.state.closed; }

void Effects::MoveTo(int x, int y) { p_.stage.PresentOffset(x, y); }

// Waits until ms past the current clock time, instead of pacing with FrameClockWait.
void Effects::Pause(int ms) { p_.frameClock.WaitUntil(p_.clock.NowMs() + ms); }


// --- Effect definitions and shakes -------------------------------------------------

void Effects::Effect(std::string_view name) {
  ScriptLoader& loader = p_.loader;
  // A missing effect script, or a name with no steps, returns before Begin, so nothing on screen
  // changes.
  if (!loader.LoadScript("effect", ScriptTarget::Aux)) return;
  const std::span<const uint8_t> aux = loader.Aux();
  const int count = ParseEffectDefinition(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()),
                                          name, table_);
  if (count == 0) return;
  Stage& stage = p_.stage;
  EnsureStageSize(stage.frameBitmap);
  EnsureStageSize(stage.previousFrameBitmap);
  EnsureStageSize(stage.transitionBitmap);
  // Cleared on each call, because frameBitmap may have changed since the last effect.
  negativeCached_ = false;
  Begin();
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  for (int i = 0; i < count && !CloseRequested(); ++i) {
    const EffectStep& step = table_[i];
    switch (step.kind) {
      case EffectStep::ShowFrame: stage.CopyToScreen(stage.frameBitmap); break;
      case EffectStep::Fill:
        stage.screen.Fill(step.colour);
        stage.PresentScreen({0, 0, kW, kH});
        break;
      case EffectStep::Fade:
        stage.previousFrameBitmap.Fill(step.colour);
        stage.transitionBitmap.Fill(step.colour);
        // Both bitmaps hold the plain colour before BlendFrames mixes it with frameBitmap at
        // step.level, which comes from one Digit and so lies between 0 and 255.
        BlendFrames(stage.previousFrameBitmap, stage.frameBitmap, step.level, stage.transitionBitmap);
        stage.CopyToScreen(stage.transitionBitmap);
        // The fade overwrote transitionBitmap, so a later Negative step has to invert again.
        negativeCached_ = false;
        break;
      case EffectStep::Negative:
        if (!negativeCached_) {
          // Inverts every byte of frameBitmap's rows, padding included, into transitionBitmap.
          // This is done once and reused by the Negative steps that follow, until a Fade.
          const size_t bytes = static_cast<size_t>(stage.frameBitmap.Stride()) * kH;
          const uint8_t* from = stage.frameBitmap.Data();
          uint8_t* to = stage.transitionBitmap.Data();
          for (size_t b = 0; b < bytes; ++b) to[b] = static_cast<uint8_t>(255 - from[b]);
          negativeCached_ = true;
        }
        stage.CopyToScreen(stage.transitionBitmap);
        break;
      case EffectStep::Move: MoveTo(step.x, step.y); break;
    }
    // Every step, Move included, holds for its duration before the next step starts.
    clock.FrameClockWait(step.durationMs);
  }
  // Also runs after a close request, so the call always ends with the frame shown and the offset
  // reset.
  stage.CopyToScreen(stage.frameBitmap);
  MoveTo(0, 0);
  End();
}

// The operand is kind, amplitude, period; empty fields default to 20 and 50.
void Effects::Shake(std::string_view operand) {
  const std::string kindField = CsvField(operand, 0), amplitudeField = CsvField(operand, 1),
                    periodField = CsvField(operand, 2);
  const int kind = ParseLooseInt(kindField);
  const int amplitude = amplitudeField.empty() ? 20 : ParseLooseInt(amplitudeField);
  const int period = periodField.empty() ? 50 : ParseLooseInt(periodField);
  // Up, up-right, right, down-right, down, down-left, left, up-left.
  static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  Begin();
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  for (int a = amplitude; a >= 1 && !CloseRequested();) {
    // Bit 1 of a picks the direction, so lowering a by 2 flips it: amplitude 20 gives -20, +18,
    // -16, +14. If FrameClockWait returns 2, a drops by 4 and the sign repeats.
    const int sign = (a & 2) ? a : -a;
    if (kind == 0) MoveTo(0, sign);
    else if (kind == 1) MoveTo(sign, 0);
    else if (kind == 2) {
      // Kind 2 moves by a in one of eight directions, with no sign flip. Kinds other than 0 to 2
      // do not move but still wait out the shake.
      const int d = p_.random.Next() % 8;
      MoveTo(kDx[d] * a, kDy[d] * a);
    }
    a -= 2 * clock.FrameClockWait(period);
  }
  MoveTo(0, 0);
  End();
}

// --- Special effects -------------------------------------------------------------------

void Effects::Special(std::string_view operand) {
  if (operand.empty()) return;
  const char which = operand[0];
  // Arguments start two characters in, past the selector and one separator: "2,10,400,8" gives
  // "10,400,8".
  const std::string_view arguments = operand.size() > 2 ? operand.substr(2) : std::string_view();
  Stage& stage = p_.stage;
  switch (which) {
    // Seven white flashes, each 20 ms of white followed by 20 ms of the saved screen.
    case '0': {
      Begin();
      EnsureStageSize(stage.transitionBitmap);
      stage.transitionBitmap = stage.screen;
      for (int i = 0; i < 7 && !CloseRequested(); ++i) {
        stage.screen.Fill(0xFFFFFF);
        stage.PresentScreen({0, 0, kW, kH});
        Pause(20);
        stage.CopyToScreen(stage.transitionBitmap);
        Pause(20);
      }
      End();
      break;
    }
    // Ten vertical jolts, alternating -20 and +20, 50 ms apart.
    case '1':
      Begin();
      for (int i = 0; i < 10 && !CloseRequested(); ++i) {
        MoveTo(0, i % 2 == 0 ? -20 : 20);
        Pause(50);
      }
      MoveTo(0, 0);
      End();
      break;
    case '2': Bands(arguments); break;
    case '3':
    case '4': Flashback(); break;
    case '5':
      // This hook, like drawStageText and closeMessageWindow, is skipped when unset.
      if (creditScroll) creditScroll();
      break;
    case '6': CompletionRate(); break;
    default: break;
  }
}

void Effects::Bands(std::string_view arguments) {
  Stage& stage = p_.stage;
  EnsureStageSize(stage.frameBitmap);
  // Rows above a, and rows from b down, are multiplied by c / 16 on a copy: c 8 halves them and 16
  // leaves them unchanged. When a exceeds b, rows b to a - 1 are scaled twice.
  const int a = std::clamp(ParseLooseInt(CsvField(arguments, 0)), 0, kH);
  const int b = std::clamp(ParseLooseInt(CsvField(arguments, 1)), 0, kH);
  const int c = ParseLooseInt(CsvField(arguments, 2));
  Bitmap copy = stage.frameBitmap;
  auto scale = [&](int row) {
    uint8_t* p = copy.Row(row);
    // Covers only the first 3 * kW bytes of each row, three bytes per pixel.
    for (int i = 0; i < 3 * kW; ++i) p[i] = static_cast<uint8_t>((p[i] * c) / 16);
  };
  for (int r = 0; r < a; ++r) scale(r);
  for (int r = b; r < kH; ++r) scale(r);
  stage.frameBitmap = std::move(copy);
  stage.CopyToScreen(stage.frameBitmap);
}

void Effects::Flashback() {
  Stage& stage = p_.stage;
  EnsureStageSize(stage.sceneBitmap);
  EnsureStageSize(stage.frameBitmap);
  EnsureStageSize(stage.transitionBitmap);
  Begin();
  // The fade starts from what the stage shows now.
  stage.previousFrameBitmap = stage.frameBitmap;
  // Tones the scene from its grey value g as g / 4, 3g / 4, g: the pixel (30, 60, 90) has g 60 and
  // becomes 15, 45, 60.
  for (int y = 0; y < kH; ++y) {
    uint8_t* p = stage.sceneBitmap.Row(y);
    for (int x = 0; x < kW; ++x, p += 3) {
      const int g = (p[0] + p[1] + p[2]) / 3;
      p[0] = static_cast<uint8_t>(g / 4);
      p[1] = static_cast<uint8_t>(3 * g / 4);
      p[2] = static_cast<uint8_t>(g);
    }
  }
  stage.PresentFrame();
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  // Each row as whole 8-byte groups for BlendUniform, rounded down.
  const int groups = kW * 3 / 8;
  // Starts at level 48 and rises by 8 for each unit FrameClockWait returns. Level 256 is never
  // blended; the copy after the loop shows the full frame.
  for (int level = 48; level < 256 && !CloseRequested();) {
    SetBlendLevel(level);
    for (int y = 0; y < kH; ++y)
      BlendUniform(stage.previousFrameBitmap.Row(y), stage.frameBitmap.Row(y), groups, stage.transitionBitmap.Row(y));
    stage.CopyToScreen(stage.transitionBitmap);
    level += 8 * clock.FrameClockWait(20);
  }
  stage.CopyToScreen(stage.frameBitmap);
  End();
}

void Effects::CompletionRate() {
  // The ranges hold 38 + 31 + 50 + 37 + 44 + 21 + 7 = 228 flags, the divisor below: 114 set flags
  // show "50", truncated.
  static constexpr int kRanges[7][2] = {{1, 38}, {101, 131}, {201, 250}, {301, 337},
                                        {401, 444}, {501, 521}, {601, 607}};
  int set = 0;
  for (const auto& range : kRanges)
    for (int flag = range[0]; flag <= range[1]; ++flag)
      if (p_.vars.e.Get(flag)) ++set;
  if (drawStageText) drawStageText(std::to_string(set * 100 / 228), 570, 12, 32);
}

// --- Emotion marks ---------------------------------------------------------------------

void Effects::Manpu(std::string_view operand) {
  // Fields are picture, mode, x, y.
  const std::vector<SplitField> f = SplitArguments(operand);
  if (f.empty()) return;
  EmotionMark& m = mark_;
  // A failed load carries on while an earlier picture is still held, and reuses it.
  if (!p_.pictures.LoadPicture(f[0].text, m.picture) && m.picture.Width() == 0) return;
  // The picture is taken as two halves side by side; w is the width of one half.
  const int w = m.picture.Width() / 2, h = m.picture.Height();
  if (w != m.w || h != m.h) {
    m.w = w;
    m.h = h;
    m.saveUnder.Resize(w, h);
    m.frameA.Resize(w, h);
    m.frameB.Resize(w, h);
  }
  Variables& v = p_.vars;
  // Missing fields keep the mode and position from the last call. An x without a y sets y to
  // -99999.
  if (f.size() >= 2) m.mode = f[1].value;
  if (f.size() >= 3) {
    v.S(sysvar::kArgument1) = f[2].value;
    v.S(sysvar::kArgument2) = f.size() >= 4 ? f[3].value : -99999;
  }
  // A mark that was already up gives its place back first.
  EraseEmotionMark();
  m.active = true;
  const int x = v.S(sysvar::kArgument1), y = v.S(sysvar::kArgument2);
  Stage& stage = p_.stage;
  // Zeroed first, so any part that the clipped copy does not reach stays zero.
  m.saveUnder.Fill(0);
  CopyClipped(m.saveUnder, 0, 0, stage.sceneBitmap, x, y, w, h);
  // Both frames start as the background, and only frameA gets the mark, so frameB stays the bare
  // background.
  m.frameA = m.saveUnder;
  m.frameB = m.saveUnder;
  DrawSideMasked(m.frameA, 0, m.picture, 0);
  p_.stage.ShowPicture(m.frameA, x, y);
  // Mode 1 also writes the marked frameA into frameBitmap.
  if (m.mode == 1) CopyClipped(stage.frameBitmap, x, y, m.frameA, 0, 0, w, h);
}

void Effects::EmotionMarkTick() {
  EmotionMark& m = mark_;
  if (!m.active) return;
  const int x = p_.vars.S(sysvar::kArgument1), y = p_.vars.S(sysvar::kArgument2);
  const int32_t ticks = p_.state.timerTicks;
  if (m.mode == 1) {
    p_.stage.ShowPicture(m.frameB, x, y);
  } else if (m.mode == 2 && ticks % 4 == 0) {
    p_.stage.ShowPicture((ticks & 4) ? m.frameA : m.frameB, x, y);
  }
}

void Effects::EraseEmotionMark() {
  EmotionMark& m = mark_;
  if (!m.active) return;
  // Restores at the position now held in the argument variables.
  p_.stage.ShowPicture(m.saveUnder, p_.vars.S(sysvar::kArgument1), p_.vars.S(sysvar::kArgument2));
  m.active = false;
}

// --- Glides ------------------------------------------------------------------------------

void Effects::SprMv(std::string_view operand) {
  const std::vector<SplitField> f = SplitArguments(operand);
  Stage& stage = p_.stage;
  Variables& v = p_.vars;
  // "INIT" alone, in any case, resets the positions.
  if (f.size() == 1 && UpperSjis(f[0].text) == "INIT") {
    stage.SetDefaultPositions();
    return;
  }
  // Otherwise the fields come in groups of four (name, target x, target y, frames) for one to four
  // sprites; any other count is ignored.
  const int count = static_cast<int>(f.size()) / 4;
  if (f.empty() || f.size() % 4 != 0 || count > 4) return;
  if (closeMessageWindow) closeMessageWindow();
  std::string names;
  for (int i = 0; i < count; ++i) names += (i ? "," : "") + f[4 * i].text;
  stage.SetSprites(names);
  // Each sprite count has its own block of x variables: offset 0 for one sprite, 1 to 2 for two, 3
  // to 5 for three, and 6 to 9 for four. The y variables sit 10 after.
  const int xBase = sysvar::kSpriteX + count * (count - 1) / 2, yBase = xBase + 10;
  struct Glide {
    int startX, startY, targetX, targetY, frames;
  };
  std::vector<Glide> glides;
  for (int i = 0; i < count; ++i)
    glides.push_back({v.S(xBase + i), v.S(yBase + i), f[4 * i + 1].value, f[4 * i + 2].value, f[4 * i + 3].value});
  auto place = [&](int t) {
    bool moving = false;
    for (int i = 0; i < count; ++i) {
      const Glide& g = glides[i];
      int x = g.startX, y = g.startY;
      // Linear in t and truncated, with a 64-bit product: start 0, target 100 and 4 frames give
      // 25, 50, 75, then 100 at t 4. A glide of 0 frames leaves the sprite where it was.
      if (g.frames != 0 && t < g.frames) {
        x = g.startX + static_cast<int>(int64_t{g.targetX - g.startX} * t / g.frames);
        y = g.startY + static_cast<int>(int64_t{g.targetY - g.startY} * t / g.frames);
        moving = true;
      } else if (g.frames != 0) {
        x = g.targetX;
        y = g.targetY;
      }
      v.S(xBase + i) = x;
      v.S(yBase + i) = y;
    }
    return moving;
  };
  EngineState& s = p_.state;
  // Sets the flags directly and clears them at the end, instead of restoring them as End does, and
  // leaves interruptRequest as it is.
  s.busy = true;
  s.interruptible = true;
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  for (int t = 0;;) {
    bool moving = place(t);
    // Any interrupt runs the glide to its end, sets kCutShort, and shows the final scene once.
    if (s.interruptRequest != 0) {
      while (moving) moving = place(++t);
      v.S(sysvar::kCutShort) = 1;
    }
    stage.ComposeScene();
    stage.CopyToScreen(stage.sceneBitmap);
    if (!moving || s.closed) break;
    t += clock.FrameClockWait(30);
  }
  // The glide's result becomes the frame that later effects start from.
  stage.frameBitmap = stage.sceneBitmap;
  s.busy = false;
  s.interruptible = false;
}

// --- Objects --------------------------------------------------------------------------------

bool Effects::ObjectExists(int n) const { return n >= 0 && n < 32 && objects_[n].created; }

void Effects::ObjLoad(int n, std::string_view picture) {
  if (n < 0 || n >= 32) return;
  // The slot counts as created even when the load fails. The picture's upper half is the image and
  // its lower half the per-byte mask; saveUnder is one half.
  StageObject& o = objects_[n];
  o.created = true;
  p_.pictures.LoadPicture(picture, o.picture);
  o.saveUnder.Resize(o.picture.Width(), o.picture.Height() / 2);
}

void Effects::ObjDel(int n) {
  if (!ObjectExists(n)) return;
  // Empties the slot, so ObjectExists is false afterwards.
  objects_[n] = StageObject();
}

// Leaves the result in saveUnder: the base region, zero off stage, blended per byte with the image
// through mask row r + half. Groups round down, so at width 10 (30 bytes, 3 groups) the last 6
// bytes stay as the base.
void Effects::BlendObject(StageObject& o, const Bitmap& base, int x, int y) {
  o.saveUnder.Fill(0);
  CopyClipped(o.saveUnder, 0, 0, base, x, y, o.saveUnder.Width(), o.saveUnder.Height());
  const int half = o.saveUnder.Height(), groups = o.saveUnder.Width() * 3 / 8;
  for (int r = 0; r < half; ++r)
    BlendMask(o.saveUnder.Row(r), o.picture.Row(r), groups, o.picture.Row(r + half), o.saveUnder.Row(r));
}

void Effects::ObjSet(int n, int x, int y, std::optional<int> waitMs, bool fix) {
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  if (ObjectExists(n)) {
    StageObject& o = objects_[n];
    Stage& stage = p_.stage;
    EnsureStageSize(stage.frameBitmap);
    BlendObject(o, stage.frameBitmap, x, y);
    p_.stage.ShowPicture(o.saveUnder, x, y);
    // With fix, the blended result is written into frameBitmap and survives later redraws from it.
    if (fix) CopyClipped(stage.frameBitmap, x, y, o.saveUnder, 0, 0, o.saveUnder.Width(), o.saveUnder.Height());
  }
  if (waitMs) clock.FrameClockWait(*waitMs);
}

void Effects::ObjEra(int n, int x, int y, std::optional<int> waitMs) {
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  if (ObjectExists(n)) {
    StageObject& o = objects_[n];
    o.saveUnder.Fill(0);
    // Shows frameBitmap's region again, which removes the object unless it was fixed into that
    // bitmap.
    CopyClipped(o.saveUnder, 0, 0, p_.stage.frameBitmap, x, y, o.saveUnder.Width(), o.saveUnder.Height());
    p_.stage.ShowPicture(o.saveUnder, x, y);
  }
  if (waitMs) clock.FrameClockWait(*waitMs);
}

void Effects::BufferMake() {
  // Created only once; later calls keep its contents.
  if (!buffer_) buffer_.emplace(kW, kH);
  p_.frameClock.FrameClockStart();
}

void Effects::BufferEnd() { buffer_.reset(); }

// Refills the buffer from frameBitmap, and only when a buffer exists.
void Effects::BufferReset() {
  if (!buffer_) return;
  p_.frameClock.FrameClockStart();
  EnsureStageSize(p_.stage.frameBitmap);
  *buffer_ = p_.stage.frameBitmap;
}

void Effects::BufferSet(int n, int x, int y) {
  if (!buffer_ || !ObjectExists(n)) return;
  StageObject& o = objects_[n];
  BlendObject(o, *buffer_, x, y);
  // Blends over the buffer's current contents and writes the result back, so objects stack in call
  // order.
  CopyClipped(*buffer_, x, y, o.saveUnder, 0, 0, o.saveUnder.Width(), o.saveUnder.Height());
}

void Effects::BufferShow() {
  // Does nothing without a buffer.
  if (buffer_) p_.stage.CopyToScreen(*buffer_);
}

}  // namespace kv
