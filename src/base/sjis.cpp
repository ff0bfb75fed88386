/*
 * Shift-JIS byte-structure helpers and the iconv-backed edge conversions. UpperSjis and Cut walk
 * the text one character at a time, stepping over trail bytes found by IsLeadByte, so a trail byte
 * that equals an ASCII letter or a NUL is left alone. SjisToUtf8 and Utf8ToSjis each own one
 * function-local Converter; it is opened on first use and shared by all callers under its mutex.
 */
#include "base/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace kv {

std::string UpperSjis(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    if (IsLeadByte(b)) {
      // A trail byte may fall in 'a'..'z', so skipping it keeps it unchanged. A lead byte at the
      // very end pushes i past out.size(), which ends the loop.
      ++i;  // skip the trail byte
    } else if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    }
  }
  return out;
}

namespace {

std::string_view Cut(std::string_view text, size_t maxBytes, bool stopAtNul) {
  size_t length = 0;
  while (length < text.size() && !(stopAtNul && text[length] == '\0')) {
    // Not CharLength: a lead byte without its trail byte is left out.
    const size_t width = IsLeadByte(static_cast<uint8_t>(text[length])) ? 2 : 1;
    // Stops before a character that would exceed maxBytes, or before a lead byte with no trail
    // byte. For "a" followed by a two-byte character and maxBytes 2, the result is "a" alone.
    if (length + width > maxBytes || length + width > text.size()) break;
    length += width;
  }
  return text.substr(0, length);
}

}  // namespace

std::string_view CutSjis(std::string_view text, size_t maxBytes) { return Cut(text, maxBytes, false); }

std::string_view CutSjisAtNul(std::string_view text, size_t maxBytes) { return Cut(text, maxBytes, true); }

bool EqualsIgnoreCaseSjis(std::string_view a, std::string_view b) {
  // UpperSjis keeps lengths, so a size mismatch settles the answer without converting either text.
  return a.size() == b.size() && UpperSjis(a) == UpperSjis(b);
}

namespace {

// glibc's iconv knows code page 932 with its NEC and IBM extensions as
// "CP932". One converter per direction, guarded since iconv_t keeps state.
class Converter {
 public:
  Converter(const char* to, const char* from, std::string_view replacement)
      : cd_(iconv_open(to, from)), replacement_(replacement) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  std::string Convert(std::string_view in, bool inputIsSjis) {
    std::lock_guard lock(mutex_);
    std::string out;
    // When iconv_open failed, ASCII bytes pass through and every other byte becomes one
    // replacement.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      for (char c : in) out += (static_cast<uint8_t>(c) < 0x80) ? std::string(1, c) : replacement_;
      return out;
    }
    // Resets any conversion state left over from the previous call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[256];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, dst);
      // E2BIG only means the 256-byte buffer filled up. Its bytes are already appended, and the
      // loop continues from where iconv stopped.
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        // An invalid or incomplete sequence: replace one character, go on.
        out += replacement_;
        size_t skip = 1;
        if (inputIsSjis) {
          // Skips a whole Shift-JIS character, or as many bytes as the UTF-8 lead byte announces,
          // capped at what remains. For example, an unconvertible sequence starting 0xE3 drops 3
          // bytes and adds one replacement.
          skip = CharLength(std::string_view(src, srcLeft), 0);
        } else {
          auto b = static_cast<uint8_t>(*src);
          skip = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
          if (skip > srcLeft) skip = srcLeft;
        }
        src += skip;
        srcLeft -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::string replacement_;
  std::mutex mutex_;
};

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  static Converter converter("UTF-8", "CP932", "\xEF\xBF\xBD");
  return converter.Convert(sjis, true);
}

std::string Utf8ToSjis(std::string_view utf8) {
  static Converter converter("CP932", "UTF-8", "?");
  return converter.Convert(utf8, false);
}

}  // namespace kv
