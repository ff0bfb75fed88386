#include "ui/dialog_ui.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bitmap.h"
#include "base/diag.h"
#include "base/sjis.h"

namespace kv {

namespace {

constexpr float kStageW = 800, kStageH = 600;
constexpr float kFontSize = 20;
// Texture ids in the draw data: 1 is the font atlas, kFirstImage + n a form's
// picture n.
constexpr intptr_t kAtlasTexture = 1, kFirstImage = 16;

// The look: a dark slate panel with a warm accent, soft off-white text.
constexpr ImU32 kPanel = IM_COL32(34, 38, 48, 246);
constexpr ImU32 kCaptionBand = IM_COL32(48, 54, 68, 255);
constexpr ImU32 kBorder = IM_COL32(98, 108, 128, 255);
constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 90);
constexpr ImU32 kAccent = IM_COL32(214, 178, 102, 255);
constexpr ImU32 kText = IM_COL32(236, 234, 226, 255);
constexpr ImU32 kCaptionText = IM_COL32(246, 240, 224, 255);

// Code points of a UTF-8 text (stray bytes are skipped).
std::vector<uint32_t> CodePoints(std::string_view utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > utf8.size()) {
      ++i;
      continue;
    }
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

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

bool CoversJapanese(FcPattern* font) {
  FcCharSet* charset = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, 0x3042) &&
         FcCharSetHasChar(charset, 0x65E5);
}

FcPattern* MatchFont(FcPattern* pattern) {
  if (!pattern) return nullptr;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return font;
}

// The face the dialogs use: `family` when it covers Japanese, otherwise the
// best match for Japanese, as the message text's face is resolved.
bool FindFace(const std::string& family, std::string* file, int* index) {
  if (!FcInit()) return false;
  FcPattern* font = nullptr;
  if (!family.empty()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    font = MatchFont(pattern);
    if (font && !CoversJapanese(font)) {
      FcPatternDestroy(font);
      font = nullptr;
    }
  }
  if (!font) {
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    font = MatchFont(pattern);
  }
  if (!font) return false;
  FcChar8* path = nullptr;
  bool ok = FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) *file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(font, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcPatternDestroy(font);
  return ok;
}

const char* LabelOf(DialogAnswer a) {
  switch (a) {
    case DialogAnswer::Ok: return "OK";
    case DialogAnswer::Cancel: return "Cancel";
    case DialogAnswer::Yes: return "Yes";
    case DialogAnswer::No: return "No";
  }
  return "";
}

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

DialogUi::DialogUi(std::string fontFamily) : fontFamily_(std::move(fontFamily)) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;
  io.DisplaySize = ImVec2(kStageW, kStageH);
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
  io.KeyMap[ImGuiKey_A] = 'A';
  ApplyStyle(ImGui::GetStyle());
  AddCharacters(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
  ImGui::SetCurrentContext(previous);
}

DialogUi::~DialogUi() { ImGui::DestroyContext(context_); }

bool DialogUi::FindFontOnce() const {
  if (!fontSearched_) {
    fontSearched_ = true;
    fontFound_ = FindFace(fontFamily_, &fontFile_, &fontIndex_);
    if (!fontFound_) DiagnosticF("dialogs: no font for Japanese text found");
  }
  return fontFound_;
}

void DialogUi::AddCharacters(std::string_view utf8) {
  for (uint32_t c : CodePoints(utf8)) {
    if (c < 0x20 || c > 0xFFFF) continue;  // the atlas takes the basic plane
    auto at = std::lower_bound(characters_.begin(), characters_.end(), c);
    if (at != characters_.end() && *at == c) continue;
    characters_.insert(at, c);
    atlasDirty_ = true;
  }
}

