/*
 * Runs a private Dear ImGui context for the dialog layer. Each Open* method fills in the dialog's
 * state (caption, body, buttons, field buffer or a form) and then calls Open, which clears held
 * input and runs two frames. Frame switches to the private context and rebuilds the font atlas
 * when needed. It then builds and renders the dialog, building again when a form asks or when new
 * characters made the atlas stale, and hashes the draw data to set changed_. Every entry point
 * that touches ImGui saves the caller's current context and restores it afterwards. An answer
 * comes from Answer, from a finished form or from the widgets, and stays until Close.
 */
#include "ui/dialog_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "base/bitmap.h"
#include "base/sjis.h"
#include "ui/dialog_look.h"

namespace kv {

using namespace dialog_look;

namespace {

// Starts from ImGui's defaults, then removes window padding, borders and rounding because the
// dialogs draw their own panels, and gives frames rounded, bordered edges.
void ApplyStyle(ImGuiStyle& s) {
  s = ImGuiStyle();
  s.WindowPadding = ImVec2(0, 0);
  s.WindowBorderSize = 0;
  s.WindowRounding = 0;
  s.FrameRounding = 5;
  s.FramePadding = ImVec2(10, 7);
  s.FrameBorderSize = 1;
  s.ItemSpacing = ImVec2(0, 0);
  s.AntiAliasedLinesUseTex = false;
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = ImGui::ColorConvertU32ToFloat4(kText);
  c[ImGuiCol_WindowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Border] = ImGui::ColorConvertU32ToFloat4(kBorder);
  c[ImGuiCol_Button] = ImVec4(0.27f, 0.31f, 0.39f, 1);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.35f, 0.40f, 0.50f, 1);
  c[ImGuiCol_ButtonActive] = ImVec4(0.44f, 0.50f, 0.62f, 1);
  c[ImGuiCol_FrameBg] = ImVec4(0.10f, 0.11f, 0.14f, 1);
  c[ImGuiCol_FrameBgHovered] = ImVec4(0.12f, 0.13f, 0.17f, 1);
  c[ImGuiCol_FrameBgActive] = ImVec4(0.12f, 0.13f, 0.17f, 1);
  c[ImGuiCol_TextSelectedBg] = ImVec4(0.84f, 0.70f, 0.40f, 0.40f);
}

}  // namespace

// Configures the dialog's own context once; the caller's current context is saved first and put
// back at the end, so the host's ImGui state is left as it was.
DialogUi::DialogUi(std::string fontFamily) : fontFamily_(std::move(fontFamily)) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No ini or log file is written, and the caret does not blink, so the picture only changes when
  // input changes it.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;
  io.DisplaySize = ImVec2(kStageW, kStageH);
  // Legacy key map: each of ImGui's editing and navigation keys is read from io.KeysDown at the
  // engine's key code given here.
  io.KeyMap[ImGuiKey_Backspace] = key::Backspace;
  io.KeyMap[ImGuiKey_LeftArrow] = key::Left;
  io.KeyMap[ImGuiKey_RightArrow] = key::Right;
  io.KeyMap[ImGuiKey_UpArrow] = key::Up;
  io.KeyMap[ImGuiKey_DownArrow] = key::Down;
  io.KeyMap[ImGuiKey_Enter] = key::Return;
  io.KeyMap[ImGuiKey_Escape] = key::Escape;
  io.KeyMap[ImGuiKey_Tab] = key::Tab;
  io.KeyMap[ImGuiKey_Space] = key::Space;
  io.KeyMap[ImGuiKey_Delete] = key::Delete;
  io.KeyMap[ImGuiKey_Home] = key::Home;
  io.KeyMap[ImGuiKey_End] = key::End;
  io.KeyMap[ImGuiKey_PageUp] = key::PageUp;
  io.KeyMap[ImGuiKey_PageDown] = key::PageDown;
  // The letter's own code is mapped so the field's select-all shortcut works.
  io.KeyMap[ImGuiKey_A] = 'A';
  ApplyStyle(ImGui::GetStyle());
  // Seeds the atlas with printable ASCII, so Latin labels render before any dialog text has been
  // added.
  AddCharacters(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
  ImGui::SetCurrentContext(previous);
}

DialogUi::~DialogUi() { ImGui::DestroyContext(context_); }

