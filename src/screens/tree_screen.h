#pragma once
// The scenario tree on the stage ("seltree n", a choice of kind 6): over the
// frame, the background picked by V022 ("treelv0".."treelv5") at (39, 11),
// the title plate ("tree1a") with the tree's title and below it a plate
// ("tree2a") for each reached route. Hovering a route lights it ("tree2b",
// "tree1b" for the title) and, when it has no target of its own, lists its
// reached sub-entries in a right-hand column; a left press on an entry with
// a target calls that script at its label, and the tree closes. Presses on
// nothing leave the tree open; the keys do nothing.
//
// Plates are stacked pictures over their masks. The tree definitions are
// read from "seltree" when the tree opens (see logic/scenario_tree.h).

#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "core/screen.h"
#include "logic/scenario_tree.h"
#include "text/glyph_renderer.h"

namespace kv {

class MessageWindow;
class PictureLoader;
class ScreenStack;
class ScriptLoader;
class Stage;
struct EngineState;
struct GameConfig;
struct Settings;
struct Variables;

class TreeScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const GameConfig& config;
    const Settings& settings;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    Stage& stage;
    MessageWindow& messageWindow;
    ScreenStack& screens;
  };
  explicit TreeScreen(const Peers& peers) : e_(peers) {}

  // Opens tree `number`; a tree the game does not define opens nothing and
  // the script goes on.
  void OpenTree(int number);
  // The pointer over the stage (TreeHover).
  void TreeHover(int x, int y);
  // A left press: the selected entry's target is called (TreeDecide).
  void TreeDecide();
  // Closes without deciding (the return to the title).
  void Reset();

  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override {
    TreeHover(x, y);
    return true;
  }
  bool MouseUp(MouseButton button, int x, int y) override { return true; }
  void IdleTick() override;
  // The listed routes, and the column of the route under the pointer.
  std::vector<NavPoint> NavTargets() const override;

  // Read by tests.
  bool open() const { return open_; }
  const std::vector<int>& rows() const { return rows_; }
  const std::vector<int>& subEntries() const { return subs_; }
  const std::string& selection() const { return selection_; }
  const ScenarioTree* tree() const { return open_ ? &tree_ : nullptr; }

 private:
  void Compose();
  void DrawPlate(int picture, int x, int y, std::string_view name, int centreX, int colourIndex);

  Peers e_;
  bool open_ = false;
  ScenarioTree tree_;
  Bitmap work_;
  Bitmap pictures_[10];
  GlyphRenderer font_;
  std::vector<int> rows_;   // entry indexes of the listed left rows 1..
  std::vector<int> subs_;   // entry indexes of the right column
  int subOffset_ = 0;
  int leftRow_ = -1;        // the lit row (0 the title), -1 none
  int subRow_ = -1;         // the lit sub-entry, -1 none
  std::string selection_;
};

}  // namespace kv
