/*
 * Draws the settings dialog with Dear ImGui every frame. Build clears the rectangle map, opens a
 * tab bar over five pages, calls the builder of the open tab, then draws Close. Each page is built
 * from the helpers Radio, Check and Slider: they read the current value from model_ and call
 * model_.Change only when the player picks a different one, so the model stays the one holder of
 * each setting. Record stores each drawn control's rectangle under its caption for RectOf. The
 * rebinding state awaitRow_/awaitSlot_ is set by a click in BuildControlsPage and ended there by a
 * key, or by a pad press in TakePadButton.
 */
#include "ui/forms/settings_form.h"

#include <imgui.h>

#include <algorithm>

#include "base/bitmap.h"
#include "base/sjis.h"
#include "ui/dialog_ui.h"
#include "platform/input.h"
#include "core/input_names.h"

namespace kv {

namespace {

using C = SettingsControl;

// The DialogUi image slot that the text-window colour sample is uploaded to by SetImage and drawn
// from by ImageTexture; both calls must name the same slot.
constexpr int kSampleSlot = 0;
// Width shared by the font combo, the font-setting group and the auto-read slider on the Text
// page.
constexpr float kColumn = 330;

// The notice the Ogg Vorbis library's licence asks to be shown to users.
constexpr char kVorbisNotice[] =
    "This program uses the Ogg Vorbis audio codec libraries (libogg, libvorbis).\n"
    "\n"
    "Copyright (c) 2002-2020 Xiph.org Foundation\n"
    "\n"
    "Redistribution and use in source and binary forms, with or without "
    "modification, are permitted provided that the following conditions are met:\n"
    "- Redistributions of source code must retain the above copyright notice, "
    "this list of conditions and the following disclaimer.\n"
    "- Redistributions in binary form must reproduce the above copyright notice, "
    "this list of conditions and the following disclaimer in the documentation "
    "and/or other materials provided with the distribution.\n"
    "- Neither the name of the Xiph.org Foundation nor the names of its "
    "contributors may be used to endorse or promote products derived from this "
    "software without specific prior written permission.\n"
    "\n"
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" "
    "AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE "
    "IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE "
    "ARE DISCLAIMED. IN NO EVENT SHALL THE FOUNDATION OR CONTRIBUTORS BE LIABLE "
    "FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL "
    "DAMAGES ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED "
    "OF THE POSSIBILITY OF SUCH DAMAGE.";

// A group box: its caption over a framed column of `rows` controls.
void BeginGroup(DialogUi& ui, const char* caption, float width, int rows) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Each row is one frame height plus item spacing, minus the spacing after the last row, plus 2 *
  // 8 for the vertical padding pushed below and 2 for the border; e.g. frame 20, spacing 4, 3
  // rows: 3 * 24 - 4 + 18 = 86.
  const float height = rows * (ImGui::GetFrameHeight() + style.ItemSpacing.y) - style.ItemSpacing.y + 2 * 8 + 2;
  // The caption scopes the child's fixed "##group" id, so each group gets its own child window;
  // EndGroup pops it.
  ImGui::PushID(caption);
  ImGui::TextUnformatted(ui.Glyphs(caption));
  // Pushed before BeginChild so the child uses it, and kept until EndGroup.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
  ImGui::BeginChild("##group", ImVec2(width, height), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoNav);
}
// Undoes BeginGroup in reverse order; each BeginGroup needs exactly one EndGroup.
void EndGroup() {
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopID();
}

}  // namespace

void SettingsForm::Record(const std::string& caption) {
  // Takes the rectangle of the item drawn just before this call, so it must directly follow that
  // item; coordinates are truncated to int.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // A later Record with the same caption in the same frame replaces the earlier one.
  rects_[caption] = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
}

Rect SettingsForm::RectOf(const std::string& caption) const {
  const auto it = rects_.find(caption);
  // rects_ is cleared at the start of each Build, so a control not drawn in the last frame gives
  // an empty Rect.
  return it == rects_.end() ? Rect{} : it->second;
}

