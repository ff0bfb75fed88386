/*
 * Finds a face for the dialogs through fontconfig and keeps an ImGui font atlas holding only the
 * characters the dialogs have shown. FindFace tries the requested family and keeps it only if it
 * has two given code points. Otherwise it matches any face for the "ja" language. Texts pass
 * through Glyphs or AddCharacters, which add new code points to the sorted set characters_ and
 * mark the atlas dirty. SetPixelScale marks it dirty too. RebuildAtlasIfNeeded turns the set into
 * glyph ranges, rebuilds the atlas at kFontSize times the pixel scale, and bumps atlasVersion_.
 */
#include "ui/dialog_fonts.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/diag.h"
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
    // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. For example 0xC3 >> 5 is 6, so two bytes.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A bad lead byte, or a sequence cut short by the end, is skipped one byte at a time.
    if (n == 0 || i + n > utf8.size()) {
      ++i;
      continue;
    }
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // Each continuation byte adds six bits. For "é" (C3 A9): 0xC3 & 0x1F = 3, and (3 << 6) | (0xA9
    // & 0x3F) = 0xE9.
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

bool CoversJapanese(FcPattern* font) {
  FcCharSet* charset = nullptr;
  // Both code points must be present. A font whose pattern has no charset counts as not covering
  // them.
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && FcCharSetHasChar(charset, 0x3042) &&
         FcCharSetHasChar(charset, 0x65E5);
}

// Takes ownership of pattern and destroys it. The returned match is a new pattern the caller must
// destroy, and a null pattern gives null.
FcPattern* MatchFont(FcPattern* pattern) {
  if (!pattern) return nullptr;
  // The configuration and default substitutions fill in the pattern before matching, as fontconfig
  // expects.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return font;
}

}  // namespace

bool FindFace(const std::string& family, std::string* file, int* index) {
  if (!FcInit()) return false;
  FcPattern* font = nullptr;
  if (!family.empty()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    font = MatchFont(pattern);
    // A requested family that lacks the two code points is dropped, and the language match below
    // is used instead.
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
    // The pattern holds its own copy of the language set, so the local set is freed at once.
    FcLangSetDestroy(langs);
    font = MatchFont(pattern);
  }
  if (!font) return false;
  FcChar8* path = nullptr;
  bool ok = FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch && path;
  // path points into font, so it is copied into the string before FcPatternDestroy below frees the
  // pattern.
  if (ok) *file = reinterpret_cast<const char*>(path);
  // A face without an index entry is taken as index 0 of its file.
  if (FcPatternGetInteger(font, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcPatternDestroy(font);
  return ok;
}

// The font atlas: the face found once, then rebuilt with the characters
// the dialogs have shown so far, at the window's pixel scale.
bool DialogUi::FindFontOnce() const {
  // The search runs at most once, even when it fails, so the diagnostic is printed only once.
  if (!fontSearched_) {
    fontSearched_ = true;
    fontFound_ = FindFace(fontFamily_, &fontFile_, &fontIndex_);
    if (!fontFound_) DiagnosticF("dialogs: no font for Japanese text found");
  }
  return fontFound_;
}

void DialogUi::AddCharacters(std::string_view utf8) {
  for (uint32_t c : CodePoints(utf8)) {
    // Ranges are stored as 16-bit values, so control characters and code points above 0xFFFF are
    // left out.
    if (c < 0x20 || c > 0xFFFF) continue;  // the atlas takes the basic plane
    // Binary search keeps characters_ sorted and free of duplicates. Only a new character marks
    // the atlas dirty.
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
    // Ranges are inclusive pairs. The characters 0x41, 0x42, 0x43, 0x61 give 41, 43, 61, 61, and
    // then the 0 terminator.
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
    // ranges_ is a member because ImGui reads the range array while the atlas builds.
    font = atlas->AddFontFromFileTTF(fontFile_.c_str(), kFontSize * pixelScale_, &config,
                                     reinterpret_cast<const ImWchar*>(ranges_.data()));
    if (!font) DiagnosticF("dialogs: cannot load %s", fontFile_.c_str());
  }
  // If no face was found or it failed to load, ImGui's built-in font is used at the same pixel
  // size.
  if (!font) {
    ImFontConfig config;
    config.SizePixels = kFontSize * pixelScale_;
    atlas->AddFontDefault(&config);
  }
  // The atlas is drawn at the scaled pixel size, and this scale brings layout back to stage units.
  ImGui::GetIO().FontGlobalScale = 1 / pixelScale_;
  unsigned char* pixels = nullptr;
  // Building the texture here gives the software rasterizer its alpha pixels. atlasVersion_
  // changes with each rebuild.
  atlas->GetTexDataAsAlpha8(&pixels, &atlasWidth_, &atlasHeight_);
  atlasPixels_ = pixels;
  atlas->SetTexID(reinterpret_cast<ImTextureID>(kAtlasTexture));
  ++atlasVersion_;
}

const char* DialogUi::Glyphs(const std::string& utf8) {
  AddCharacters(utf8);
  if (onFocusChanged) NoteFocusText(utf8);
  // The pointer is the caller's own string, so it stays valid only while that string lives.
  return utf8.c_str();
}

void DialogUi::SetPixelScale(float scale) {
  // The scale is rounded to quarters and clamped to [1, 4]: 1.3 gives round(5.2) / 4 = 1.25. An
  // unchanged result causes no rebuild.
  const float quantised = std::clamp(std::round(scale * 4) / 4, 1.0f, 4.0f);
  if (quantised == pixelScale_) return;
  pixelScale_ = quantised;
  atlasDirty_ = true;
  if (open_) Frame();
}

}  // namespace kv
