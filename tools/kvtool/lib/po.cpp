/*
 * Reads and writes PO translation files. Parser::Run checks that the text is UTF-8 and feeds it
 * line by line to Line, which handles comments, obsolete "#~" lines and previous-string "#|" lines
 * and passes keywords and quoted continuation lines to Keyword. Keyword fills the current PoEntry,
 * and Target names the string a following quoted line extends. Finish closes an entry on a blank
 * line, on a new msgctxt or msgid after msgstr, or at the end of the text; it checks the entry and
 * refuses duplicate live keys. WritePo goes the other way, wrapping strings through WriteString
 * and Pieces, and the PoFile methods read or rewrite "Name: value" lines of the header's
 * translation.
 */
#include "po.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "base/text_encoding.h"

namespace kv::tool {

namespace {

// Strips only spaces and tabs, from both ends.
std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a quoted string that starts `s` (after blanks); `error` says
// what is wrong with it.
bool ParseQuoted(std::string_view s, std::string& out, std::string& error) {
  // Appends to out without clearing it, so callers pass an empty string.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i >= s.size() || s[i] != '"') {
    error = "a string in double quotes was expected";
    return false;
  }
  ++i;
  for (;;) {
    if (i >= s.size()) {
      error = "unterminated string";
      return false;
    }
    const char c = s[i++];
    if (c == '"') break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= s.size()) {
      error = "unterminated string";
      return false;
    }
    const char e = s[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '\\': case '"': case '\'': case '?': out += e; break;
      case 'x': {
        // At most two hex digits are taken: "\x414" is byte 0x41 followed by '4'.
        int value = 0, digits = 0;
        while (i < s.size() && HexValue(s[i]) >= 0 && digits < 2) value = value * 16 + HexValue(s[i++]), ++digits;
        if (digits == 0) {
          error = "\\x without hexadecimal digits";
          return false;
        }
        out += static_cast<char>(value);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // Up to three octal digits: "\101" is 65, "\1012" is 65 then '2'; three digits can reach
          // 511, so values above 255 are refused.
          int value = e - '0', digits = 1;
          while (i < s.size() && s[i] >= '0' && s[i] <= '7' && digits < 3) value = value * 8 + (s[i++] - '0'), ++digits;
          if (value > 255) {
            error = "octal escape out of range";
            return false;
          }
          out += static_cast<char>(value);
          break;
        }
        error = std::string("unknown escape \\") + e;
        return false;
    }
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // Only blanks may follow the closing quote.
  if (i < s.size()) {
    error = "text after the closing quote";
    return false;
  }
  return true;
}

// Where the parser is inside an entry.
enum class Field { None, PreviousContext, PreviousId, PreviousIdPlural, Context, Id, IdPlural, String };

// One object serves one parse: entry_ and the flags describe the entry being read, field_ the
// string a quoted continuation line extends, keys_ the entries already accepted.
class Parser {
 public:
  Result<PoFile> Run(std::string_view text);

 private:
  bool Line(std::string_view line);
  bool Keyword(std::string_view line, bool obsolete);
  // Messages start with the current line number; the caller turns error_ into the result.
  bool Fail(std::string message) {
    error_ = std::to_string(lineNumber_) + ": " + message;
    return false;
  }
  bool Finish();
  std::string* Target();

