/*
 * Builds a developer panel over a DevOverlayModel with four tabs: watched names with editable
 * values, script position and jump targets, a log, and the stage's pictures and sounds. Every
 * shown text passes through ui.Glyphs, so its characters reach the font atlas. After each control,
 * Record stores its rectangle under a label, and RectOf returns that rectangle or an empty one.
 * Any control that changes the model sets rebuild_, as does a requested tab switch. Edit state
 * such as editName_, editValue_, newName_, script_ and label_ persists across builds.
 */
#include "ui/forms/dev_overlay_form.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "ui/dialog_ui.h"

namespace kv {

namespace {

// The panel is dense: its text a little smaller than the dialogs'.
constexpr float kTextScale = 0.8f;
const ImVec4 kAccent(0.84f, 0.70f, 0.40f, 1);
const ImVec4 kQuiet(0.62f, 0.64f, 0.70f, 1);
const ImVec4 kProblem(0.95f, 0.45f, 0.40f, 1);
const ImVec4 kPlaying(0.50f, 0.85f, 0.55f, 1);

const char* const kPages[] = {"Watch", "Script", "Log", "Stage"};

// Copies at most size - 1 bytes and always terminates, so size must be at least 1; for example,
// size 4 turns "abcdef" into "abc".
void CopyInto(char* buffer, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

// The fixed position always applies; BuildForm still clamps it to the stage.
bool DevOverlayForm::Place(int* left, int* top) const {
  *left = kLeft;
  *top = kTop;
  return true;
}

// Takes the rectangle of the last item ImGui submitted, so it must follow the control it names; a
// repeated label keeps the later rectangle.
void DevOverlayForm::Record(const std::string& label) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  rects_[label] = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
}

Rect DevOverlayForm::RectOf(const std::string& label) const {
  const auto it = rects_.find(label);
  return it == rects_.end() ? Rect{} : it->second;
}

void DevOverlayForm::Build(DialogUi& ui) {
  rebuild_ = false;
  rects_.clear();
  // The font scale is per window, which is why each child window sets it again.
  ImGui::SetWindowFontScale(kTextScale);

  // Where the script is, and the step trace.
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(kAccent, "%s", ui.Glyphs(model_.Position()));
  // Puts the Trace checkbox 150 pixels left of the content's right edge, on the same line as the
  // position text.
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 150);
  bool trace = model_.TraceStep();
  if (ImGui::Checkbox(ui.Glyphs("Trace"), &trace)) {
    model_.SetTraceStep(trace);
    rebuild_ = true;
  }
  Record("Trace");
  ImGui::SameLine();
  // Step is enabled only while the model holds a step.
  ImGui::BeginDisabled(!model_.StepHeld());
  if (ImGui::Button(ui.Glyphs("Step"))) {
    model_.Step();
    rebuild_ = true;
  }
  ImGui::EndDisabled();
  Record("Step");