void SettingsForm::Radio(DialogUi& ui, const char* caption, SettingsControl control,
                         std::initializer_list<const char*> items, float width) {
  BeginGroup(ui, caption, width, static_cast<int>(items.size()));
  int index = 0;
  // The position of an item in `items` is the value it stands for: the first item is 0, the second
  // 1, and so on.
  const int value = model_.Value(control);
  for (const char* item : items) {
    // Scopes each button by its index, so two items with the same text stay apart.
    ImGui::PushID(index);
    // Clicking the already chosen item does not call Change.
    if (ImGui::RadioButton(ui.Glyphs(item), value == index) && value != index) model_.Change(control, index);
    Record(std::string(caption) + "/" + item);
    ImGui::PopID();
    ++index;
  }
  EndGroup();
}

void SettingsForm::Check(DialogUi& ui, const std::string& caption, SettingsControl control, const char* id) {
  // Any non-zero model value shows as ticked; a toggle writes back exactly 1 or 0.
  bool on = model_.Value(control) != 0;
  // The id, not the caption, scopes the box, so the Sound page can show captions such as "Voices"
  // and "BGM" next to widgets with the same label.
  ImGui::PushID(id);
  if (ImGui::Checkbox(ui.Glyphs(caption), &on)) model_.Change(control, on ? 1 : 0);
  Record(caption);
  ImGui::PopID();
}

void SettingsForm::Check(DialogUi& ui, const char* caption, SettingsControl control) {
  Check(ui, std::string(caption), control, caption);
}

void SettingsForm::Slider(DialogUi& ui, const char* id, SettingsControl control, int low, int high, float width) {
  // A stored value outside [low, high] is shown at the nearer bound; it is only written back if
  // the player moves the slider.
  int value = std::clamp(model_.Value(control), low, high);
  ImGui::SetNextItemWidth(width);
  if (ImGui::SliderInt(id, &value, low, high, "%d", ImGuiSliderFlags_AlwaysClamp) && value != model_.Value(control))
    model_.Change(control, value);
}