  PoFile file_;
  PoEntry entry_;
  // started_ says some line of the next entry, even a comment, has been seen; hasId_ and
  // hasString_ say a msgid and a msgstr have.
  bool hasId_ = false, hasString_ = false, started_ = false;
  Field field_ = Field::None;
  size_t stringIndex_ = 0;
  // Only gives continuation lines a target: PoEntry has no copy of it and Finish resets it.
  std::optional<std::string> previousIdPlural_;
  // An absent msgctxt and an empty one are different keys.
  std::set<std::pair<std::optional<std::string>, std::string>> keys_;  // msgctxt and msgid of the live entries
  int lineNumber_ = 0;
  std::string error_;
};

std::string* Parser::Target() {
  // The optionals are dereferenced unchecked: field_ is set to a field only right after that field
  // gets a value, and Finish resets field_ along with the entry.
  switch (field_) {
    case Field::PreviousContext: return &*entry_.previousContext;
    case Field::PreviousId: return &*entry_.previousId;
    case Field::PreviousIdPlural: return &*previousIdPlural_;
    case Field::Context: return &*entry_.context;
    case Field::Id: return &entry_.id;
    case Field::IdPlural: return &*entry_.idPlural;
    case Field::String: return &entry_.strings[stringIndex_];
    case Field::None: break;
  }
  return nullptr;
}

// Ends the entry being read, if any.
bool Parser::Finish() {
  // A blank line between entries or before the first one does nothing.
  if (!started_) return true;
  if (!hasId_ && !hasString_ && field_ == Field::None) {
    // Comments with no entry after them (at the end of the file).
    entry_ = PoEntry();
    started_ = false;
    return true;
  }
  // Reached, for example, by a "#| msgid" line with no msgid after it: field_ is set, so the entry
  // is not dropped as bare comments.
  if (!hasId_) return Fail("an entry without msgid");
  if (!hasString_) return Fail("msgid without msgstr");
  if (entry_.idPlural && entry_.strings.empty()) return Fail("msgid_plural without msgstr[0]");
  // Escapes can make any byte: what comes out must still be UTF-8.
  auto utf8 = [](const std::optional<std::string>& s) { return !s || !FirstInvalidUtf8(*s); };
  bool valid = utf8(entry_.context) && utf8(entry_.id) && utf8(entry_.idPlural) && utf8(entry_.previousId) &&
               utf8(entry_.previousContext);
  for (const std::string& s : entry_.strings) valid = valid && utf8(s);
  if (!valid) return Fail("a string that is not UTF-8");
  // Obsolete entries stay out of keys_, so one may repeat a live entry's key.
  if (!entry_.obsolete && !keys_.insert({entry_.context, entry_.id}).second)
    return Fail("duplicate message definition");
  file_.entries.push_back(std::move(entry_));
  entry_ = PoEntry();
  hasId_ = hasString_ = started_ = false;
  field_ = Field::None;
  previousIdPlural_.reset();
  return true;
}

bool Parser::Keyword(std::string_view line, bool obsolete) {
  // A comment or keyword after the strings starts the next entry.
  auto begin = [&] {
    // Only msgctxt and msgid call this, so msgid_plural and msgstr never open an entry; after a
    // msgstr, either one closes the previous entry first.
    if (hasString_ && !Finish()) return false;
    started_ = true;
    entry_.obsolete = entry_.obsolete || obsolete;
    return true;
  };
  std::string value, error;
  // A line that is only a quoted string extends whatever the last keyword opened, such as a second
  // line of msgid.
  if (StartsWith(line, "\"")) {
    std::string* target = Target();
    if (!target) return Fail("a string continues nothing");
    if (!ParseQuoted(line, value, error)) return Fail(error);
    *target += value;
    return true;
  }
  size_t nameEnd = 0;
  while (nameEnd < line.size() && line[nameEnd] != ' ' && line[nameEnd] != '\t' && line[nameEnd] != '"') ++nameEnd;
  // The keyword ends at a blank, tab or quote, so msgid"x" works; the string is parsed before the
  // name is checked, so an unknown keyword without a string reports the missing string.
  const std::string_view name = line.substr(0, nameEnd);
  if (!ParseQuoted(line.substr(nameEnd), value, error)) return Fail(std::string(name) + ": " + error);
  if (name == "msgctxt") {
    if (!begin()) return false;
    // msgctxt must come before msgid, and only once.
    if (entry_.context || hasId_) return Fail("msgctxt out of place");
    entry_.context = value;
    field_ = Field::Context;
  } else if (name == "msgid") {
    if (!begin()) return false;
    if (hasId_) return Fail("a second msgid");
    entry_.id = value;
    hasId_ = true;
    field_ = Field::Id;
  } else if (name == "msgid_plural") {
    if (!hasId_ || hasString_ || entry_.idPlural) return Fail("msgid_plural out of place");
    entry_.idPlural = value;
    field_ = Field::IdPlural;
  } else if (name == "msgstr" || StartsWith(name, "msgstr[")) {
    if (!hasId_) return Fail("msgstr without msgid");
    size_t index = 0;
    if (name != "msgstr") {
      // "msgstr[" plus a digit and "]" is at least nine characters; indexed forms need
      // msgid_plural.
      if (!entry_.idPlural || name.back() != ']' || name.size() < 9) return Fail("bad " + std::string(name));
      index = 0;
      for (char c : name.substr(7, name.size() - 8)) {
        // Checked before each digit, so the index never exceeds 10009 and cannot overflow.
        if (c < '0' || c > '9' || index > 1000) return Fail("bad " + std::string(name));
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      // Indices must run 0, 1, 2 in order, each equal to the count so far.
      if (index != entry_.strings.size()) return Fail(std::string(name) + " out of order");
    } else if (entry_.idPlural || hasString_) {
      return Fail("msgstr out of place");
    }
    entry_.strings.push_back(value);
    stringIndex_ = entry_.strings.size() - 1;
    hasString_ = true;
    field_ = Field::String;
  } else {
    return Fail("unknown keyword \"" + std::string(name) + "\"");
  }
  return true;
}

bool Parser::Line(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Trailing carriage returns are already gone, so CRLF files read like LF ones; a line of only
  // blanks ends the entry.
  if (Trimmed(line).empty()) return Finish();
  if (StartsWith(line, "#~")) {
    std::string_view rest = line.substr(2);
    // "#~|" lines open or extend previous strings of an obsolete entry; after a msgstr they close
    // the entry before.
    if (StartsWith(rest, "|")) {
      // A previous string of an obsolete entry: kept as a comment would be.
      rest.remove_prefix(1);
      std::string_view body = rest;
      while (!body.empty() && body[0] == ' ') body.remove_prefix(1);
      if (hasString_ && !Finish()) return false;
      started_ = true;
      entry_.obsolete = true;
      std::string value, error;
      if (StartsWith(body, "msgctxt")) {
        if (!ParseQuoted(body.substr(7), value, error)) return Fail(error);
        entry_.previousContext = value;
        field_ = Field::PreviousContext;
      } else if (StartsWith(body, "msgid_plural")) {
        if (!ParseQuoted(body.substr(12), value, error)) return Fail(error);
        previousIdPlural_ = value;
        field_ = Field::PreviousIdPlural;
      } else if (StartsWith(body, "msgid")) {
        if (!ParseQuoted(body.substr(5), value, error)) return Fail(error);
        entry_.previousId = value;
        field_ = Field::PreviousId;
      } else if (StartsWith(body, "\"")) {
        std::string* target = Target();
        // Only a previous string can be continued here, never the entry's live fields.
        if (!target || (field_ != Field::PreviousContext && field_ != Field::PreviousId &&
                        field_ != Field::PreviousIdPlural))
          return Fail("a previous string continues nothing");
        if (!ParseQuoted(body, value, error)) return Fail(error);
        *target += value;
      } else {
        return Fail("bad #~| line");
      }
      return true;
    }
    while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
    // A bare "#~" is ignored.
    if (rest.empty()) return true;
    // An obsolete line may not sit between a live entry's msgid and its msgstr.
    if (started_ && !entry_.obsolete && hasId_ && !hasString_) return Fail("an obsolete line inside an entry");
    return Keyword(rest, true);
  }
  if (line[0] == '#') {
    if (hasString_ && !Finish()) return false;
    started_ = true;
    // kind is the character after '#', a blank for a lone "#"; rest drops it and one following
    // space.
    const char kind = line.size() > 1 ? line[1] : ' ';
    std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    switch (kind) {
      case '.': entry_.extractedComments.emplace_back(rest); break;
      case ':': entry_.references.emplace_back(rest); break;
      case ',':
        // Flags are split at commas, trimmed and kept once each: "fuzzy, c-format,fuzzy" gives
        // fuzzy and c-format.
        for (size_t start = 0; start <= rest.size();) {
          const size_t comma = std::min(rest.find(',', start), rest.size());
          const std::string flag = Trimmed(rest.substr(start, comma - start));
          if (!flag.empty() && std::find(entry_.flags.begin(), entry_.flags.end(), flag) == entry_.flags.end())
            entry_.flags.push_back(flag);
          start = comma + 1;
        }
        break;
      case '|': {
        std::string value, error;
        if (StartsWith(rest, "msgctxt")) {
          if (!ParseQuoted(rest.substr(7), value, error)) return Fail(error);
          entry_.previousContext = value;
          field_ = Field::PreviousContext;
        } else if (StartsWith(rest, "msgid_plural")) {
          if (!ParseQuoted(rest.substr(12), value, error)) return Fail(error);
          previousIdPlural_ = value;
          field_ = Field::PreviousIdPlural;
        } else if (StartsWith(rest, "msgid")) {
          if (!ParseQuoted(rest.substr(5), value, error)) return Fail(error);
          entry_.previousId = value;
          field_ = Field::PreviousId;
        } else if (StartsWith(rest, "\"")) {
          // As in the "#~|" branch, only a previous string may continue, which keeps the unchecked
          // Target() below pointing at an engaged field.
          if (field_ != Field::PreviousContext && field_ != Field::PreviousId && field_ != Field::PreviousIdPlural)
            return Fail("a previous string continues nothing");
          if (!ParseQuoted(rest, value, error)) return Fail(error);
          *Target() += value;
        } else {
          return Fail("bad #| line");
        }
        break;
      }
      // "# text" loses "# " and "#text" loses "#"; WritePo writes both back as "# text".
      default:
        // "# text" and "#text": the translator's own comments.
        entry_.translatorComments.emplace_back(line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1));
        break;
    }
    return true;
  }
  // Once an obsolete entry has started, a live keyword is accepted only after its msgstr, where
  // Keyword closes it; live quoted lines are refused.
  if (entry_.obsolete && started_ && (!hasString_ || StartsWith(line, "\"")))
    return Fail("a live line inside an obsolete entry");
  return Keyword(line, false);
}

Result<PoFile> Parser::Run(std::string_view text) {
  // A leading UTF-8 byte order mark is skipped.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (const auto bad = FirstInvalidUtf8(text)) {
    // The line number is one more than the newlines before the first bad byte.
    lineNumber_ = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*bad), '\n')) + 1;
    Fail("not UTF-8 (convert the file with msgconv --to-code=UTF-8)");
    return Result<PoFile>::Fail(error_);
  }
  size_t pos = 0;
  // With <= the text after the last newline is always a line: a trailing "\n" yields an empty last
  // line, which calls Finish, and empty text is one empty line.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    ++lineNumber_;
    if (!Line(text.substr(pos, end - pos))) return Result<PoFile>::Fail(error_);
    pos = end + 1;
  }
  // Closes the last entry when no blank line follows it.
  if (!Finish()) return Result<PoFile>::Fail(error_);
  // Only UTF-8 is read: a header naming another charset means the bytes
  // above were not what they claim.
  const std::string type = file_.HeaderField("Content-Type");
  if (const size_t at = type.find("charset="); at != std::string::npos) {
    std::string charset = Trimmed(type.substr(at + 8));
    for (char& c : charset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Besides the UTF-8 and ASCII spellings, the placeholder CHARSET is accepted.
    if (charset != "UTF-8" && charset != "UTF8" && charset != "ASCII" && charset != "US-ASCII" && charset != "CHARSET")
      return Result<PoFile>::Fail("the header's charset is " + charset +
                                  "; only UTF-8 is read (convert the file with msgconv --to-code=UTF-8)");
  }
  return std::move(file_);
}

