#pragma once
// Names of keys and pad buttons as players read and write them: in the
// settings file's [Controls] section, the settings dialog and event scripts.

#include <optional>
#include <string>

#include "platform/input.h"

namespace kv {

// Return, Escape, Space, Tab, Backspace, Left, Right, Up, Down, Ctrl, Shift,
// Alt, PageUp, PageDown, Home, End, Delete, Backquote, F1..F12 and single letters or
// digits (any case); nullopt for anything else.
std::optional<int> KeyCodeFromName(const std::string& name);
// The name KeyCodeFromName reads back ("" for a code without one).
std::string KeyName(int keyCode);
// The key a single typed character comes from (letters either case, digits,
// blank, Return, Backspace, Escape, Tab), or 0.
int KeyOfCharacter(char c);
// True when the key types one of those characters after its key-down.
bool KeyTypesCharacter(int keyCode);

// A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder,
// RightShoulder, Up, Down, Left, Right (the d-pad), LeftTrigger, RightTrigger.
std::optional<PadButton> PadButtonFromName(const std::string& name);
const char* PadButtonName(PadButton button);
// LeftX, LeftY, RightX, RightY.
std::optional<PadAxis> PadAxisFromName(const std::string& name);
const char* PadAxisName(PadAxis axis);

}  // namespace kv