void DialogUi::RebuildAtlasIfNeeded() {
  if (!atlasDirty_) return;
  atlasDirty_ = false;
  // Runs of consecutive code points become one range each.
  ranges_.clear();
  for (size_t i = 0; i < characters_.size();) {
    size_t j = i;
    while (j + 1 < characters_.size() && characters_[j + 1] == characters_[j] + 1) ++j;
    ranges_.push_back(static_cast<uint16_t>(characters_[i]));
    ranges_.push_back(static_cast<uint16_t>(characters_[j]));
    i = j + 1;
  }
  ranges_.push_back(0);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  ImFont* font = nullptr;
  if (FindFontOnce()) {
    ImFontConfig config;
    config.FontNo = fontIndex_;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    font = atlas->AddFontFromFileTTF(fontFile_.c_str(), kFontSize * pixelScale_, &config,
                                     reinterpret_cast<const ImWchar*>(ranges_.data()));
    if (!font) DiagnosticF("dialogs: cannot load %s", fontFile_.c_str());
  }
  if (!font) {
    ImFontConfig config;
    config.SizePixels = kFontSize * pixelScale_;
    atlas->AddFontDefault(&config);
  }
  ImGui::GetIO().FontGlobalScale = 1 / pixelScale_;
  unsigned char* pixels = nullptr;
  atlas->GetTexDataAsAlpha8(&pixels, &atlasWidth_, &atlasHeight_);
  atlasPixels_ = pixels;
  atlas->SetTexID(reinterpret_cast<ImTextureID>(kAtlasTexture));
  ++atlasVersion_;
}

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
  const std::string initial = SjisToUtf8(CutSjis(initialSjis, maxBytes));
  // A two-byte character takes three bytes in UTF-8, a one-byte kana three.
  field_.assign(maxBytes * 3 + 1, '\0');
  std::memcpy(field_.data(), initial.data(), std::min(initial.size(), field_.size() - 1));
  AddCharacters(initial);
  SyncTextLength();
  focus_ = -1;
  focusFieldNow_ = true;
  Open();
}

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
  TellFocus(true);
  changed_ = true;
}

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
DialogAnswer DialogUi::DismissAnswer() const {
  if (form_) return DialogAnswer::Cancel;
  return buttons_.empty() ? DialogAnswer::Ok : buttons_.back();
}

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

void DialogUi::SyncTextLength() { sjisLength_ = Utf8ToSjis(field_.data()).size(); }

void DialogUi::Press(size_t button) {
  if (button < buttons_.size() && !answer_) answer_ = buttons_[button];
}

int DialogUi::FocusCount() const { return static_cast<int>(buttons_.size()) + (entry_ ? 1 : 0); }

void DialogUi::MoveFocus(int delta) {
  // Focus positions in order: the field (when there is one), then the buttons.
  const int first = entry_ ? -1 : 0;
  const int count = FocusCount();
  focus_ = first + ((focus_ - first + delta) % count + count) % count;
  if (focus_ == -1) focusFieldNow_ = true;
}

void DialogUi::MouseMove(int x, int y) {
  if (!open_) return;
  ImGui::SetCurrentContext(context_);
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
  if (!open_ || answer_) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyShift = mods.shift;
  io.KeyCtrl = mods.ctrl;
  if (form_) {
    if (keyCode == key::Escape && !form_->WantsEscape()) {
      form_->Dismiss();
      answer_ = DialogAnswer::Cancel;
      Frame();
      return;
    }
    if (keyCode < 0 || keyCode >= 512) return;
    // A repeated key-down is a new press (held arrows, Backspace).
    if (io.KeysDown[keyCode]) {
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
      answer_ = DismissAnswer();
      return;
    case key::Return:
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
  if (!open_ || keyCode < 0 || keyCode >= 512) return;
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (keyCode == key::Shift) io.KeyShift = false;
  if (keyCode == key::Ctrl) io.KeyCtrl = false;
  if (!io.KeysDown[keyCode]) return;
  io.KeysDown[keyCode] = false;
  Frame();
}

void DialogUi::PadButton(kv::PadButton button, bool down) {
  if (!open_ || answer_) return;
  if (form_ && form_->TakePadButton(button, down)) {
    Frame();
    return;
  }
  using P = kv::PadButton;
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
  if (!form_ && (!entry_ || focus_ != -1)) return;
  if (static_cast<uint8_t>(sjis[0]) < 0x20 || sjis[0] == 0x7F) return;  // Return, Tab, ... are keys here
  const std::string utf8 = SjisToUtf8(sjis);
  AddCharacters(utf8);
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
  Frame();
}

void DialogUi::Wheel(int delta) {
  if (!open_ || !form_) return;
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MouseWheel = static_cast<float>(delta) / 120;
  Frame();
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

const char* DialogUi::Glyphs(const std::string& utf8) {
  AddCharacters(utf8);
  if (onFocusChanged) NoteFocusText(utf8);
  return utf8.c_str();
}

void DialogUi::NoteFocusText(const std::string& utf8) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (form_ == nullptr || g != context_ || !g->WithinFrameScope || g->CurrentWindow == nullptr || g->NavId == 0)
    return;
  // The control made just before this text, when it had no label of its own.
  if (g->LastItemData.ID == g->NavId && focusByOrder_.empty()) focusByOrder_ = lastText_;
  // A control whose label is this text has its id.
  if (ImGui::GetID(utf8.c_str()) == g->NavId) focusById_ = utf8.substr(0, utf8.find("##"));
  lastText_ = utf8;
}

void DialogUi::NoteFocusAfterForm() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g->NavId != 0 && g->LastItemData.ID == g->NavId && focusByOrder_.empty()) focusByOrder_ = lastText_;
}

