#pragma once
// The scene replay menu ("kaisou"): category tabs, page buttons, the grid of
// the page's scenes (unlocked ones by name, locked ones as blank cells),
// ten playlists the player fills by drag and drop, a picture preview on the
// right button, and the replay of one scene (a double click) or a whole
// playlist. A replayed scene runs as the script "k_" + its label; its end
// ("exit", "vend", "end" at depth 0) goes on to the next scene of the queue
// or, after the last, back to the menu with its music. The leave button goes
// on with the script after "kaisou".
//
// The menu's art comes with the game: "ss_kaiso" (the menu), "ss_kaiso2"
// (the same with every control lit; highlights are cut from it) and
// "ss_kaiso_p" (page buttons: normal on the left, lit on the right).

#include <array>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "core/engine_state.h"
#include "core/playlists.h"
#include "core/screen.h"
#include "platform/display.h"
#include "screens/playlist_edit.h"
#include "screens/replay_registry.h"
#include "screens/return_point.h"
#include "text/glyph_renderer.h"

#include "base/text_encoding.h"

namespace kv {

class BitArray;
class Dialogs;
class MessageWindow;
class PictureLoader;
class ScreenStack;
class ScriptLoader;
class SoundSystem;
class Stage;
struct Variables;

class ReplayMenuScreen final : public Screen {
 public:
  struct Peers {
    EngineState& state;
    Variables& vars;
    const PictureLoader& pictures;
    ScriptLoader& loader;
    MessageWindow& messageWindow;
    Stage& stage;
    SoundSystem& sound;
    ScreenStack& screens;
    Dialogs& dialogs;
    const ReplayRegistry& registry;
    BitArray& seenScenes;
    Playlists& playlists;
    const TextEncoding& encoding;  // the game's code page
  };
  explicit ReplayMenuScreen(const Peers& peers) : e_(peers) {}

  // "kaisou": opens the menu; the script goes on after the command when the
  // player leaves.
  void OpenReplayMenu();
  // Plays one scene (a double click) or, with the queue filled first, a
  // playlist.
  void PlayReplayScene(int index);
  // The end of a replayed scene, and "Scene skip": the next scene of the
  // queue, or the menu again.
  void AdvanceReplay();
  // Back to the menu at once, whatever the queue still holds ("End scene
  // replay" and a confirmed end of the replay).
  void ReturnToMenu();
  // The timer: the double-click and preview countdowns.
  void ReplayMenuTick();
  // Everything dropped (the return to the title).
  void Reset();

  int32_t Mode() const override { return ModeSceneReplay; }
  bool MouseDown(MouseButton button, int x, int y) override;
  bool MouseMove(int x, int y) override;
  bool MouseUp(MouseButton button, int x, int y) override;
  bool Wheel(int delta) override { return true; }
  bool OnActionUp(Action action) override { return true; }
  bool Leave() override {
    LeaveMenu();
    return true;
  }
  bool OnAction(Action action) override { return true; }
  // Tabs, page buttons, the scenes of the page, the playlist's rows and
  // buttons.
  std::vector<NavPoint> NavTargets() const override;
  bool TimerTick() override {
    ReplayMenuTick();
    return true;
  }

  // Read by tests and the state dump.
  int category() const { return category_; }
  int page() const { return pages_[category_]; }
  int playlist() const { return playlist_; }
  const ReplayGrid& grid() const { return grid_; }
  const std::array<int32_t, kPlaylistEntries>& queue() const { return queue_; }
  int queuePosition() const { return queuePos_; }
  bool dragging() const { return drag_ != Drag::None; }
  bool previewRunning() const { return previewCountdown_ > 0; }
  const std::vector<std::string>& previewLines() const { return previewLines_; }

 private:
  enum class Drag { None, Scene, Row };
  enum Button { kLeave, kPlay, kClear, kRename, kButtons };
  struct Hover {
    enum Kind { None, Cell, Row, Button, List } kind = None;
    int n = 0;
    bool operator==(const Hover&) const = default;
  };

  void LoadPictures();
  // Composes the whole menu into menu_ and shows it.
  void DrawAll();
  void DrawTabsAndPages();
  void DrawGrid();
  void DrawPlaylist();
  // Shows an area of the frame.
  void Show(const Rect& area);
  // Puts an area of the composed menu back into the frame.
  void Restore(const Rect& area);
  void SetHover(const Hover& hover);
  void DrawHover(const Hover& hover);
  Hover HitTest(int x, int y) const;
  int CellAt(int x, int y) const;  // -1 outside the grid
  int RowAt(int x, int y) const;   // -1 outside the rows
  int TabAt(int x, int y) const;
  int PageButtonAt(int x, int y) const;
  int ButtonAt(int x, int y) const;
  int ListButtonAt(int x, int y) const;
  Rect CellRect(int cell) const;
  Rect RowRect(int row) const;
  void StartPreview(int index);
  void StopPreview();
  void ShowNextPreviewLine();
  void MoveDragLabel(int x, int y);
  void EraseDragLabel();
  void LeaveMenu();
  void PlayPlaylist();
  void Rename();
  // Loads "k_" + the scene's label as the story script (callDepth 0).
  void LoadReplayScript(int index);
  Playlist& CurrentList() { return e_.playlists.scenes[playlist_]; }

  Peers e_;
  Bitmap menu_, lit_, pageButtons_, composed_;
  GlyphRenderer nameFont_, headingFont_, rowFont_, titleFont_;
  bool fontsReady_ = false;
  int category_ = 0;
  std::array<int, kMaxReplayCategories> pages_{};
  int playlist_ = 0;
  ReplayGrid grid_;
  Hover hover_;

  Drag drag_ = Drag::None;
  int dragValue_ = 0;  // the dragged scene's index, or the dragged row
  int grabX_ = 0, grabY_ = 0;
  Rect dragLabel_{0, 0, 0, 0};
  bool dragLabelShown_ = false;
  int doubleClick_ = 0;

  std::vector<std::string> previewLines_;
  size_t previewNext_ = 0;
  int previewCountdown_ = 0;

  // The queue of a playlist being replayed, and where the script was when
  // the menu opened.
  std::array<int32_t, kPlaylistEntries> queue_{};
  int queuePos_ = 0;
  ReturnPoint returnPoint_;
};

}  // namespace kv