  if (ImGui::BeginTabBar("##pages")) {
    for (int i = 0; i < 4; ++i) {
      // A requested page is forced selected for this one build and cleared once the tab bar has
      // been built.
      const ImGuiTabItemFlags flags = wantedPage_ == i ? ImGuiTabItemFlags_SetSelected : 0;
      // Only the shown tab opens, but the rectangle of every tab is recorded.
      const bool open = ImGui::BeginTabItem(ui.Glyphs(kPages[i]), nullptr, flags);
      Record(std::string("tab ") + kPages[i]);
      if (!open) continue;
      // A problem message belongs to the page that produced it and is dropped when another page is
      // shown.
      if (page_ != i) problem_.clear();
      page_ = i;
      switch (i) {
        case 0: BuildWatchPage(ui); break;
        case 1: BuildScriptPage(ui); break;
        case 2: BuildLogPage(ui); break;
        default: BuildStagePage(ui); break;
      }
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  if (wantedPage_ >= 0) {
    wantedPage_ = -1;
    rebuild_ = true;
  }
}

void DevOverlayForm::BuildWatchPage(DialogUi& ui) {
  // A negative child height leaves two rows below the list, for the name entry and the problem
  // line.
  const float footer = ImGui::GetFrameHeightWithSpacing() * 2;
  ImGui::BeginChild("##watches", ImVec2(0, -footer), true);
  ImGui::SetWindowFontScale(kTextScale);
  const std::vector<DevOverlayModel::Watch> watches = model_.Watches();
  if (watches.empty()) ImGui::TextColored(kQuiet, "%s", ui.Glyphs("No names watched: add V010, F028, $0 ..."));
  std::optional<size_t> remove;
  if (!watches.empty() && ImGui::BeginTable("##list", 3, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("drop", ImGuiTableColumnFlags_WidthFixed, 22);
    for (size_t i = 0; i < watches.size(); ++i) {
      const DevOverlayModel::Watch& w = watches[i];
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(ui.Glyphs(w.name));
      ImGui::TableNextColumn();
      // While its field is being edited the row keeps what is typed; else
      // it shows the live value.
      const ImGuiID id = ImGui::GetID("##value");
      // The buffer has the same size as editValue_, so both memcpy calls copy it whole.
      char buffer[sizeof editValue_];
      // While this row's field is active for the same name, the typed text is kept; otherwise the
      // live value is shown, so updates do not overwrite typing.
      if (ImGui::GetActiveID() == id && editName_ == w.name) {
        std::memcpy(buffer, editValue_, sizeof buffer);
      } else {
        CopyInto(buffer, sizeof buffer, w.value);
      }
      // The live value's characters are registered even while the typed text is shown instead.
      ui.Glyphs(w.value);
      ImGui::SetNextItemWidth(-1);
      const bool entered =
          ImGui::InputText("##value", buffer, sizeof buffer,
                           ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
      Record("value " + w.name);
      // The active field's text is saved on every build, so the next build can restore it.
      if (ImGui::IsItemActive()) {
        editName_ = w.name;
        std::memcpy(editValue_, buffer, sizeof editValue_);
      }
      if (entered) {
        // Enter commits the value; a non-empty result from SetValue becomes the problem line.
        problem_ = model_.SetValue(w.name, buffer);
        editName_.clear();
        rebuild_ = true;
      }
      ImGui::TableNextColumn();
      if (ImGui::SmallButton("x")) remove = i;
      Record("drop " + w.name);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
  // Removal waits until every row has been drawn from the copied list.
  if (remove) {
    model_.RemoveWatch(*remove);
    rebuild_ = true;
  }

  ImGui::SetNextItemWidth(150);
  const bool entered =
      ImGui::InputTextWithHint("##name", "V010", newName_, sizeof newName_, ImGuiInputTextFlags_EnterReturnsTrue);
  Record("name");
  ImGui::SameLine();
  const bool add = ImGui::Button(ui.Glyphs("Add"));
  Record("Add");
  // An empty name is ignored, and the name is cleared only when AddWatch returns nothing, so a
  // rejected name stays in the field for correction.
  if ((entered || add) && newName_[0] != '\0') {
    problem_ = model_.AddWatch(newName_);
    if (problem_.empty()) newName_[0] = '\0';
    rebuild_ = true;
  }
  if (!problem_.empty()) ImGui::TextColored(kProblem, "%s", ui.Glyphs(problem_));
}

void DevOverlayForm::BuildScriptPage(DialogUi& ui) {
  ImGui::TextColored(kQuiet, "%s", ui.Glyphs("Line"));
  ImGui::SameLine();
  ImGui::TextUnformatted(ui.Glyphs(model_.CurrentLine()));
  const std::vector<std::string> stack = model_.CallStack();
  ImGui::TextColored(kQuiet, "%s", ui.Glyphs("Called from"));
  ImGui::SameLine();
  std::string callers;
  // Joins the frames with "  <  ", so ["a", "b"] becomes "a  <  b".
  for (const std::string& frame : stack) callers += (callers.empty() ? "" : "  <  ") + frame;
  ImGui::TextUnformatted(ui.Glyphs(callers.empty() ? std::string("(nothing: top level)") : callers));
  ImGui::Separator();

  const std::vector<std::string> scripts = model_.Scripts();
  // A script index beyond a shrunken list falls back to none.
  if (script_ >= static_cast<int>(scripts.size())) script_ = -1;
  const std::string chosen = script_ >= 0 ? scripts[static_cast<size_t>(script_)] : std::string();
  // Labels are fetched only when the chosen script changes, and the label choice then returns to
  // -1, the start.
  if (chosen != labelsOf_) {
    labelsOf_ = chosen;
    labels_ = chosen.empty() ? std::vector<std::string>() : model_.Labels(chosen);
    label_ = -1;
  }
  // The list heights leave two rows for the Jump button and its status line.
  const float listH = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() * 2;
  const float half = (ImGui::GetContentRegionAvail().x - 8) / 2;
  if (ImGui::BeginListBox("##scripts", ImVec2(half, listH))) {
    for (size_t i = 0; i < scripts.size(); ++i) {
      if (ImGui::Selectable(ui.Glyphs(scripts[i]), script_ == static_cast<int>(i))) {
        script_ = static_cast<int>(i);
        rebuild_ = true;
      }
      Record("script " + scripts[i]);
    }
    ImGui::EndListBox();
  }
  ImGui::SameLine();
  if (ImGui::BeginListBox("##labels", ImVec2(half, listH))) {
    if (!chosen.empty()) {
      // The "(start)" row selects -1, which jumps with an empty label.
      if (ImGui::Selectable(ui.Glyphs("(start)"), label_ == -1)) label_ = -1;
      Record("label (start)");
    }
    for (size_t i = 0; i < labels_.size(); ++i) {
      if (ImGui::Selectable(ui.Glyphs(labels_[i]), label_ == static_cast<int>(i))) {
        label_ = static_cast<int>(i);
        rebuild_ = true;
      }
      Record("label " + labels_[i]);
    }
    ImGui::EndListBox();
  }
  ImGui::BeginDisabled(chosen.empty());
  if (ImGui::Button(ui.Glyphs("Jump"))) {
    problem_ = model_.JumpTo(chosen, label_ >= 0 ? labels_[static_cast<size_t>(label_)] : std::string());
    rebuild_ = true;
  }
  ImGui::EndDisabled();
  Record("Jump");
  ImGui::SameLine();
  if (!problem_.empty()) {
    ImGui::TextColored(kProblem, "%s", ui.Glyphs(problem_));
  } else if (!chosen.empty()) {
    // A script "s" with label "l" shows as "to s:l", and with no label as "to s".
    const std::string to = chosen + (label_ >= 0 ? ":" + labels_[static_cast<size_t>(label_)] : "");
    ImGui::TextColored(kQuiet, "%s", ui.Glyphs("to " + to));
  }
}

void DevOverlayForm::BuildLogPage(DialogUi& ui) {
  // The child leaves one row free below it for the Clear button.
  ImGui::BeginChild("##log", ImVec2(0, -ImGui::GetFrameHeightWithSpacing()), true,
                    ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::SetWindowFontScale(kTextScale);
  const std::vector<DevOverlayModel::LogLine> log = model_.Log();
  if (log.empty()) ImGui::TextColored(kQuiet, "%s", ui.Glyphs("Nothing assigned or reported yet"));
  for (const DevOverlayModel::LogLine& line : log) {
    if (line.problem) {
      ImGui::TextColored(kProblem, "%s", ui.Glyphs(line.text));
    } else {
      ImGui::TextUnformatted(ui.Glyphs(line.text));
    }
  }
  ImGui::EndChild();
  if (ImGui::Button(ui.Glyphs("Clear"))) {
    model_.ClearLog();
    rebuild_ = true;
  }
  Record("Clear");
}

void DevOverlayForm::BuildStagePage(DialogUi& ui) {
  auto table = [&](const char* id, const std::vector<DevOverlayModel::StageItem>& items) {
    // When BeginTable fails the lambda returns without EndTable, since only a successful
    // BeginTable is paired with EndTable.
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) return;
    ImGui::TableSetupColumn("role", ImGuiTableColumnFlags_WidthFixed, 110);
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch);
    for (const DevOverlayModel::StageItem& item : items) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextColored(kQuiet, "%s", ui.Glyphs(item.role));
      ImGui::TableNextColumn();
      // An empty name shows as "-", and a playing item gets a suffix and the green colour.
      if (item.name.empty()) {
        ImGui::TextColored(kQuiet, "-");
      } else if (item.playing) {
        ImGui::TextColored(kPlaying, "%s", ui.Glyphs(item.name + "  (playing)"));
      } else {
        ImGui::TextUnformatted(ui.Glyphs(item.name));
      }
    }
    ImGui::EndTable();
  };
  ImGui::TextColored(kAccent, "%s", ui.Glyphs("Pictures"));
  table("##pictures", model_.Pictures());
  ImGui::Spacing();
  ImGui::TextColored(kAccent, "%s", ui.Glyphs("Sounds"));
  table("##sounds", model_.Sounds());
}

}  // namespace kv