void DialogUi::TellFocus(bool opening) {
  if (!onFocusChanged || !open_) return;
  std::string focus;
  if (form_ != nullptr) {
    focus = !focusById_.empty() ? focusById_ : focusByOrder_;
  } else if (focus_ >= 0 && static_cast<size_t>(focus_) < buttons_.size()) {
    focus = LabelOf(buttons_[focus_]);
  }
  std::string say;
  if (opening) {
    say = body_.empty() ? caption_ : body_;
    if (!say.empty() && !focus.empty()) say += std::strchr(".?!", say.back()) != nullptr ? " " : ". ";
    say += focus;
  } else if (focus != focusTold_) {
    say = focus;
  }
  focusTold_ = focus;
  if (!say.empty()) onFocusChanged(say);
}

void DialogUi::SetImage(int slot, const Bitmap& picture) {
  if (slot < 0 || slot > 255) return;
  if (images_.size() <= static_cast<size_t>(slot)) images_.resize(static_cast<size_t>(slot) + 1);
  images_[static_cast<size_t>(slot)] = picture;
  ++imagesVersion_;
  changed_ = true;
}

void* DialogUi::ImageTexture(int slot) { return reinterpret_cast<void*>(kFirstImage + slot); }

const Bitmap* DialogUi::ImageOf(const void* textureId) const {
  const intptr_t id = reinterpret_cast<intptr_t>(textureId);
  if (id < kFirstImage) return nullptr;
  const auto slot = static_cast<size_t>(id - kFirstImage);
  if (slot >= images_.size() || images_[slot].Width() == 0) return nullptr;
  return &images_[slot];
}

