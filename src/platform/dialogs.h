#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/input.h"

namespace kv {

class InputSink;

// What a form shows and what its controls do: the save list, the settings,
// the name entry, a pop-up menu, the developer panel. Models live with the
// code that owns them (save/, screens/, core/) and own their types; the
// dialog layer makes the form that draws a model (ui/form_for.h), so a model
// never includes its view.
class FormModel {
 public:
  virtual ~FormModel() = default;
};

// An input event offered to the panel (Dialogs::OfferToPanel). Positions are
// stage coordinates; `value` is the key code or the wheel's delta.
struct PanelInput {
  enum class Kind { MouseDown, MouseUp, MouseMove, Wheel, KeyDown, KeyUp, Char };
  Kind kind = Kind::MouseMove;
  MouseButton button = MouseButton::Left;
  int x = 0, y = 0;
  int value = 0;
  KeyModifiers mods;
  std::string text;  // Char: Shift-JIS
};

enum class DialogButtons { Ok, OkCancel, YesNo };
enum class DialogIcon { None, Stop, Question, Information };
enum class DialogAnswer { Ok, Cancel, Yes, No };

// Modal dialogs, drawn inside the game window over the dimmed stage. Texts
// are Shift-JIS; the backend converts them.
//
// Every call returns only once the player has answered: the engine's code
// waits for the answer. Meanwhile the dialog pumps the window's events
// itself. Mouse, keys and typed characters go to the dialog alone; the 55 ms
// timer, focus changes, exposes and termination requests go on to the host
// sink, and the host's `busy` flag is set for as long as the dialog is up,
// so the timer only paces and streams music. A termination request makes the
// dialog take its dismissing answer at once.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The engine's sink and busy flag (both must outlive the dialogs, or be
  // replaced). Without a host the timer ticks during a dialog are dropped.
  virtual void SetHost(InputSink& sink, bool& busy) = 0;

  // Return takes the focused button (at first the default one: OK or Yes),
  // Escape the dismissing one (Cancel, No; OK when it is the only one).
  virtual DialogAnswer MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                                  DialogIcon icon) = 0;

  // One line of text with OK and Cancel: the entered Shift-JIS text, at most
  // maxBytes bytes and never ending in half a two-byte character, or nullopt
  // on Cancel. The field starts with `initialSjis` (cut the same way).
  virtual std::optional<std::string> TextEntry(const std::string& caption, const std::string& prompt,
                                               const std::string& initialSjis, size_t maxBytes) = 0;

  // The form of a model: shown until it has finished or was dismissed
  // (Escape, the program ending). True when it finished by itself.
  virtual bool RunForm(FormModel& model) = 0;

  // Told (UTF-8) what a dialog says when it opens and the label of each
  // control that takes the focus, for reading aloud.
  virtual void SetFocusListener(std::function<void(const std::string& utf8)> listener) {}

  // A panel over the stage beside the game (the developer overlay): a form
  // that is not modal. The stage is not dimmed, the game goes on, and the
  // form is built again whenever an event reaches it or RefreshPanel is
  // called (so it shows live values). While a modal dialog is up the panel
  // is not drawn. nullptr takes it away; the form must outlive its showing.
  virtual void ShowPanel(FormModel* model) {}
  virtual bool PanelShown() const { return false; }
  virtual void RefreshPanel() {}
  // The engine offers each input event to the panel before handling it;
  // true when the panel took it: the pointer over the panel (and a press
  // that began there, until its release), and the keys while one of its
  // text fields is being edited (with the character a taken key types).
  virtual bool OfferToPanel(const PanelInput& input) { return false; }
};

}  // namespace kv
