// DialogUi's widgets: the message box and text entry, and the panel a form
// builds its own controls in.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/dialog_look.h"
#include "ui/dialog_ui.h"

namespace kv {

using namespace dialog_look;

// Clears the per-build focus notes, then either hands over to BuildForm or lays out the message
// box or entry from measured text sizes.
void DialogUi::Build() {
  lastText_.clear();
  focusById_.clear();
  focusByOrder_.clear();
  if (form_) {
    BuildForm();
    return;
  }
  constexpr float pad = 20, captionH = 40, iconSize = 36, gap = 16, buttonW = 104, buttonH = 34, buttonGap = 12,
                  wrap = 480, fieldW = 380, rounding = 8;
  const bool hasIcon = icon_ != DialogIcon::None;
  const size_t n = buttons_.size();
  // The body wraps at 480 pixels, and an empty body takes no space.
  const ImVec2 textSize = body_.empty() ? ImVec2(0, 0) : ImGui::CalcTextSize(body_.c_str(), nullptr, false, wrap);
  const ImVec2 captionSize = ImGui::CalcTextSize(caption_.c_str());
  const float contentW = textSize.x + (hasIcon ? iconSize + gap : 0);
  const float buttonsW = n * buttonW + (n > 0 ? (n - 1) * buttonGap : 0);
  // The inner width is the widest of content, buttons, field (entry only) and caption, and at
  // least 300. For example, two buttons need 2*104+12 = 220, so with short text the width is 300
  // and the panel 340.
  const float innerW = std::ceil(std::max({contentW, buttonsW, entry_ ? fieldW : 0.0f, captionSize.x, 300.0f}));
  const float bodyH = std::max(hasIcon ? iconSize : 0.0f, textSize.y);
  // The field's height is the font size plus the style's vertical frame padding of 7, counted
  // twice.
  const float fieldH = kFontSize + 2 * 7;
  const float w = innerW + 2 * pad;
  // Worked height: a message with an icon and one short line gives 40+20+36+20+34+20 = 170.
  const float h = captionH + pad + bodyH + (entry_ ? gap + fieldH : 0) + pad + buttonH + pad;
  const float x = std::round((kStageW - w) / 2), y = std::round((kStageH - h) / 2);
  panelRect_ = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};

  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  // NoNav: keys move the dialog's own focus_ instead of going through ImGui navigation.
  // NoBackground: the panel is drawn by hand below.
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The shadow sits 3 pixels right and 5 down and is drawn first, so the panel covers it.
  dl->AddRectFilled(ImVec2(x + 3, y + 5), ImVec2(x + w + 3, y + h + 5), kShadow, rounding);
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), kPanel, rounding);
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + captionH), kCaptionBand, rounding, ImDrawFlags_RoundCornersTop);
  dl->AddLine(ImVec2(x, y + captionH), ImVec2(x + w, y + captionH), kAccent, 2);
  dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), kBorder, rounding, 0, 1);
  dl->AddText(ImVec2(x + pad, y + std::round((captionH - kFontSize) / 2)), kCaptionText, caption_.c_str());

  float bodyX = x + pad;
  const float bodyY = y + captionH + pad;
  // Stop draws a red disc with a white cross; any other icon draws a blue disc with "?" for
  // Question, else "i".
  if (hasIcon) {
    const ImVec2 c(bodyX + iconSize / 2, bodyY + iconSize / 2);
    const float r = iconSize / 2;
    if (icon_ == DialogIcon::Stop) {
      dl->AddCircleFilled(c, r, IM_COL32(196, 64, 58, 255), 32);
      const float k = r * 0.42f;
      dl->AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), IM_COL32(255, 255, 255, 255), 3.5f);
      dl->AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), IM_COL32(255, 255, 255, 255), 3.5f);
    } else {
      dl->AddCircleFilled(c, r, IM_COL32(72, 122, 186, 255), 32);
      const char* mark = icon_ == DialogIcon::Question ? "?" : "i";
      ImFont* font = ImGui::GetFont();
      const float size = kFontSize * 1.3f;
      // The mark is measured at its own size so it can be centred on the disc.
      const ImVec2 ms = font->CalcTextSizeA(size, 1000, 0, mark);
      dl->AddText(font, size, ImVec2(std::round(c.x - ms.x / 2), std::round(c.y - ms.y / 2)),
                  IM_COL32(255, 255, 255, 255), mark);
    }
    bodyX += iconSize + gap;
  }
  if (!body_.empty()) {
    // One line of text sits level with the icon's middle.
    const float textY = hasIcon && textSize.y < iconSize ? bodyY + std::round((iconSize - textSize.y) / 2) : bodyY;
    dl->AddText(ImGui::GetFont(), kFontSize, ImVec2(bodyX, textY), kText, body_.c_str(), nullptr, wrap);
  }

  if (entry_) {
    const float fy = bodyY + bodyH + gap;
    ImGui::SetCursorScreenPos(ImVec2(x + pad, fy));
    ImGui::PushItemWidth(innerW);
    const ImGuiID fieldId = ImGui::GetID("##field");
    // While the focus is on a button the field is deactivated, so typed keys stop editing it.
    if (focus_ != -1 && ImGui::GetActiveID() == fieldId) ImGui::ClearActiveID();
    if (focusFieldNow_) {
      // Applies to the next item, the field, and only once.
      ImGui::SetKeyboardFocusHere();
      focusFieldNow_ = false;
    }
    ImGui::InputText("##field", field_.data(), field_.size(),
                     ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit, &DialogUi::TextCallback,
                     this);
    // Clicking into the field moves the dialog's focus to it.
    if (ImGui::IsItemActivated()) focus_ = -1;
    ImGui::PopItemWidth();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    fieldRect_ = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
    // The accent outline is drawn only while the field holds the focus.
    if (focus_ == -1) dl->AddRect(ImVec2(a.x - 2, a.y - 2), ImVec2(b.x + 2, b.y + 2), kAccent, 6, 0, 1.5f);
  }

  buttonRects_.clear();
  const float by = y + h - pad - buttonH;
  // The buttons are right-aligned; with two buttons the first starts at x + w - 20 - 220.
  float bx = x + w - pad - buttonsW;
  for (size_t i = 0; i < n; ++i) {
    ImGui::SetCursorScreenPos(ImVec2(bx, by));
    ImGui::PushID(static_cast<int>(i));
    // The default button is tinted only when there is a choice.
    const bool isDefault = i == 0 && n > 1;
    if (isDefault) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.33f, 0.36f, 0.42f, 1));
    if (ImGui::Button(LabelOf(buttons_[i]), ImVec2(buttonW, buttonH))) {
      focus_ = static_cast<int>(i);
      Press(i);
    }
    if (isDefault) ImGui::PopStyleColor();
    ImGui::PopID();
    if (focus_ == static_cast<int>(i))
      dl->AddRect(ImVec2(bx - 3, by - 3), ImVec2(bx + buttonW + 3, by + buttonH + 3), kAccent, 7, 0, 2);
    // The rectangles follow the order of buttons_, left to right.
    buttonRects_.push_back({static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bx + buttonW),
                            static_cast<int>(by + buttonH)});
    bx += buttonW + buttonGap;
  }
  ImGui::End();
}

