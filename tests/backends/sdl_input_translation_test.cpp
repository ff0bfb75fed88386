// SDL's keys, typed text, mouse buttons and game-controller input in the
// engine's terms: the tables the window's event loop reads every event with.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/sdl_input_translation.h"

namespace kv {
namespace {

// Letters map to their upper-case ASCII codes and digits to their own. Left and right Shift and
// Ctrl collapse to one code, keypad Enter counts as Return, and 0 marks a key the engine ignores.
TEST(SdlInputTranslation, KeysBecomeTheEngineKeyCodes) {
  struct Case {
    SDL_Keycode sym;
    int code;  // 0: a key the engine ignores
  };
  const Case cases[] = {
      {SDLK_a, 'A'},
      {SDLK_m, 'M'},
      {SDLK_z, 'Z'},
      {SDLK_0, '0'},
      {SDLK_9, '9'},
      {SDLK_F1, key::F1},
      {SDLK_F11, key::F11},
      {SDLK_F12, key::F12},
      {SDLK_LEFT, key::Left},
      {SDLK_UP, key::Up},
      {SDLK_RIGHT, key::Right},
      {SDLK_DOWN, key::Down},
      {SDLK_PAGEUP, key::PageUp},
      {SDLK_PAGEDOWN, key::PageDown},
      {SDLK_HOME, key::Home},
      {SDLK_END, key::End},
      {SDLK_RETURN, key::Return},
      {SDLK_KP_ENTER, key::Return},
      {SDLK_ESCAPE, key::Escape},
      {SDLK_BACKSPACE, key::Backspace},
      {SDLK_TAB, key::Tab},
      {SDLK_SPACE, key::Space},
      {SDLK_BACKQUOTE, key::Backquote},
      {SDLK_LSHIFT, key::Shift},
      {SDLK_RSHIFT, key::Shift},
      {SDLK_LCTRL, key::Ctrl},
      {SDLK_RCTRL, key::Ctrl},
      // Alt is a modifier only; the keypad's digits and keys past F12 mean
      // nothing to the games.
      {SDLK_LALT, 0},
      {SDLK_KP_1, 0},
      {SDLK_F13, 0},
      {SDLK_DELETE, 0},
      {SDLK_UNKNOWN, 0},
  };
  // SDL_GetKeyName labels a failing case with the key's name.
  for (const Case& c : cases) EXPECT_EQ(KeyCodeOf(c.sym), c.code) << SDL_GetKeyName(c.sym);
}

// Control keys give the character they type, to be delivered along with the key-down. Space and
// letters give 0 because their text comes through text input, so they are never typed twice.
TEST(SdlInputTranslation, ControlKeysAlsoTypeTheirCharacter) {
  EXPECT_EQ(ControlCharOf(key::Return), '\r');
  EXPECT_EQ(ControlCharOf(key::Backspace), '\b');
  EXPECT_EQ(ControlCharOf(key::Escape), '\x1b');
  EXPECT_EQ(ControlCharOf(key::Tab), '\t');
  // Space and letters arrive through the text input instead.
  EXPECT_EQ(ControlCharOf(key::Space), 0);
  EXPECT_EQ(ControlCharOf('A'), 0);
}

// Shift, Ctrl and Alt count from either side, and the Caps Lock and Num Lock bits alone set no
// modifier.
TEST(SdlInputTranslation, ModifiersEitherSideCountCapsAndNumLockDoNot) {
  struct Case {
    Uint16 mods;
    bool shift, ctrl, alt;
  };
  const Case cases[] = {
      {KMOD_NONE, false, false, false},
      {KMOD_LSHIFT, true, false, false},
      {KMOD_RSHIFT, true, false, false},
      {KMOD_RCTRL, false, true, false},
      {KMOD_LALT, false, false, true},
      {static_cast<Uint16>(KMOD_LCTRL | KMOD_RALT | KMOD_LSHIFT), true, true, true},
      {static_cast<Uint16>(KMOD_CAPS | KMOD_NUM), false, false, false},
  };
  // The modifier mask is printed with each failure to identify the case.
  for (const Case& c : cases) {
    const KeyModifiers m = ModifiersOf(c.mods);
    EXPECT_EQ(m.shift, c.shift) << c.mods;
    EXPECT_EQ(m.ctrl, c.ctrl) << c.mods;
    EXPECT_EQ(m.alt, c.alt) << c.mods;
  }
}

// Only left, right and middle are engine buttons. X1 is refused with false, and the test does not
// check b after a refusal.
TEST(SdlInputTranslation, MouseButtons) {
  MouseButton b{};
  ASSERT_TRUE(ButtonOf(SDL_BUTTON_LEFT, &b));
  EXPECT_EQ(b, MouseButton::Left);
  ASSERT_TRUE(ButtonOf(SDL_BUTTON_RIGHT, &b));
  EXPECT_EQ(b, MouseButton::Right);
  ASSERT_TRUE(ButtonOf(SDL_BUTTON_MIDDLE, &b));
  EXPECT_EQ(b, MouseButton::Middle);
  EXPECT_FALSE(ButtonOf(SDL_BUTTON_X1, &b));
}

// Typed text is split into a vector with one Shift-JIS character per string, and a multi-character
// input-method word comes out as several entries.
TEST(SdlInputTranslation, TypedTextArrivesOneShiftJisCharacterAtATime) {
  using Chars = std::vector<std::string>;
  EXPECT_EQ(TextInputToSjis("a"), Chars{"a"});
  EXPECT_EQ(TextInputToSjis(" "), Chars{" "});
  // Hiragana and kanji (an input method's word comes as one text), then a
  // half-width kana, a single byte in Shift-JIS.
  EXPECT_EQ(TextInputToSjis("あ日"), (Chars{"\x82\xa0", "\x93\xfa"}));
  // A half-width kana becomes a single byte.
  EXPECT_EQ(TextInputToSjis("ｱ"), Chars{"\xb1"});
  // Characters Shift-JIS lacks, and stray bytes, become '?' without taking
  // the next character with them.
  EXPECT_EQ(TextInputToSjis("é😀x"), (Chars{"?", "?", "x"}));
  // An invalid UTF-8 byte becomes one '?', and the 'b' after it still comes through.
  EXPECT_EQ(TextInputToSjis("\xff" "b"), (Chars{"?", "b"}));
  // Empty text yields no characters at all.
  EXPECT_TRUE(TextInputToSjis("").empty());
}

// Every controller button listed maps one to one onto a PadButton.
TEST(SdlInputTranslation, EveryPadButton) {
  struct Case {
    SDL_GameControllerButton sdl;
    PadButton button;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, PadButton::A},
      {SDL_CONTROLLER_BUTTON_B, PadButton::B},
      {SDL_CONTROLLER_BUTTON_X, PadButton::X},
      {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
      {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
      {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
      {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
  };
  for (const Case& c : cases) EXPECT_EQ(PadButtonOf(c.sdl), c.button) << c.sdl;
  // Buttons with no engine counterpart, and the invalid value, give nullopt.
  EXPECT_EQ(PadButtonOf(SDL_CONTROLLER_BUTTON_MISC1), std::nullopt);
  EXPECT_EQ(PadButtonOf(SDL_CONTROLLER_BUTTON_INVALID), std::nullopt);
}

// Sticks become axes. Triggers are not axes; TriggerOf turns them into buttons instead, and every
// other axis gives nullopt from it.
TEST(SdlInputTranslation, SticksAreAxesTriggersAreButtons) {
  EXPECT_EQ(PadAxisOf(SDL_CONTROLLER_AXIS_LEFTX), PadAxis::LeftX);
  EXPECT_EQ(PadAxisOf(SDL_CONTROLLER_AXIS_LEFTY), PadAxis::LeftY);
  EXPECT_EQ(PadAxisOf(SDL_CONTROLLER_AXIS_RIGHTX), PadAxis::RightX);
  EXPECT_EQ(PadAxisOf(SDL_CONTROLLER_AXIS_RIGHTY), PadAxis::RightY);
  EXPECT_EQ(PadAxisOf(SDL_CONTROLLER_AXIS_TRIGGERLEFT), std::nullopt);
  EXPECT_EQ(PadAxisOf(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), std::nullopt);

  EXPECT_EQ(TriggerOf(SDL_CONTROLLER_AXIS_TRIGGERLEFT), PadButton::LeftTrigger);
  EXPECT_EQ(TriggerOf(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), PadButton::RightTrigger);
  EXPECT_EQ(TriggerOf(SDL_CONTROLLER_AXIS_LEFTX), std::nullopt);
  EXPECT_EQ(TriggerOf(SDL_CONTROLLER_AXIS_INVALID), std::nullopt);
}

// With integer division the press threshold is 32767 / 3 = 10922 and the release threshold is
// 32767 / 6 = 5461. Released at 10922 stays released and 10923 presses. Held at 5461 stays held
// and 5460 lets go. Any value in between, such as 8000, keeps the previous state.
TEST(SdlInputTranslation, TriggerPressesPastAThirdAndLetsGoBelowASixth) {
  struct Case {
    bool held;
    int value;
    bool heldAfter;
  };
  const Case cases[] = {
      {false, 0, false},
      {false, 32767 / 3, false},      // a third exactly is not yet a press
      {false, 32767 / 3 + 1, true},
      {false, 32767, true},
      {true, 32767 / 3, true},
      {true, 8000, true},             // between the two: stays as it was
      {false, 8000, false},
      {true, 32767 / 6, true},        // a sixth exactly still holds
      {true, 32767 / 6 - 1, false},
      {true, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TriggerHeld(c.held, c.value), c.heldAfter) << "held " << c.held << " at " << c.value;
}

}  // namespace
}  // namespace kv