void SettingsForm::Build(DialogUi& ui) {
  auto tabFlags = [this](int page) {
    // Only the page asked for by SelectPage is forced open, and only until wantedPage_ is reset
    // below.
    return wantedPage_ == page ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
  };
  // Leaves 52 pixels under the pages for the Close button, which sits 44 from the bottom and is 34
  // high.
  ImGui::BeginChild("##pages", ImVec2(0, static_cast<float>(Height()) - 52), false, ImGuiWindowFlags_NoScrollbar);
  // Cleared before anything is drawn, so RectOf only finds this frame's controls.
  rects_.clear();
  if (ImGui::BeginTabBar("##tabs")) {
    static const char* const kPages[] = {"System settings", "Sound settings", "Text settings", "Controls",
                                         "Ogg Vorbis"};
    for (int page = 0; page < 5; ++page) {
      const bool shown = ImGui::BeginTabItem(ui.Glyphs(kPages[page]), nullptr, tabFlags(page));
      // Recorded before the shown check, so every tab header has a rectangle, not only the open
      // one.
      Record(kPages[page]);
      if (!shown) continue;
      switch (page) {
        case 0: BuildSystemPage(ui); break;
        case 1: BuildSoundPage(ui); break;
        case 2: BuildTextPage(ui); break;
        case 3: BuildControlsPage(ui); break;
        // Page 4 and anything above it show the notice.
        default: BuildNoticePage(ui); break;
      }
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::EndChild();
  // Reset after the tab bar has read it, so later frames follow the player's tab clicks.
  wantedPage_ = -1;
  // 130 from the right with a 110-wide button leaves a 20-pixel margin.
  ImGui::SetCursorPos(ImVec2(static_cast<float>(Width()) - 130, static_cast<float>(Height()) - 44));
  if (ImGui::Button(ui.Glyphs("Close"), ImVec2(110, 34))) finished_ = true;
  Record("Close");
}

// One row per action: its keys as two buttons and its pad button as a third
// ("press the new key" or "press the new pad button" after a click; Escape
// gives up, Delete clears it).
void SettingsForm::BuildControlsPage(DialogUi& ui) {
  // Copied every frame, so rows changed by a rebinding or a restore are shown at once.
  const std::vector<SettingsFormModel::ControlRow> rows = model_.ControlRows();
  // A row index left over from a longer list would point past the end, so waiting is dropped.
  if (awaitRow_ >= static_cast<int>(rows.size())) awaitRow_ = -1;
  const bool awaitingPad = awaitRow_ >= 0 && awaitSlot_ == kPadSlot;
  if (awaitRow_ >= 0) {
    // The first key pressed is the new one (the dialog layer reports keys by
    // their engine codes); a pad button is awaited from the pad alone.
    for (int k = 1; k < 256; ++k) {
      // Only fresh presses count (repeats are ignored), and the lowest pressed code in 1..255
      // wins.
      if (!ImGui::IsKeyPressed(k, false)) continue;
      // While a pad button is awaited, other keys do not end the wait.
      if (awaitingPad && k != key::Escape && k != key::Delete) continue;
      if (k == key::Delete) {
        // Delete clears the binding: an empty pad name or key code 0.
        if (awaitingPad) model_.RebindPad(awaitRow_, "");
        else model_.RebindKey(awaitRow_, awaitSlot_, 0);
      } else if (k != key::Escape) {
        model_.RebindKey(awaitRow_, awaitSlot_, k);
      }
      // Any key that got this far ends the wait, Escape included, which leaves the old binding.
      awaitRow_ = -1;
      break;
    }
  }
  ImGui::Dummy(ImVec2(0, 2));
  const char* prompt = awaitRow_ < 0 ? "Click a key or a pad button to change it."
                       : awaitSlot_ == kPadSlot
                           ? "Press the new pad button (Escape: keep the old one, Delete: none)"
                           : "Press the new key (Escape: keep the old one, Delete: none)";
  ImGui::TextUnformatted(ui.Glyphs(prompt));
  // Slot s starts at 300 + s * 138: key 0 at 300, key 1 at 438, the pad at 576.
  constexpr float kCaption = 300, kKey = 130, kPad = 150;
  ImGui::BeginChild("##controls", ImVec2(0, static_cast<float>(Height()) - 150), true);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[r];
    ImGui::PushID(r);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(ui.Glyphs(SjisToUtf8(row.caption)));
    // Slots 0 and 1 are the two keys, and kPadSlot (2) is the pad button.
    for (int slot = 0; slot <= kPadSlot; ++slot) {
      ImGui::SameLine(kCaption + slot * (kKey + 8));
      ImGui::PushID(slot);
      const bool waiting = awaitRow_ == r && awaitSlot_ == slot;
      const std::string& name = slot == kPadSlot ? row.pad : row.keys[slot];
      // The label changes while the cell waits; the id stays, so the pad's
      // focus stays on the cell.
      const std::string label = (waiting ? "..." : (name.empty() ? "-" : name)) + "###cell";
      // A click on any cell starts waiting on it, which also cancels a wait on another cell.
      if (ImGui::Button(ui.Glyphs(label), ImVec2(slot == kPadSlot ? kPad : kKey, 0))) {
        awaitRow_ = r;
        awaitSlot_ = slot;
      }
      // Keys are recorded as "key/<caption>/<slot>" and the pad as "pad/<caption>", with the
      // caption in UTF-8.
      Record(slot == kPadSlot ? "pad/" + SjisToUtf8(row.caption)
                              : "key/" + SjisToUtf8(row.caption) + "/" + std::to_string(slot));
      ImGui::PopID();
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  if (ImGui::Button(ui.Glyphs("Restore defaults"))) {
    // Cancelled first, so the wait does not go on against a row whose binding has just been reset.
    awaitRow_ = -1;
    model_.RestoreDefaultControls();
  }
  Record("Restore defaults");
}

bool SettingsForm::TakePadButton(PadButton button, bool down) {
  // Returning false when no pad button is awaited lets the press go on to the rest of the dialog.
  if (awaitRow_ < 0 || awaitSlot_ != kPadSlot) return false;
  // The release of the press that asked for the new button is not the new one.
  if (!down) return false;
  // The press becomes the row's pad binding by name, and the wait ends.
  model_.RebindPad(awaitRow_, PadButtonName(button));
  awaitRow_ = -1;
  return true;
}

void SettingsForm::BuildSystemPage(DialogUi& ui) {
  // Three columns of radio groups (224, 224 and 268 wide, 12 apart) are drawn above two columns of
  // checkboxes.
  constexpr float column = 224, wide = 268, gap = 12;
  ImGui::Dummy(ImVec2(0, 2));
  ImGui::BeginGroup();
  Radio(ui, "Screen mode", C::ScreenMode, {"Window", "Full screen"}, column);
  Radio(ui, "Graphic display", C::GraphicMode, {"Normal", "Fast"}, column);
  Radio(ui, "Text speed", C::TextSpeed, {"Normal", "Fast"}, column);
  ImGui::EndGroup();
  ImGui::SameLine(0, gap);
  ImGui::BeginGroup();
  Radio(ui, "Right click", C::RightClick, {"Menu", "Hide Textbox", "Skip", "Auto", "Panic mode"}, column);
  Radio(ui, "Mouse wheel", C::MouseWheel, {"Rewind scene", "Log"}, column);
  ImGui::EndGroup();
  ImGui::SameLine(0, gap);
  ImGui::BeginGroup();
  Radio(ui, "Ctrl Shift", C::CtrlShift, {"Ctrl-Skip Shift-Auto", "Ctrl-Auto Shift-Skip"}, wide);
  ImGui::EndGroup();
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::BeginGroup();
  Check(ui, "Stop on unread text", C::StopUnread);
  Check(ui, "Stop on choices", C::StopChoices);
  Check(ui, "Limit effects during skip", C::LimitEffects);
  ImGui::EndGroup();
  ImGui::SameLine(0, 60);
  ImGui::BeginGroup();
  Check(ui, "Limit memory usage (Not recommended)", C::LimitMemory);
  // Drawn only when the model says the simple settings box exists, so its rectangle is found only
  // then.
  if (model_.ShowsSimpleSettingsBox()) Check(ui, "Do not use simple settings", C::NoSimpleSettings);
  Check(ui, "Read the text aloud (T)", C::SelfVoicing);
  Check(ui, "Show when skip or auto mode is on", C::ModeBadge);
  Check(ui, "Fast skip", C::FastSkip);
  Check(ui, "Rollback", C::Rollback);
  ImGui::EndGroup();
}

void SettingsForm::BuildSoundPage(DialogUi& ui) {
  constexpr float sliderW = 500, labelW = 130;
  ImGui::Dummy(ImVec2(0, 6));
  auto row = [&](const char* label, const char* id, SettingsControl control) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(ui.Glyphs(label));
    ImGui::SameLine(labelW + 10);
    // Every volume slider runs from -3000 to 0.
    Slider(ui, id, control, -3000, 0, sliderW);
  };
  row("Master", "##master", C::MasterVolume);
  row("BGM", "##bgm", C::BgmVolume);
  // The test voice's button stands where the voice slider's label would.
  if (ImGui::Button(ui.Glyphs("Voices"), ImVec2(labelW - 10, 0))) model_.TestVoice();
  ImGui::SameLine(labelW + 10);
  Slider(ui, "##voices", C::VoiceVolume, -3000, 0, sliderW);
  row("Other", "##other", C::OtherVolume);
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::BeginGroup();
  Check(ui, "Voices", C::VoicesOn, "##voiceson");
  Check(ui, "Male", C::MaleVoices);
  Check(ui, "BGM", C::BgmOn, "##bgmon");
  Check(ui, "SFX", C::SfxOn);
  ImGui::EndGroup();
  ImGui::SameLine(0, 120);
  ImGui::BeginGroup();
  for (int k = 0; k < 5; ++k) {
    const std::string id = "##category" + std::to_string(k);
    // Control k is EffectCategory0 + k, so the five category controls must be consecutive in
    // SettingsControl. Each box gets its own id because its caption comes from the model.
    Check(ui, SjisToUtf8(model_.EffectCategoryCaption(k)), static_cast<C>(static_cast<int>(C::EffectCategory0) + k),
          id.c_str());
  }
  ImGui::EndGroup();
  ImGui::Dummy(ImVec2(0, 6));
  Check(ui, "Do not stop voices with mouse click", C::VoiceThrough);
}

void SettingsForm::BuildTextPage(DialogUi& ui) {
  ImGui::Dummy(ImVec2(0, 6));
  ImGui::BeginGroup();
  // The face: the installed faces with Japanese names.
  ImGui::TextUnformatted(ui.Glyphs("Font"));
  const std::string current = SjisToUtf8(model_.FontName());
  ImGui::SetNextItemWidth(kColumn);
  // The Shift-JIS names are compared as stored; only the conversions to UTF-8 are for display.
  if (ImGui::BeginCombo("##font", ui.Glyphs(current))) {
    for (const std::string& face : model_.Fonts()) {
      const std::string name = SjisToUtf8(face);
      const bool selected = face == model_.FontName();
      if (ImGui::Selectable(ui.Glyphs(name), selected) && !selected) model_.ChangeFont(face);
      // Puts the keyboard focus on the current face when the list opens.
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  Check(ui, "Bold", C::Bold);
  Radio(ui, "Font setting", C::FontSmoothing, {"Antialiased font (*)", "No antialiased font"}, kColumn);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(ui.Glyphs("Font size"));
  ImGui::SameLine();
  int size = model_.Value(C::FontSize);
  ImGui::SetNextItemWidth(120);
  // Steps of 1 with no bounds here; a new size is written only when it differs from the model's.
  if (ImGui::InputInt("##fontsize", &size, 1, 1) && size != model_.Value(C::FontSize)) model_.Change(C::FontSize, size);
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::TextUnformatted(ui.Glyphs("Auto read speed"));
  Slider(ui, "##autospeed", C::AutoReadSpeed, 1, 10, kColumn);
  ImGui::EndGroup();

  ImGui::SameLine(0, 40);
  ImGui::BeginGroup();
  ImGui::TextUnformatted(ui.Glyphs("Text window color"));
  const struct {
    const char* label;
    const char* id;
    SettingsControl control;
  } bars[] = {{"R", "##r", C::WindowRed}, {"G", "##g", C::WindowGreen}, {"B", "##b", C::WindowBlue},
              {"Transparency", "##a", C::WindowTransparency}};
  ImGui::BeginGroup();
  for (const auto& bar : bars) {
    ImGui::BeginGroup();
    int value = model_.Value(bar.control);
    // Each bar runs from 0 to 255 and is clamped while dragged.
    if (ImGui::VSliderInt(bar.id, ImVec2(34, 190), &value, 0, 255, "%d", ImGuiSliderFlags_AlwaysClamp) &&
        value != model_.Value(bar.control))
      model_.Change(bar.control, value);
    ImGui::TextUnformatted(ui.Glyphs(bar.label));
    ImGui::EndGroup();
    ImGui::SameLine(0, 14);
  }
  ImGui::EndGroup();
  // The colour sample.
  const unsigned colour = static_cast<unsigned>(model_.Value(C::WindowBlue) & 0xFF) << 16 |
                          static_cast<unsigned>(model_.Value(C::WindowGreen) & 0xFF) << 8 |
                          static_cast<unsigned>(model_.Value(C::WindowRed) & 0xFF);
  // The packed value never has a top byte, so the initial 0xFFFFFFFF forces an upload on the first
  // frame; after that it only happens when the colour changes.
  if (colour != sampleColour_) {
    // An 8 by 8 fill is enough, because it is stretched to 150 by 40 when drawn.
    Bitmap sample(8, 8);
    sample.Fill(colour);
    ui.SetImage(kSampleSlot, sample);
    sampleColour_ = colour;
  }
  ImGui::Image(DialogUi::ImageTexture(kSampleSlot), ImVec2(150, 40));
  ImGui::Dummy(ImVec2(0, 4));
  if (ImGui::Button(ui.Glyphs("Default"), ImVec2(110, 0))) model_.RestoreWindowColour();
  ImGui::EndGroup();
}

void SettingsForm::BuildNoticePage(DialogUi& ui) {
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::BeginChild("##notice", ImVec2(0, 0), true);
  // A wrap position of 0 wraps at the child's right edge, so the notice reflows with the window
  // width.
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(ui.Glyphs(kVorbisNotice));
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

}  // namespace kv
