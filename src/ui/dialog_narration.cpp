// DialogUi's focus narration: what a player who cannot see the dialog is told.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "ui/dialog_look.h"
#include "ui/dialog_ui.h"

namespace kv {

using dialog_look::LabelOf;

void DialogUi::NoteFocusText(const std::string& utf8) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (form_ == nullptr || g != context_ || !g->WithinFrameScope || g->CurrentWindow == nullptr || g->NavId == 0)
    return;
  // The control made just before this text, when it had no label of its own.
  if (g->LastItemData.ID == g->NavId && focusByOrder_.empty()) focusByOrder_ = lastText_;
  // A control whose label is this text has its id.
  if (ImGui::GetID(utf8.c_str()) == g->NavId) focusById_ = utf8.substr(0, utf8.find("##"));
  lastText_ = utf8;
}

void DialogUi::NoteFocusAfterForm() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g->NavId != 0 && g->LastItemData.ID == g->NavId && focusByOrder_.empty()) focusByOrder_ = lastText_;
}

void DialogUi::TellFocus(bool opening) {
  if (!onFocusChanged || !open_) return;
  std::string focus;
  if (form_ != nullptr) {
    focus = !focusById_.empty() ? focusById_ : focusByOrder_;
  } else if (focus_ >= 0 && static_cast<size_t>(focus_) < buttons_.size()) {
    focus = LabelOf(buttons_[focus_]);
  }
  std::string say;
  if (opening) {
    say = body_.empty() ? caption_ : body_;
    if (!say.empty() && !focus.empty()) say += std::strchr(".?!", say.back()) != nullptr ? " " : ". ";
    say += focus;
  } else if (focus != focusTold_) {
    say = focus;
  }
  focusTold_ = focus;
  if (!say.empty()) onFocusChanged(say);
}

}  // namespace kv
