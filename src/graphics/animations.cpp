#include "graphics/animations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/diag.h"
#include "base/files.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "graphics/blend.h"
#include "graphics/doubling.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "core/frame_clock.h"
#include "platform/movie_source.h"
#include "sound/sound_system.h"

namespace kv {

namespace {

constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;
// A sound this long or longer streams from the file instead of being decoded whole.
constexpr uint32_t kStreamedSoundBytes = 4000000;
// A member may ask for any period; beyond a minute per frame it is damage,
// and playing it as written would hold the game for weeks.
constexpr int64_t kMaxPeriodMs = 60000;

// Fields of a comma-separated text; an empty text has none.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string_view::npos ? text.size() : comma;
    fields.emplace_back(text.substr(start, end - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

std::string FieldOf(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// A picture into an 800 x 600 frame: smaller ones are drawn at the top left
// over black, larger ones cut.
void ToStageSize(Bitmap& picture) {
  if (picture.Width() == kW && picture.Height() == kH) return;
  Bitmap frame(kW, kH);
  CopyClipped(frame, 0, 0, picture, 0, 0, picture.Width(), picture.Height());
  picture = std::move(frame);
}

}  // namespace

struct Animations::OpenMember {
  std::unique_ptr<ReadOnlyFile> file;
  std::string path;
  int64_t start = 0;  // the member's offset in the file
  AnimationMember member;
};

Animations::Animations(Peers peers) : p_(peers) {}
Animations::~Animations() = default;

// --- Frame animations ------------------------------------------------------------

bool Animations::Open(std::string_view name, OpenMember& m) {
  const ArchiveIndex* index = nullptr;
  int position = -1;
  for (const ArchiveIndex& archive : p_.archives.animations) {
    if (archive.Absent()) continue;
    position = archive.Lookup(name);
    if (position >= 0) {
      index = &archive;
      break;
    }
  }
  if (index == nullptr) return false;
  const std::string shown = SjisToUtf8(name);
  if (!index->MemberInBounds(position)) {
    DiagnosticF("animation %s: the member reaches past its archive", shown.c_str());
    return false;
  }
  m.file = std::make_unique<ReadOnlyFile>(index->path);
  m.path = index->path;
  m.start = index->offsets[position];
  const uint64_t size = static_cast<uint32_t>(index->sizes[position]);
  uint8_t head[4] = {};
  const size_t got = m.file->ReadAt(m.start, head, std::min<uint64_t>(size, 4));
  const uint64_t tables = std::min<uint64_t>(AnimationTablesSize({head, got}), size);
  std::vector<uint8_t> bytes(std::max<uint64_t>(tables, kAnimationHeaderSize));
  const size_t read = m.file->ReadAt(m.start, bytes.data(), std::min<uint64_t>(tables, bytes.size()));
  bytes.resize(read);
  Result<AnimationMember> parsed = ParseAnimationMember(bytes, size);
  if (!parsed.ok()) {
    DiagnosticF("animation %s: %s", shown.c_str(), parsed.error().c_str());
    return false;
  }
  m.member = std::move(parsed).value();
  return true;
}

bool Animations::DecodeFrame(const OpenMember& m, int index, Bitmap& out) {
  const AnimationFrame& f = m.member.frames[index];
  std::vector<uint8_t> jpeg(f.size);
  if (m.file->ReadAt(m.start + f.offset, jpeg.data(), jpeg.size()) != jpeg.size()) return false;
  Result<Bitmap> decoded = DecodeJpeg(jpeg);
  if (!decoded.ok()) return false;
  out = std::move(decoded).value();
  return true;
}

void Animations::StartSound(const OpenMember& m) {
  const AnimationMember& a = m.member;
  if (a.soundSize == 0) return;
  if (a.soundSize < kStreamedSoundBytes) {
    std::vector<uint8_t> sound(a.soundSize);
    if (m.file->ReadAt(m.start + a.soundOffset, sound.data(), sound.size()) == sound.size())
      p_.sound.PlayAnimationSound(sound);
  } else {
    p_.sound.StreamAnimationSound(m.path, m.start + a.soundOffset, a.soundSize);
  }
}

void Animations::StopSound(const OpenMember& m) {
  if (m.member.soundSize == 0) return;
  if (m.member.soundSize < kStreamedSoundBytes) p_.sound.StopAnimationSound();
  else p_.sound.StopMusicStream();
}


bool Animations::Stopped(int32_t cut) {
  EngineState& s = p_.state;
  if (s.closed || s.interruptRequest == 2) return true;
  if (s.interruptRequest != 0 && cut != 0) {
    p_.vars.S(sysvar::kAnimationCut) = 1;
    return true;
  }
  return false;
}

void Animations::Anim(std::string_view name, int x, int y, int32_t cut, bool doubleSize) {
  OpenMember m;
  if (!Open(name, m)) return;
  EngineState& s = p_.state;
  StartSound(m);
  s.busy = true;
  s.interruptible = true;
  s.interruptRequest = 0;
  if (doubleSize) PlayDouble(m, x, y, cut);
  else PlayNormal(m, x, y, cut);
  StopSound(m);
  s.busy = false;
  s.interruptible = false;
}

// Frame `pos` is due at t0 + pos x period. A late frame (more than a period
// behind) skips the frames it missed: lag counts them, partial frames are
// not drawn until a key frame has been, and a catch-up point redraws the key
// frames among those skipped back to the last partial frame.
void Animations::PlayNormal(OpenMember& m, int x, int y, int32_t cut) {
  Clock& clock = p_.clock;
  const auto& frames = m.member.frames;
  const int n = static_cast<int>(frames.size());
  const int64_t period = std::clamp<int64_t>(m.member.period, 1, kMaxPeriodMs);
  const int64_t t0 = clock.NowMs();
  Bitmap picture;
  int pos = 0;
  int64_t lag = 0;
  while (pos < n) {
    for (int i : FramesToDraw(frames, pos, lag)) {
      const AnimationFrame& f = frames[i];
      const bool partial = f.kind == PartialFrame;
      if (DecodeFrame(m, i, picture)) p_.stage.ShowPicture(picture, x + (partial ? f.x : 0), y + (partial ? f.y : 0));
    }
    p_.frameClock.ProcessMessages();
    const int64_t now = clock.NowMs();
    const FrameAdvance next = NextFrame(now - (t0 + pos * period), period);
    clock.SleepUntil(now + next.sleepMs);
    lag = next.lag;
    pos = static_cast<int>(std::min<int64_t>(pos + next.step, n));
    if (Stopped(cut)) break;
  }
  // The last frame stays: on the stage and in the frame. A partial one goes
  // to its own place, where it was shown (at the animation's corner it would
  // paint part of a picture over the wrong spot).
  if (DecodeFrame(m, n - 1, picture)) {
    const AnimationFrame& last = frames[n - 1];
    if (last.kind == PartialFrame) {
      x += last.x;
      y += last.y;
    }
    Stage& stage = p_.stage;
    if (stage.frameBitmap.Width() != kW || stage.frameBitmap.Height() != kH) stage.frameBitmap.Resize(kW, kH);
    CopyClipped(stage.frameBitmap, x, y, picture, 0, 0, picture.Width(), picture.Height());
    p_.stage.ShowPicture(picture, x, y);
  }
}

namespace {

// A decoded frame into the 32-bit working picture at (x, y), clipped.
void PutFrame(std::vector<uint32_t>& small, int width, int height, const Bitmap& picture, int x, int y) {
  for (int r = 0; r < picture.Height(); ++r) {
    const int ty = y + r;
    if (ty < 0 || ty >= height) continue;
    const uint8_t* from = picture.Row(r);
    uint32_t* to = small.data() + static_cast<size_t>(ty) * width;
    for (int c = 0; c < picture.Width(); ++c) {
      const int tx = x + c;
      if (tx < 0 || tx >= width) continue;
      const uint8_t* px = from + 3 * c;
      to[tx] = px[0] | px[1] << 8 | static_cast<uint32_t>(px[2]) << 16;
    }
  }
}

}  // namespace

// The small picture is kept between frames (a partial frame changes part of
// it), doubled after every change and shown at (x, y). The frame behind the
// stage is white while the animation runs and stays white afterwards.
void Animations::PlayDouble(OpenMember& m, int x, int y, int32_t cut) {
  Clock& clock = p_.clock;
  Stage& stage = p_.stage;
  const AnimationMember& a = m.member;
  if (a.width == 0 || a.height == 0 || a.width > kW || a.height > kH) {
    DiagnosticF("animation: a frame of %ux%u is not played at double size", a.width, a.height);
    return;
  }
  const int w = static_cast<int>(a.width), h = static_cast<int>(a.height);
  const int64_t fieldMs = std::clamp<int64_t>(a.period, 1, kMaxPeriodMs);
  const int64_t periodUs = a.period == 33 ? 33333 : a.period == 15 ? 66666 : fieldMs * 1000;
  std::vector<uint32_t> small(static_cast<size_t>(w) * h), doubled(static_cast<size_t>(4) * w * h);
  Bitmap shown(2 * w, 2 * h);
  if (stage.frameBitmap.Width() != kW || stage.frameBitmap.Height() != kH) stage.frameBitmap.Resize(kW, kH);
  stage.frameBitmap.Fill(0xFFFFFF);
  Bitmap picture;
  auto draw = [&](int index, int fx, int fy) {
    if (!DecodeFrame(m, index, picture)) return;
    PutFrame(small, w, h, picture, fx, fy);
    DoubleFrame(small.data(), w, h, doubled.data());
    for (int r = 0; r < 2 * h; ++r) {
      uint8_t* to = shown.Row(r);
      const uint32_t* from = doubled.data() + static_cast<size_t>(r) * 2 * w;
      for (int c = 0; c < 2 * w; ++c) {
        to[3 * c] = static_cast<uint8_t>(from[c]);
        to[3 * c + 1] = static_cast<uint8_t>(from[c] >> 8);
        to[3 * c + 2] = static_cast<uint8_t>(from[c] >> 16);
      }
    }
    p_.stage.ShowPicture(shown, x, y);
  };
  const auto& frames = a.frames;
  const int n = static_cast<int>(frames.size());
  const int64_t t0 = clock.NowMs();
  int pos = 0;
  int64_t lag = 0;
  while (pos < n) {
    for (int i : FramesToDraw(frames, pos, lag)) {
      const AnimationFrame& f = frames[i];
      if (f.kind == PartialFrame) draw(i, f.x, f.y);
      else draw(i, 0, 0);
    }
    p_.frameClock.ProcessMessages();
    const int64_t now = clock.NowMs();
    // Frames are due on the exact period; lateness and sleeps count whole milliseconds.
    const FrameAdvance next = NextFrame(now - (t0 + pos * periodUs / 1000), fieldMs);
    clock.SleepUntil(now + next.sleepMs);
    lag = next.lag;
    pos = static_cast<int>(std::min<int64_t>(pos + next.step, n));
    if (Stopped(cut)) break;
  }
  // The last frame is decoded as the normal player does, but not drawn.
  DecodeFrame(m, n - 1, picture);
}

// --- Background animations ---------------------------------------------------------

void Animations::EnsureSlot(int i) {
  while (static_cast<int>(bg_.slots.size()) <= i) {
    AnimationSlot slot;
    slot.frame.Resize(kW, kH);
    slot.cleanWindow.Resize(std::max(p_.config.txwSizeX, 0), std::max(p_.config.txwSizeY, 0));
    bg_.slots.push_back(std::move(slot));
  }
}

void Animations::KeepCleanWindow(AnimationSlot& slot) {
  const GameConfig& c = p_.config;
  if (slot.cleanWindow.Width() != std::max(c.txwSizeX, 0) || slot.cleanWindow.Height() != std::max(c.txwSizeY, 0))
    slot.cleanWindow.Resize(c.txwSizeX, c.txwSizeY);
  CopyClipped(slot.cleanWindow, 0, 0, slot.frame, c.txwOfsX, c.txwOfsY, c.txwSizeX, c.txwSizeY);
}

void Animations::BgAnim(std::string_view operand) {
  EngineState& s = p_.state;
  const std::vector<std::string> f = SplitFields(UpperSjis(operand));
  const std::string f0 = FieldOf(f, 0);
  if (f0 == "END" || f0 == "RELEASE") {
    EndBgAnim(f0 == "RELEASE");
    return;
  }
  const bool offsets = f0 == "OFS";
  if (FieldOf(f, 1).empty()) return;
  const bool wasBusy = s.busy;
  s.busy = true;
  bg_.frameCount = 0;
  bg_.period = ParseLooseInt(offsets ? FieldOf(f, 1) : f0);
  for (int i = 0; i < BackgroundAnimation::kMaxSequence; ++i) bg_.sequence[i] = i;
  bg_.sequenceLength = 0;
  if (offsets) BgAnimOffsets(f);
  else BgAnimPictures(f);
  s.busy = wasBusy;
}

void Animations::BgAnimPictures(const std::vector<std::string>& f) {
  int prepared = 0;
  bool playOnce = false;
  for (int i = 0; i < BackgroundAnimation::kMaxSlots; ++i) {
    const std::string field = FieldOf(f, i + 1);
    if (field.empty()) break;
    if (field[0] == '#' || field[0] == '>') {
      playOnce = field[0] == '>';
      int length = 0;
      for (size_t k = 1; k < field.size() && length < BackgroundAnimation::kMaxSequence; ++k) {
        const char c = field[k];
        if (c >= '0' && c <= '9') bg_.sequence[length++] = c - '0';
        else if (c >= 'A' && c <= 'Z') bg_.sequence[length++] = c - 'A' + 10;
        else break;
      }
      bg_.sequenceLength = length;
      break;
    }
    EnsureSlot(i);
    AnimationSlot& slot = bg_.slots[i];
    if (field != slot.name) {
      // A missing picture leaves the slot's previous one, under the new name.
      if (p_.pictures.LoadPicture(field, slot.frame)) ToStageSize(slot.frame);
      KeepCleanWindow(slot);
      slot.name = field;
    }
    prepared = i + 1;
  }
  if (playOnce) {
    // Frames beyond those prepared are not shown.
    FrameClock& clock = p_.frameClock;
    clock.FrameClockStart();
    for (int k = 0; k < bg_.sequenceLength && !p_.state.closed;) {
      const int frame = bg_.sequence[k];
      if (frame < prepared) p_.stage.CopyToScreen(bg_.slots[frame].frame);
      k += clock.FrameClockWait(bg_.period * 30);
    }
    bg_.frameCount = 0;
    p_.state.windowOpen = false;
    return;
  }
  StartLooping(prepared);
}

void Animations::BgAnimOffsets(const std::vector<std::string>& f) {
  Stage& stage = p_.stage;
  const Bitmap& frame = stage.frameBitmap;
  if (frame.Width() != kW || frame.Height() != kH) return;
  int prepared = 0;
  for (int i = 0; i < BackgroundAnimation::kMaxSlots; ++i) {
    const std::string levelField = FieldOf(f, 3 * i + 2);
    if (levelField.empty()) break;
    if (levelField[0] == '#') {
      int length = 0;
      for (size_t k = 1; k < levelField.size() && length < BackgroundAnimation::kMaxSequence; ++k) {
        if (levelField[k] < '0' || levelField[k] > '9') break;
        bg_.sequence[length++] = levelField[k] - '0';
      }
      bg_.sequenceLength = length;
      break;
    }
    const int level = ParseLooseInt(levelField);
    const int x = std::clamp(ParseLooseInt(FieldOf(f, 3 * i + 3)), -kW, kW);
    const int y = std::clamp(ParseLooseInt(FieldOf(f, 3 * i + 4)), -kH, kH);
    EnsureSlot(i);
    AnimationSlot& slot = bg_.slots[i];
    slot.frame = frame;
    CopyClipped(slot.frame, x, y, frame, 0, 0, kW, kH);
    if (level != 0) {
      // Each row r is the frame's row r blended with its row r + y, the
      // second weighted `level`, shifted right by x (x >= 0), or taking the
      // second from x columns further left (x < 0; the columns that would
      // come from left of the picture are left as they are).
      const int width = kW - std::abs(x);
      for (int r = 0; r < kH; ++r) {
        if (r + y < 0 || r + y >= kH) continue;
        if (x >= 0) {
          BlendPixels(frame.Row(r), frame.Row(r + y), width, level, slot.frame.Row(r) + 3 * x);
        } else {
          const int from = -x;
          BlendPixels(frame.Row(r) + 3 * from, frame.Row(r + y), width, level, slot.frame.Row(r) + 3 * from);
        }
      }
    }
    KeepCleanWindow(slot);
    slot.name.clear();  // no picture of that name is in it any more
    prepared = i + 1;
  }
  StartLooping(prepared);
}

void Animations::StartLooping(int prepared) {
  if (prepared == 0) return;
  if (bg_.sequenceLength == 0) bg_.sequenceLength = prepared;
  bg_.frameCount = prepared;
  // The first advance shows the first entry of the sequence.
  bg_.position = bg_.sequenceLength - 1;
  bg_.currentFrame = bg_.sequence[bg_.position];
  Stage& stage = p_.stage;
  stage.PresentFrame();
  // Every frame gets its clean window area back, and the window's skin over
  // it while the message window shows.
  const GameConfig& c = p_.config;
  for (int i = 0; i < prepared; ++i) {
    AnimationSlot& slot = bg_.slots[i];
    CopyClipped(slot.frame, c.txwOfsX, c.txwOfsY, slot.cleanWindow, 0, 0, slot.cleanWindow.Width(),
                slot.cleanWindow.Height());
    if (p_.state.windowOpen && p_.vars.S(sysvar::kTextLayout) == 0 && paintWindowSkin) paintWindowSkin(slot.frame);
  }
}

void Animations::IdleTick(int engineMode, int idleTicks) {
  if (bg_.frameCount <= 0 || bg_.sequenceLength <= 0) return;
  const int period = std::max(bg_.period, 1);
  if (idleTicks % period != 0) return;
  bg_.position = (bg_.position + 1) % bg_.sequenceLength;
  bg_.currentFrame = bg_.sequence[bg_.position];
  if (bg_.currentFrame >= bg_.frameCount) return;  // a frame that was never prepared
  const AnimationSlot& slot = bg_.slots[bg_.currentFrame];
  Stage& stage = p_.stage;
  if (engineMode == ModeScript) {
    stage.CopyToScreen(slot.frame);
  } else if (engineMode == ModeWindowHidden) {
    stage.frameBitmap = slot.frame;
    const GameConfig& c = p_.config;
    CopyClipped(stage.frameBitmap, c.txwOfsX, c.txwOfsY, slot.cleanWindow, 0, 0, slot.cleanWindow.Width(),
                slot.cleanWindow.Height());
    stage.CopyToScreen(stage.frameBitmap);
  }
}

void Animations::EndBgAnim(bool release) {
  Stage& stage = p_.stage;
  if (!release && bg_.frameCount > 0 && bg_.currentFrame < static_cast<int>(bg_.slots.size())) {
    // The frame shown last becomes the background, with its clean window area.
    const AnimationSlot& slot = bg_.slots[bg_.currentFrame];
    const GameConfig& c = p_.config;
    stage.backgroundName = slot.name;
    stage.backgroundBitmap = slot.frame;
    CopyClipped(stage.backgroundBitmap, c.txwOfsX, c.txwOfsY, slot.cleanWindow, 0, 0, slot.cleanWindow.Width(),
                slot.cleanWindow.Height());
    stage.sceneBitmap = stage.backgroundBitmap;
  }
  bg_.frameCount = 0;
  if (release && p_.settings.memorySaveMode != 0) bg_.slots.clear();
  stage.windowCacheValid = false;
  if (onWindowReset) onWindowReset();
}

// --- Effect cells --------------------------------------------------------------------

void Animations::EfxAnim(std::string_view operand) {
  const std::vector<std::string> f = SplitFields(operand);
  const std::string name = FieldOf(f, 0);
  const std::string periodField = FieldOf(f, 1);
  const int period = periodField.empty() ? 50 : ParseLooseInt(periodField);
  std::vector<int> order;
  for (size_t i = 2; i < f.size() && !f[i].empty(); ++i) order.push_back(ParseLooseInt(f[i]));
  if (order.empty())
    for (int i = 0; i < 100; ++i) order.push_back(i);

  Stage& stage = p_.stage;
  if (stage.frameBitmap.Width() != kW || stage.frameBitmap.Height() != kH) return;
  if (stage.transitionBitmap.Width() != kW || stage.transitionBitmap.Height() != kH)
    stage.transitionBitmap.Resize(kW, kH);
  // Each cell is a side-by-side picture and mask, loaded where the previous
  // frame lives (widened for it); the previous frame is given back after.
  Bitmap kept = std::move(stage.previousFrameBitmap);
  stage.previousFrameBitmap.Resize(2 * kW, kH);
  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  char cell[300];
  for (int k = 0; k < static_cast<int>(order.size()) && k <= 99 && !p_.state.closed;) {
    std::snprintf(cell, sizeof cell, "%s_%03d", name.c_str(), order[k]);
    if (!p_.pictures.LoadPicture(cell, stage.previousFrameBitmap)) break;
    stage.transitionBitmap = stage.frameBitmap;
    DrawSideMasked(stage.transitionBitmap, 0, stage.previousFrameBitmap, 0);
    stage.CopyToScreen(stage.transitionBitmap);
    k += clock.FrameClockWait(period);
  }
  stage.CopyToScreen(stage.frameBitmap);
  stage.previousFrameBitmap = std::move(kept);
}

// --- Scrolls ----------------------------------------------------------------------------

void Animations::Scroll(std::string_view operand) {
  const std::vector<std::string> f = SplitFields(operand);
  Bitmap picture;
  if (!p_.pictures.LoadPicture(FieldOf(f, 0), picture)) return;
  const int direction = ParseLooseInt(FieldOf(f, 1));
  const int period = ParseLooseInt(FieldOf(f, 2));
  const int kind = ParseLooseInt(FieldOf(f, 3));
  if (direction < 0 || direction > 3) {
    DiagnosticF("scroll: direction %d is none of 0 to 3", direction);
    return;
  }
  const int w = picture.Width(), h = picture.Height();
  int x0 = 0, y0 = 0, dx = 0, dy = 0, steps = 0;
  switch (direction) {
    case 0: y0 = h - kH; dy = -1; steps = h - kH; break;
    case 1: dx = 1; steps = w - kW; break;
    case 2: dy = 1; steps = h - kH; break;
    case 3: x0 = w - kW; dx = -1; steps = w - kW; break;
  }
  // A picture no larger than the stage in the scroll's direction does not move.
  steps = std::max(steps, 0);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  EngineState& s = p_.state;
  Stage& stage = p_.stage;
  Bitmap view(kW, kH);
  auto viewAt = [&](int step) {
    view.Fill(0);
    CopyClipped(view, 0, 0, picture, x0 + step * dx, y0 + step * dy, kW, kH);
  };
  s.engineMode = ModePictureScroll;
  stage.previousFrameBitmap = stage.frameBitmap;
  viewAt(0);
  stage.frameBitmap = view;
  p_.transitions.RunTransition(kind);

  FrameClock& clock = p_.frameClock;
  clock.FrameClockStart();
  s.busy = true;
  s.interruptible = true;
  s.interruptRequest = 0;
  for (int step = 0; step < steps;) {
    viewAt(step);
    stage.CopyToScreen(view);
    clock.ProcessMessages();
    if (s.interruptRequest != 0 || s.closed) break;
    step += clock.FrameClockWait(std::max(period, 1));
  }
  s.busy = false;
  s.interruptible = false;
  s.engineMode = ModeScript;
  viewAt(steps);
  stage.frameBitmap = view;
  stage.CopyToScreen(stage.frameBitmap);
}

// --- Movies --------------------------------------------------------------------------------

// The movie owns the stage while it plays: its pictures go to the screen,
// its sound to the animation channel, whose play cursor is the movie's
// clock (the clock's time when there is no sound or the output is not
// playing it in time). It ends with the
// file, a click or a close request; the stage then shows what it showed.
void Animations::Movie(std::string_view path) {
  std::string file = SjisToUtf8(path);
  while (!file.empty() && file.back() == ' ') file.pop_back();
  // A relative path counts from the game's folder.
  if (!file.empty() && file[0] != '/' && !p_.archives.scripts.path.empty())
    file = JoinPath(std::filesystem::path(p_.archives.scripts.path).parent_path().string(), file);
  if (file.empty() || !FileExists(file)) {
    DiagnosticF("movie %s: no such file", file.c_str());
    return;
  }
  std::string error;
  std::unique_ptr<MovieSource> movie = MovieSource::Open(file, kW, kH, error);
  if (!movie) {
    DiagnosticF("movie %s: %s", file.c_str(), error.c_str());
    return;
  }
  EngineState& s = p_.state;
  Stage& stage = p_.stage;
  SoundSystem& sound = p_.sound;
  const Bitmap kept = stage.screen;
  s.busy = true;
  s.interruptible = true;
  s.interruptRequest = 0;
  const bool withSound = movie->HasSound();
  if (withSound) sound.PlayMovieSound(movie->TakeSound(), MovieSource::kSoundRate);
  FrameClock& clock = p_.frameClock;
  const int64_t t0 = p_.clock.NowMs();
  Bitmap picture;
  for (;;) {
    // The sound's play cursor paces the pictures while the output plays it
    // in time; an output that stalls or plays nothing leaves the clock.
    const int64_t cursor = withSound ? sound.MovieSoundPosition() : -1;
    const int64_t clockMs = p_.clock.NowMs() - t0;
    const int64_t soundMs = cursor >= 0 ? cursor * 1000 / MovieSource::kSoundRate : -1;
    const int64_t ms = soundMs >= 0 && std::abs(soundMs - clockMs) < 500 ? soundMs : clockMs;
    if (movie->PictureAt(ms, picture)) stage.CopyToScreen(picture);
    if (movie->EndedAt(ms) || s.interruptRequest != 0 || s.closed) break;
    clock.FrameClockStart();
    clock.FrameClockWait(10);
  }
  movie.reset();
  sound.StopAnimationSound();
  stage.screen = kept;
  stage.Repaint();
  s.busy = false;
  s.interruptible = false;
  if (s.interruptRequest == 1) s.interruptRequest = 0;
}

bool Animations::MovieTimerTick() { return false; }

}  // namespace kv
