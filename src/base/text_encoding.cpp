/*
 * Converts game text between its code page and UTF-8. Shift-JIS goes through the sjis edge
 * conversions. Each single-byte page uses tables built once from iconv and kept in function-local
 * statics, so every later conversion is one array or map look-up per character. SequenceLength and
 * NextUtf8 are the shared UTF-8 decoder that Encode, EncodeShiftJis and CodePoint read through.
 * Ill-formed input becomes U+FFFD, which both encoders then report as unencodable.
 */
#include "base/text_encoding.h"

#include <iconv.h>

#include <array>
#include <unordered_map>

namespace kv {

namespace {

// A single-byte code page as two tables: each byte's code point (0 where
// the page leaves the byte undefined) and the way back. glibc's iconv
// builds them once; the conversions themselves are plain look-ups.
struct SingleBytePage {
  // Indexed by byte value. A 0 entry marks a byte the page leaves undefined, except for byte 0
  // itself.
  std::array<char32_t, 256> decode{};
  std::unordered_map<char32_t, uint8_t> encode;
};

SingleBytePage BuildPage(const char* iconvName) {
  SingleBytePage page;
  // Bytes below 0x80 are taken as ASCII without asking iconv. If the page cannot be opened, only
  // these bytes are defined.
  for (int b = 0; b < 0x80; ++b) page.decode[b] = static_cast<char32_t>(b);
  iconv_t cd = iconv_open("UTF-32LE", iconvName);
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    for (int b = 0x80; b < 0x100; ++b) {
      char in = static_cast<char>(b);
      char out[8];
      char* src = &in;
      char* dst = out;
      size_t srcLeft = 1, dstLeft = sizeof out;
      // Resetting before each byte keeps an earlier failure from affecting the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // A defined byte yields exactly one 4-byte UTF-32LE unit. Any other outcome leaves the byte
      // at 0.
      if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || dst - out != 4) continue;
      const auto* u = reinterpret_cast<const uint8_t*>(out);
      page.decode[b] = static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24);
    }
    iconv_close(cd);
  }
  for (int b = 0; b < 0x100; ++b)
    if (page.decode[b] != 0 || b == 0) page.encode.emplace(page.decode[b], static_cast<uint8_t>(b));
  return page;
}

const SingleBytePage& Page(CodePage page) {
  static const SingleBytePage cp1250 = BuildPage("CP1250");
  static const SingleBytePage cp1251 = BuildPage("CP1251");
  static const SingleBytePage cp1252 = BuildPage("CP1252");
  switch (page) {
    case CodePage::Cp1250: return cp1250;
    case CodePage::Cp1251: return cp1251;
    // Shift-JIS would also land here, but callers reach Page only for single-byte pages.
    default: return cp1252;
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence at text[i], 0 when the byte
// there does not start one.
size_t SequenceLength(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b = at(i);
  if (b < 0x80) return 1;
  size_t length;
  // For example, E0 80 80 is rejected because its second byte 0x80 is below 0xA0.
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;        // overlong
    else if (b == 0xED) high = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;        // overlong
    else if (b == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as ill-formed, so NextUtf8 steps over one
  // byte only.
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

// Shift-JIS through the edge conversion, a character at a time: one that
// comes back as '?' is one the code page lacks. The first is reported, and
// the rest converted too.
EncodeResult EncodeShiftJis(std::string_view utf8) {
  EncodeResult result;
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const char32_t c = NextUtf8(utf8, i);
    if (c < 0x80) {
      result.bytes += static_cast<char>(c);
      continue;
    }
    // ASCII was handled above. U+FFFD from ill-formed input becomes '?' without calling iconv.
    // Converting one character at a time lets a lone "?" result point to the exact character that
    // failed.
    const std::string bytes = c == kReplacement ? "?" : Utf8ToSjis(utf8.substr(at, i - at));
    if (bytes == "?" && !result.failure) result.failure = Unencodable{at, c};
    result.bytes += bytes;
  }
  return result;
}

}  // namespace

std::optional<TextEncoding> TextEncoding::FromNumber(int32_t number) {
  switch (number) {
    case 932: return TextEncoding(CodePage::ShiftJis);
    case 1250: return TextEncoding(CodePage::Cp1250);
    case 1251: return TextEncoding(CodePage::Cp1251);
    case 1252: return TextEncoding(CodePage::Cp1252);
    default: return std::nullopt;
  }
}

const char* TextEncoding::Name() const {
  switch (page_) {
    case CodePage::ShiftJis: return "Shift-JIS";
    case CodePage::Cp1250: return "CP1250";
    case CodePage::Cp1251: return "CP1251";
    case CodePage::Cp1252: return "CP1252";
  }
  return "?";
}

std::string TextEncoding::ToUtf8(std::string_view text) const {
  if (doubleByte()) return SjisToUtf8(text);
  const SingleBytePage& page = Page(page_);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A byte the table leaves at 0 becomes U+FFFD, while a real NUL byte stays U+0000.
    const char32_t cp = page.decode[static_cast<uint8_t>(c)];
    AppendUtf8(out, cp == 0 && c != 0 ? kReplacement : cp);
  }
  return out;
}

std::string TextEncoding::FromUtf8(std::string_view utf8) const {
  if (doubleByte()) return Utf8ToSjis(utf8);
  return Encode(utf8).bytes;
}

EncodeResult TextEncoding::Encode(std::string_view utf8) const {
  if (doubleByte()) return EncodeShiftJis(utf8);
  const SingleBytePage& page = Page(page_);
  EncodeResult result;
  result.bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const char32_t c = NextUtf8(utf8, i);
    const auto found = page.encode.find(c);
    // U+FFFD is refused even where the table would hold it, so ill-formed input is always reported
    // as a failure.
    if (found != page.encode.end() && c != kReplacement) {
      result.bytes += static_cast<char>(found->second);
      continue;
    }
    result.bytes += '?';
    if (!result.failure) result.failure = Unencodable{at, c};
  }
  return result;
}

char32_t TextEncoding::CodePoint(std::string_view character) const {
  if (character.empty()) return 0;
  if (!doubleByte()) return Page(page_).decode[static_cast<uint8_t>(character[0])];
  // Only the first character is converted. A Shift-JIS character that iconv cannot map comes back
  // as U+FFFD and is returned as 0.
  const std::string utf8 = SjisToUtf8(character.substr(0, CharLength(character, 0)));
  size_t i = 0;
  const char32_t cp = utf8.empty() ? 0 : NextUtf8(utf8, i);
  return cp == kReplacement ? 0 : cp;
}

// Steps over whole well-formed sequences. The first offset where SequenceLength gives 0 is the
// answer.
std::optional<size_t> FirstInvalidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

char32_t NextUtf8(std::string_view text, size_t& i) {
  const size_t length = SequenceLength(text, i);
  if (length == 0) {
    ++i;
    return kReplacement;
  }
  const auto b = static_cast<uint8_t>(text[i]);
  // Keeps the payload bits of the lead byte, then shifts in 6 bits per continuation byte. For C3
  // A9: 0x03 << 6 | 0x29 = 0xE9.
  char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
  i += length;
  return cp;
}

// The byte count follows the code point's range. For example, U+00E9 takes the two-byte branch:
// 0xC0 | 0x03 = C3, then 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace kv
