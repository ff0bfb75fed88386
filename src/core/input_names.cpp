/*
 * Converts between key and pad names and their codes. Named keys come from one table matched
 * without regard to case. Function keys and single letters or digits are worked out from their
 * codes, and letters fold to their upper-case codes. Pad button and axis names are arrays indexed
 * by the enum value, and static_asserts hold their lengths to the enum counts.
 */
#include "core/input_names.h"

#include <strings.h>

#include "base/numbers.h"

namespace kv {

namespace {

// Both directions search this table before the worked-out forms below, so a code listed here gets
// the name written here.
const struct {
  const char* name;
  int code;
} kKeyNames[] = {{"Return", key::Return}, {"Escape", key::Escape},     {"Space", key::Space},
                 {"Tab", key::Tab},       {"Backspace", key::Backspace}, {"Left", key::Left},
                 {"Right", key::Right},   {"Up", key::Up},             {"Down", key::Down},
                 {"Ctrl", key::Ctrl},     {"Shift", key::Shift},       {"Alt", key::Alt},
                 {"PageUp", key::PageUp}, {"PageDown", key::PageDown}, {"Home", key::Home},
                 {"End", key::End},       {"Delete", key::Delete},     {"Backquote", key::Backquote}};

// Indexed by PadButton value, so the order has to follow the enum.
const char* const kPadNames[] = {"A",          "B",           "X",            "Y",           "Back",
                                 "Guide",      "Start",       "LeftStick",    "RightStick",  "LeftShoulder",
                                 "RightShoulder", "Up",       "Down",         "Left",        "Right",
                                 "LeftTrigger", "RightTrigger"};
static_assert(std::size(kPadNames) == static_cast<size_t>(PadButton::kCount));

const char* const kAxisNames[] = {"LeftX", "LeftY", "RightX", "RightY"};
static_assert(std::size(kAxisNames) == static_cast<size_t>(PadAxis::kCount));

}  // namespace

std::optional<int> KeyCodeFromName(const std::string& name) {
  for (const auto& k : kKeyNames)
    if (strcasecmp(name.c_str(), k.name) == 0) return k.code;
  // Takes "F" or "f" and one or two digits in 1..12, so "f5" gives key::F1 + 4, while "F0" and
  // "F13" give nullopt.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    auto n = ParseStrictInt(name.substr(1));
    if (n && *n >= 1 && *n <= 12) return key::F1 + *n - 1;
  }
  if (name.size() == 1) {
    const char c = name[0];
    // Both "z" and "Z" give the code 'Z'.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  return std::nullopt;
}

std::string KeyName(int keyCode) {
  for (const auto& k : kKeyNames)
    if (k.code == keyCode) return k.name;
  // key::F1 + 4 gives "F5", the inverse of the parse above.
  if (keyCode >= key::F1 && keyCode <= key::F12) return "F" + std::to_string(keyCode - key::F1 + 1);
  if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
    return std::string(1, static_cast<char>(keyCode));
  // Any other code, such as a punctuation key, has no name.
  return {};
}

int KeyOfCharacter(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  switch (c) {
    case ' ': return key::Space;
    case '\r': return key::Return;
    case '\b': return key::Backspace;
    case '\x1b': return key::Escape;
    case '\t': return key::Tab;
    default: return 0;
  }
}

// Covers exactly the nonzero codes KeyOfCharacter can return, so the two stay in step.
bool KeyTypesCharacter(int keyCode) {
  return (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') || keyCode == key::Space ||
         keyCode == key::Return || keyCode == key::Backspace || keyCode == key::Escape || keyCode == key::Tab;
}

std::optional<PadButton> PadButtonFromName(const std::string& name) {
  for (size_t i = 0; i < std::size(kPadNames); ++i)
    if (strcasecmp(name.c_str(), kPadNames[i]) == 0) return static_cast<PadButton>(i);
  return std::nullopt;
}

const char* PadButtonName(PadButton button) {
  const auto i = static_cast<size_t>(button);
  // Values outside the array, such as PadButton::kCount, give "" and do not index past the end.
  return i < std::size(kPadNames) ? kPadNames[i] : "";
}

const char* PadAxisName(PadAxis axis) {
  const auto i = static_cast<size_t>(axis);
  return i < std::size(kAxisNames) ? kAxisNames[i] : "";
}

std::optional<PadAxis> PadAxisFromName(const std::string& name) {
  for (size_t i = 0; i < std::size(kAxisNames); ++i)
    if (strcasecmp(name.c_str(), kAxisNames[i]) == 0) return static_cast<PadAxis>(i);
  return std::nullopt;
}

}  // namespace kv
