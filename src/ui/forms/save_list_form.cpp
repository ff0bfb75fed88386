#include "ui/forms/save_list_form.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "ui/dialog_ui.h"

namespace kv {

namespace {

constexpr int kThumbnailSlot = 0;
constexpr float kListW = 560, kListH = 392;
constexpr float kThumbW = 160, kThumbH = 120;
constexpr int kPageRows = 15;  // about the rows the list shows at once
// ImGui's navigation answers Page Up, Page Down, Home and End itself a frame
// later: the focus is put back on the selected row for a few frames.
constexpr int kRefocusFrames = 3;
constexpr const char* kColumnNames[SaveListModel::kColumns] = {"Slot", "Last update", "Details", "User comment"};
constexpr float kColumnWidths[SaveListModel::kColumns] = {46, 190, 140, 176};

Rect ItemRect() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
}

// Keeps the comment field within the header's 30 bytes in the game's code
// page, never splitting a two-byte character.
int CommentEdited(ImGuiInputTextCallbackData* data) {
  const TextEncoding& encoding = *static_cast<const TextEncoding*>(data->UserData);
  const std::string bytes = encoding.FromUtf8(std::string_view(data->Buf, data->BufTextLen));
  if (bytes.size() <= SaveListForm::kCommentBytes) return 0;
  const std::string kept = encoding.ToUtf8(encoding.Cut(bytes, SaveListForm::kCommentBytes));
  data->DeleteChars(static_cast<int>(kept.size()), data->BufTextLen - static_cast<int>(kept.size()));
  return 0;
}

}  // namespace

SaveListForm::SaveListForm(SaveListModel& model) : model_(model), encoding_(model.encoding()) { Selected(model_.Selected()); }

std::string SaveListForm::Caption() const { return model_.SaveMode() ? "Save" : "Load"; }

void SaveListForm::Selected(int row) {
  if (row != model_.Selected()) model_.Select(row);
  thumbnailDirty_ = true;
  changed_ = true;
  const std::string utf8 = model_.encoding().ToUtf8(model_.Comment());
  comment_.fill('\0');
  std::memcpy(comment_.data(), utf8.data(), std::min(utf8.size(), comment_.size() - 1));
}

void SaveListForm::Activate() {
  if (model_.Selected() < 0) return;
  if (model_.ActionNeedsConfirm()) {
    prompt_ = Prompt::Overwrite;
    openPrompt_ = true;
    changed_ = true;
    return;
  }
  if (model_.Act(model_.encoding().FromUtf8(comment_.data()))) finished_ = true;
}

