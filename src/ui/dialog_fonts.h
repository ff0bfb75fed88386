#pragma once
// The dialogs' face, looked up through fontconfig.

#include <string>

namespace kv {

// The face the dialogs use: `family` when it covers Japanese, otherwise the
// best match for Japanese, as the message text's face is resolved.
bool FindFace(const std::string& family, std::string* file, int* index);

}  // namespace kv