// Converts both texts to UTF-8 for ImGui and lists the buttons default first, for example OkCancel
// gives [Ok, Cancel], so DefaultAnswer is Ok and DismissAnswer is Cancel.
void DialogUi::OpenMessage(const std::string& textSjis, const std::string& captionSjis, DialogButtons buttons,
                           DialogIcon icon) {
  form_ = nullptr;
  entry_ = false;
  body_ = SjisToUtf8(textSjis);
  caption_ = SjisToUtf8(captionSjis);
  icon_ = icon;
  switch (buttons) {
    case DialogButtons::Ok: buttons_ = {DialogAnswer::Ok}; break;
    case DialogButtons::OkCancel: buttons_ = {DialogAnswer::Ok, DialogAnswer::Cancel}; break;
    case DialogButtons::YesNo: buttons_ = {DialogAnswer::Yes, DialogAnswer::No}; break;
  }
  // The first button takes the focus, and the field rectangle is emptied because a message has no
  // field.
  focus_ = 0;
  fieldRect_ = {};
  Open();
}

void DialogUi::OpenTextEntry(const std::string& captionSjis, const std::string& promptSjis,
                             const std::string& initialSjis, size_t maxBytes) {
  form_ = nullptr;
  entry_ = true;
  body_ = SjisToUtf8(promptSjis);
  caption_ = SjisToUtf8(captionSjis);
  icon_ = DialogIcon::None;
  buttons_ = {DialogAnswer::Ok, DialogAnswer::Cancel};
  maxBytes_ = maxBytes;
  // The initial text is cut to maxBytes in Shift-JIS before conversion, so it never starts out
  // longer than text() would return.
  const std::string initial = SjisToUtf8(CutSjis(initialSjis, maxBytes));
  // A two-byte character takes three bytes in UTF-8, a one-byte kana three.
  field_.assign(maxBytes * 3 + 1, '\0');
  // Worked size: maxBytes 10 gives a 31-byte buffer, which holds ten three-byte characters and the
  // NUL; the copy never touches the last byte.
  std::memcpy(field_.data(), initial.data(), std::min(initial.size(), field_.size() - 1));
  AddCharacters(initial);
  SyncTextLength();
  // Focus -1 is the field; focusFieldNow_ makes the next Build give it keyboard focus once.
  focus_ = -1;
  focusFieldNow_ = true;
  Open();
}

// The caption is taken from the form as it is, without Shift-JIS conversion. Keyboard and gamepad
// navigation are switched on only for forms, and Close switches them off again.
void DialogUi::OpenForm(DialogForm& form) {
  form_ = &form;
  entry_ = false;
  caption_ = form.Caption();
  body_.clear();
  icon_ = DialogIcon::None;
  buttons_.clear();
  fieldRect_ = {};
  buttonRects_.clear();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
  ImGui::SetCurrentContext(previous);
  Open();
}

// Clears any earlier answer and registers the characters of the caption and body. It then forgets
// every key, mouse button and pad input still marked down, so nothing held from before acts in the
// new dialog.
void DialogUi::Open() {
  open_ = true;
  answer_.reset();
  AddCharacters(caption_);
  AddCharacters(body_);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
  std::fill(std::begin(io.NavInputs), std::end(io.NavInputs), 0.0f);
  ImGui::SetCurrentContext(previous);
  // A new window settles in its second frame.
  opening_ = true;
  Frame();
  Frame();
  opening_ = false;
  // The opening is announced once, after layout has settled; Frame skips TellFocus while opening_
  // is set.
  TellFocus(true);
  changed_ = true;
}

// Pictures and navigation flags belong to a form; bumping imagesVersion_ tells the backend its
// uploaded pictures are gone.
void DialogUi::Close() {
  open_ = false;
  if (form_) {
    form_ = nullptr;
    images_.clear();
    ++imagesVersion_;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    ImGui::SetCurrentContext(previous);
  }
  changed_ = true;
}

// Empty for anything but the text entry; the field is converted back and cut to maxBytes_, so the
// result stays within the limit the entry was opened with.
std::string DialogUi::text() const {
  if (!entry_) return {};
  return std::string(CutSjis(Utf8ToSjis(field_.data()), maxBytes_));
}

// A form has no buttons of the layer's own: any answer from outside (a
// scripted line, the end of the input, the program ending) dismisses it.
DialogAnswer DialogUi::DefaultAnswer() const {
  if (form_) return DialogAnswer::Cancel;
  return buttons_.empty() ? DialogAnswer::Ok : buttons_.front();
}
// For YesNo this gives No; a single Ok button gives Ok for both answers, and an empty button list
// also gives Ok.
DialogAnswer DialogUi::DismissAnswer() const {
  if (form_) return DialogAnswer::Cancel;
  return buttons_.empty() ? DialogAnswer::Ok : buttons_.back();
}

