#pragma once
// Script sources and their stored form. A source is text with one script line
// per text line; stored, every line ends in a NUL and the whole member is
// masked.
//
// Sources are UTF-8 (a byte-order mark at the start is allowed and dropped)
// and are converted to the game's code page (CODE_PAGE in "_config"; Shift-JIS
// unless it says otherwise), or they are already in the game's own bytes
// ("--sjis", the ".S" files) and are stored as they are. A UTF-8 source that
// is not valid UTF-8 (a Latin-1 file, say) is refused with the position of its
// first bad byte rather than mangled, and so is a character the code page
// cannot hold, with its line and column.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/text_encoding.h"

namespace kv::tool {

enum class SourceEncoding { Utf8, Sjis };

// A place in a source: 1-based line, and 1-based column counted in
// characters (code points of the UTF-8 source).
struct SourcePosition {
  size_t line = 1, column = 1;
};
// The position of byte `offset` of `source`.
SourcePosition PositionOf(std::string_view source, size_t offset);

// A character of a UTF-8 source that the game's code page cannot hold.
struct UnencodableCharacter {
  SourcePosition at;
  char32_t codePoint = 0;
  // "FILE:LINE:COLUMN: 'é' (U+00E9) cannot be written in Shift-JIS".
  std::string Message(std::string_view fileName, const TextEncoding& game) const;
};

// The code pages other than the game's that can hold the text, as a hint:
// "CODE_PAGE:1250 or CODE_PAGE:1252"; empty when none can.
std::string CodePagesHolding(std::string_view utf8, const TextEncoding& game);

// Every character of a valid UTF-8 source the game's code page cannot hold,
// in order; for `kvtool check`. Empty when the source is not valid UTF-8
// (DecodeSource says where).
std::vector<UnencodableCharacter> FindUnencodable(std::string_view utf8Source, const TextEncoding& game);

// The source as game bytes, or an error naming `fileName`, the line and the
// column of the first bad byte or unencodable character.
Result<std::string> DecodeSource(std::string_view source, SourceEncoding encoding, const TextEncoding& game,
                                 std::string_view fileName);

// Text (LF or CRLF line ends) to a masked script member.
Result<std::vector<uint8_t>> ScriptSourceToMember(std::string_view source, SourceEncoding encoding,
                                                  const TextEncoding& game = TextEncoding(),
                                                  std::string_view fileName = "script");
// A masked script member back to text: NUL line ends become newlines.
std::string ScriptMemberToSource(std::span<const uint8_t> member, SourceEncoding encoding,
                                 const TextEncoding& game = TextEncoding());

// The code page a "_config" source (or member text) declares with
// CODE_PAGE, Shift-JIS when it declares none; an error for a value the
// engine does not take.
Result<TextEncoding> DeclaredEncoding(std::string_view configText);

// The lines of a UTF-8 source as the build reads them: the byte-order mark
// and NULs dropped, LF or CRLF line ends.
std::vector<std::string> SourceLines(std::string_view source);

}  // namespace kv::tool
