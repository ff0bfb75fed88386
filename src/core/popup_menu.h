#pragma once
// A pop-up menu's model: its entries, where it opens and, once it has
// closed, the entry chosen. The right-click game menu, the toolbar's menus
// and the history's return menu fill one and hand it to Dialogs::RunForm.

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace kv {

struct PopupMenuEntry {
  std::string caption;     // Shift-JIS; empty for a separator line
  bool enabled = true;
  bool separator = false;
};

struct PopupMenu final : FormModel {
  PopupMenu(std::vector<PopupMenuEntry> entries, int left, int top)
      : entries(std::move(entries)), left(left), top(top) {}

  std::vector<PopupMenuEntry> entries;
  int left = 0, top = 0;  // the menu's top left corner in stage pixels (kept on the stage)
  int chosen = -1;        // the index of the chosen entry, or -1
};

}  // namespace kv
