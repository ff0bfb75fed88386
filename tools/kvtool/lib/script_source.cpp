#include "script_source.h"

#include <string>

#include "base/sjis.h"
#include "data/script_loader.h"

namespace kv::tool {

std::vector<uint8_t> ScriptSourceToMember(std::string_view source, SourceEncoding encoding) {
  std::string text = encoding == SourceEncoding::Utf8 ? Utf8ToSjis(source) : std::string(source);
  // A UTF-8 byte-order mark is not part of the script.
  if (encoding == SourceEncoding::Utf8 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // NULs end lines in the member, so the text cannot hold them; they go
  // before the line ends are looked at ("\r\0\n" ends a line like "\r\n").
  std::erase(text, '\0');
  std::vector<uint8_t> out;
  out.reserve(text.size() + 1);
  size_t pos = 0;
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
  MaskScript(out);
  return out;
}

std::string ScriptMemberToSource(std::span<const uint8_t> member, SourceEncoding encoding) {
  std::vector<uint8_t> plain(member.begin(), member.end());
  MaskScript(plain);
  std::string text;
  text.reserve(plain.size());
  for (uint8_t b : plain) text += b == 0 ? '\n' : static_cast<char>(b);
  return encoding == SourceEncoding::Utf8 ? SjisToUtf8(text) : text;
}

}  // namespace kv::tool
