// DialogUi's input: keys, mouse, game controller and typed characters, each
// event one ImGui frame, and the text field's byte limit in Shift-JIS.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/sjis.h"
#include "ui/dialog_ui.h"

namespace kv {
namespace {

// The encoding takes one, two or three bytes by the size of c: 0xE9 gives C3 A9.
std::string Utf8Of(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

// Recounts the field's length in Shift-JIS bytes from its whole contents.
void DialogUi::SyncTextLength() { sjisLength_ = Utf8ToSjis(field_.data()).size(); }

void DialogUi::Press(size_t button) {
  // Out-of-range buttons are ignored, and the first answer given is kept.
  if (button < buttons_.size() && !answer_) answer_ = buttons_[button];
}

int DialogUi::FocusCount() const { return static_cast<int>(buttons_.size()) + (entry_ ? 1 : 0); }

void DialogUi::MoveFocus(int delta) {
  // Focus positions in order: the field (when there is one), then the buttons.
  const int first = entry_ ? -1 : 0;
  const int count = FocusCount();
  // Position -1 is the field. With a field and two buttons, count is 3. From button 1 with delta
  // +1: (1 + 1 + 1) % 3 = 0, so focus goes to -1, the field. The second modulo keeps negative
  // steps in range: from -1 with delta -1, (-1 % 3 + 3) % 3 = 2, giving button 1.
  focus_ = first + ((focus_ - first + delta) % count + count) % count;
  if (focus_ == -1) focusFieldNow_ = true;
}

void DialogUi::MouseMove(int x, int y) {
  if (!open_) return;
  ImGui::SetCurrentContext(context_);
  // Each input event runs exactly one ImGui frame with the new state.
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  Frame();
}

void DialogUi::MouseButton(bool down, int x, int y) {
  if (!open_) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  io.MouseDown[0] = down;
  Frame();
}

void DialogUi::KeyDown(int keyCode, KeyModifiers mods) {
  // Once answered, the dialog ignores further key presses until it closes.
  if (!open_ || answer_) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyShift = mods.shift;
  io.KeyCtrl = mods.ctrl;
  if (form_) {
    if (keyCode == key::Escape && !form_->WantsEscape()) {
      form_->Dismiss();
      // The frame after Dismiss lets the form draw its closed state before the loop sees the
      // answer.
      answer_ = DialogAnswer::Cancel;
      Frame();
      return;
    }
    // ImGui's key array takes codes 0 to 511 only.
    if (keyCode < 0 || keyCode >= 512) return;
    // A repeated key-down is a new press (held arrows, Backspace).
    if (io.KeysDown[keyCode]) {
      // The release and the frame between let ImGui see a fresh press instead of a held key.
      io.KeysDown[keyCode] = false;
      Frame();
    }
    io.KeysDown[keyCode] = true;
    Frame();
    return;
  }
  const bool inField = focus_ == -1;
  switch (keyCode) {
    case key::Escape:
      // Escape in a message box takes whatever DismissAnswer gives.
      answer_ = DismissAnswer();
      return;
    case key::Return:
      // Return in the field confirms with Ok; on a button, it presses that button.
      if (inField) {
        answer_ = DialogAnswer::Ok;
      } else {
        Press(static_cast<size_t>(focus_));
      }
      return;
    case key::Space:
      if (!inField) {
        Press(static_cast<size_t>(focus_));
        return;
      }
      break;  // a blank typed into the field arrives as a character
    case key::Tab:
      MoveFocus(mods.shift ? -1 : 1);
      Frame();
      return;
    case key::Up:
    case key::Down:
      MoveFocus(keyCode == key::Up ? -1 : 1);
      Frame();
      return;
    case key::Left:
    case key::Right:
      if (!inField) {
        MoveFocus(keyCode == key::Left ? -1 : 1);
        Frame();
        return;
      }
      break;
    default:
      break;
  }
  // Keys left over reach ImGui only when the text field has focus.
  if (!inField || keyCode < 0 || keyCode >= 512) return;
  // A repeated key-down is a new press for the field (held Backspace).
  if (io.KeysDown[keyCode]) {
    io.KeysDown[keyCode] = false;
    Frame();
  }
  io.KeysDown[keyCode] = true;
  Frame();
}

void DialogUi::KeyUp(int keyCode) {
  // Releases are passed on even after an answer, so keys are not left held down in ImGui.
  if (!open_ || keyCode < 0 || keyCode >= 512) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (keyCode == key::Shift) io.KeyShift = false;
  if (keyCode == key::Ctrl) io.KeyCtrl = false;
  // A key ImGui never saw go down needs no frame.
  if (!io.KeysDown[keyCode]) return;
  io.KeysDown[keyCode] = false;
  Frame();
}

void DialogUi::PadButton(kv::PadButton button, bool down) {
  if (!open_ || answer_) return;
  // A form capturing a binding sees the button before any mapping.
  if (form_ && form_->TakePadButton(button, down)) {
    Frame();
    return;
  }
  using P = kv::PadButton;
  // Without a form every button, and in a form B or Back, is turned into a key press. So B
  // dismisses a form just as Escape does, unless the form WantsEscape.
  if (!form_ || button == P::B || button == P::Back) {
    // Message boxes, and leaving a form, as the keys do.
    int keyCode = 0;
    switch (button) {
      case P::A: keyCode = key::Return; break;
      case P::B: case P::Back: keyCode = key::Escape; break;
      case P::DpadLeft: keyCode = key::Left; break;
      case P::DpadRight: keyCode = key::Right; break;
      case P::DpadUp: keyCode = key::Up; break;
      case P::DpadDown: keyCode = key::Down; break;
      default: return;
    }
    if (down) {
      KeyDown(keyCode, {});
    } else {
      KeyUp(keyCode);
    }
    return;
  }
  int nav = -1;
  switch (button) {
    case P::A: nav = ImGuiNavInput_Activate; break;
    case P::Y: nav = ImGuiNavInput_Input; break;
    case P::X: nav = ImGuiNavInput_Menu; break;
    case P::DpadLeft: nav = ImGuiNavInput_DpadLeft; break;
    case P::DpadRight: nav = ImGuiNavInput_DpadRight; break;
    case P::DpadUp: nav = ImGuiNavInput_DpadUp; break;
    case P::DpadDown: nav = ImGuiNavInput_DpadDown; break;
    case P::LeftShoulder: nav = ImGuiNavInput_FocusPrev; break;
    case P::RightShoulder: nav = ImGuiNavInput_FocusNext; break;
    default: return;
  }
  ImGui::SetCurrentContext(context_);
  // ImGui reads the navigation inputs every frame until they change.
  ImGui::GetIO().NavInputs[nav] = down ? 1.0f : 0.0f;
  Frame();
}

void DialogUi::PadAxis(kv::PadAxis axis, int value) {
  if (!open_ || answer_ || !form_) return;
  if (axis != kv::PadAxis::LeftX && axis != kv::PadAxis::LeftY) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Dead zone: 16384 gives 0.5 and pushes Right at 0.5, while 8000 gives about 0.24 and pushes
  // nothing. Both directions on the axis are written, so crossing the centre clears the opposite
  // one.
  const float v = std::clamp(value / 32767.0f, -1.0f, 1.0f);
  const float pushed = std::abs(v) < 0.35f ? 0.0f : std::abs(v);
  if (axis == kv::PadAxis::LeftX) {
    io.NavInputs[ImGuiNavInput_DpadLeft] = v < 0 ? pushed : 0.0f;
    io.NavInputs[ImGuiNavInput_DpadRight] = v > 0 ? pushed : 0.0f;
  } else {
    io.NavInputs[ImGuiNavInput_DpadUp] = v < 0 ? pushed : 0.0f;
    io.NavInputs[ImGuiNavInput_DpadDown] = v > 0 ? pushed : 0.0f;
  }
  Frame();
}

void DialogUi::Char(const std::string& sjis) {
  if (!open_ || answer_ || sjis.empty()) return;
  // Without a form, typed characters count only while the message box's field has focus.
  if (!form_ && (!entry_ || focus_ != -1)) return;
  if (static_cast<uint8_t>(sjis[0]) < 0x20 || sjis[0] == 0x7F) return;  // Return, Tab, ... are keys here
  const std::string utf8 = SjisToUtf8(sjis);
  // New characters go into the atlas before the frame that draws them.
  AddCharacters(utf8);
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
  Frame();
}

void DialogUi::Wheel(int delta) {
  if (!open_ || !form_) return;
  ImGui::SetCurrentContext(context_);
  // One wheel notch of 120 scrolls by 1.0.
  ImGui::GetIO().MouseWheel = static_cast<float>(delta) / 120;
  Frame();
  // The wheel is cleared after its frame so that frames from later events do not scroll again.
  ImGui::GetIO().MouseWheel = 0;
}

void DialogUi::RightButton(bool down, int x, int y) {
  if (!open_ || !form_) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  io.MouseDown[1] = down;
  Frame();
}

int DialogUi::TextCallback(ImGuiInputTextCallbackData* data) {
  auto* self = static_cast<DialogUi*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    const uint32_t c = data->EventChar;
    // Returning 1 makes ImGui discard the character.
    if (c < 0x20) return 1;
    const std::string sjis = Utf8ToSjis(Utf8Of(c));
    if (sjis.empty() || (sjis == "?" && c != '?')) return 1;  // no Shift-JIS for it
    // With maxBytes_ 16 and 15 bytes used, a two-byte character would make 17 and is refused.
    if (self->sjisLength_ + sjis.size() > self->maxBytes_) return 1;
    self->sjisLength_ += sjis.size();
    return 0;
  }
  // The edit path also covers pastes and deletions, which the character filter does not see. It
  // recounts the length from scratch.
  if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    // Whatever the edit was (typing over a selection too), the field never
    // holds more than the limit: cut at the last whole character.
    const std::string_view text(data->Buf, static_cast<size_t>(data->BufTextLen));
    size_t bytes = 0, keep = 0;
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      const auto b = static_cast<uint8_t>(text[i]);
      // The sequence length comes from the lead byte, clamped to the bytes left.
      if (b >= 0xF0) n = 4; else if (b >= 0xE0) n = 3; else if (b >= 0xC0) n = 2;
      n = std::min(n, text.size() - i);
      const size_t sj = Utf8ToSjis(text.substr(i, n)).size();
      // The first character that would pass the limit is cut, along with everything after it.
      if (bytes + sj > self->maxBytes_) break;
      bytes += sj;
      i += n;
      keep = i;
    }
    if (keep < text.size()) data->DeleteChars(static_cast<int>(keep), static_cast<int>(text.size() - keep));
    self->sjisLength_ = bytes;
  }
  return 0;
}

}  // namespace kv
