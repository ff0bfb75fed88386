#pragma once
// Script sources and their stored form. A source is text with one script line
// per text line; stored, every line ends in a NUL and the whole member is
// masked.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::tool {

enum class SourceEncoding { Utf8, Sjis };

// Text (LF or CRLF line ends) to a masked script member.
std::vector<uint8_t> ScriptSourceToMember(std::string_view source, SourceEncoding encoding);
// A masked script member back to text: NUL line ends become newlines.
std::string ScriptMemberToSource(std::span<const uint8_t> member, SourceEncoding encoding);

}  // namespace kv::tool
