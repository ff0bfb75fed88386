#include "ui/forms/name_form.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "base/sjis.h"
#include "ui/dialog_ui.h"

namespace kv {

namespace {
Rect ItemRect() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
}

// In a double-byte code page a typed half-width letter or digit shows as
// its full-width form at once, as the name will be kept.
int FullWidthAsTyped(ImGuiInputTextCallbackData* data) {
  const ImWchar c = data->EventChar;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) data->EventChar = c + 0xFEE0;
  return 0;
}
}  // namespace

NameForm::NameForm(NameFormModel& model, const std::array<std::string, 2>& names) : model_(model) {
  SetField(0, names[0]);
  SetField(1, names[1]);
}

void NameForm::SetField(int i, const std::string& sjis) {
  const std::string utf8 = model_.encoding().ToUtf8(sjis);
  auto& field = fields_[i];
  changed_ = true;
  field.fill('\0');
  std::memcpy(field.data(), utf8.data(), std::min(utf8.size(), field.size() - 1));
}

void NameForm::Build(DialogUi& ui) {
  changed_ = false;
  // Return in a field or on "OK", or with nothing focused, is "OK"; on
  // "Default" it is "Default".
  const bool returnPressed =
      !ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  ImGui::SetCursorPos(ImVec2(10, 8));
  ImGui::TextUnformatted("Enter name of main character");
  ImGui::SetCursorPos(ImVec2(10, 34));
  ImGui::TextUnformatted(model_.encoding().doubleByte() ? "(4 letters max)" : "(8 letters max)");
  ImGui::SetCursorPos(ImVec2(16, 66));
  ImGui::TextUnformatted("Last name");
  ImGui::SetCursorPos(ImVec2(150, 66));
  ImGui::TextUnformatted("First name");

  bool accept = false;
  Rect* rects[2] = {&layout_.family, &layout_.given};
  for (int i = 0; i < 2; ++i) {
    ImGui::SetCursorPos(ImVec2(i == 0 ? 10.0f : 144.0f, 94));
    ImGui::SetNextItemWidth(124);
    ui.Glyphs(fields_[i].data());
    const std::string id = i == 0 ? "##family" : "##given";
    const bool fullWidth = model_.encoding().doubleByte();
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_EnterReturnsTrue | (fullWidth ? ImGuiInputTextFlags_CallbackCharFilter : 0);
    if (ImGui::InputText(id.c_str(), fields_[i].data(), fields_[i].size(), flags, fullWidth ? FullWidthAsTyped : nullptr))
      accept = true;
    *rects[i] = ItemRect();
  }

  ImGui::SetCursorPos(ImVec2(300, 10));
  const bool defaults = ImGui::Button("Default", ImVec2(110, 36));
  const bool defaultsFocused = ImGui::IsItemFocused();
  if (defaults || (returnPressed && defaultsFocused)) {
    // Into the fields only: nothing is stored before "OK".
    const auto defaults = model_.Defaults();
    SetField(0, defaults[0]);
    SetField(1, defaults[1]);
    ImGui::ClearActiveID();
  }
  layout_.defaults = ItemRect();
  ImGui::SetCursorPos(ImVec2(300, 76));
  if (ImGui::Button("OK", ImVec2(110, 50))) accept = true;
  layout_.ok = ItemRect();
  if (returnPressed && !defaultsFocused) accept = true;
  // Why "OK" was refused, under the fields, until the next "OK".
  if (!refusal_.empty()) {
    ImGui::SetCursorPos(ImVec2(10, 134));
    ImGui::PushTextWrapPos(290);
    ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", ui.Glyphs(refusal_));
    ImGui::PopTextWrapPos();
  }

  if (accept) {
    const TextEncoding encoding = model_.encoding();
    std::array<std::string, 2> names = {encoding.FromUtf8(fields_[0].data()), encoding.FromUtf8(fields_[1].data())};
    const bool done = model_.Accept(names);
    refusal_ = done ? std::string() : model_.Refusal();
    changed_ = true;
    SetField(0, names[0]);
    SetField(1, names[1]);
    // A field being edited shows its own copy: let go of it so the restored
    // name is what it shows.
    ImGui::ClearActiveID();
    if (done) finished_ = true;
  }
}

}  // namespace kv
