/*
 * Turns SDL's key symbols, modifier bits, mouse buttons, controller buttons and axes, and UTF-8
 * text into the engine's input values. Each function is a lookup or a small conversion with no
 * state, so callers may ask in any order. Anything the engine does not know comes back as 0, false
 * or nullopt. Typed text is split into single characters before each one is converted to
 * Shift-JIS.
 */
#include "backends/sdl/sdl_input_translation.h"

#include <algorithm>

#include "base/sjis.h"

namespace kv {
namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes,
// which the conversion then replaces).
size_t Utf8Length(uint8_t lead) {
  // UTF-8 lead-byte ranges: 0xF0..0xF4 start four bytes, 0xE0..0xEF three, 0xC2..0xDF two.
  // Continuation bytes, 0xC0, 0xC1 and 0xF5 and above fall through to 1.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

}  // namespace

KeyModifiers ModifiersOf(Uint16 sdlMods) {
  KeyModifiers m;
  // KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover both the left and right keys, so either side
  // sets the flag.
  m.shift = (sdlMods & KMOD_SHIFT) != 0;
  m.ctrl = (sdlMods & KMOD_CTRL) != 0;
  m.alt = (sdlMods & KMOD_ALT) != 0;
  return m;
}

int KeyCodeOf(SDL_Keycode sym) {
  // Letters always come out as upper-case ASCII whatever the Shift state, e.g. SDLK_c gives 'A' +
  // 2 = 'C'. Digits map the same way onto '0'..'9'.
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  // Offset from F1, so F5 gives key::F1 + 4.
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return key::F1 + (sym - SDLK_F1);
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::Return;
    case SDLK_ESCAPE: return key::Escape;
    case SDLK_SPACE: return key::Space;
    case SDLK_TAB: return key::Tab;
    case SDLK_BACKSPACE: return key::Backspace;
    case SDLK_LEFT: return key::Left;
    case SDLK_UP: return key::Up;
    case SDLK_RIGHT: return key::Right;
    case SDLK_DOWN: return key::Down;
    // The save list's keys.
    case SDLK_PAGEUP: return key::PageUp;
    case SDLK_PAGEDOWN: return key::PageDown;
    case SDLK_HOME: return key::Home;
    case SDLK_END: return key::End;
    case SDLK_BACKQUOTE: return key::Backquote;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return key::Ctrl;
    default: return 0;
  }
}

char ControlCharOf(int keyCode) {
  switch (keyCode) {
    case key::Return: return '\r';
    case key::Backspace: return '\b';
    case key::Escape: return '\x1b';
    case key::Tab: return '\t';
    default: return 0;
  }
}

std::optional<PadButton> PadButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return std::nullopt;
  }
}

// On false, *out is left untouched, so callers must test the result before reading it.
bool ButtonOf(Uint8 sdlButton, MouseButton* out) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: *out = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: *out = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: *out = MouseButton::Middle; return true;
    default: return false;
  }
}

std::optional<PadAxis> PadAxisOf(Uint8 sdlAxis) {
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
    default: return std::nullopt;
  }
}

std::optional<PadButton> TriggerOf(Uint8 sdlAxis) {
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadButton::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadButton::RightTrigger;
    default: return std::nullopt;
  }
}

bool TriggerHeld(bool held, int value) {
  // Press threshold 32767 / 3 = 10922, release threshold 32767 / 6 = 5461. A trigger at 8000 stays
  // held if it was held and stays released if it was not.
  if (!held) return value > 32767 / 3;
  return value >= 32767 / 6;
}

std::vector<std::string> TextInputToSjis(std::string_view utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    // The min keeps a sequence cut off at the end of the text inside the view, e.g. a lone 0xE3 as
    // the last byte takes just that one byte.
    const size_t n = std::min(Utf8Length(static_cast<uint8_t>(utf8[i])), utf8.size() - i);
    std::string sjis = Utf8ToSjis(utf8.substr(i, n));
    // Characters whose conversion yields nothing are dropped rather than kept as empty strings.
    if (!sjis.empty()) out.push_back(std::move(sjis));
    i += n;
  }
  return out;
}

}  // namespace kv
