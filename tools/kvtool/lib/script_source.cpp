/*
 * Converts script sources between editable text and the stored, masked member form, and reports
 * encoding problems with their positions. DecodeSource drops a byte-order mark, refuses invalid
 * UTF-8 and encodes into the game's code page, stopping at the first character that page cannot
 * hold. FindUnencodable repeats that encode step to list every such character.
 * ScriptSourceToMember runs DecodeSource, turns line ends into NUL terminators and masks the
 * result, and ScriptMemberToSource undoes each step. DeclaredEncoding reads CODE_PAGE, so callers
 * know which TextEncoding to pass to the rest, and every position comes from PositionOf.
 */
#include "script_source.h"

#include <cstdio>
#include <string>

#include "base/numbers.h"
#include "base/sjis.h"
#include "data/script_loader.h"

namespace kv::tool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Builds the "FILE:LINE:COLUMN: " prefix that every located message here starts with.
std::string Located(std::string_view fileName, SourcePosition at) {
  return std::string(fileName) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

}  // namespace

SourcePosition PositionOf(std::string_view source, size_t offset) {
  SourcePosition at;
  for (size_t i = 0; i < offset && i < source.size(); ++i) {
    const auto b = static_cast<uint8_t>(source[i]);
    if (b == '\n') {
      at.line += 1;
      at.column = 1;
    } else if ((b & 0xC0) != 0x80) {  // continuation bytes belong to their character
      at.column += 1;
    }
  }
  return at;
}

// Tries each of the four code pages other than the game's and keeps the ones whose Encode reports
// no failure, joined as "CODE_PAGE:n or CODE_PAGE:m".
std::string CodePagesHolding(std::string_view utf8, const TextEncoding& game) {
  std::string pages;
  for (CodePage page : {CodePage::ShiftJis, CodePage::Cp1250, CodePage::Cp1251, CodePage::Cp1252}) {
    const TextEncoding other(page);
    if (other == game || other.Encode(utf8).failure) continue;
    pages += (pages.empty() ? "CODE_PAGE:" : " or CODE_PAGE:") + std::to_string(other.number());
  }
  return pages;
}

// Turns the code point back into UTF-8 for display and also prints it as U+ with at least four hex
// digits. The hint is worked out for this one character only, not for the whole file.
std::string UnencodableCharacter::Message(std::string_view fileName, const TextEncoding& game) const {
  std::string shown;
  AppendUtf8(shown, codePoint);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
  const std::string pages = CodePagesHolding(shown, game);
  return Located(fileName, at) + "'" + shown + "' (" + code + ") cannot be written in " + game.Name() +
         " (the game's CODE_PAGE)" + (pages.empty() ? "" : "; " + pages + " in _config would hold it");
}

std::vector<UnencodableCharacter> FindUnencodable(std::string_view utf8Source, const TextEncoding& game) {
  std::vector<UnencodableCharacter> found;
  // The mark is removed so that positions match those of DecodeSource, which also measures from
  // after the mark.
  if (utf8Source.starts_with(kByteOrderMark)) utf8Source.remove_prefix(kByteOrderMark.size());
  // Invalid UTF-8 gives an empty list; DecodeSource reports the bad byte instead.
  if (FirstInvalidUtf8(utf8Source)) return found;
  // Character by character from each failure on, so every one is reported.
  size_t done = 0;
  while (done < utf8Source.size()) {
    // Each pass encodes only the rest of the text from done, so the failure offset it reports is
    // relative and is added to done. NextUtf8 then steps past the failing character. Example: with
    // bad characters at bytes 5 and 9, the first pass records 5, the next starts after it and
    // records 9, and the loop ends once an encode succeeds.
    const EncodeResult encoded = game.Encode(utf8Source.substr(done));
    if (!encoded.failure) break;
    const size_t at = done + encoded.failure->offset;
    found.push_back({PositionOf(utf8Source, at), encoded.failure->codePoint});
    done = at;
    NextUtf8(utf8Source, done);
  }
  return found;
}

Result<std::string> DecodeSource(std::string_view source, SourceEncoding encoding, const TextEncoding& game,
                                 std::string_view fileName) {
  // Sjis sources are already in the game's bytes, so they are returned as they are: no UTF-8
  // check, no encoding, and any mark is kept.
  if (encoding == SourceEncoding::Sjis) return std::string(source);
  // Columns leave the mark out; the offset is the file's.
  const size_t mark = source.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  source.remove_prefix(mark);
  if (const auto bad = FirstInvalidUtf8(source)) {
    char detail[96];
    std::snprintf(detail, sizeof detail, "not valid UTF-8 (byte 0x%02X at offset %zu); save the file as UTF-8",
                  static_cast<unsigned>(static_cast<uint8_t>(source[*bad])), *bad + mark);
    return Result<std::string>::Fail(Located(fileName, PositionOf(source, *bad)) + detail);
  }
  // Reports only the first character the code page cannot hold; FindUnencodable is the one that
  // lists them all.
  EncodeResult encoded = game.Encode(source);
  if (encoded.failure) {
    const UnencodableCharacter bad{PositionOf(source, encoded.failure->offset), encoded.failure->codePoint};
    return Result<std::string>::Fail(bad.Message(fileName, game));
  }
  return std::move(encoded.bytes);
}

