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

#include <optional>
#include <string>
#include <vector>

#include "base/text_encoding.h"

namespace kv {

struct InstalledFace {
  std::vector<std::string> families;  // UTF-8, as fontconfig gives them
  bool coversJapanese = false;
};

// The names to offer (Shift-JIS), without repeats, sorted. Names that have no
// Shift-JIS spelling are skipped.
std::vector<std::string> MessageFontNames(const std::vector<InstalledFace>& faces);

// A face's file as fontconfig finds it.
struct FaceFile {
  std::string path;
  int index = 0;   // the face within the file
  int weight = 0;  // fontconfig's weight
};

// The face for text in `encoding`: `family` when it has the code page's
// characters, else the best face for the code page's language; nullopt when
// there is none. The message text and the dialogs both find their faces
// here. Safe from any thread: fontconfig is asked one question at a time.
std::optional<FaceFile> FindFaceFile(const std::string& family, bool bold, const TextEncoding& encoding);

// The installed faces, from fontconfig (empty when it cannot start).
std::vector<InstalledFace> InstalledFaces();

}  // namespace kv
