#pragma once
// Short visual events over a scene: named flash, negative and move
// sequences from the "effect" definition script, shakes, a fixed set of
// special effects, emotion marks over a character, gliding standing
// pictures and up to 32 free objects pasted over the frame. Most draw
// straight onto the stage and leave the scene alone, so the next scene
// change removes their traces.
//
// Moves (an effect's S lines, shakes, the bounce) move the picture inside
// the window, not the desktop window: desktops may refuse to move windows
// and full screen has nowhere to move them. The strip the picture uncovers
// is black.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"

namespace kv {

class Clock;
class FrameClock;
class PictureLoader;
class Random;
class ScriptLoader;
class Stage;
struct EngineState;
struct Settings;
struct Variables;

// One step of an effect definition.
struct EffectStep {
  enum Kind { ShowFrame, Fill, Fade, Negative, Move };
  Kind kind = ShowFrame;
  int32_t durationMs = 0;
  uint32_t colour = 0;  // Fill, Fade (0x00BBGGRR)
  int32_t level = 0;    // Fade: the colour's weight out of 256
  int32_t x = 0, y = 0;  // Move
};

inline constexpr int kMaxEffectSteps = 200;

// Reads the definition `name` from the effect script (NUL-separated lines)
// into `table`, returning the number of steps (0 when the script lacks it).
// The table is not cleared first: a step with an F code of a length other
// than 1, 4 or 5 keeps the kind it held before and takes the new duration.
int ParseEffectDefinition(std::string_view script, std::string_view name,
                          std::array<EffectStep, kMaxEffectSteps>& table);

// Arguments of "manpu " and "sprmv ": up to 32 fields separated by commas or
// colons, blanks at a field's start skipped, at most 31 characters each;
// each with the number its leading digits make, or -99999 when it neither
// starts with 0 nor makes a non-zero number.
struct SplitField {
  std::string text;
  int32_t value = 0;
};
std::vector<SplitField> SplitArguments(std::string_view text);

class Effects {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const Settings& settings;
    ScriptLoader& loader;
    const PictureLoader& pictures;
    Stage& stage;
    FrameClock& frameClock;
    Clock& clock;
    Random& random;
  };
  explicit Effects(Peers peers);

  // Set by the engine: closes the message window (a glide starts).
  std::function<void()> closeMessageWindow;
  // Set by the engine: writes `text` in white, `height` pixels high, on the
  // stage, ending at x = right, top at y.
  std::function<void(std::string_view text, int right, int y, int height)> drawStageText;
  // Set by the engine: the credit scroll of "special 5".
  std::function<void()> creditScroll;

  void Special(std::string_view operand);
  void Shake(std::string_view operand);
  void Effect(std::string_view name);
  void Manpu(std::string_view operand);
  void SprMv(std::string_view operand);
  // The emotion-mark tick of the timer.
  void EmotionMarkTick();
  // A new frame is composed: the mark's place is given back to the stage.
  void EraseEmotionMark();

  // Objects and their buffer; numbers outside 0..31 do nothing but wait.
  void ObjLoad(int n, std::string_view picture);
  void ObjDel(int n);
  void ObjSet(int n, int x, int y, std::optional<int> waitMs, bool fix);
  void ObjEra(int n, int x, int y, std::optional<int> waitMs);
  void BufferMake();
  void BufferEnd();
  void BufferReset();
  void BufferSet(int n, int x, int y);
  void BufferShow();

  bool EmotionMarkActive() const { return mark_.active; }
  const std::array<EffectStep, kMaxEffectSteps>& effectTable() const { return table_; }

 private:
  struct EmotionMark {
    bool active = false;
    int mode = 0;
    Bitmap picture, saveUnder, frameA, frameB;
    int w = 0, h = 0;
  };
  struct StageObject {
    bool created = false;
    Bitmap picture, saveUnder;
  };
  // Starts and ends a long operation: busy, and a close request ends it.
  void Begin();
  void End();
  bool CloseRequested() const;
  void MoveTo(int x, int y);
  void Pause(int ms);
  void Flashback();
  void Bands(std::string_view arguments);
  void CompletionRate();
  bool ObjectExists(int n) const;
  // The object blended over `base` at (x, y) into the object's save-under.
  void BlendObject(StageObject& object, const Bitmap& base, int x, int y);

  Peers p_;
  std::array<EffectStep, kMaxEffectSteps> table_{};
  bool negativeCached_ = false;
  EmotionMark mark_;
  std::array<StageObject, 32> objects_;
  std::optional<Bitmap> buffer_;
  bool wasBusy_ = false, wasInterruptible_ = false;
};

}  // namespace kv
