#pragma once
// SDL's keys, mouse buttons, typed text and game-controller buttons and axes
// in the engine's own terms (platform/input.h). Pure functions: the event
// loop (sdl_events.h) asks them about each event it takes.

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace kv {

KeyModifiers ModifiersOf(Uint16 sdlMods);

// The engine's key code for an SDL key, or 0 for keys the engine has no use for.
int KeyCodeOf(SDL_Keycode sym);

// Keys that also type a control character. The games' key-press handlers act
// on Enter, Backspace and Escape as characters, but SDL's text input never
// carries control characters, so they are made here after the key-down.
char ControlCharOf(int keyCode);

bool ButtonOf(Uint8 sdlButton, MouseButton* out);

std::optional<PadButton> PadButtonOf(Uint8 sdlButton);
// The sticks' axes; the triggers are not among them (TriggerOf).
std::optional<PadAxis> PadAxisOf(Uint8 sdlAxis);
// The triggers are buttons here: the button a trigger axis stands for.
std::optional<PadButton> TriggerOf(Uint8 sdlAxis);
// Whether a trigger counts as held at `value` (0..32767) when it was `held`
// before: pressed past a third of its travel, let go below a sixth (so a
// resting finger does not flicker).
bool TriggerHeld(bool held, int value);

// The characters of SDL's typed text (UTF-8), each as Shift-JIS. A character
// Shift-JIS has no code for comes out as '?', as every edge conversion does.
std::vector<std::string> TextInputToSjis(std::string_view utf8);

}  // namespace kv