int DialogUi::TextCallback(ImGuiInputTextCallbackData* data) {
  auto* self = static_cast<DialogUi*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    const uint32_t c = data->EventChar;
    if (c < 0x20) return 1;
    const std::string sjis = Utf8ToSjis(Utf8Of(c));
    if (sjis.empty() || (sjis == "?" && c != '?')) return 1;  // no Shift-JIS for it
    if (self->sjisLength_ + sjis.size() > self->maxBytes_) return 1;
    self->sjisLength_ += sjis.size();
    return 0;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    // Whatever the edit was (typing over a selection too), the field never
    // holds more than the limit: cut at the last whole character.
    const std::string_view text(data->Buf, static_cast<size_t>(data->BufTextLen));
    size_t bytes = 0, keep = 0;
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      const auto b = static_cast<uint8_t>(text[i]);
      if (b >= 0xF0) n = 4; else if (b >= 0xE0) n = 3; else if (b >= 0xC0) n = 2;
      n = std::min(n, text.size() - i);
      const size_t sj = Utf8ToSjis(text.substr(i, n)).size();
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

void DialogUi::Frame() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  RebuildAtlasIfNeeded();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(kStageW, kStageH);
  // Forms tell a double click from two clicks by the time between them:
  // the backend's clock when it gives one, else a thirtieth per event.
  if (nowMs_ >= 0) {
    io.DeltaTime = lastFrameMs_ >= 0 && nowMs_ > lastFrameMs_ ? static_cast<float>(nowMs_ - lastFrameMs_) / 1000 : 1e-4f;
    lastFrameMs_ = nowMs_;
  } else {
    io.DeltaTime = 1.0f / 30;
  }
  ImGui::NewFrame();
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
  const ImVec2 textSize = body_.empty() ? ImVec2(0, 0) : ImGui::CalcTextSize(body_.c_str(), nullptr, false, wrap);
  const ImVec2 captionSize = ImGui::CalcTextSize(caption_.c_str());
  const float contentW = textSize.x + (hasIcon ? iconSize + gap : 0);
  const float buttonsW = n * buttonW + (n > 0 ? (n - 1) * buttonGap : 0);
  const float innerW = std::ceil(std::max({contentW, buttonsW, entry_ ? fieldW : 0.0f, captionSize.x, 300.0f}));
  const float bodyH = std::max(hasIcon ? iconSize : 0.0f, textSize.y);
  const float fieldH = kFontSize + 2 * 7;
  const float w = innerW + 2 * pad;
  const float h = captionH + pad + bodyH + (entry_ ? gap + fieldH : 0) + pad + buttonH + pad;
  const float x = std::round((kStageW - w) / 2), y = std::round((kStageH - h) / 2);
  panelRect_ = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h)};

  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(x + 3, y + 5), ImVec2(x + w + 3, y + h + 5), kShadow, rounding);
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), kPanel, rounding);
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + captionH), kCaptionBand, rounding, ImDrawFlags_RoundCornersTop);
  dl->AddLine(ImVec2(x, y + captionH), ImVec2(x + w, y + captionH), kAccent, 2);
  dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), kBorder, rounding, 0, 1);
  dl->AddText(ImVec2(x + pad, y + std::round((captionH - kFontSize) / 2)), kCaptionText, caption_.c_str());

  float bodyX = x + pad;
  const float bodyY = y + captionH + pad;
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
    if (focus_ != -1 && ImGui::GetActiveID() == fieldId) ImGui::ClearActiveID();
    if (focusFieldNow_) {
      ImGui::SetKeyboardFocusHere();
      focusFieldNow_ = false;
    }
    ImGui::InputText("##field", field_.data(), field_.size(),
                     ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit, &DialogUi::TextCallback,
                     this);
    if (ImGui::IsItemActivated()) focus_ = -1;
    ImGui::PopItemWidth();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    fieldRect_ = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
    if (focus_ == -1) dl->AddRect(ImVec2(a.x - 2, a.y - 2), ImVec2(b.x + 2, b.y + 2), kAccent, 6, 0, 1.5f);
  }

  buttonRects_.clear();
  const float by = y + h - pad - buttonH;
  float bx = x + w - pad - buttonsW;
  for (size_t i = 0; i < n; ++i) {
    ImGui::SetCursorScreenPos(ImVec2(bx, by));
    ImGui::PushID(static_cast<int>(i));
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
    buttonRects_.push_back({static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bx + buttonW),
                            static_cast<int>(by + buttonH)});
    bx += buttonW + buttonGap;
  }
  ImGui::End();
}

void DialogUi::BuildForm() {
  constexpr float captionH = 36, rounding = 8;
  const float cw = static_cast<float>(form_->Width()), ch = static_cast<float>(form_->Height());
  const float bandH = caption_.empty() ? 0 : captionH;
  const float w = cw, h = ch + bandH;
  float x = std::round((kStageW - w) / 2), y = std::round((kStageH - h) / 2);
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

  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 6));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 3));
  ImGui::SetNextWindowPos(ImVec2(x, y + bandH));
  ImGui::SetNextWindowSize(ImVec2(cw, ch));
  ImGui::Begin("##form", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground);
  form_->Build(*this);
  if (onFocusChanged) NoteFocusAfterForm();
  ImGui::End();
  ImGui::PopStyleVar(3);
}

void DialogUi::SetPixelScale(float scale) {
  const float quantised = std::clamp(std::round(scale * 4) / 4, 1.0f, 4.0f);
  if (quantised == pixelScale_) return;
  pixelScale_ = quantised;
  atlasDirty_ = true;
  if (open_) Frame();
}

void DialogUi::Refresh() {
  if (open_) Frame();
}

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

const ImDrawData* DialogUi::drawData() const {
  if (!open_) return nullptr;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  const ImDrawData* d = ImGui::GetDrawData();
  ImGui::SetCurrentContext(previous);
  return d;
}

void DialogUi::Dim(Bitmap& frame) {
  for (int y = 0; y < frame.Height(); ++y) {
    uint8_t* p = frame.Row(y);
    for (int i = 0; i < frame.Width() * 3; ++i) p[i] = static_cast<uint8_t>(p[i] * kDimLevel >> 8);
  }
}

