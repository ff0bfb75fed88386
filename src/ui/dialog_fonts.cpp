// The dialogs' font: the face, found once, and the atlas of the characters
// the dialogs have shown.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/diag.h"
#include "base/text_encoding.h"
#include "text/font_list.h"
#include "ui/dialog_look.h"
#include "ui/dialog_ui.h"

namespace kv {

using namespace dialog_look;

namespace {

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

}  // namespace

// The font atlas: the face found once, then rebuilt with the characters
// the dialogs have shown so far, at the window's pixel scale.
bool DialogUi::FindFontOnce() const {
  if (!fontSearched_) {
    fontSearched_ = true;
    // The dialogs' face: the configured one when it covers Japanese, else
    // the best match for Japanese, as the message text's face is found.
    const std::optional<FaceFile> face = FindFaceFile(fontFamily_, false, TextEncoding());
    fontFound_ = face && !face->path.empty();
    if (fontFound_) {
      fontFile_ = face->path;
      fontIndex_ = face->index;
    }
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

const char* DialogUi::Glyphs(const std::string& utf8) {
  AddCharacters(utf8);
  if (onFocusChanged) NoteFocusText(utf8);
  return utf8.c_str();
}

void DialogUi::SetPixelScale(float scale) {
  const float quantised = std::clamp(std::round(scale * 4) / 4, 1.0f, 4.0f);
  if (quantised == pixelScale_) return;
  pixelScale_ = quantised;
  atlasDirty_ = true;
  if (open_) Frame();
}

}  // namespace kv
