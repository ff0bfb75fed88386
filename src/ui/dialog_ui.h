#pragma once
// The dialogs' own small user interface, shared by every backend: one Dear
// ImGui context with a calm player-facing style, a font atlas holding only
// the characters the dialogs show, and the widgets of the message box and the
// one-line text entry.
//
// It lives in the 800 x 600 stage space: input arrives in stage coordinates
// (from the engine's InputSink events) and the picture comes out as ImGui
// draw data in stage pixels. The window backend scales that into the window over
// the dimmed stage; the headless backend rasterises it into its frame with
// RasterizeInto, so both show the very same dialog.
//
// Input is handled one event at a time: each event runs one ImGui frame, so a
// press and a release are never merged. The picture only changes when an
// event changed it (no blinking caret, no animation): TakeChanged tells the
// backend when to draw again.
//
// Keyboard: Return presses the focused button (the default one, OK or Yes,
// when the dialog opens; in the text entry the field has the focus and Return
// means OK), Space too; Escape takes the dismissing answer; Tab (Shift+Tab
// backwards) and the arrow keys move the focus between the buttons (in the
// field Left and Right move the caret, Up and Down leave it). The field opens
// with its text selected, so typing replaces it and Right goes to its end.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "ui/dialog_form.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/input.h"

struct ImGuiContext;
struct ImDrawData;
struct ImGuiInputTextCallbackData;

namespace kv {

class Bitmap;

// Its parts are defined by concern: the face and atlas in dialog_fonts.cpp,
// input in dialog_input.cpp, the widgets in dialog_widgets.cpp, focus
// narration in dialog_narration.cpp and the software drawing in
// dialog_raster.cpp; dialog_ui.cpp keeps opening, answering and the frame.
class DialogUi {
 public:
  // The stage behind a dialog is drawn at this brightness (out of 256).
  static constexpr int kDimLevel = 100;

  // `fontFamily` (UTF-8) is the face to use when it covers Japanese; empty or
  // unsuitable faces give way to the best fontconfig match for Japanese. The
  // face is looked for when the first dialog needs it: fontconfig's start
  // takes long enough to show in the time to the engine's first frame.
  explicit DialogUi(std::string fontFamily = {});
  ~DialogUi();
  DialogUi(const DialogUi&) = delete;
  DialogUi& operator=(const DialogUi&) = delete;

  void OpenMessage(const std::string& textSjis, const std::string& captionSjis, DialogButtons buttons,
                   DialogIcon icon);
  void OpenTextEntry(const std::string& captionSjis, const std::string& promptSjis, const std::string& initialSjis,
                     size_t maxBytes);
  // A form (save list, settings, name entry, pop-up menu): it builds its
  // own widgets inside the panel; the answer is Ok once it has finished.
  // While a form is up every key goes to ImGui (Tab and the arrows move
  // between its controls, Space and Return press them) except Escape,
  // which dismisses it unless the form wants it.
  void OpenForm(DialogForm& form);
  DialogForm* form() const { return form_; }
  // Forgets the dialog (after its answer was taken).
  void Close();

  bool open() const { return open_; }
  // The answer once the player gave one.
  std::optional<DialogAnswer> answer() const { return answer_; }
  // The text entry's text, Shift-JIS, within its byte limit.
  std::string text() const;

  // Answers as the given button would (a scripted answer); the text entry
  // takes `textSjis` as its text when given.
  void Answer(DialogAnswer answer, std::optional<std::string> textSjis = std::nullopt);
  // The default (first) button and the dismissing (last) one.
  DialogAnswer DefaultAnswer() const;
  DialogAnswer DismissAnswer() const;

  // Input, in stage coordinates.
  void MouseMove(int x, int y);
  void MouseButton(bool down, int x, int y);
  void KeyDown(int keyCode, KeyModifiers mods);
  void KeyUp(int keyCode);
  void Char(const std::string& sjis);
  // A game controller: forms take it through ImGui's gamepad navigation (A
  // activates, B dismisses as Escape does, the d-pad and left stick move
  // between the controls (the stick as the d-pad),
  // the shoulder buttons go to the previous or next window); message boxes
  // as Return, Escape and the arrow keys.
  void PadButton(kv::PadButton button, bool down);
  void PadAxis(kv::PadAxis axis, int value);
  // delta > 0: turned away from the player (forms scroll with it).
  void Wheel(int delta);
  void RightButton(bool down, int x, int y);

  // For forms: registers the characters of `utf8` with the font atlas and
  // returns it as a C string for ImGui. A text that brings new characters
  // makes the frame run again with the rebuilt atlas.
  const char* Glyphs(const std::string& utf8);
  // For forms: a picture to show with ImGui::Image (a thumbnail), kept until
  // replaced or the form closes. Slots are the form's own small numbers.
  void SetImage(int slot, const Bitmap& picture);
  static void* ImageTexture(int slot);
  // The picture behind a texture id of the draw data (nullptr: the atlas).
  const Bitmap* ImageOf(const void* textureId) const;
  // Changes whenever a picture was set, so a backend uploads them again.
  uint32_t imagesVersion() const { return imagesVersion_; }

