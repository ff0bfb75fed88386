#include "text/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

#include "base/sjis.h"

namespace kv {

namespace {

bool HasDoubleByte(const std::string& sjis) {
  return std::any_of(sjis.begin(), sjis.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

// Two characters a face must have to show a code page's text, and the
// language fontconfig is asked for when the configured face lacks them.
struct Coverage {
  char32_t first, second;
  const char* lang;
};
Coverage CoverageOf(const TextEncoding& encoding) {
  switch (encoding.page()) {
    case CodePage::Cp1250: return {0x0159, 0x0151, "hu"};  // r with caron, o with double acute
    case CodePage::Cp1251: return {0x0436, 0x044F, "ru"};
    case CodePage::Cp1252: return {0x00E9, 0x00FC, "fr"};
    case CodePage::ShiftJis: break;
  }
  return {0x3042, 0x65E5, "ja"};
}

bool Covers(FcPattern* font, const Coverage& coverage) {
  FcCharSet* charset = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch &&
         FcCharSetHasChar(charset, coverage.first) && FcCharSetHasChar(charset, coverage.second);
}

// The engine's own fontconfig configuration, loaded once and kept for the
// life of the process.
FcConfig* FontConfig() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

// The best match for `pattern` (consumed), or null. Renderers load their
// faces on worker threads of their own; fontconfig is asked one at a time.
FcPattern* Match(FcPattern* pattern) {
  static std::mutex fontconfigLock;
  const std::lock_guard<std::mutex> hold(fontconfigLock);
  FcConfig* config = FontConfig();
  if (!pattern || !config) {
    if (pattern) FcPatternDestroy(pattern);
    return nullptr;
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* font = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return font;
}

FcPattern* BasePattern(bool bold) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern && bold) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  return pattern;
}

}  // namespace

std::optional<FaceFile> FindFaceFile(const std::string& family, bool bold, const TextEncoding& encoding) {
  // The family goes in as a value, not through FcNameParse, so names with
  // '-' or ':' in them are taken as they are.
  FcPattern* font = nullptr;
  const Coverage coverage = CoverageOf(encoding);
  if (!family.empty()) {
    FcPattern* pattern = BasePattern(bold);
    if (pattern) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    font = Match(pattern);
    if (font && !Covers(font, coverage)) {
      FcPatternDestroy(font);
      font = nullptr;
    }
  }
  if (!font) {
    FcPattern* pattern = BasePattern(bold);
    if (pattern) {
      FcLangSet* langs = FcLangSetCreate();
      FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(coverage.lang));
      FcPatternAddLangSet(pattern, FC_LANG, langs);
      FcLangSetDestroy(langs);
    }
    font = Match(pattern);
  }
  if (!font) return std::nullopt;
  FaceFile face;
  FcChar8* file = nullptr;
  face.weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file) face.path = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
  FcPatternGetInteger(font, FC_WEIGHT, 0, &face.weight);
  FcPatternDestroy(font);
  return face;
}

std::vector<std::string> MessageFontNames(const std::vector<InstalledFace>& faces) {
  std::vector<std::string> names;
  for (const InstalledFace& face : faces) {
    std::string japanese, latin;
    for (const std::string& family : face.families) {
      if (family.empty() || family[0] == '@') continue;
      const std::string sjis = Utf8ToSjis(family);
      if (SjisToUtf8(sjis) != family) continue;  // no Shift-JIS spelling
      if (HasDoubleByte(sjis)) {
        if (japanese.empty()) japanese = sjis;
      } else if (latin.empty()) {
        latin = sjis;
      }
    }
    if (!japanese.empty()) {
      names.push_back(japanese);
    } else if (face.coversJapanese && !latin.empty()) {
      names.push_back(latin);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<InstalledFace> InstalledFaces() {
  std::vector<InstalledFace> faces;
  if (!FcInit()) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    InstalledFace face;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n)
      face.families.emplace_back(reinterpret_cast<const char*>(family));
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch)
      face.coversJapanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    faces.push_back(std::move(face));
  }
  FcFontSetDestroy(set);
  return faces;
}

}  // namespace kv
