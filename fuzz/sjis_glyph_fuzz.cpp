// Shift-JIS text from untrusted bytes: the conversions and byte rules, and
// the glyph renderer drawing it (one renderer for the whole run, a short
// text into a small bitmap, so each run stays cheap).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "base/sjis.h"
#include "text/glyph_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t limit = size ? data[0] % 40 : 0;

  const std::string_view cut = kv::CutSjis(text, limit);
  if (cut.size() > limit || cut.data() != text.data()) __builtin_trap();
  if (!cut.empty() && kv::IsLeadByte(static_cast<uint8_t>(cut.back())) &&
      kv::CutSjis(cut, cut.size()).size() != cut.size())
    __builtin_trap();  // a cut is stable
  const std::string_view atNul = kv::CutSjisAtNul(text, limit);
  if (atNul.size() > cut.size()) __builtin_trap();

  const std::string upper = kv::UpperSjis(text);
  if (upper.size() != text.size() || !kv::EqualsIgnoreCaseSjis(upper, text)) __builtin_trap();
  (void)kv::StartsWithIgnoringCase(text, cut);

  const std::string utf8 = kv::SjisToUtf8(text);
  const std::string sjis = kv::Utf8ToSjis(text);
  (void)kv::Utf8ToSjis(utf8);
  (void)kv::SjisToUtf8(sjis);

  static kv::GlyphRenderer glyphs(kv::FontSpec{"", 19, false});
  static kv::Bitmap target = [] {
    kv::Bitmap b;
    b.Resize(96, 48);
    return b;
  }();
  const std::string_view shown = text.substr(0, 24);
  glyphs.SetTextColour(size ? data[size - 1] : 0, 0xFFFFFF);
  glyphs.DrawString(shown, static_cast<int>(limit) - 20, 4, target, static_cast<int>(limit), 0xFFFFFF, 10);
  glyphs.DrawStringCentred(shown, 40, -10, target, 1, 0, 12);
  (void)glyphs.DrawText(shown.substr(0, 8), -5, 30, target, 0x00FF00);
  if (glyphs.cacheSize() > kv::kGlyphCacheCapacity) __builtin_trap();
  return 0;
}