  // How many window pixels one stage pixel takes where the dialog is shown.
  // The glyphs are rasterised at that size (in steps of a quarter), so text
  // stays sharp in a large window; the layout in stage pixels is unchanged.
  void SetPixelScale(float scale);
  // The backend's time, set before each batch of events: it paces ImGui's
  // frames (a double click is two clicks close in time).
  void SetNowMs(int64_t ms) { nowMs_ = ms; }

  // Told (UTF-8) what a player who cannot see the dialog needs to hear: when
  // it opens, its text or caption and the focused control; afterwards the
  // label of each control that takes the focus (keys or a click). A form's
  // control is known by the text it was given through Glyphs: its own label,
  // or for a control without one (a slider) the text just before it.
  std::function<void(const std::string& utf8)> onFocusChanged;

  // Builds the open dialog again with the input as it stands (a panel whose
  // values changed under it).
  void Refresh();
  // True while one of the form's text fields is being edited: the keys are
  // the field's then.
  bool EditingText() const;

  // True once after every change of the picture (and after opening).
  bool TakeChanged();
  const ImDrawData* drawData() const;

  // Where the buttons (in order: OK/Yes first) and the text field are drawn.
  std::vector<Rect> ButtonRects() const { return buttonRects_; }
  Rect FieldRect() const { return fieldRect_; }
  Rect PanelRect() const { return panelRect_; }

  // The font atlas: one coverage byte per pixel; the version changes when it
  // was rebuilt (new characters), so a backend knows to upload it again.
  const uint8_t* atlasPixels() const { return atlasPixels_; }
  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  uint32_t atlasVersion() const { return atlasVersion_; }
  // How many characters the atlas holds (ASCII included).
  size_t atlasCharacters() const { return characters_.size(); }
  // False when no font could be loaded (ImGui's own, ASCII-only font is used).
  bool fontFound() const { return FindFontOnce(); }

  // Draws the dialog over `frame` (an 800 x 600 stage picture) in software:
  // textured, coloured triangles with their clip rectangles.
  void RasterizeInto(Bitmap& frame) const;
  // Darkens a stage picture as the window does behind a dialog.
  static void Dim(Bitmap& frame);

 private:
  struct Widget;
  void Open();
  void AddCharacters(std::string_view utf8);
  void RebuildAtlasIfNeeded();
  void Frame();
  void Build();
  void BuildForm();
  void MoveFocus(int delta);
  int FocusCount() const;
  void Press(size_t button);
  void SyncTextLength();
  // Focus reporting: a form's text seen while building, the focused
  // control found at the end of a build, telling it when it changed.
  void NoteFocusText(const std::string& utf8);
  void NoteFocusAfterForm();
  void TellFocus(bool opening);
  static int TextCallback(::ImGuiInputTextCallbackData* data);

  ImGuiContext* context_ = nullptr;
  bool FindFontOnce() const;
  std::string fontFamily_;
  mutable std::string fontFile_;
  mutable int fontIndex_ = 0;
  mutable bool fontFound_ = false;
  mutable bool fontSearched_ = false;
  std::vector<uint32_t> characters_;  // sorted code points in the atlas
  bool atlasDirty_ = true;
  float pixelScale_ = 1;
  std::vector<uint16_t> ranges_;      // ImWchar pairs, zero-terminated
  const uint8_t* atlasPixels_ = nullptr;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  uint32_t atlasVersion_ = 0;

  bool open_ = false;
  bool entry_ = false;
  DialogForm* form_ = nullptr;
  std::vector<Bitmap> images_;  // by slot
  uint32_t imagesVersion_ = 0;
  std::string caption_, body_;  // UTF-8
  DialogIcon icon_ = DialogIcon::None;
  std::vector<DialogAnswer> buttons_;
  std::optional<DialogAnswer> answer_;
  // Focus: -1 is the text field, 0.. the buttons.
  int focus_ = 0;
  bool focusFieldNow_ = false;
  std::vector<char> field_;  // UTF-8, NUL-terminated
  size_t maxBytes_ = 0;
  size_t sjisLength_ = 0;

  std::vector<Rect> buttonRects_;
  Rect fieldRect_, panelRect_;
  uint64_t drawnHash_ = 0;
  int64_t nowMs_ = -1, lastFrameMs_ = -1;
  bool changed_ = false;

  std::string lastText_;        // the form's text given last in this build
  std::string focusById_;       // the focused control's own label
  std::string focusByOrder_;    // the text before the focused control
  std::string focusTold_;       // the label told last
  bool opening_ = false;
};

}  // namespace kv