void SaveListForm::Build(DialogUi& ui) {
  const bool saveMode = model_.SaveMode();
  const char* action = saveMode ? "Save" : "Load";
  changed_ = false;
  if (thumbnailDirty_) {
    // Only a new selection brings a new picture (the window uploads it).
    ui.SetImage(kThumbnailSlot, model_.Thumbnail());
    thumbnailDirty_ = false;
  }
  // Return presses the focused button; anywhere else (the list) it saves or
  // loads the selected row. The list's keys move the selection wherever
  // the keyboard focus is, unless the comment is being edited.
  const bool promptUp = prompt_ != Prompt::None;
  const bool keysFree = !promptUp && !ImGui::IsAnyItemActive();
  const bool returnPressed = keysFree && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  bool returnUsed = false;
  auto pressed = [&](bool clicked) {
    if (clicked) return true;
    if (returnPressed && ImGui::IsItemFocused()) {
      returnUsed = true;
      return true;
    }
    return false;
  };
  if (keysFree && model_.RowCount() > 0) {
    const int last = model_.RowCount() - 1;
    const int from = model_.Selected();
    int target = from;
    // Each key-down is one step: the window sends a held key's repeats as
    // key-downs of their own (ImGui's repeat would count the time between
    // frames, which a headless run's clock makes long).
    auto key = [](ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), false); };
    if (key(ImGuiKey_UpArrow)) target = from - 1;
    if (key(ImGuiKey_DownArrow)) target = from + 1;
    if (key(ImGuiKey_PageUp)) target = from - kPageRows;
    if (key(ImGuiKey_PageDown)) target = from + kPageRows;
    if (key(ImGuiKey_Home)) target = 0;
    if (key(ImGuiKey_End)) target = last;
    if (target != from) {
      // The list's move, not ImGui's: its own move of the focus (onto the
      // comment field, a button, or a row further on) is called off, and
      // the focus goes to the row chosen, so Return then acts on it.
      ImGui::NavMoveRequestCancel();
      Selected(std::clamp(target, 0, last));
      scrollToSelection_ = true;
      focusSelection_ = kRefocusFrames;
    }
  }

  ImGui::SetCursorPos(ImVec2(8, 4));
  ImGui::TextUnformatted(action);

  // The slot list with its sortable headers.
  ImGui::SetCursorPos(ImVec2(8, 30));
  const ImGuiTableFlags tableFlags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuter |
                                     ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
  layout_.rows.assign(model_.RowCount(), Rect{});
  if (ImGui::BeginTable("##slots", SaveListModel::kColumns, tableFlags, ImVec2(kListW, kListH))) {
    for (int c = 0; c < SaveListModel::kColumns; ++c)
      ImGui::TableSetupColumn(kColumnNames[c], ImGuiTableColumnFlags_WidthFixed, kColumnWidths[c]);
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int c = 0; c < SaveListModel::kColumns; ++c) {
      ImGui::TableSetColumnIndex(c);
      std::string label = kColumnNames[c];
      if (model_.SortColumn() == c) label += model_.SortDescending() ? " \xE2\x96\xBC" : " \xE2\x96\xB2";  // ▼ ▲
      label += "##h" + std::to_string(c);
      ImGui::TableHeader(ui.Glyphs(label));
      if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        model_.SortBy(c);
        changed_ = true;
      }
      layout_.headers[c] = ItemRect();
    }
    for (int r = 0; r < model_.RowCount(); ++r) {
      const auto text = model_.RowText(r);
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::PushID(r);
      const bool selected = r == model_.Selected();
      const bool rowPressed = ImGui::Selectable(
          ui.Glyphs(model_.encoding().ToUtf8(text[0])), selected,
          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick);
      layout_.rows[r] = ItemRect();
      if (selected && scrollToSelection_) {
        ImGui::SetScrollHereY(0.5f);
        scrollToSelection_ = false;
      }
      if (selected && focusSelection_ > 0) {
        ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
        --focusSelection_;
        changed_ = true;
      }
      // The selection moves by the list's keys and clicks only, never by
      // where ImGui's own navigation puts its focus; Return on a row acts on
      // the selection.
      if (ImGui::IsItemFocused() && returnPressed) {
        returnUsed = true;
        Activate();
      }
      if (rowPressed) {
        Selected(r);
        const bool byMouse = ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        if (!byMouse || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) Activate();
      } else if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        Selected(r);
        Activate();
      }
      for (int c = 1; c < SaveListModel::kColumns; ++c) {
        ImGui::TableSetColumnIndex(c);
        ImGui::TextUnformatted(ui.Glyphs(model_.encoding().ToUtf8(text[c])));
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }

  // The preview: the thumbnail and the page of text.
  const float rightX = 8 + kListW + 12;
  ImGui::SetCursorPos(ImVec2(rightX, 30));
  ImGui::Image(DialogUi::ImageTexture(kThumbnailSlot), ImVec2(kThumbW, kThumbH));
  layout_.thumbnail = ItemRect();
  ImGui::SetCursorPos(ImVec2(rightX, 30 + kThumbH + 10));
  ImGui::BeginChild("##page", ImVec2(Width() - rightX - 8, kListH - kThumbH - 10), true);
  ImGui::PushTextWrapPos(0);
  for (const std::string& line : model_.PageLines()) ImGui::TextUnformatted(ui.Glyphs(model_.encoding().ToUtf8(line)));
  ImGui::PopTextWrapPos();
  ImGui::EndChild();

  // The comment, "Delete save", "Close" and the action.
  const bool used = model_.Selected() >= 0 && model_.RowUsed(model_.Selected());
  const float bottom = 30 + kListH + 10;
  ImGui::SetCursorPos(ImVec2(8, bottom));
  if (!used) ImGui::BeginDisabled();
  if (pressed(ImGui::Button(ui.Glyphs("Enter comment (Max 15 letters)"), ImVec2(316, 0)))) {
    const std::string stored = model_.encoding().ToUtf8(model_.SetComment(model_.encoding().FromUtf8(comment_.data())));
    changed_ = true;
    comment_.fill('\0');
    std::memcpy(comment_.data(), stored.data(), std::min(stored.size(), comment_.size() - 1));
  }
  if (!used) ImGui::EndDisabled();
  layout_.commentButton = ItemRect();
  ImGui::SetCursorPos(ImVec2(8, bottom + 34));
  ImGui::SetNextItemWidth(316);
  ui.Glyphs(comment_.data());
  ImGui::InputText("##comment", comment_.data(), comment_.size(), ImGuiInputTextFlags_CallbackEdit, CommentEdited,
                   &encoding_);
  layout_.commentField = ItemRect();

  ImGui::SetCursorPos(ImVec2(336, bottom + 17));
  if (pressed(ImGui::Button("Delete save", ImVec2(130, 34))) && model_.Selected() >= 0) {
    prompt_ = Prompt::Delete;
    openPrompt_ = true;
    changed_ = true;
  }
  layout_.deleteButton = ItemRect();
  ImGui::SetCursorPos(ImVec2(Width() - 8 - 2 * 100 - 10, bottom + 8));
  if (pressed(ImGui::Button("Close", ImVec2(100, 52)))) finished_ = true;
  layout_.closeButton = ItemRect();
  ImGui::SameLine(0, 10);
  if (pressed(ImGui::Button(action, ImVec2(100, 52)))) Activate();
  layout_.actionButton = ItemRect();
  if (returnPressed && !returnUsed) Activate();

  BuildPrompt(ui, promptUp);
}