// Uses two windows. The first draws the panel, band and border, takes no input and is never
// brought to the front. The second sits under the band at the form's own size and holds the form's
// widgets.
void DialogUi::BuildForm() {
  constexpr float captionH = 36, rounding = 8;
  const float cw = static_cast<float>(form_->Width()), ch = static_cast<float>(form_->Height());
  // A form without a caption gets no band, so its panel is only its content height.
  const float bandH = caption_.empty() ? 0 : captionH;
  const float w = cw, h = ch + bandH;
  float x = std::round((kStageW - w) / 2), y = std::round((kStageH - h) / 2);
  // The place the form asks for replaces centring. Worked example: a form 300 wide at left 700
  // gets x = kStageW - 300, and a form wider than the stage gets 0.
  if (int left = 0, top = 0; form_->Place(&left, &top)) {
    // Kept on the stage, as a window is kept on the screen.
    x = std::clamp(static_cast<float>(left), 0.0f, std::max(0.0f, kStageW - w));
    y = std::clamp(static_cast<float>(top), 0.0f, std::max(0.0f, kStageH - h));
  }
  panelRect_ = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};

  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  ImGui::Begin("##formpanel", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(x + 3, y + 5), ImVec2(x + w + 3, y + h + 5), kShadow, rounding);
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), kPanel, rounding);
  if (bandH > 0) {
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + bandH), kCaptionBand, rounding, ImDrawFlags_RoundCornersTop);
    dl->AddLine(ImVec2(x, y + bandH), ImVec2(x + w, y + bandH), kAccent, 2);
    dl->AddText(ImVec2(x + 16, y + std::round((bandH - kFontSize) / 2)), kCaptionText, caption_.c_str());
  }
  dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), kBorder, rounding, 0, 1);
  ImGui::End();

  // These spacings apply to the form window only; the three pushes match PopStyleVar(3).
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 6));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 3));
  ImGui::SetNextWindowPos(ImVec2(x, y + bandH));
  ImGui::SetNextWindowSize(ImVec2(cw, ch));
  ImGui::Begin("##form", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  form_->Build(*this);
  // Noted before End, while the form's window is still the current one.
  if (onFocusChanged) NoteFocusAfterForm();
  ImGui::End();
  ImGui::PopStyleVar(3);
}

}  // namespace kv
