#pragma once
// `kvtool text export` and `kvtool text import`: a game's text as a PO file
// for translators, and the translation written back into the sources.
//
// What a player reads is exported, one entry per script line, in script
// order: text lines, speaker lines (">Name"), the options of "select"
// groups ("{text", "{(condition)text"), save titles ("*stitle text"),
// string slots ("*string n text", unless a "call $n" or "chain $n" uses the
// slot as a script name) and the credit lines of roll scripts. Names shown
// through string slots (">＄１", "{$3") are not text of their own. Every
// entry's msgctxt is its key (GameText::key: the script, the nearest label
// above and a count where a text repeats under it), its reference the file
// and line, the speaker of a text line's page is an extracted comment ("#. Keeper"),
// the reference the file and line. Only the part a translator changes is
// the msgid: the text after ">" or after the keyword, the option's label
// after its condition.
//
// The import finds each line's entry by its key and original (or, in files
// keyed "SCRIPT:LINE", by its line) and keeps the original for untranslated
// and fuzzy entries and for lines whose original changed since the export. A translation is refused, with the
// place in the written source, when the game's code page cannot hold one of
// its characters, when it is longer than the engine keeps (an option's
// label 64 bytes, a title or a string slot 63) or when it would change the
// kind of its line (a text line that starts with "*", a name with a line
// break). A text line's translation may run over several lines. The speaker
// names of the game configuration's NAME entries follow their translation,
// so name plates and colours stay with the speaker.

#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "po.h"

namespace kv::tool {

enum class TextKind { Line, Speaker, Option, Title, StringSlot, Credit };

struct GameText {
  std::string script;  // member name (UTF-8)
  std::string file;    // as the reference shows it: "scripts/prologue.txt"
  int line = 0;        // from 1
  TextKind kind = TextKind::Line;
  int slot = -1;       // StringSlot: the slot's number
  std::string speaker; // Line: the speaker of its page (UTF-8), if any
  size_t start = 0;    // where the text begins in its line (bytes)
  std::string text;    // UTF-8
  // The entry's key: "SCRIPT:LABEL" (the nearest label above the line;
  // "SCRIPT" above the first), with "#N" for the N-th entry of the same
  // text under that label. Lines added or removed elsewhere change no key.
  std::string key;
  std::string Context() const { return key.empty() ? LineContext() : key; }
  // The key of PO files written before keys named labels: "SCRIPT:LINE".
  std::string LineContext() const { return script + ":" + std::to_string(line); }
};

// The texts of one script, given its lines in UTF-8. `credits` reads it as
// a roll script; `nameSlots` are the string slots that hold script names.
std::vector<GameText> ScriptTexts(const std::string& script, const std::string& file,
                                  const std::vector<std::string>& lines, bool credits,
                                  const std::set<int>& nameSlots);

// Every text of a game (a source folder or a built one), in the order the
// engine searches its scripts; the game configuration and the definition
// scripts other than roll scripts have none.
std::vector<GameText> GameTexts(const GameFiles& game);

struct MergeCounts {
  int same = 0;          // translations carried over as they were
  int fuzzy = 0;         // translations of a changed original, now fuzzy
  int untranslated = 0;  // entries without a translation (new or never translated)
  int obsolete = 0;      // translations of originals that are gone, kept as obsolete entries
};

// The PO file of the texts: a new one with a header for `language`, or,
// given the older PO file, its translations carried over as msgmerge does
// (the same original keeps its translation; a changed one gets the nearest
// old translation marked fuzzy, the old original as "#| msgid").
PoFile TextsToPo(const std::vector<GameText>& texts, const std::string& project, const std::string& language,
                 const PoFile* old = nullptr, MergeCounts* counts = nullptr);

struct ImportSummary {
  int translated = 0, fuzzy = 0, untranslated = 0;
  int stale = 0;                      // of the untranslated: the source changed since the export
  std::vector<std::string> errors;    // "FILE:LINE:COLUMN: message"
  std::vector<std::string> notes;     // name plates renamed, ...
};

// Writes the translated source folder `outDir` (a copy of `srcDir` with the
// translated scripts); nothing is written when there is an error. `poName`
// is the PO file's name for messages.
bool ImportTranslations(const std::string& srcDir, const PoFile& po, const std::string& poName,
                        const std::string& outDir, ImportSummary& summary, std::string& error);

// The "text" command of kvtool.
int TextCommand(const std::vector<std::string>& args);

}  // namespace kv::tool
