#pragma once
// Moving pictures started by script commands: frame animations from the
// animation archives ("anim", "animq" at double size), looping background
// animations built from pictures ("bg_anim"), effect cells over the frame
// ("efxanim "), scrolls over a picture larger than the stage ("scroll ") and
// movie files ("movie "). All but the background animation run to their end
// inside their command, on the frame clock, letting the window process its
// events between frames; the background animation is advanced by the idle
// tick while nothing else runs.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "graphics/animation_member.h"

namespace kv {

class Clock;
class FrameClock;
class PictureLoader;
class SoundSystem;
class Stage;
class Transitions;
struct ArchiveIndex;
struct ArchiveSet;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

// A background animation frame, pre-rendered so that a frame change is one
// block copy: the picture (800 x 600), the message-window area as the
// picture has it, and the picture's name.
struct AnimationSlot {
  Bitmap frame;
  Bitmap cleanWindow;
  std::string name;
};

struct BackgroundAnimation {
  static constexpr int kMaxSlots = 32;
  static constexpr int kMaxSequence = 128;
  int frameCount = 0;  // 0: none running
  std::array<int, kMaxSequence> sequence{};
  int sequenceLength = 0;
  int position = 0;      // index into the sequence of the frame shown last
  int currentFrame = 0;  // the frame shown last
  int period = 1;        // idle ticks per frame
  std::vector<AnimationSlot> slots;  // made on first use, kept for reuse
};

class Animations {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const Settings& settings;
    const GameConfig& config;
    const ArchiveSet& archives;
    const PictureLoader& pictures;
    Stage& stage;
    Transitions& transitions;
    SoundSystem& sound;
    FrameClock& frameClock;
    Clock& clock;
  };
  explicit Animations(Peers peers);
  ~Animations();

  // Set by the engine: the message window's image is rebuilt and a new page
  // started (a background animation ended or was released).
  std::function<void()> onWindowReset;
  // Set by the engine: blends the message window's skin over the window
  // area of a background animation frame (only while the window is open).
  std::function<void(Bitmap& frame)> paintWindowSkin;

  // Kept for the game start: the effect system has nothing to initialise.
  void InitEffects(std::string_view) {}
  // Background animation step of the idle tick (mode decides where it draws).
  void IdleTick(int engineMode, int idleTicks);
  // The movie part of the timer tick; true when a movie owns this tick.
  bool MovieTimerTick();
  bool BgAnimRunning() const { return bg_.frameCount > 0; }
  // Stops a running background animation without touching the stage (a
  // return to the title, the gallery).
  void StopBgAnim() { bg_.frameCount = 0; }

  void Movie(std::string_view path);
  void BgAnim(std::string_view operand);
  // Plays animation member `name` at (x, y); a click ends it when cut != 0.
  void Anim(std::string_view name, int x, int y, int32_t cut, bool doubleSize);
  void Scroll(std::string_view operand);
  void EfxAnim(std::string_view operand);

  const BackgroundAnimation& background() const { return bg_; }

 private:
  struct OpenMember;
  bool Open(std::string_view name, OpenMember& member);
  bool DecodeFrame(const OpenMember& member, int index, Bitmap& out);
  void StartSound(const OpenMember& member);
  void StopSound(const OpenMember& member);
  void PlayNormal(OpenMember& member, int x, int y, int32_t cut);
  void PlayDouble(OpenMember& member, int x, int y, int32_t cut);
  bool Stopped(int32_t cut);
  void BgAnimPictures(const std::vector<std::string>& f);
  void BgAnimOffsets(const std::vector<std::string>& f);
  void EnsureSlot(int i);
  void KeepCleanWindow(AnimationSlot& slot);
  void StartLooping(int prepared);
  void EndBgAnim(bool release);

  Peers p_;
  BackgroundAnimation bg_;
};

}  // namespace kv
