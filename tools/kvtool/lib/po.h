#pragma once
// GNU gettext PO files, as translators' tools (Poedit, Weblate, Lokalize,
// OmegaT, msgfmt, msgmerge) read and write them.
//
// An entry is a block of lines separated from the next by a blank line:
//
//   # translator's own comment
//   #. comment from the tool that extracted the text
//   #: reference (file:line)
//   #, fuzzy
//   #| msgid "the original this translation was made for"
//   msgctxt "context"
//   msgid "original"
//   msgstr "translation"
//
// Strings are in double quotes with C escapes (\\ \" \n \t and the rest);
// a string may go on over further lines of quoted pieces, which are joined.
// Entries no longer in the source are kept by msgmerge as obsolete ones,
// their keyword lines behind "#~". The entry with an empty msgid and no
// context is the header: "Field: value\n" lines, among them the
// Content-Type with the charset. Only UTF-8 files are read (msgconv
// converts others). Plural entries (msgid_plural, msgstr[n]) are read and
// written back but carry no meaning here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv::tool {

struct PoEntry {
  std::vector<std::string> translatorComments;  // "# text"
  std::vector<std::string> extractedComments;   // "#. text"
  std::vector<std::string> references;          // "#: text", one per line as written
  std::vector<std::string> flags;               // "#, fuzzy, c-format" -> {"fuzzy", "c-format"}
  std::optional<std::string> previousContext;   // "#| msgctxt"
  std::optional<std::string> previousId;        // "#| msgid"
  std::optional<std::string> context;           // msgctxt
  std::string id;                               // msgid
  std::optional<std::string> idPlural;          // msgid_plural
  std::vector<std::string> strings;             // msgstr, or msgstr[0], msgstr[1], ...
  bool obsolete = false;                        // "#~"

  bool IsHeader() const { return !context && id.empty() && !obsolete; }
  bool Fuzzy() const;
  void SetFuzzy(bool fuzzy);
  // The translation (msgstr, or msgstr[0]); empty when untranslated.
  std::string_view Translation() const { return strings.empty() ? std::string_view() : strings[0]; }
};

struct PoFile {
  std::vector<PoEntry> entries;  // the header, when there is one, first

  PoEntry* Header();
  const PoEntry* Header() const;
  // A header field's value ("Language"), empty when absent.
  std::string HeaderField(std::string_view name) const;
  // Sets or adds a header field (adding the header entry when missing).
  void SetHeaderField(std::string_view name, std::string_view value);
};

// Reads a PO file; the error names the line: "12: unterminated string".
Result<PoFile> ParsePo(std::string_view text);

// Writes it as gettext does: long strings and strings with newlines are
// split over several lines, none wider than 79 columns where a blank allows.
std::string WritePo(const PoFile& file);

// A string in PO quotes with its escapes, without the quotes.
std::string EscapePoString(std::string_view text);

}  // namespace kv::tool
