#pragma once
// The faces the settings dialog offers for the message text: the installed
// faces with a Japanese name, as the engine's games expect (Windows lists
// "ＭＳ ゴシック" and the like). Names starting with "@" (the vertical-text
// variants) are left out.
//
// Many faces on Linux carry only Latin family names even when they are made
// for Japanese ("IPAGothic", "Noto Sans CJK JP"), so a face that covers
// Japanese (fontconfig's language "ja") is offered too, under its first name.
// A face with a Japanese name among its names is offered under that one.

#include <string>
#include <vector>

namespace kv {

struct InstalledFace {
  std::vector<std::string> families;  // UTF-8, as fontconfig gives them
  bool coversJapanese = false;
};

// The names to offer (Shift-JIS), without repeats, sorted. Names that have no
// Shift-JIS spelling are skipped.
std::vector<std::string> MessageFontNames(const std::vector<InstalledFace>& faces);

// The installed faces, from fontconfig (empty when it cannot start).
std::vector<InstalledFace> InstalledFaces();

}  // namespace kv
