/*
 * Draws a pop-up menu and its sizing. Height adds the padding to each entry's row or separator
 * height, and Place puts the window at the menu's own left and top. Each frame, Build either
 * closes the menu on a press outside the window, or stacks the entries downward from the window's
 * top. It writes a chosen index into the shared PopupMenu and each entry's rectangle into rects_,
 * which was sized to the entry count at construction.
 */
#include "ui/forms/popup_menu_form.h"

#include <imgui.h>

#include "base/sjis.h"
#include "ui/dialog_ui.h"

namespace kv {

namespace {
constexpr float kPadding = 4;  // above the first and below the last entry
}  // namespace

int PopupMenuForm::Height() const {
  // For example, two items and one separator give 8 + 2 * 26 + 9 = 69 pixels.
  int h = 2 * static_cast<int>(kPadding);
  for (const PopupMenuEntry& e : menu_.entries) h += e.separator ? kSeparatorHeight : kItemHeight;
  return h;
}

bool PopupMenuForm::Place(int* left, int* top) const {
  *left = menu_.left;
  *top = menu_.top;
  return true;
}

void PopupMenuForm::Build(DialogUi& ui) {
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  // A press outside the menu closes it, as a click beside a menu does.
  const ImVec2 m = ImGui::GetIO().MousePos;
  const bool inside = m.x >= origin.x && m.y >= origin.y && m.x < origin.x + size.x && m.y < origin.y + size.y;
  if (!inside && (ImGui::IsMouseClicked(0) || ImGui::IsMouseClicked(1))) {
    dismissed_ = true;
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0, 0.5f));
  // Rows are placed by screen position with item spacing zeroed, so their heights add up exactly
  // as Height counts them.
  float y = origin.y + kPadding;
  for (size_t i = 0; i < menu_.entries.size(); ++i) {
    const PopupMenuEntry& e = menu_.entries[i];
    ImGui::SetCursorScreenPos(ImVec2(origin.x, y));
    if (e.separator) {
      ImGui::GetWindowDrawList()->AddLine(ImVec2(origin.x + 8, y + kSeparatorHeight / 2.0f),
                                          ImVec2(origin.x + size.x - 8, y + kSeparatorHeight / 2.0f),
                                          IM_COL32(98, 108, 128, 255), 1);
      // A separator gets an empty rectangle so that rects_ keeps one slot per entry, in entry
      // order.
      rects_[i] = {};
      y += kSeparatorHeight;
      continue;
    }
    // The index keeps entries with the same caption apart as widgets.
    ImGui::PushID(static_cast<int>(i));
    const std::string label = "  " + SjisToUtf8(e.caption);
    const ImGuiSelectableFlags flags = e.enabled ? 0 : ImGuiSelectableFlags_Disabled;
    if (ImGui::Selectable(ui.Glyphs(label), false, flags, ImVec2(size.x, kItemHeight)) && e.enabled)
      menu_.chosen = static_cast<int>(i);
    // Menus answer the right button too.
    if (e.enabled && ImGui::IsItemHovered() && ImGui::IsMouseReleased(1)) menu_.chosen = static_cast<int>(i);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    rects_[i] = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
    ImGui::PopID();
    y += kItemHeight;
  }
  ImGui::PopStyleVar(2);
}

}  // namespace kv