// A form still running is dismissed first. For the entry, the buffer is zeroed before copying, so
// no bytes of a longer old text remain after the new one.
void DialogUi::Answer(DialogAnswer answer, std::optional<std::string> textSjis) {
  if (form_ && !form_->Finished()) form_->Dismiss();
  if (entry_ && textSjis) {
    const std::string utf8 = SjisToUtf8(CutSjis(*textSjis, maxBytes_));
    std::fill(field_.begin(), field_.end(), '\0');
    std::memcpy(field_.data(), utf8.data(), std::min(utf8.size(), field_.size() - 1));
    SyncTextLength();
  }
  answer_ = answer;
}

// Only slots 0 to 255 are kept and others are ignored. Growing the vector fills the new slots with
// default Bitmaps, which ImageOf treats as empty when their width is 0.
void DialogUi::SetImage(int slot, const Bitmap& picture) {
  if (slot < 0 || slot > 255) return;
  if (images_.size() <= static_cast<size_t>(slot)) images_.resize(static_cast<size_t>(slot) + 1);
  images_[static_cast<size_t>(slot)] = picture;
  ++imagesVersion_;
  changed_ = true;
}

// Texture ids are plain integers from kFirstImage upward, for example slot 2 maps to kFirstImage +
// 2; ImageOf reverses the mapping.
void* DialogUi::ImageTexture(int slot) { return reinterpret_cast<void*>(kFirstImage + slot); }

// An id below kFirstImage, a slot beyond images_ or a slot never set all give nullptr.
const Bitmap* DialogUi::ImageOf(const void* textureId) const {
  const intptr_t id = reinterpret_cast<intptr_t>(textureId);
  if (id < kFirstImage) return nullptr;
  const auto slot = static_cast<size_t>(id - kFirstImage);
  if (slot >= images_.size() || images_[slot].Width() == 0) return nullptr;
  return &images_[slot];
}

void DialogUi::Frame() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  RebuildAtlasIfNeeded();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(kStageW, kStageH);
  // Forms tell a double click from two clicks by the time between them:
  // the backend's clock when it gives one, else a thirtieth per event.
  if (nowMs_ >= 0) {
    // Worked example: now 1500 ms and last 1467 ms give 0.033 s. The first timed frame, or a clock
    // that did not advance, gives 1e-4 s, which keeps DeltaTime positive as NewFrame requires.
    io.DeltaTime = lastFrameMs_ >= 0 && nowMs_ > lastFrameMs_ ? static_cast<float>(nowMs_ - lastFrameMs_) / 1000 : 1e-4f;
    lastFrameMs_ = nowMs_;
  } else {
    io.DeltaTime = 1.0f / 30;
  }
  ImGui::NewFrame();
  // A closed dialog still runs an empty frame, so ImGui's state keeps advancing.
  if (open_) Build();
  ImGui::Render();
  if (form_ && !form_->Finished() && form_->WantsAnotherFrame()) {
    ImGui::NewFrame();
    Build();
    ImGui::Render();
  }
  if (atlasDirty_ && form_) {
    // The form showed characters the atlas lacked: again, with them.
    RebuildAtlasIfNeeded();
    ImGui::NewFrame();
    Build();
    ImGui::Render();
  }
  // A form that finished without a scripted answer ends as Ok.
  if (form_ && form_->Finished() && !answer_) answer_ = DialogAnswer::Ok;
  if (!opening_) TellFocus(false);
  // The picture changed when its triangles did.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  };
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; d && l < d->CmdListsCount; ++l) {
    const ImDrawList* list = d->CmdLists[l];
    mix(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) mix(&cmd.ClipRect, sizeof cmd.ClipRect);
  }
  if (hash != drawnHash_) changed_ = true;
  drawnHash_ = hash;
  ImGui::SetCurrentContext(previous);
}

void DialogUi::Refresh() {
  if (open_) Frame();
}

// Reads the dialog's context directly without making it current.
bool DialogUi::EditingText() const {
  if (!open_) return false;
  // The field active now (ImGui's own WantTextInput lags a frame behind).
  const ImGuiContext& g = *context_;
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

bool DialogUi::TakeChanged() {
  const bool c = changed_;
  changed_ = false;
  return c;
}

// The pointer is to the draw data of this context's last Render, and the next Frame replaces that
// data.
const ImDrawData* DialogUi::drawData() const {
  if (!open_) return nullptr;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  const ImDrawData* d = ImGui::GetDrawData();
  ImGui::SetCurrentContext(previous);
  return d;
}

}  // namespace kv
