#pragma once
// Saved games: the slot files and the save and load screens.

#include <string>
#include <string_view>

namespace kv {

class SaveSlots {
 public:
  void OpenLoadScreen() {}
  void OpenSaveScreen() {}
  // Saves to slot 99 with the comment "Quick Save".
  void QuickSave() {}
  // "stitle ": the title shown in the save slots (at most 63 bytes).
  void SetSaveTitle(std::string_view title) { saveTitle = std::string(title.substr(0, 63)); }

  std::string saveTitle;
};

}  // namespace kv