namespace {

// Twice the signed area of (a, b, p): positive when p lies left of a->b.
inline float Edge(const ImVec2& a, const ImVec2& b, float px, float py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

}  // namespace

void DialogUi::RasterizeInto(Bitmap& frame) const {
  const ImDrawData* d = drawData();
  if (!d || !atlasPixels_) return;
  const int fw = frame.Width(), fh = frame.Height();
  for (int l = 0; l < d->CmdListsCount; ++l) {
    const ImDrawList* list = d->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      const int cx0 = std::max(0, static_cast<int>(cmd.ClipRect.x));
      const int cy0 = std::max(0, static_cast<int>(cmd.ClipRect.y));
      const int cx1 = std::min(fw, static_cast<int>(std::ceil(cmd.ClipRect.z)));
      const int cy1 = std::min(fh, static_cast<int>(std::ceil(cmd.ClipRect.w)));
      if (cx1 <= cx0 || cy1 <= cy0) continue;
      const Bitmap* image = ImageOf(cmd.TextureId);
      if (!image && reinterpret_cast<intptr_t>(cmd.TextureId) != kAtlasTexture) continue;
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const ImDrawVert* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + t + k]];
        float area = Edge(v[0]->pos, v[1]->pos, v[2]->pos.x, v[2]->pos.y);
        if (area == 0) continue;
        if (area < 0) {
          std::swap(v[1], v[2]);
          area = -area;
        }
        const int x0 = std::max(cx0, static_cast<int>(std::floor(std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        const int x1 = std::min(cx1, static_cast<int>(std::ceil(std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        const int y0 = std::max(cy0, static_cast<int>(std::floor(std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        const int y1 = std::min(cy1, static_cast<int>(std::ceil(std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        // Top-left rule: pixels on a shared edge belong to one triangle only,
        // so the two halves of a translucent quad do not overlap.
        auto topLeft = [](const ImVec2& a, const ImVec2& b) {
          return (a.y == b.y && b.x < a.x) || b.y < a.y;
        };
        const bool tl0 = topLeft(v[1]->pos, v[2]->pos), tl1 = topLeft(v[2]->pos, v[0]->pos),
                   tl2 = topLeft(v[0]->pos, v[1]->pos);
        for (int py = y0; py < y1; ++py) {
          uint8_t* row = frame.Row(py);
          const float sy = py + 0.5f;
          for (int px = x0; px < x1; ++px) {
            const float sx = px + 0.5f;
            const float w0 = Edge(v[1]->pos, v[2]->pos, sx, sy);
            const float w1 = Edge(v[2]->pos, v[0]->pos, sx, sy);
            const float w2 = Edge(v[0]->pos, v[1]->pos, sx, sy);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
            const float b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
            const float u = b0 * v[0]->uv.x + b1 * v[1]->uv.x + b2 * v[2]->uv.x;
            const float vv = b0 * v[0]->uv.y + b1 * v[1]->uv.y + b2 * v[2]->uv.y;
            auto channel = [&](int shift) {
              return b0 * ((v[0]->col >> shift) & 0xFF) + b1 * ((v[1]->col >> shift) & 0xFF) +
                     b2 * ((v[2]->col >> shift) & 0xFF);
            };
            float r = channel(IM_COL32_R_SHIFT), g = channel(IM_COL32_G_SHIFT), b = channel(IM_COL32_B_SHIFT);
            float texel = 1;
            if (image) {
              // A form's picture: its colour, tinted by the vertex colour.
              const int ix = std::clamp(static_cast<int>(u * image->Width()), 0, image->Width() - 1);
              const int iy = std::clamp(static_cast<int>(vv * image->Height()), 0, image->Height() - 1);
              const uint8_t* q = image->Row(iy) + ix * 3;
              b = b * q[0] / 255;
              g = g * q[1] / 255;
              r = r * q[2] / 255;
            } else {
              const int tx = std::clamp(static_cast<int>(u * atlasWidth_), 0, atlasWidth_ - 1);
              const int ty = std::clamp(static_cast<int>(vv * atlasHeight_), 0, atlasHeight_ - 1);
              texel = atlasPixels_[static_cast<size_t>(ty) * atlasWidth_ + tx] / 255.0f;
            }
            const float alpha = channel(IM_COL32_A_SHIFT) / 255.0f * texel;
            if (alpha <= 0) continue;
            uint8_t* p = row + px * 3;  // blue, green, red
            p[0] = static_cast<uint8_t>(std::lround(p[0] + (b - p[0]) * alpha));
            p[1] = static_cast<uint8_t>(std::lround(p[1] + (g - p[1]) * alpha));
            p[2] = static_cast<uint8_t>(std::lround(p[2] + (r - p[2]) * alpha));
          }
        }
      }
    }
  }
}

}  // namespace kv
