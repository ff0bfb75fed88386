// Game text in every code page from untrusted bytes: splitting into
// characters, decoding to UTF-8 and back, UTF-8 validation, script sources
// read as UTF-8 for each code page, and the word-wrap layout over the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_encoding.h"
#include "script_source.h"
#include "text/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto invalid = kv::FirstInvalidUtf8(text);
  if (invalid && *invalid >= size) __builtin_trap();

  for (auto page : {kv::CodePage::ShiftJis, kv::CodePage::Cp1250, kv::CodePage::Cp1251, kv::CodePage::Cp1252}) {
    const kv::TextEncoding encoding(page);
    for (size_t i = 0; i < text.size();) {
      const size_t length = encoding.CharLength(text, i);
      if (length == 0 || i + length > text.size()) __builtin_trap();
      (void)encoding.CodePoint(text.substr(i, length));
      i += length;
    }
    // Game bytes to UTF-8 always give valid UTF-8; in a single-byte page
    // every defined byte comes back as it was.
    const std::string utf8 = encoding.ToUtf8(text);
    if (kv::FirstInvalidUtf8(utf8)) __builtin_trap();
    const kv::EncodeResult back = encoding.Encode(utf8);
    if (!encoding.doubleByte() && !back.failure && back.bytes != text) __builtin_trap();

    // The input as a UTF-8 source: refused with a reason, or converted.
    auto member = kv::tool::ScriptSourceToMember(text, kv::tool::SourceEncoding::Utf8, encoding, "fuzz");
    if (!member.ok() && member.error().empty()) __builtin_trap();
    (void)kv::tool::FindUnencodable(text, encoding);

    const kv::WrapRules rules{200, 69, 1, 3};
    const auto pages = kv::LayOutPage({text.substr(0, 512)}, encoding,
                                      [](std::string_view glyph) { return 3 + static_cast<int>(glyph[0] & 7); }, rules);
    if (pages.empty()) __builtin_trap();
  }
  return 0;
}
