#include "text/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "base/sjis.h"

namespace kv {

namespace {

bool HasDoubleByte(const std::string& sjis) {
  return std::any_of(sjis.begin(), sjis.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

}  // namespace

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
