#pragma once
// `kvtool check`: reads every script of a game as the engine would and
// reports what would go wrong when it plays, as "file:line:column: error:
// message". Pure functions over the game's files, so tests call them
// directly.
//
// A game is a source folder (scripts/, pictures/, se/, ... as `kvtool build`
// takes it) or a built folder with its kv_*.kvl archives. Scripts are checked
// line by line with the engine's own command table and line kinds; names of
// scripts, labels, pictures, sounds, voices, music and animations written
// literally in them are looked up in the game; "_config" is checked against
// the keys the engine reads.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_encoding.h"

namespace kv::tool {

enum class Severity { Error, Warning };

struct CheckDiagnostic {
  std::string file;  // as shown: "scripts/main.txt", or "kv_data.kvl:main" for a built game
  int line = 0;      // from 1; 0 for the game as a whole
  int column = 0;    // from 1, in characters; 0 for the whole line
  Severity severity = Severity::Error;
  std::string message;  // UTF-8
};

struct CheckedScript {
  std::string name;    // member name (Shift-JIS)
  std::string file;    // as shown in diagnostics
  std::string text;    // as the engine holds it: Shift-JIS lines, each ending in NUL
  std::string source;  // the UTF-8 source it came from; empty for a Shift-JIS source or a built game
};

// Member names (upper-cased Shift-JIS) of one kind of media; `known` is false
// when the game does not say (a source folder without that folder), and
// names of that kind are then not looked up.
struct MemberNames {
  bool known = false;
  std::set<std::string> names;
  bool Has(std::string_view name) const;
};

struct GameFiles {
  std::string folder;
  bool built = false;
  // In the order the engine searches them (kv_data2 before kv_data); a name
  // found earlier shadows later ones.
  std::vector<CheckedScript> scripts;
  MemberNames pictures, sounds, voices, music, animations;
};

// Reads a source folder or a built game folder; false with `error` (naming
// the folder) when it is neither.
bool ReadGameFiles(const std::string& folder, GameFiles& game, std::string& error);

std::vector<CheckDiagnostic> CheckGame(const GameFiles& game);

// Upper-cased names of the scripts the screens read as definitions rather
// than run ("view", "map", ... and the roll scripts that "roll " and
// "sroll" name); `rolls` receives the roll scripts' names alone.
std::set<std::string> DefinitionScripts(const GameFiles& game, std::set<std::string>* rolls = nullptr);

// "file:line:column: error: message".
std::string FormatDiagnostic(const CheckDiagnostic& d);
// A JSON array of {file, line, column, severity, message}.
std::string DiagnosticsJson(const std::vector<CheckDiagnostic>& diagnostics);
int CountErrors(const std::vector<CheckDiagnostic>& diagnostics);

// --- Rules other checks build on --------------------------------------------

// The characters of a UTF-8 source line the game's text encoding (its
// CODE_PAGE; Shift-JIS by default) cannot hold, and bytes that are not UTF-8
// at all.
struct EncodingProblem {
  int column = 0;          // from 1, in characters
  std::string character;   // the character as written, or empty for a bad byte
};
std::vector<EncodingProblem> CharactersOutsideEncoding(std::string_view utf8Line, const TextEncoding& game);

// The text layout of one page of the message window, fixed by the game
// configuration: where the glyphs of a text line land, and whether one runs
// past the window's rows.
struct TextLayout {
  bool windowLayout = true;  // row 0 holds the speaker's name; later rows are indented
  int columns = 0;           // half-width columns before a row wraps
  int rows = 0;              // grid rows the window shows (the window layout's from row 1)
};
struct PageCursor {
  int row = 0, column = 0;
  bool wide = false;  // "[2]": every glyph takes three columns
  // Places one glyph (one or two bytes) as the message window does; false
  // when it lands below the window's last row.
  bool Place(const TextLayout& layout, std::string_view glyph);
  void NewPage() { row = column = 0; }
  void EndOfLine() {
    column = 0;
    row += 1;
  }
};

// The distance of two words in single edits (with swapped neighbours as
// one), for "did you mean".
int EditDistance(std::string_view a, std::string_view b);

}  // namespace kv::tool