Result<std::vector<uint8_t>> ScriptSourceToMember(std::string_view source, SourceEncoding encoding,
                                                  const TextEncoding& game, std::string_view fileName) {
  // Decoding comes first, so NUL removal and line splitting work on the game's bytes.
  auto decoded = DecodeSource(source, encoding, game, fileName);
  if (!decoded.ok()) return Result<std::vector<uint8_t>>::Fail(decoded.error());
  std::string text = std::move(*decoded);
  // NULs end lines in the member, so the text cannot hold them; they go
  // before the line ends are looked at ("\r\0\n" ends a line like "\r\n").
  std::erase(text, '\0');
  std::vector<uint8_t> out;
  // The result is never longer than the text plus one byte: each LF or CRLF becomes a single NUL,
  // and only a last line without a line end adds a byte.
  out.reserve(text.size() + 1);
  size_t pos = 0;
  // Each line, including a last one without a line end, gets one NUL. A final "\n" makes no extra
  // empty line, and a "\r" not followed by "\n" stays in the text. Example: "a\r\nb" becomes
  // "a\0b\0".
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(pos), text.begin() + static_cast<std::ptrdiff_t>(stop));
    out.push_back(0);
    pos = next;
  }
  // Masks the whole member after the NULs are in place; ScriptMemberToSource calls the same
  // MaskScript to get the plain bytes back.
  MaskScript(out);
  return out;
}

std::string ScriptMemberToSource(std::span<const uint8_t> member, SourceEncoding encoding, const TextEncoding& game) {
  // Copies the member because MaskScript works in place and the member is read-only. Every NUL
  // becomes "\n", so a round trip turns CRLF line ends into LF.
  std::vector<uint8_t> plain(member.begin(), member.end());
  MaskScript(plain);
  std::string text;
  text.reserve(plain.size());
  for (uint8_t b : plain) text += b == 0 ? '\n' : static_cast<char>(b);
  return encoding == SourceEncoding::Utf8 ? game.ToUtf8(text) : text;
}

// Starts from the default encoding, so a configuration without CODE_PAGE gives Shift-JIS. Each
// CODE_PAGE line replaces the earlier value, so the last one before END wins, and lines after END
// are not read.
Result<TextEncoding> DeclaredEncoding(std::string_view configText) {
  // The key and its number are ASCII in every code page, so the lines can
  // be read before the encoding is known. Lines end in LF, CRLF or NUL.
  TextEncoding encoding;
  size_t pos = 0;
  while (pos < configText.size()) {
    // The set of stop characters is built with an explicit length of 2, because a plain "\n\0"
    // literal would end at its NUL.
    size_t end = configText.find_first_of(std::string_view("\n\0", 2), pos);
    if (end == std::string_view::npos) end = configText.size();
    std::string_view line = configText.substr(pos, end - pos);
    // When the last line has no line end, pos goes past the size and the loop ends.
    pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Removing a mark on every line catches the one at the start of a UTF-8 file.
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    if (EqualsIgnoreCaseSjis(line, "END")) break;
    if (!StartsWithIgnoringCase(line, "CODE_PAGE:")) continue;
    // 10 is the length of "CODE_PAGE:", whose case StartsWithIgnoringCase ignores.
    const std::string_view value = line.substr(10);
    const auto number = ParseStrictInt(value);
    const auto declared = number ? TextEncoding::FromNumber(*number) : std::nullopt;
    if (!declared)
      return Result<TextEncoding>::Fail("CODE_PAGE: '" + std::string(value) + "' is not one of 932, 1250, 1251 or 1252");
    encoding = *declared;
  }
  return encoding;
}

// Splits the same way ScriptSourceToMember does, with NULs removed before the CR check, but the
// lines are kept as UTF-8 strings instead of being encoded. A final newline yields no empty last
// line.
std::vector<std::string> SourceLines(std::string_view source) {
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    const size_t next = end == std::string_view::npos ? source.size() : end + 1;
    if (end == std::string_view::npos) end = source.size();
    std::string line(source.substr(pos, end - pos));
    std::erase(line, '\0');
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = next;
  }
  return lines;
}

}  // namespace kv::tool