// --- Writing -------------------------------------------------------------------

size_t Columns(std::string_view utf8) {
  // Counts code points by skipping UTF-8 continuation bytes: "é" is two bytes and one column.
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Pieces of an escaped string, each a line of its own: split after every
// "\n" and, where a piece is wider than `width` columns, after its last
// blank that fits.
std::vector<std::string> Pieces(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string current;
  size_t columns = 0;
  size_t blankEnd = std::string::npos, blankColumns = 0;  // the piece up to its last blank
  // Bytes are escaped one at a time; bytes of multibyte characters pass EscapePoString unchanged,
  // and only lead bytes add columns, so a newline adds 2 and "é" adds 1.
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string escaped = EscapePoString(text.substr(i, 1));
    current += escaped;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) columns += escaped.size();
    if (text[i] == ' ') blankEnd = current.size(), blankColumns = columns;
    // With width 10, "aaaa bbbbbbb" overflows at its eleventh character, so "aaaa " becomes one
    // piece and "bbbbbbb" the next; a piece with no blank stays whole however wide it gets.
    if (columns > width && blankEnd != std::string::npos && blankEnd < current.size()) {
      lines.push_back(current.substr(0, blankEnd));
      current.erase(0, blankEnd);
      columns -= blankColumns;
      blankEnd = std::string::npos;
    }
    // A newline ends its piece right after the escaped "\n".
    if (text[i] == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      columns = 0;
      blankEnd = std::string::npos;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

void WriteString(std::string& out, std::string_view prefix, std::string_view keyword, std::string_view value) {
  constexpr size_t kWidth = 79;
  const std::string escaped = EscapePoString(value);
  // A newline at the very end alone does not force the multi-line form.
  const bool innerNewline = value.find('\n') != std::string_view::npos && value.find('\n') + 1 < value.size();
  // The 3 counts the space and the two quotes.
  if (!innerNewline && Columns(prefix) + keyword.size() + 3 + Columns(escaped) <= kWidth) {
    out.append(prefix).append(keyword).append(" \"").append(escaped).append("\"\n");
    return;
  }
  // The multi-line form starts with an empty string, then puts each piece on its own quoted line,
  // sized so the prefix and quotes still fit in 79 columns.
  out.append(prefix).append(keyword).append(" \"\"\n");
  for (const std::string& piece : Pieces(value, kWidth - 2 - Columns(prefix)))
    out.append(prefix).append("\"").append(piece).append("\"\n");
}

}  // namespace

bool PoEntry::Fuzzy() const { return std::find(flags.begin(), flags.end(), "fuzzy") != flags.end(); }

// fuzzy is removed wherever it stands and, when set, put first, so it appears at most once.
void PoEntry::SetFuzzy(bool fuzzy) {
  std::erase(flags, std::string("fuzzy"));
  if (fuzzy) flags.insert(flags.begin(), "fuzzy");
}

PoEntry* PoFile::Header() {
  return !entries.empty() && entries[0].IsHeader() ? &entries[0] : nullptr;
}
const PoEntry* PoFile::Header() const {
  return !entries.empty() && entries[0].IsHeader() ? &entries[0] : nullptr;
}

// Returns the trimmed rest of the first line starting with name and a colon, matched
// case-sensitively; empty when there is no header or no such line.
std::string PoFile::HeaderField(std::string_view name) const {
  const PoEntry* header = Header();
  if (!header) return {};
  const std::string_view text = header->Translation();
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':')
      return Trimmed(line.substr(name.size() + 1));
    start = end + 1;
  }
  return {};
}

