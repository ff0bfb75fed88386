/*
 * Opens a scenario-tree choice read from the "seltree" script and shows it as a column of route
 * plates on the stage. OpenTree must run first: it fills tree_, rows_, pictures_, font_ and the
 * unlit base picture work_, which every other method reads. Pointer moves go through TreeHover,
 * which tracks the lit left row, the right-hand column of sub-entries and the selection string,
 * and calls Compose only when a lit row or the column changes. A left press runs TreeDecide, which
 * calls the selected script and then Reset closes the screen. IdleTick also resets once the choice
 * state has been changed elsewhere.
 */
#include "screens/tree_screen.h"

#include <cstdio>

#include "base/diag.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "data/settings.h"
#include "graphics/blend.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "text/message_window.h"

namespace kv {

namespace {

constexpr char kTreeScript[] = "seltree";
// Pictures by index: backgrounds 0..5, then the plates.
constexpr int kBackgrounds = 6;
// Indexes into pictures_ and kPictureNames: the unlit and lit forms of the title plate and of the
// row plates.
constexpr int kTitlePlate = 6, kTitlePlateLit = 7, kRowPlate = 8, kRowPlateLit = 9;
const char* const kPictureNames[10] = {"treelv0", "treelv1", "treelv2", "treelv3", "treelv4",
                                       "treelv5", "tree1a",  "tree1b",  "tree2a",  "tree2b"};
constexpr int kBackgroundX = 39, kBackgroundY = 11;
constexpr int kLeftPlateX = 178, kLeftNameX = 316;
constexpr int kRightPlateX = 442, kRightNameX = 580;
// Row 0 (the title) has its top at kTop and each later row sits kPitch lower; a name is drawn
// kNameDrop below its plate's top.
constexpr int kTop = 72, kPitch = 41, kNameDrop = 5;
// Horizontal bands that TreeHover tests: the left column runs from kLeftStart to kLeftEnd, and the
// right column from past kLeftEnd to kRightEnd.
constexpr int kLeftStart = 227, kLeftEnd = 490, kRightEnd = 702;
constexpr int kColumnBottomOffset = 492, kColumnRows = 12;
constexpr int kBackgroundVar = 22;  // V022 picks the background

}  // namespace

void TreeScreen::OpenTree(int number) {
  ScriptLoader& loader = e_.loader;
  // The tree script goes into the Aux target rather than Main and is read back through
  // loader.Aux().
  if (!loader.LoadScript(kTreeScript, ScriptTarget::Aux)) {
    Diagnostic("seltree: the game has no \"seltree\" script");
    return;
  }
  const auto aux = loader.Aux();
  Result<TreeDefinitions> defs =
      ParseTreeDefinitions(std::string_view(reinterpret_cast<const char*>(aux.data()), aux.size()));
  if (!defs.ok()) {
    DiagnosticF("seltree: %s", defs.error().c_str());
    return;
  }
  // Parser warnings are reported but do not stop the tree from opening.
  for (const std::string& d : defs->diagnostics) Diagnostic(d);
  const ScenarioTree* tree = defs->Find(number);
  if (!tree) {
    // Nothing to choose from: the script goes on after the command.
    DiagnosticF("seltree: no tree %d", number);
    return;
  }
  // Copied, because defs is local and is destroyed when this method returns.
  tree_ = *tree;
  for (int i = 0; i < 10; ++i)
    if (!e_.pictures.LoadPicture(kPictureNames[i], pictures_[i])) pictures_[i].Resize(0, 0);
  const Settings& st = e_.settings;
  // The font name from the settings wins over the one in the config; the size falls back to 19
  // when the config gives zero or less.
  font_.SetFont({SjisToUtf8(st.fontName.empty() ? e_.config.fontName : st.fontName),
                 e_.config.fontSize > 0 ? e_.config.fontSize : 19, false, e_.config.encoding});

  EngineState& s = e_.state;
  e_.messageWindow.CloseWindow();
  s.busy = true;
  Stage& stage = e_.stage;
  // work_ starts as a copy of the current frame so the tree is drawn over what the stage shows.
  work_ = stage.frameBitmap;
  if (work_.Width() != Bitmap::kStageWidth || work_.Height() != Bitmap::kStageHeight)
    work_.Resize(Bitmap::kStageWidth, Bitmap::kStageHeight);
  const int background = e_.vars.V(kBackgroundVar);
  // If V022 is outside 0..5 or its picture is missing, no background is drawn.
  if (background >= 0 && background < kBackgrounds && pictures_[background].Width() > 0)
    DrawStackedMasked(work_, kBackgroundX, pictures_[background], kBackgroundY);
  rows_ = ListedRows(tree_, e_.vars.t);
  // The title, then the reached routes, as far as the stage goes.
  DrawPlate(kTitlePlate, kLeftPlateX, kTop, tree_.entries[0].name, kLeftNameX, 0);
  for (size_t j = 0; j < rows_.size(); ++j)
    DrawPlate(kRowPlate, kLeftPlateX, kTop + kPitch * static_cast<int>(j + 1), tree_.entries[rows_[j]].name,
              kLeftNameX, 0);
  subs_.clear();
  // Nothing is lit until the pointer first moves.
  leftRow_ = subRow_ = -1;
  selection_.clear();
  open_ = true;
  // The frame gets the unlit picture; Compose later restores the frame from work_ before drawing
  // lit plates.
  stage.frameBitmap = work_;
  stage.CopyToScreen(stage.frameBitmap);
  s.choiceState = ChoiceTree;
  e_.screens.Push(*this);
  s.busy = false;
}

void TreeScreen::DrawPlate(int picture, int x, int y, std::string_view name, int centreX, int colourIndex) {
  Bitmap& target = work_;
  const Bitmap& plate = pictures_[picture];
  // A plate that would reach past the stage is left out with its name.
  if (y < 0 || y + plate.Height() / 2 > Bitmap::kStageHeight) return;
  // DrawPlate draws into work_, so what it draws stays under every later Compose.
  if (plate.Width() > 0) DrawStackedMasked(target, x, plate, y);
  font_.DrawStringCentred(name, centreX, y + kNameDrop, target, colourIndex,
                          static_cast<uint32_t>(e_.vars.S(sysvar::kTextColour)), e_.config.txPitchX);
}

void TreeScreen::Compose() {
  Stage& stage = e_.stage;
  Bitmap& frame = stage.frameBitmap;
  // Restoring the frame from work_ first unlights whatever row was lit before.
  frame = work_;
  // DrawPlate draws the lit plates and the column on the frame.
  auto draw = [&](int picture, int x, int y, const std::string& name, int centreX, int colour) {
    const Bitmap& plate = pictures_[picture];
    if (y < 0 || y + plate.Height() / 2 > Bitmap::kStageHeight) return;
    if (plate.Width() > 0) DrawStackedMasked(frame, x, plate, y);
    font_.DrawStringCentred(name, centreX, y + kNameDrop, frame, colour,
                            static_cast<uint32_t>(e_.vars.S(sysvar::kTextColour)), e_.config.txPitchX);
  };
  if (leftRow_ >= 0) {
    // Row 0 is the title (entry 0); row r > 0 shows entry rows_[r - 1]. Colour index 2 marks a lit
    // name.
    const int entry = leftRow_ == 0 ? 0 : rows_[leftRow_ - 1];
    draw(leftRow_ == 0 ? kTitlePlateLit : kRowPlateLit, kLeftPlateX, kTop + kPitch * leftRow_,
         tree_.entries[entry].name, kLeftNameX, 2);
  }
  for (size_t k = 0; k < subs_.size(); ++k) {
    const bool lit = static_cast<int>(k) == subRow_;
    // The first sub-entry uses the title plate shape, the rest use row plates.
    const int picture = k == 0 ? (lit ? kTitlePlateLit : kTitlePlate) : (lit ? kRowPlateLit : kRowPlate);
    draw(picture, kRightPlateX, subOffset_ + kTop + kPitch * static_cast<int>(k), tree_.entries[subs_[k]].name,
         kRightNameX, lit ? 2 : 0);
  }
  stage.CopyToScreen(frame);
}

void TreeScreen::TreeHover(int x, int y) {
  if (!open_) return;
  const int oldLeft = leftRow_, oldSub = subRow_;
  const size_t oldSubs = subs_.size();
  // Left of the left column or above the top row, everything is cleared, the column included.
  if (x < kLeftStart || y < kTop) {
    selection_.clear();
    leftRow_ = subRow_ = -1;
    subs_.clear();
  } else if (x <= kLeftEnd && (y - kTop) / kPitch <= static_cast<int>(rows_.size())) {
    // For example, y = 120 gives (120 - 72 - 41) / 41 + 1 = 1, the first route; y from 72 to 112
    // gives 0.
    const int r = y <= kTop + kPitch - 1 ? 0 : (y - kTop - kPitch) / kPitch + 1;
    // Recomputing only on a change keeps subRow_ and the column as they are while the pointer
    // moves within the same row.
    if (r != leftRow_) {
      leftRow_ = r;
      const int entry = r == 0 ? 0 : rows_[r - 1];
      selection_ = tree_.entries[entry].target;
      // An entry with its own target is selected directly and lists no column; an entry without
      // one lists its sub-entries and leaves the selection empty.
      subs_ = selection_.empty() ? ListedSubEntries(tree_, entry, e_.vars.t) : std::vector<int>{};
      const int count = static_cast<int>(subs_.size());
      // A long column ends at the foot of the stage, never above its top.
      subOffset_ = count + r > kColumnRows ? std::max(kColumnBottomOffset - kPitch * count, -kTop) : kPitch * r;
      subRow_ = -1;
    }
  } else if (x > kLeftEnd && x <= kRightEnd) {
    int k = -1;
    // Rows are counted from the column's own top, using the same rule as the left rows; a pointer
    // above the column leaves k at -1.
    if (y >= subOffset_ + kTop) k = y - kTop < subOffset_ + kPitch ? 0 : (y - subOffset_ - kTop - kPitch) / kPitch + 1;
    subRow_ = k >= 0 && k < static_cast<int>(subs_.size()) ? k : -1;
    selection_ = subRow_ >= 0 ? tree_.entries[subs_[subRow_]].target : std::string();
  } else {
    // Past kRightEnd, or in the left band below the last row, the selection is dropped but the lit
    // rows stay.
    selection_.clear();
  }
  // A change in the selection alone does not redraw, because Compose does not draw the selection.
  if (leftRow_ != oldLeft || subRow_ != oldSub || subs_.size() != oldSubs) Compose();
}

bool TreeScreen::MouseDown(MouseButton button, int x, int y) {
  // Every button is consumed; only the left button decides.
  if (button == MouseButton::Left) TreeDecide();
  return true;
}

void TreeScreen::TreeDecide() {
  if (!open_ || selection_.empty()) return;
  EngineState& s = e_.state;
  // SplitTreeTarget gives the script name and, when there is one, a label.
  const TreeTarget target = SplitTreeTarget(selection_);
  if (s.callDepth < kMaxCallDepth) {
    // The frame is written before the load. callDepth grows only when the load succeeds, so after
    // a failed load this slot is overwritten by the next call.
    s.callStack[s.callDepth] = CallFrame{s.scriptName, s.readPos};
    if (e_.loader.LoadScript(target.script, ScriptTarget::Main)) {
      s.scriptName = std::string(CutSjis(target.script, kScriptNameSize - 1));
      ResetWaitState(s);
      s.callDepth += 1;
      // The jump to the label happens only after the new script has loaded.
      if (target.hasLabel) e_.loader.GoToLabel(target.label);
    } else {
      DiagnosticF("seltree: no script \"%s\"", SjisToUtf8(target.script).c_str());
    }
  } else {
    DiagnosticF("seltree: call of %s refused: calls nest at most %d deep", SjisToUtf8(target.script).c_str(),
                kMaxCallDepth);
  }
  // The tree closes whether or not the call succeeded. The frame is restored from sceneBitmap,
  // which drops the tree drawing.
  e_.messageWindow.SetColourIndex(0);
  Stage& stage = e_.stage;
  stage.frameBitmap = stage.sceneBitmap;
  stage.CopyToScreen(stage.frameBitmap);
  Reset();
}

void TreeScreen::Reset() {
  open_ = false;
  rows_.clear();
  subs_.clear();
  selection_.clear();
  leftRow_ = subRow_ = -1;
  // choiceState is cleared only while it is still ChoiceTree, so a state set by another choice is
  // kept.
  if (e_.state.choiceState == ChoiceTree) e_.state.choiceState = NoChoice;
  e_.screens.Remove(*this);
}

std::vector<NavPoint> TreeScreen::NavTargets() const {
  std::vector<NavPoint> targets;
  if (!open_) return targets;
  auto add = [&](int x, int top) {
    // Each point is the middle of a row, and only rows lying wholly on the stage are added.
    if (top >= 0 && top + kPitch <= Bitmap::kStageHeight) targets.push_back({x, top + kPitch / 2});
  };
  // The left rows (title and routes) are aimed at x = (227 + 490) / 2 = 358.
  for (size_t r = 0; r <= rows_.size(); ++r) add((kLeftStart + kLeftEnd) / 2, kTop + kPitch * static_cast<int>(r));
  for (size_t k = 0; k < subs_.size(); ++k)
    add((kLeftEnd + kRightEnd) / 2, subOffset_ + kTop + kPitch * static_cast<int>(k));
  return targets;
}

void TreeScreen::IdleTick() {
  // A loaded game drops the open choice: the tree goes with it.
  if (e_.state.choiceState != ChoiceTree) Reset();
}

}  // namespace kv