void SaveListForm::BuildPrompt(DialogUi& ui, bool wasUp) {
  if (prompt_ == Prompt::None) return;
  const bool deleting = prompt_ == Prompt::Delete;
  const std::string id = std::string(deleting ? kDeleteTitle : (model_.SaveMode() ? "Save" : "Load")) + "##prompt";
  if (openPrompt_) {
    ImGui::OpenPopup(id.c_str());
    openPrompt_ = false;
  }
  const ImVec2 centre(ImGui::GetWindowPos().x + Width() / 2.0f, ImGui::GetWindowPos().y + Height() / 2.0f);
  ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(300, 150));
  if (!ImGui::BeginPopupModal(ui.Glyphs(id), nullptr,
                              ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
    prompt_ = Prompt::None;
    return;
  }
  ImGui::Dummy(ImVec2(0, 6));
  ImGui::TextUnformatted(deleting ? kDeleteQuestion : kOverwriteQuestion);
  ImGui::Dummy(ImVec2(0, 10));
  // Delete asks OK or Cancel; overwriting Yes or No.
  const char* yes = deleting ? "OK" : "Yes";
  const char* no = deleting ? "Cancel" : "No";
  bool answered = false, accepted = false;
  ImGui::SetCursorPosX(300 - 2 * 100 - 10 - 12);
  if (ImGui::Button(yes, ImVec2(100, 34))) answered = accepted = true;
  layout_.promptYes = ItemRect();
  ImGui::SameLine(0, 10);
  if (ImGui::Button(no, ImVec2(100, 34))) answered = true;
  const bool noFocused = ImGui::IsItemFocused();
  layout_.promptNo = ItemRect();
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) answered = true;
  // Return takes the focused answer, at first the affirmative one.
  if (wasUp && !answered && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
    answered = true;
    accepted = !noFocused;
  }
  if (answered) {
    ImGui::CloseCurrentPopup();
    changed_ = true;
    const Prompt which = prompt_;
    prompt_ = Prompt::None;
    layout_.promptYes = layout_.promptNo = Rect{};
    if (accepted && which == Prompt::Delete) {
      model_.DeleteSelected();
      Selected(model_.Selected());
    } else if (accepted && which == Prompt::Overwrite) {
      if (model_.Act(model_.encoding().FromUtf8(comment_.data()))) finished_ = true;
    }
  }
  ImGui::EndPopup();
}

}  // namespace kv