void PoFile::SetHeaderField(std::string_view name, std::string_view value) {
  // A file without a header gets one, with an empty translation, as its first entry.
  if (!Header()) {
    PoEntry header;
    header.strings.emplace_back();
    entries.insert(entries.begin(), std::move(header));
  }
  std::string& text = Header()->strings[0];
  const std::string line = std::string(name) + ": " + std::string(value) + "\n";
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view current = std::string_view(text).substr(start, end - start);
    if (current.size() > name.size() && current.substr(0, name.size()) == name && current[name.size()] == ':') {
      // Replaces the old line with its newline; a last line that had none gets one from line.
      text.replace(start, std::min(end + 1, text.size()) - start, line);
      return;
    }
    start = end + 1;
  }
  // Puts the new field on a line of its own.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += line;
}

// A fresh Parser per call, since its state covers one text.
Result<PoFile> ParsePo(std::string_view text) { return Parser().Run(text); }

std::string EscapePoString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      default:
        // Other control bytes and DEL become three octal digits, byte 1 as "\001" and DEL as
        // "\177", which ParseQuoted reads back.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          const char digits[] = {'\\', static_cast<char>('0' + ((c >> 6) & 7)), static_cast<char>('0' + ((c >> 3) & 7)),
                                 static_cast<char>('0' + (c & 7))};
          out.append(digits, 4);
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string WritePo(const PoFile& file) {
  std::string out;
  bool first = true;
  for (const PoEntry& e : file.entries) {
    // Entries are separated by one blank line, which Line reads as the end of an entry.
    if (!first) out += '\n';
    first = false;
    // An empty translator comment is written as a bare "#".
    for (const auto& c : e.translatorComments) out += c.empty() ? "#\n" : "# " + c + "\n";
    for (const auto& c : e.extractedComments) out += "#. " + c + "\n";
    for (const auto& r : e.references) out += "#: " + r + "\n";
    if (!e.flags.empty()) {
      out += "#, ";
      for (size_t i = 0; i < e.flags.size(); ++i) out += (i ? ", " : "") + e.flags[i];
      out += '\n';
    }
    // "#~| " is read back by Line as a previous string of an obsolete entry.
    const std::string previous = e.obsolete ? "#~| " : "#| ";
    if (e.previousContext) WriteString(out, previous, "msgctxt", *e.previousContext);
    if (e.previousId) WriteString(out, previous, "msgid", *e.previousId);
    const std::string prefix = e.obsolete ? "#~ " : "";
    if (e.context) WriteString(out, prefix, "msgctxt", *e.context);
    WriteString(out, prefix, "msgid", e.id);
    if (e.idPlural) {
      WriteString(out, prefix, "msgid_plural", *e.idPlural);
      // One msgstr[i] per translation, in the order Keyword requires.
      for (size_t i = 0; i < e.strings.size(); ++i)
        WriteString(out, prefix, "msgstr[" + std::to_string(i) + "]", e.strings[i]);
    } else {
      // An entry with no translations still gets an empty msgstr, which Finish requires on reading
      // it back.
      WriteString(out, prefix, "msgstr", e.strings.empty() ? std::string_view() : std::string_view(e.strings[0]));
    }
  }
  return out;
}

}  // namespace kv::tool
