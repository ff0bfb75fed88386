/*
 * Checks a game's scripts against the engine's limits and against the game's own scripts, labels,
 * pictures, sounds, music and animations, and reports each problem as a file, line, column,
 * severity and message. ReadGameFiles fills a GameFiles either from a source folder (scripts/, an
 * optional scripts2/ and the media folders) or from a built game's archive indexes. CheckGame then
 * runs a Checker over it: one script is kept per upper-cased name, _config is checked first to
 * learn the layout, encoding and speakers, and every other script is walked line by line. Story
 * scripts also get a simulated page cursor, window state, block pairing and reachability tracking,
 * all reset at each script. The sorted diagnostics can be printed as text or JSON, and CountErrors
 * counts the errors among them.
 */
#include "check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "base/files.h"
#include "base/json_writer.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "graphics/stage.h"
#include "logic/expressions.h"
#include "save/save_format.h"
#include "game_builder.h"
#include "operand_check.h"
#include "read_marks.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script_source.h"
#include "text/message_window.h"

namespace kv::tool {

namespace fs = std::filesystem;

// The asked name is upper-cased before the lookup, so it matches only entries stored upper-cased,
// which is how AddNames stores them.
bool MemberNames::Has(std::string_view name) const { return names.count(UpperSjis(name)) != 0; }

// --- Rules -------------------------------------------------------------------

std::vector<EncodingProblem> CharactersOutsideEncoding(std::string_view line, const TextEncoding& game) {
  // Each problem carries a 1-based character column, not a byte offset, so a UTF-8 editor can jump
  // to it.
  std::vector<EncodingProblem> problems;
  int column = 1;
  // The column advances once per character, while i advances by that character's byte length
  // inside the body.
  for (size_t i = 0; i < line.size(); ++column) {
    const auto b = static_cast<uint8_t>(line[i]);
    // The byte length comes from the lead byte's high bits, as UTF-8 defines. For example, 0xE3 >>
    // 4 == 14 gives 3 bytes. A stray continuation byte (0x80 to 0xBF) or a lead byte of 0xF8 or
    // above matches no pattern and gets 0, which marks it invalid.
    const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the line fails here, before any byte past the end is read.
    bool valid = length != 0 && i + length <= line.size();
    // Every byte after the lead must be a continuation byte of the form 10xxxxxx; the first one
    // that is not ends the check.
    for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<uint8_t>(line[i + k]) & 0xC0) == 0x80;
    // A bad byte is reported with an empty character, which CheckScript turns into its "not UTF-8"
    // message. Stepping only one byte lets the next byte be judged on its own.
    if (!valid) {
      problems.push_back({column, {}});
      i += 1;
      continue;
    }
    const std::string_view character = line.substr(i, length);
    // ASCII characters are never tested: only multi-byte characters are run through the game's
    // encoder, and a failing one is reported with its text.
    if (length > 1 && game.Encode(character).failure) problems.push_back({column, std::string(character)});
    i += length;
  }
  return problems;
}

bool PageCursor::Place(const TextLayout& layout, std::string_view glyph) {
  // As the message window places a glyph: a row wraps at the last column
  // (closing punctuation may hang two columns past it); in the window layout
  // the first text row is row 1 and every row after a wrap or a line starts
  // one full-width character in, except before an opening bracket.
  const uint16_t code = glyph.size() >= 2
                            ? static_cast<uint16_t>(static_cast<uint8_t>(glyph[0]) << 8 | static_cast<uint8_t>(glyph[1]))
                            : static_cast<uint8_t>(glyph[0]);
  // In the window layout row 0 is never written, so the first glyph of a page moves the cursor to
  // row 1. This is why TextLine reports one row fewer for that layout.
  if (layout.windowLayout && column == 0 && row == 0) row = 1;
  // The glyph code is the first two bytes read big-endian, or the single byte. A no-break glyph
  // may sit two columns further. For example, with 20 columns an ordinary glyph at column 20
  // wraps, while a no-break one wraps only from column 22.
  const int wrapAt = IsNoBreak(code) ? layout.columns + 2 : layout.columns;
  if (column >= wrapAt) {
    column = 0;
    row += 1;
  }
  // The indent is 2 byte columns, one full-width character. The two codes tested here keep column
  // 0.
  if (layout.windowLayout && column == 0 && row != 0 && code != 0x8175 && code != 0x8169) column = 2;
  // Whether the glyph fits is decided on the row it lands on, before the column advances, so a
  // glyph that starts on the last row still fits.
  const bool fits = row < layout.rows;
  // With wide text in the window layout every glyph takes 3 columns; otherwise it takes its byte
  // count, 1 or 2.
  column += (wide && layout.windowLayout) ? 3 : static_cast<int>(glyph.size());
  return fits;
}

// Computes the optimal-string-alignment distance: the number of insertions, deletions,
// substitutions and swaps of two neighbouring bytes needed to turn one string into the other. It
// runs in O(n·m) time and memory over bytes, not characters.
int EditDistance(std::string_view a, std::string_view b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  // The first column and row hold the cost of deleting or inserting a whole prefix, e.g. d[3][0] =
  // 3.
  for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // This is the swap case. "gra" against "rga" costs 1 here instead of 2 substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

namespace {

// The nearest of `candidates` to `word`, when it is near enough to be a slip.
std::string Nearest(std::string_view word, const std::vector<std::string>& candidates) {
  // Starting at 3 accepts only distances 0 to 2. Ties keep the earlier candidate, and an empty
  // result means no suggestion.
  std::string best;
  int bestDistance = 3;
  for (const auto& c : candidates) {
    const int distance = EditDistance(word, c);
    // A distance as large as the longer string is no slip. "ab" against "xy" is 2, equal to the
    // length, so it is rejected.
    if (distance < bestDistance && distance < static_cast<int>(std::max(word.size(), c.size()))) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

// Shift-JIS text is turned into UTF-8 for messages, which are written in UTF-8.
std::string Quoted(std::string_view sjis) { return "\"" + SjisToUtf8(sjis) + "\""; }

// "; CODE_PAGE:1252 in _config would hold it", or nothing.
std::string CodePageHint(const std::string& utf8, const TextEncoding& game) {
  // CodePagesHolding names the code pages that could write the character; an empty answer adds
  // nothing to the message.
  const std::string pages = CodePagesHolding(utf8, game);
  return pages.empty() ? std::string() : "; " + pages + " in _config would hold it";
}

// The column (from 1, in characters) of byte `offset` of a Shift-JIS line.
int ColumnOf(std::string_view line, size_t offset) {
  int column = 1;
  // CharLength steps over whole Shift-JIS characters, so a two-byte character counts as one
  // column. An offset past the end stops at the line's length.
  for (size_t i = 0; i < offset && i < line.size(); i += CharLength(line, i)) ++column;
  return column;
}

// An offset at or past the end gives an empty view instead of the out_of_range that substr would
// throw.
std::string_view From(std::string_view line, size_t byte) { return byte < line.size() ? line.substr(byte) : std::string_view(); }

std::string_view NameOf(std::string_view operand) { return PictureNameOf(operand); }

// Everything before the first comma, or the whole operand when there is none.
std::string_view FirstField(std::string_view operand) { return operand.substr(0, operand.find(',')); }

// Definition scripts are read by the screens that use them, not run.
constexpr const char* kDefinitionScripts[] = {"VIEW", "MAP", "MAPCTRL", "SYS_FLASHBAK", "EFFECT", "SELTREE", "ENDROLL"};

// Holds the state of one run over a GameFiles. Run fills the script index, then CheckConfig and
// CheckScript push diagnostics into out_, which Run hands back.
class Checker {
 public:
  explicit Checker(const GameFiles& game) : game_(game) {}

  std::vector<CheckDiagnostic> Run();

 private:
  // One line of a script: the script it comes from, its 1-based number and its bytes. Column
  // offsets are byte offsets into text.
  struct Line {
    const CheckedScript* script;
    int number;
    std::string_view text;
  };
  // A byte offset of npos gives column 0, which FormatDiagnostic leaves out of the printed
  // position.
  void Add(const Line& at, size_t offset, Severity severity, const std::string& message) {
    out_.push_back({at.script->file, at.number, offset == std::string::npos ? 0 : ColumnOf(at.text, offset), severity,
                    message});
  }

  const CheckedScript* FindScript(std::string_view name) const;
  // The script's labels, indexed the first time they are asked for: a
  // game's checking stays linear however many jumps and labels it has.
  int32_t FindLabel(const CheckedScript& script, std::string_view label);
  void CheckConfig(const CheckedScript* config);
  void CheckScript(const CheckedScript& script, bool story);
  void StoryLine(const Line& at, std::string_view line, bool conditional);
  void Speaker(const Line& at, std::string_view name);
  void Assignments(const Line& at, std::string_view text);
  void Command(const Line& at, std::string_view line, bool conditional);
  void TextLine(const Line& at);
  void NameLimits(const Line& at, size_t operandAt, const CommandSpec& entry, const CommandLine& command);
  void InlineCode(const Line& at, size_t open, std::string_view body);
  void NeedLabel(const Line& at, size_t offset, const CheckedScript& in, std::string_view label);
  void NeedScript(const Line& at, size_t offset, std::string_view name, std::string_view label, bool hasLabel);
  void NeedPicture(const Line& at, size_t offset, std::string_view name);
  void NeedStandingPicture(const Line& at, size_t offset, std::string_view name);
  void NeedGraPicture(const Line& at, size_t offset, std::string_view operand);
  void NeedSound(const Line& at, size_t offset, std::string_view name, bool voice);
  void NeedMember(const Line& at, size_t offset, const MemberNames& kind, std::string_view name, const char* what,
                  Severity severity = Severity::Error);
  void BlockLine(const Line& at);
  void NewPage() {
    cursor_.NewPage();
    overflowShown_ = false;
  }
  TextLayout Layout() const;

  // Read only, and it must outlive the Checker: effective_, byName_ and labels_ point into its
  // scripts.
  const GameFiles& game_;
  std::vector<CheckDiagnostic> out_;
  std::vector<const CheckedScript*> effective_;
  std::unordered_map<std::string, const CheckedScript*> byName_;  // upper-cased names of effective_
  // Keyed by script address, which stays fixed because game_ is never changed during a run.
  std::unordered_map<const CheckedScript*, LabelTable> labels_;
  std::set<std::string> definitions_;  // upper-cased names of definition scripts
  GameConfig config_;
  bool haveConfig_ = false;

  // Per story script.
  PageCursor cursor_;
  // fullScreen_ picks the layout for Layout(); windowOpen_ decides whether text or a speaker
  // starts a new page; overflowShown_ limits the overflow error to one per page.
  bool fullScreen_ = false, windowOpen_ = false, overflowShown_ = false;
  int jumpLine_ = 0;  // the line of the last unconditional jump not yet followed by a way in
  int plainBlock_ = 0;  // the first "{" not yet closed by a "}"
  std::map<std::string, int> namedBlocks_;  // "{:name" heads waiting for "}:name"
};

}  // namespace

// When rolls is given, it also receives the roll-script names alone. Duplicate script names are
// scanned only at their first occurrence, the same one Run keeps.
std::set<std::string> DefinitionScripts(const GameFiles& game, std::set<std::string>* rolls) {
  std::set<std::string> names(std::begin(kDefinitionScripts), std::end(kDefinitionScripts));
  // Roll scripts are definitions too: the scripts "roll " and "sroll" name.
  std::set<std::string> seen;
  for (const CheckedScript& s : game.scripts) {
    if (!seen.insert(UpperSjis(s.name)).second) continue;
    for (std::string_view line : ScriptLines(s.text)) {
      const CommandLine command = ParseCommand(line);
      // Only commands whose operand names a roll script add a name; unparsed lines and all other
      // commands are skipped.
      if (!command || command.entry->names != OperandKind::RollScript) continue;
      const std::string name = UpperSjis(NameOf(command.operand));
      names.insert(name);
      if (rolls) rolls->insert(name);
    }
  }
  return names;
}

namespace {

const CheckedScript* Checker::FindScript(std::string_view name) const {
  // Names compare upper-cased, so "Start" and "START" find the same script.
  const auto found = byName_.find(UpperSjis(name));
  return found == byName_.end() ? nullptr : found->second;
}

int32_t Checker::FindLabel(const CheckedScript& script, std::string_view label) {
  auto found = labels_.find(&script);
  // The table is built on the first lookup for a script and reused for every later jump to it.
  if (found == labels_.end())
    found = labels_.emplace(&script, LabelTable({reinterpret_cast<const uint8_t*>(script.text.data()),
                                                 script.text.size()})).first;
  return found->second.Find(label);
}

std::vector<CheckDiagnostic> Checker::Run() {
  std::set<std::string> seen;
  // The first script of a name wins. ReadGameFiles reads scripts2 before scripts, so a script in
  // scripts2 shadows one of the same name in scripts.
  for (const CheckedScript& s : game_.scripts)
    if (seen.insert(UpperSjis(s.name)).second) {
      effective_.push_back(&s);
      byName_.emplace(UpperSjis(s.name), &s);
    }
  definitions_ = DefinitionScripts(game_);

  const CheckedScript* config = FindScript("_config");
  // _config is checked first, because CheckConfig fills config_, whose encoding, layout and
  // speakers the story checks use.
  CheckConfig(config);
  for (const CheckedScript* s : effective_) {
    if (s == config) continue;
    // Definition scripts are still checked for size, encoding and line length, but are not walked
    // as story.
    CheckScript(*s, definitions_.count(UpperSjis(s->name)) == 0);
  }
  // A source tree gets its read marks from the build; a built game without
  // any never stops skipping at unread text.
  if (game_.built && !effective_.empty()) {
    // Read marks are looked for in every script; one script with marks is enough to drop the
    // warning.
    bool marks = false;
    for (const CheckedScript* s : effective_) {
      std::vector<std::string> lines;
      for (std::string_view line : ScriptLines(s->text)) lines.emplace_back(line);
      marks = marks || HasReadMarks(lines);
    }
    if (!marks)
      out_.push_back({JoinPath(game_.folder, "kv_data.kvl"), 0, 0, Severity::Warning,
                      "the game has no read marks (\"*mark N\"): skipping never stops at unread text; kvtool build "
                      "gives every page one unless --no-read-marks"});
  }
  // Only file and line are compared. The stable sort keeps diagnostics of the same line in the
  // order they were added, so a line's messages stay left to right as found.
  std::stable_sort(out_.begin(), out_.end(), [](const CheckDiagnostic& a, const CheckDiagnostic& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  // The diagnostics are moved out of the Checker; CheckGame builds a new Checker for each call.
  return std::move(out_);
}

// --- _config -----------------------------------------------------------------

void Checker::CheckConfig(const CheckedScript* config) {
  if (!config) {
    const std::string where = game_.built ? JoinPath(game_.folder, "kv_data.kvl") : JoinPath(game_.folder, "scripts");
    out_.push_back({where, 0, 0, Severity::Error,
                    "the game has no \"_config\" script: the title, the message window, the text layout and the "
                    "speakers all stay zero (see games/demo/scripts/_config.txt)"});
    return;
  }
  // The whole script is parsed once for the values used later; each line is parsed again alone
  // below, only to place errors on it.
  const ConfigResult parsed = ParseGameConfig(config->text);
  config_ = parsed.config;
  haveConfig_ = true;
  const std::vector<std::string> keys = ConfigKeys();
  const auto lines = ScriptLines(config->text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const Line at{config, static_cast<int>(i) + 1, line};
    // Nothing after an END line is checked.
    if (UpperSjis(line) == "END") break;
    // Blank lines and lines starting with ";" or "*" set nothing and are skipped.
    if (line.empty() || line[0] == ';' || line[0] == '*') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      Add(at, 0, Severity::Warning, "a line without \":\" sets nothing (settings are KEY:value)");
      continue;
    }
    const std::string key = UpperSjis(line.substr(0, colon));
    // An empty form means the key is unknown. Nearest then suggests a known key within two edits,
    // e.g. "TITEL" leads to a suggestion of "TITLE" when that key is in ConfigKeys.
    const std::string form = ConfigKeyForm(key);
    if (form.empty()) {
      const std::string near = Nearest(key, keys);
      Add(at, 0, Severity::Error,
          "unknown key " + Quoted(key) + (near.empty() ? "; the engine ignores it" : "; did you mean \"" + near + "\"?"));
      continue;
    }
    const std::string one = std::string(line);
    // Parsing the line alone ties a value error to this line; the parsed values themselves are not
    // kept.
    const ConfigResult alone = ParseGameConfig(one);
    if (alone.error) {
      // The bad field is looked for after the colon. When it cannot be found, the column falls
      // back to the first byte after the colon.
      const size_t field = line.find(alone.error->text, colon + 1);
      Add(at, field == std::string_view::npos ? colon + 1 : field, Severity::Error,
          key + ": " +
              (alone.error->text.empty() ? std::string("a number is missing")
                                         : Quoted(alone.error->text) + " is not a whole number") +
              "; expected " + form);
      continue;
    }
    for (const ConfigRefusal& refused : alone.refused)
      Add(at, colon + 1, Severity::Error, refused.Message() + " by the engine");
    if (key == "NAME") {
      const auto number = ParseStrictInt(CsvField(line.substr(colon + 1), 0));
      // Speaker numbers must lie in 1 to kSpeakerCount - 1; any other number gets this warning and
      // skips the plate check.
      if (number && (*number < 1 || *number >= kSpeakerCount))
        Add(at, colon + 1, Severity::Warning, "speakers are numbered 1 to 59; this entry is never used");
      // Plates load from np01 up to the first one missing.
      if (number && *number >= 1 && *number < kSpeakerCount && game_.pictures.known) {
        // For NAME:3 the plates np01, np02 and np03 are checked in order. Only the first missing
        // one is reported, because the engine stops loading plates there. The check is skipped
        // when the picture names are unknown.
        for (int k = 1; k <= *number; ++k) {
          char plate[8];
          std::snprintf(plate, sizeof plate, "np%02d", k);
          if (game_.pictures.Has(plate)) continue;
          Add(at, colon + 1, Severity::Warning,
              std::string("no name plate picture \"") + plate + "\": speaker " + std::to_string(*number) +
                  " shows no plate (plates are read from np01 up to the first one missing)");
          break;
        }
      }
    }
  }
}

// --- Scripts -----------------------------------------------------------------

TextLayout Checker::Layout() const {
  // The full-screen layout uses the second pair of character limits and has no unused first row;
  // the window layout uses the first pair.
  if (fullScreen_) return {false, config_.mojiMax2X, config_.mojiMax2Y};
  return {true, config_.mojiMaxX, config_.mojiMaxY};
}

void Checker::CheckScript(const CheckedScript& script, bool story) {
  // This is checked on the member bytes, the form the script takes in the game, not on the source
  // file's size.
  if (script.text.size() > static_cast<size_t>(kScriptBufferSize))
    out_.push_back({script.file, 1, 0, Severity::Error,
                    "the script takes " + std::to_string(script.text.size()) + " bytes in the game; the engine's " +
                        "script buffer holds " + std::to_string(kScriptBufferSize) +
                        " and it refuses to load a longer one (split it into scripts that *chain on)"});
  // The Checker is reused for every script, so all per-script state is reset here; otherwise a
  // block or jump from one script would be reported in the next.
  cursor_ = {};
  fullScreen_ = windowOpen_ = overflowShown_ = false;
  jumpLine_ = plainBlock_ = 0;
  namedBlocks_.clear();
  const auto lines = ScriptLines(script.text);
  // source is empty for Shift-JIS sources and built games, so only UTF-8 sources get the encoding
  // check. It assumes source lines and member lines match one to one.
  const std::vector<std::string> source = SourceLines(script.source);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line at{&script, static_cast<int>(i) + 1, lines[i]};
    if (i < source.size())
      for (const EncodingProblem& p : CharactersOutsideEncoding(source[i], config_.encoding))
        out_.push_back({script.file, at.number, p.column, Severity::Error,
                        p.character.empty() ? "a byte that is not UTF-8 text (save the file as UTF-8)"
                                            : "\"" + p.character + "\" cannot be written in " +
                                              config_.encoding.Name() + ", the game's text encoding" +
                                              CodePageHint(p.character, config_.encoding)});
    // A line that fills or passes the engine's line buffer gets one error, and no other check
    // reads it.
    if (at.text.size() >= static_cast<size_t>(kLineBufferSize)) {
      // One mistake a line is enough: the rest of so long a line is not read.
      Add(at, std::string::npos, Severity::Error,
          "the line is " + std::to_string(at.text.size()) + " bytes long; the engine reads at most " +
              std::to_string(kLineBufferSize - 1) + " bytes of a line and drops the rest");
      continue;
    }
    // Non-story scripts get only the checks above.
    if (story) StoryLine(at, at.text, false);
  }
  if (!story) return;
  // Only the first unclosed plain "{" is kept, so this error is given at most once per script.
  if (plainBlock_ != 0)
    out_.push_back({script.file, plainBlock_, 1, Severity::Error,
                    "\"{\" without a \"}\" after it: reached by the script, it skips to the end of the script"});
  // Each named block left open is reported at its opening line, in order of name.
  for (const auto& [name, line] : namedBlocks_)
    out_.push_back({script.file, line, 1, Severity::Error,
                    "\"{:" + SjisToUtf8(name) + "\" without a \"}:" + SjisToUtf8(name) + "\" after it"});
}

void Checker::StoryLine(const Line& at, std::string_view line, bool conditional) {
  const char first = line.empty() ? '\0' : line[0];
  // A jump leaves the line after it unreachable unless a label or block line follows. Blanks,
  // comments and labels neither warn nor clear the state; the warning is given once, and jumpLine_
  // is then cleared.
  if (jumpLine_ != 0 && first != '\0' && first != ';' && first != ':' && first != '{' && first != '}') {
    Add(at, 0, Severity::Warning,
        "this line is never reached: line " + std::to_string(jumpLine_) + " jumps away and no label leads here");
    jumpLine_ = 0;
  }
  switch (first) {
    case '\0':
      // A blank line ends a text line, so the cursor moves one row down.
      cursor_.row += 1;
      return;
    case ':':
      // Arrived at by a jump: what the window holds is not known here.
      jumpLine_ = 0;
      // A label starts a new page: after a jump to it, the window's earlier contents are not
      // known.
      NewPage();
      return;
    case ';':
      return;
    case '!':
      Assignments(at, line.substr(1));
      return;
    case '=':
      return;
    case '{':
    case '}':
      // A block line may be reached by a skip from elsewhere, so it also clears the jump state and
      // starts a new page.
      jumpLine_ = 0;
      NewPage();
      BlockLine(at);
      return;
    case '\\':
    case '~':
    case '+':
      NewPage();
      return;
    case '>':
      // A speaker line opens the window with a fresh page, unless the window is already open or
      // the full-screen layout is in use.
      if (!fullScreen_ && !windowOpen_) {
        NewPage();
        windowOpen_ = true;
      }
      Speaker(at, line.substr(1));
      return;
    case '*':
    case '@':
      Command(at, line, conditional);
      return;
    default:
      TextLine(at);
      return;
  }
}

// The window shows a speaker's plate and colour only for names of the
// configuration's NAME table; any other name shows nothing at all. Names
// from the string slots (the hero's) are the player's to choose.
void Checker::Speaker(const Line& at, std::string_view name) {
  // Nothing is checked without a parsed _config, for empty names, or for names taken from string
  // slots ("[$" or the slot mark), which only the player sets.
  if (!haveConfig_ || name.empty() || name.starts_with("[$") || name.starts_with("\x81\x90")) return;
  for (const kv::Speaker& s : config_.speakers)
    if (s.defined && s.name == name) return;
  Add(at, 1, Severity::Warning,
      "the speaker " + Quoted(name) + " has no NAME entry in _config: the window shows neither a name plate nor " +
          "the name (add NAME:n," + SjisToUtf8(name) + ",GGG and a plate picture npNN)");
}

// Assignments as the engine runs them ("!" lines and "calc "): blanks and
// case do not matter; each part is a target (a letter and its fixed-width
// index), one byte, and an expression. The expression is evaluated over
// scratch cells to find where the engine would stop reading it: a byte that
// is no part of an expression makes the whole value 0, a stop character
// drops the rest of the part.
void Checker::Assignments(const Line& at, std::string_view text) {
  // base is where text starts within the whole line, so positions in plain can be mapped back to
  // line columns.
  const size_t base = static_cast<size_t>(text.data() - at.text.data());
  // The text without blanks, upper-cased, with each byte's place in the line.
  std::string plain;
  std::vector<size_t> place;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == ' ' || b == '\t') continue;
    // A full-width space is dropped like a blank; its two bytes are skipped together.
    if (b == 0x81 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) == 0x40) {
      ++i;  // a full-width space
      continue;
    }
    // Only ASCII letters are upper-cased. The second byte of a two-byte character is copied below
    // as it is, so it is never case-folded by mistake.
    plain += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    place.push_back(base + i);
    if (IsLeadByte(b) && i + 1 < text.size()) {
      plain += text[++i];
      place.push_back(base + i);
    }
  }
  // Fresh cells and a fresh random source are used because only how far the expression is read
  // matters here, not its value.
  Variables cells;
  Random random;
  Expressions scratch(cells, random);
  for (size_t start = 0; start < plain.size();) {
    // A missing ";" makes the part run to the end of plain. start then passes plain.size(), which
    // ends the loop.
    const size_t end = std::min(plain.find(';', start), plain.size());
    const std::string_view part = std::string_view(plain).substr(start, end - start);
    const size_t at0 = place[start];
    start = end + 1;
    if (part.empty()) continue;
    const char kind = part[0];
    // Index widths: T takes 4 digits, G takes 1, and V, S, P, E and F take 3. For "V001=5" the
    // kind is V, the digits are "001", the byte after them is "=" and the expression "5" starts at
    // width + 2 = 5.
    const size_t width = kind == 'T' ? 4 : kind == 'G' ? 1 : 3;
    if (std::string_view("VSGPEFT").find(kind) == std::string_view::npos) {
      Add(at, at0, Severity::Error,
          "an assignment stores into V, S, G, P, E, F or T, not " + Quoted(part.substr(0, 1)) + ": nothing is stored");
      continue;
    }
    bool digits = part.size() >= 1 + width;
    for (size_t k = 1; digits && k <= width; ++k) digits = std::isdigit(static_cast<unsigned char>(part[k]));
    if (!digits) {
      Add(at, at0, Severity::Error,
          "the index of " + Quoted(part.substr(0, 1)) + " takes exactly " + std::to_string(width) +
              " digits (V001, T0012, G3): the engine stops the line here");
      continue;
    }
    // With at most the target and one byte, as in "V001=", there is no expression, and nothing is
    // checked.
    if (part.size() <= width + 2) continue;  // no expression: 0 is stored
    const std::string_view expression = part.substr(width + 2);
    size_t consumed = 0;
    scratch.Evaluate(expression, &consumed);
    const bool badIndex = scratch.TakeConversionError();
    // An expression read to its end is fine.
    if (consumed >= expression.size()) continue;
    // The index of the first unread byte in plain is mapped back through place. For "V001=5X" the
    // expression "5X" stops after 1 byte, so the byte at plain index 6 is reported at the line
    // column of "X".
    const size_t offset = place[(part.data() - plain.data()) + width + 2 + consumed];
    const std::string shown = Quoted(at.text.substr(offset, CharLength(at.text, offset)));
    if (badIndex)
      Add(at, offset, Severity::Error, "a malformed index in the expression: the engine stops the line here");
    else if (std::string_view("=<>!&|],").find(expression[consumed]) != std::string_view::npos)
      Add(at, offset, Severity::Warning, "the expression ends at " + shown + "; the rest of it is ignored");
    else
      Add(at, offset, Severity::Error,
          shown + " is no part of an expression: the engine stores 0 (\"Invalid formula\")");
  }
}

void Checker::BlockLine(const Line& at) {
  const std::string_view line = at.text;
  // A named block line has ":" right after its brace, as in "{:intro" or "}:intro".
  const bool named = line.size() >= 2 && line[1] == ':';
  if (line[0] == '{') {
    if (named) {
      std::string_view name = line.substr(2);
      // A head's name stops at "(", so "{:intro(x)" waits for "}:intro".
      name = name.substr(0, name.find('('));
      namedBlocks_.emplace(UpperSjis(name), at.number);
    } else if (plainBlock_ == 0) {
      plainBlock_ = at.number;
    }
    return;
  }
  // Any line starting with "}" ends the plain block being skipped.
  const bool closedPlain = plainBlock_ != 0;
  plainBlock_ = 0;
  if (named) {
    // A named close matching no open head is warned about only when no plain block was open, since
    // that "}" already ended the plain block.
    if (namedBlocks_.erase(UpperSjis(line.substr(2))) == 0 && !closedPlain)
      Add(at, 0, Severity::Warning, "\"" + SjisToUtf8(line) + "\" without a \"{" + SjisToUtf8(line.substr(1)) + "\" before it");
  } else if (!closedPlain) {
    Add(at, 0, Severity::Warning, "\"}\" without a \"{\" before it");
  }
}

void Checker::Command(const Line& at, std::string_view line, bool conditional) {
  // `line` is the command itself; for the action of an "if " it starts
  // further into the script's line.
  const size_t base = static_cast<size_t>(line.data() - at.text.data());
  // The command may be an "if " action, so `base` maps its offsets back onto the whole line.
  const CommandLine command = ParseCommand(line);
  if (!command) {
    size_t end = 1;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    std::string word(line.substr(1, end - 1));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string> keywords;
    for (const CommandSpec& row : CommandTable()) {
      std::string_view keyword = row.keyword;
      while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
      keywords.emplace_back(keyword);
    }
    // At least two bytes are shown, so a lone "*" or "@" still shows the byte after it.
    std::string message = "unknown command " + Quoted(line.substr(0, std::max<size_t>(end, 2)));
    const auto known = std::find(keywords.begin(), keywords.end(), word);
    if (known != keywords.end()) {
      // "*gra" alone: the keyword's own blank and its operand are missing.
      const CommandSpec& row = CommandTable()[static_cast<size_t>(known - keywords.begin())];
      // A known keyword with nothing after it fails to parse only because its blank and operand
      // are missing. When the command needs an operand, this is reported at the end of the line.
      if (row.shape.min > 0 && line.find_first_not_of(" \t", end) == std::string_view::npos) {
        Add(at, base + line.size(), Severity::Error,
            "missing argument: " + CommandUsage(row) + "; without one the engine ignores the line");
        return;
      }
      message += "; \"" + word + "\" needs a blank and its operand after it";
    }
    else if (const std::string near = Nearest(word, keywords); !near.empty())
      message += "; did you mean \"" + near + "\"?";
    Add(at, base + 1, Severity::Error, message);
    return;
  }
  const CommandSpec& entry = *command.entry;
  const std::string_view operand = command.operand;
  if (entry.keyword == "calc ") Assignments(at, operand);
  const size_t keywordAt = base + 1;
  const size_t operandAt = base + std::min(command.operandStart, line.size());
  // A jump inside an "if " action may not be taken, so it never makes the next line unreachable.
  bool jumps = entry.Has(kJump) && !conditional;  // the lines after it are reached only through a label
  if (auto problem = CheckArguments(entry, operand)) Add(at, operandAt + problem->offset, Severity::Error, problem->message);
  NameLimits(at, operandAt, entry, command);
  switch (entry.names) {
    case OperandKind::Label:
      NeedLabel(at, operandAt, *at.script, operand);
      // An unknown label is already an error from NeedLabel; it does not also make the following
      // lines unreachable.
      if (FindLabel(*at.script, operand) < 0)
        jumps = false;
      break;
    case OperandKind::Condition: {
      const size_t close = line.find(')');
      // The ")" must come within the first kConditionCloseLimit bytes of the command, or the
      // action is taken as missing.
      if (close == std::string_view::npos || close > kConditionCloseLimit) {
        Add(at, operandAt, Severity::Error, "\"if \" without \")\" after its condition: the action never runs");
        break;
      }
      size_t start = close + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      const char next = start < line.size() ? line[start] : '\0';
      // The action is checked as a conditional command, as an assignment without its "!", or else
      // as a label to jump to.
      if (next == '*' || next == '@') Command(at, line.substr(start), true);
      else if (next == '!') Assignments(at, line.substr(start + 1));
      else NeedLabel(at, base + start, *at.script, From(line, start));
      break;
    }
    case OperandKind::Script: {
      const CallTarget target = command.Target();
      // A name starting with "$" is read from a string slot while playing, so neither its script
      // nor its reachability can be checked.
      if (!target.name.empty() && target.name[0] == '$') {  // named by a string slot while playing
        jumps = false;
        break;
      }
      NeedScript(at, operandAt, target.name, target.label, target.hasLabel);
      break;
    }
    case OperandKind::GraPicture: NeedGraPicture(at, operandAt, operand); break;
    case OperandKind::Background: {
      const std::string_view name = NameOf(operand);
      // Names starting with S are skipped, as in NeedGraPicture, where S names a solid colour.
      if (!name.empty() && name[0] != 'S' && name[0] != 's') NeedPicture(at, operandAt, name);
      break;
    }
    case OperandKind::StandingPictures: {
      size_t start = 0;
      while (start <= operand.size()) {
        size_t comma = operand.find(',', start);
        if (comma == std::string_view::npos) comma = operand.size();
        const std::string_view name = operand.substr(start, comma - start);
        // The last field is a kind number, not a picture, when it starts with a digit. An empty
        // field, e.g. after a trailing comma, is skipped. The loop ends when start passes the
        // operand's end.
        const bool kind = comma == operand.size() && !name.empty() && name[0] >= '0' && name[0] <= '9';
        if (!name.empty() && !kind) NeedStandingPicture(at, operandAt + start, name);
        start = comma + 1;
      }
      break;
    }
    case OperandKind::Overlay: {
      const std::string_view name = NameOf(operand);
      if (!name.empty() && !EqualsIgnoreCaseSjis(name, "OFF")) NeedPicture(at, operandAt, name);
      break;
    }
    case OperandKind::Picture: NeedPicture(at, operandAt, FirstField(operand)); break;
    case OperandKind::Voice: NeedSound(at, operandAt, operand, true); break;
    case OperandKind::Sound: NeedSound(at, operandAt, operand, false); break;
    case OperandKind::LoopSound: {
      const std::string upper = UpperSjis(operand);
      // Category 4 names are raised by the player's level setting while playing.
      if (!(upper.size() >= 11 && upper.compare(0, 4, "SEH4") == 0)) NeedSound(at, operandAt, operand, false);
      break;
    }
    case OperandKind::Music: {
      const int32_t number = ParseLooseInt(operand);
      if (number > 0) {
        char name[16];
        // The number becomes the member name: 7 gives "M07" and 12 gives "M12". Zero and negative
        // numbers are not checked.
        std::snprintf(name, sizeof name, "M%02d", number);
        NeedMember(at, operandAt, game_.music, name, "music");
      }
      break;
    }
    case OperandKind::Animation: NeedMember(at, operandAt, game_.animations, FirstField(operand), "animation"); break;
    case OperandKind::RollScript: NeedScript(at, operandAt, NameOf(operand), {}, false); break;
    // These commands only switch the state that Layout, TextLine and StoryLine read for the lines
    // after them.
    case OperandKind::TextLayout: fullScreen_ = ParseLooseInt(operand) != 0; break;
    case OperandKind::WindowSwitch: windowOpen_ = ParseLooseInt(operand) != 0; break;
    case OperandKind::SaveTitle:
      // The error points at the first byte the engine drops.
      if (operand.size() > save::kTitleMaxText)
        Add(at, operandAt + save::kTitleMaxText, Severity::Error,
            "the save title is " + std::to_string(operand.size()) + " bytes; a save title holds at most " +
                std::to_string(save::kTitleMaxText) + " and the engine drops the rest");
      break;
    case OperandKind::StringSlot: {
      const int32_t slot = ParseLooseInt(operand);
      // The slot number is read first; any text is checked only for a slot that exists.
      if (slot < 0 || slot >= kStringSlots) {
        Add(at, operandAt, Severity::Error,
            "string slot " + std::to_string(slot) + " does not exist (slots 0 to " + std::to_string(kStringSlots - 1) +
                "): nothing is stored");
        break;
      }
      const std::string_view text = From(operand, kStringTextAfterSlot);
      // A slot keeps kStringSlotSize - 1 bytes of text, so the error points at the first byte
      // dropped.
      if (text.size() >= static_cast<size_t>(kStringSlotSize))
        Add(at, operandAt + kStringTextAfterSlot + kStringSlotSize - 1, Severity::Error,
            "the text is " + std::to_string(text.size()) + " bytes; a string slot holds at most " +
                std::to_string(kStringSlotSize - 1) + " and the engine drops the rest");
      break;
    }
    case OperandKind::None: break;
  }
  // A command backed by a definition script needs that script to exist; the error is placed on the
  // keyword.
  if (!entry.definition.empty()) NeedScript(at, keywordAt, entry.definition, {}, false);
  // The jump, close-window and new-page effects are applied after all operand checks.
  if (jumps) jumpLine_ = at.number;
  if (entry.Has(kClosesWindow)) windowOpen_ = false;
  if (entry.Has(kNewPage)) NewPage();
}

// Names the engine cuts short: the rest of a longer name is lost, so the
// picture or script looked up is another one.
void Checker::NameLimits(const Line& at, size_t operandAt, const CommandSpec& entry, const CommandLine& command) {
  const std::string_view operand = command.operand;
  switch (entry.names) {
    case OperandKind::Script: {
      // The call target is split first, so a label after the name does not count toward its
      // length. Names from string slots are skipped.
      const std::string_view name = SplitCallTarget(operand, operand.size()).name;
      if (!name.starts_with("$") && name.size() > static_cast<size_t>(kScriptNameSize - 1))
        Add(at, operandAt, Severity::Error,
            "the script name is " + std::to_string(name.size()) + " bytes; the engine keeps at most " +
                std::to_string(kScriptNameSize - 1) + " bytes of a script name");
      return;
    }
    case OperandKind::GraPicture:
    case OperandKind::Background:
    case OperandKind::Overlay:
    case OperandKind::Picture: {
      // A picture name ends at a blank, a comma or "]", or at the end of the operand.
      const size_t end = operand.find_first_of(" ,]");
      const size_t length = end == std::string_view::npos ? operand.size() : end;
      if (length > kMaxNameLength)
        Add(at, operandAt, Severity::Error,
            "the picture name is " + std::to_string(length) + " bytes; the engine reads at most " +
                std::to_string(kMaxNameLength) + " bytes of a picture name");
      return;
    }
    default: return;
  }
}

void Checker::TextLine(const Line& at) {
  const std::string_view line = at.text;
  // Text with the window closed opens it on a fresh page.
  if (!windowOpen_) {
    NewPage();
    windowOpen_ = true;
  }
  const TextLayout layout = Layout();
  // Word-wrapped games continue a page that runs past the window's rows on a
  // new page, so only the fixed grid can overflow.
  const bool checkLayout = haveConfig_ && config_.txWordWrap == 0 && layout.columns > 0 &&
                           layout.rows > (layout.windowLayout ? 1 : 0);
  size_t i = 0;
  while (i < line.size()) {
    const auto b0 = static_cast<uint8_t>(line[i]);
    const auto b1 = i + 1 < line.size() ? static_cast<uint8_t>(line[i + 1]) : 0;
    if (b0 == '%') {
      size_t digits = i + 1;
      while (digits < line.size() && line[digits] == ' ') ++digits;
      if (digits < line.size() && (line[digits] == '-' || line[digits] == '+')) ++digits;
      const size_t numberStart = digits;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      // A "%" followed by a nonzero number skips the whole number, e.g. "%12abc" goes on at "a".
      // "%0" or a "%" without digits skips only the "%", and what follows is laid out as text.
      i = (digits > numberStart && ParseLooseInt(line.substr(i + 1)) != 0) ? digits : i + 1;
      continue;
    }
    if (b0 == '[') {
      const size_t close = line.find(']', i + 1);
      // An unclosed "[" passes the rest of the line to InlineCode and ends the line's layout.
      InlineCode(at, i, line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (b0 == '<') {
      const size_t close = line.find('>', i + 1);
      // Text from an unclosed "<" on is not laid out.
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (b0 == 0x81 && (b1 == 0xA5 || b1 == 0xA4)) {  // page end, new page: the line ends here
      NewPage();
      return;
    }
    if (b0 == 0x81 && b1 == 0xAC) {  // line wait
      // A line starting with the wait mark returns here, without moving the cursor to a new row.
      if (i == 0) return;
      i += 2;
      continue;
    }
    if (b0 == 0x81 && b1 == 0x90 && i + 3 < line.size() && static_cast<uint8_t>(line[i + 2]) == 0x82 &&
        static_cast<uint8_t>(line[i + 3]) >= 0x4F && static_cast<uint8_t>(line[i + 3]) <= 0x58) {
      i += 4;  // a string slot: its length is known only while playing
      continue;
    }
    // A glyph takes two bytes unless IsOneByteGlyph says otherwise or only one byte is left.
    const size_t size = IsOneByteGlyph(b0) || i + 1 >= line.size() ? 1 : 2;
    if (checkLayout && !cursor_.Place(layout, line.substr(i, size)) && !overflowShown_) {
      overflowShown_ = true;
      // The window layout never uses row 0, so a window of 4 rows is reported as holding 3.
      const int shown = layout.rows - (layout.windowLayout ? 1 : 0);
      Add(at, i, Severity::Error,
          "the text runs past the message window, which holds " + std::to_string(shown) + " rows of " +
              std::to_string(layout.columns) + " columns in the " + (layout.windowLayout ? "window" : "full-screen") +
              " layout; end the page with a wait line (\\) before it");
    }
    i += size;
  }
  // The row changes only once the whole line has been read.
  cursor_.EndOfLine();
}

void Checker::InlineCode(const Line& at, size_t open, std::string_view body) {
  static constexpr std::string_view kCodes[] = {"gra", "1", "2", "col", "wait", "cv ", "clrb", "delay", "?", "$"};
  int code = -1;
  // Codes are matched as prefixes in table order and the first match wins. "cv " includes its
  // blank, so "cvx" does not match it.
  for (int i = 0; i < 10 && code < 0; ++i)
    if (StartsWithIgnoringCase(body, kCodes[i])) code = i;
  switch (code) {
    // For "[gra NAME]" the name starts 5 bytes after the "[": the bracket, "gra" and one separator
    // byte.
    case 0: NeedGraPicture(at, open + 5, From(body, 4)); break;
    // [1] and [2] switch narrow and wide text, which changes how far PageCursor::Place moves per
    // glyph. The codes that reach the default case need no check.
    case 1: cursor_.wide = false; break;
    case 2: cursor_.wide = true; break;
    // For "[cv NAME]" the name starts 4 bytes after the "[" (the bracket and "cv "). A missing
    // voice is only a warning.
    case 5: NeedSound(at, open + 4, From(body, 3), true); break;
    case -1: Add(at, open, Severity::Warning, "unknown text code [" + SjisToUtf8(body) + "]; it is skipped"); break;
    default: break;
  }
}

// --- Names -------------------------------------------------------------------

void Checker::NeedLabel(const Line& at, size_t offset, const CheckedScript& in, std::string_view label) {
  if (FindLabel(in, label) >= 0) return;
  std::string message = "no label " + Quoted(label);
  if (&in != at.script) message += " in the script " + Quoted(in.name);
  std::vector<std::string> labels;
  std::map<std::string, std::string> written;  // upper-cased -> as written
  // Only lines starting with ":" are labels. Names are compared upper-cased, and the map turns the
  // suggestion back into the spelling the script uses.
  for (std::string_view line : ScriptLines(in.text))
    if (line.starts_with(":")) {
      labels.push_back(UpperSjis(line.substr(1)));
      written.emplace(labels.back(), line.substr(1));
    }
  const std::string near = Nearest(UpperSjis(label), labels);
  Add(at, offset, Severity::Error,
      message + (near.empty() ? " (a label is a line \":" + SjisToUtf8(label) + "\")"
                              : "; did you mean " + Quoted(written[near]) + "?"));
}

void Checker::NeedScript(const Line& at, size_t offset, std::string_view name, std::string_view label, bool hasLabel) {
  const CheckedScript* script = FindScript(name);
  if (!script) {
    std::vector<std::string> names;
    for (const CheckedScript* s : effective_) names.push_back(UpperSjis(s->name));
    // The suggestion is found among upper-cased names, then replaced by the first script's own
    // spelling, as UTF-8.
    std::string near = Nearest(UpperSjis(name), names);
    for (const CheckedScript* s : effective_)
      if (UpperSjis(s->name) == near) near = SjisToUtf8(s->name);
    Add(at, offset, Severity::Error,
        "no script " + Quoted(name) + (near.empty() ? std::string() : "; did you mean \"" + near + "\"?"));
    return;
  }
  // The label is checked in the called script; its column skips the name and the one byte that
  // separates it from the label.
  if (hasLabel) NeedLabel(at, offset + name.size() + 1, *script, label);
}

void Checker::NeedMember(const Line& at, size_t offset, const MemberNames& kind, std::string_view name,
                         const char* what, Severity severity) {
  // Nothing is reported when the game's names of this kind are unknown (no folder or index was
  // found), for an empty name, or when the name exists.
  if (!kind.known || name.empty() || kind.Has(name)) return;
  const std::string near = Nearest(UpperSjis(name), {kind.names.begin(), kind.names.end()});
  Add(at, offset, severity,
      std::string("no ") + what + " " + Quoted(name) + " in the game" +
          (near.empty() ? "" : "; did you mean " + Quoted(near) + "?"));
}

void Checker::NeedPicture(const Line& at, size_t offset, std::string_view name) {
  NeedMember(at, offset, game_.pictures, name, "picture");
}

void Checker::NeedStandingPicture(const Line& at, size_t offset, std::string_view name) {
  NeedPicture(at, offset, name);
  // Unless the game keeps each mask beside its picture, the mask is the
  // picture of the same name with "M" for its first character.
  if (config_.tachiType == 1 || !game_.pictures.known || !game_.pictures.Has(name)) return;
  std::string mask = UpperSjis(name);
  // The mask name is the upper-cased picture name with its first byte replaced, e.g. "b01a" gives
  // "M01A".
  mask[0] = 'M';
  if (!game_.pictures.Has(mask))
    Add(at, offset, Severity::Error, "no mask " + Quoted(mask) + " for the standing picture " + Quoted(name));
}

void Checker::NeedGraPicture(const Line& at, size_t offset, std::string_view operand) {
  const std::string_view name = NameOf(operand);
  if (name.empty()) return;
  // The first letter decides the kind of picture, in either case: A is checked as a picture, B as
  // a standing picture with its mask, and S is not looked up.
  switch (name[0]) {
    case 'A':
    case 'a': NeedPicture(at, offset, name); break;
    case 'B':
    case 'b': NeedStandingPicture(at, offset, name); break;
    case 'S':
    case 's': break;  // a solid colour
    default:
      Add(at, offset, Severity::Warning,
          "the picture " + Quoted(name) + " is never shown: names start with A (a background), B (a standing "
          "picture) or S (a colour)");
  }
}

void Checker::NeedSound(const Line& at, size_t offset, std::string_view name, bool voice) {
  // Voices and effects are looked up in both families.
  if (name.empty() || (!game_.voices.known && !game_.sounds.known)) return;
  if (game_.voices.Has(name) || game_.sounds.Has(name)) return;
  // A voice not recorded yet leaves the text silent; a game still plays.
  Add(at, offset, voice ? Severity::Warning : Severity::Error,
      std::string("no ") + (voice ? "voice " : "sound ") + Quoted(name) + " in the game");
}

// --- Reading a game ---------------------------------------------------------

bool Hidden(const std::string& path) { return fs::path(path).filename().string()[0] == '.'; }

void AddNames(const fs::path& dir, MemberNames& kind, const char* skipExtension = nullptr) {
  std::error_code ec;
  // A missing folder leaves the kind unknown. An existing one, even if empty, makes it known, and
  // then every name looked up in it must be present.
  if (!fs::is_directory(dir, ec)) return;
  kind.known = true;
  // Hidden files are skipped, and so are files with skipExtension (".loop" in bgm), so only the
  // remaining files give names.
  for (const auto& file : SortedFiles(dir))
    if (!Hidden(file) && !(skipExtension && fs::path(file).extension() == skipExtension))
      kind.names.insert(UpperSjis(MemberNameForFile(file)));
}

// The code page the folder's scripts/_config declares (Shift-JIS when it
// declares none or a value the engine refuses: the configuration check
// reports that).
TextEncoding SourceEncodingOf(const fs::path& scripts) {
  // _config.txt is tried before _config.S, and the first one that can be read decides.
  for (const char* name : {"_config.txt", "_config.S"}) {
    auto bytes = ReadWholeFile((scripts / name).string());
    if (!bytes) continue;
    auto declared = DeclaredEncoding(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // A refused declaration falls back to the default encoding; CheckConfig reports the refusal.
    return declared.ok() ? *declared : TextEncoding();
  }
  return TextEncoding();
}

bool ReadSourceScripts(const fs::path& dir, const std::string& shownDir, const TextEncoding& encoding,
                       GameFiles& game, std::string& error) {
  // Each file becomes one script, named by MemberNameForFile and shown as its path under shownDir.
  // The first file that cannot be read stops the whole reading.
  for (const auto& file : SortedFiles(dir)) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
      error = file + ": cannot read";
      return false;
    }
    CheckedScript script;
    script.name = MemberNameForFile(file);
    script.file = JoinPath(shownDir, fs::path(file).filename().string());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // Files ending in ".S" are read as Shift-JIS; all others are read as UTF-8.
    const bool sjis = fs::path(file).extension() == ".S";
    // A source the code page cannot hold is still read (its characters
    // become '?') so that every other mistake is found too; the encoding
    // check names the characters.
    auto converted = ScriptSourceToMember(text, sjis ? SourceEncoding::Sjis : SourceEncoding::Utf8, encoding);
    std::vector<uint8_t> member =
        converted.ok() ? std::move(converted).value()
                       : ScriptSourceToMember(encoding.FromUtf8(text), SourceEncoding::Sjis, encoding).value();
    // Source scripts get MaskScript, as members read from a built game do, so both kinds of game
    // are checked on text of the same form.
    MaskScript(member);
    script.text.assign(member.begin(), member.end());
    // The UTF-8 text is kept only for the per-line encoding check in CheckScript.
    if (!sjis) script.source = std::string(text);
    game.scripts.push_back(std::move(script));
  }
  return true;
}

void AddIndexNames(const ArchiveIndex& index, MemberNames& kind) {
  kind.known = true;
  // Archive names are inserted as the index gives them, without upper-casing.
  for (int i = 0; i < index.count; ++i) kind.names.insert(index.Name(i));
}

}  // namespace

bool ReadGameFiles(const std::string& folder, GameFiles& game, std::string& error) {
  // game is cleared first, so on failure it holds at most part of one folder's files.
  game = {};
  game.folder = folder;
  const fs::path dir(folder);
  std::error_code ec;
  // A scripts folder marks a source tree, and it is used even when kv_data.kvl is also present.
  if (fs::is_directory(dir / "scripts", ec)) {
    const TextEncoding encoding = SourceEncodingOf(dir / "scripts");
    // scripts2 is read before scripts so its same-named scripts take precedence in Checker::Run.
    if (fs::is_directory(dir / "scripts2", ec) &&
        !ReadSourceScripts(dir / "scripts2", JoinPath(folder, "scripts2"), encoding, game, error))
      return false;
    if (!ReadSourceScripts(dir / "scripts", JoinPath(folder, "scripts"), encoding, game, error)) return false;
    AddNames(dir / "pictures", game.pictures);
    AddNames(dir / "se", game.sounds);
    AddNames(dir / "seloop", game.sounds);
    AddNames(dir / "voice", game.voices);
    // bgm and ogm both feed the music names; bgm's ".loop" files are left out.
    AddNames(dir / "bgm", game.music, ".loop");
    AddNames(dir / "ogm", game.music);
    if (fs::is_directory(dir / "anim", ec)) {
      game.animations.known = true;
      // Each non-hidden subfolder of anim is one animation, named by the folder name converted to
      // Shift-JIS and upper-cased.
      for (const auto& entry : fs::directory_iterator(dir / "anim", ec))
        if (entry.is_directory() && entry.path().filename().string()[0] != '.')
          game.animations.names.insert(UpperSjis(Utf8ToSjis(entry.path().filename().string())));
    }
    return true;
  }
  // Without scripts/ the folder must be a built game.
  if (!FileExists(JoinPath(folder, "kv_data.kvl"))) {
    error = folder + ": neither a source folder (no scripts/ in it) nor a built game (no kv_data.kvl in it)";
    return false;
  }
  game.built = true;
  ArchiveSet archives;
  const std::string why = archives.OpenScriptIndexes(folder);
  if (!why.empty()) {
    error = JoinPath(folder, "kv_data.kvl") + ": " + why;
    return false;
  }
  // scripts2 comes first here too, so its scripts shadow those of the same name in scripts.
  for (const ArchiveIndex* index : {&archives.scripts2, &archives.scripts}) {
    for (int i = 0; i < index->count; ++i) {
      CheckedScript script;
      script.name = std::string(index->StoredName(i));
      script.file = index->path + ":" + SjisToUtf8(script.name);
      auto member = ReadMember(*index, i);
      // A member whose bytes lie outside its archive stops the reading with an error.
      if (!member) {
        error = index->path + ": the member " + SjisToUtf8(script.name) + " lies outside the file";
        return false;
      }
      MaskScript(*member);
      script.text.assign(member->begin(), member->end());
      game.scripts.push_back(std::move(script));
    }
  }
  // The media indexes are opened with an empty GameConfig, since _config has not been parsed at
  // this point.
  archives.OpenMediaIndexes(folder, "", GameConfig{});
  for (const auto& index : archives.pictures) AddIndexNames(index, game.pictures);
  AddIndexNames(archives.jpegPictures, game.pictures);
  for (const auto& index : archives.waves) AddIndexNames(index, game.sounds);
  for (const auto& index : archives.effects) AddIndexNames(index, game.sounds);
  for (const auto& index : archives.voices) AddIndexNames(index, game.voices);
  AddIndexNames(archives.music, game.music);
  AddIndexNames(archives.music2, game.music);
  for (const auto& index : archives.animations) AddIndexNames(index, game.animations);
  return true;
}

std::vector<CheckDiagnostic> CheckGame(const GameFiles& game) { return Checker(game).Run(); }

std::string FormatDiagnostic(const CheckDiagnostic& d) {
  std::string out = d.file;
  if (d.line > 0) out += ":" + std::to_string(d.line);
  if (d.line > 0 && d.column > 0) out += ":" + std::to_string(d.column);
  return out + (d.severity == Severity::Error ? ": error: " : ": warning: ") + d.message;
}

std::string DiagnosticsJson(const std::vector<CheckDiagnostic>& diagnostics) {
  JsonWriter json;
  json.BeginArray();
  for (const CheckDiagnostic& d : diagnostics) {
    json.BeginObject();
    json.Key("file");
    json.String(d.file);
    json.Key("line");
    json.Int(d.line);
    json.Key("column");
    json.Int(d.column);
    json.Key("severity");
    // Every severity other than Error is written as "warning", as in FormatDiagnostic.
    json.String(d.severity == Severity::Error ? "error" : "warning");
    json.Key("message");
    json.String(d.message);
    json.EndObject();
  }
  json.EndArray();
  // The array ends with a newline, so the output ends cleanly when printed on its own.
  return json.str() + "\n";
}

int CountErrors(const std::vector<CheckDiagnostic>& diagnostics) {
  // Warnings are not counted.
  return static_cast<int>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                        [](const CheckDiagnostic& d) { return d.severity == Severity::Error; }));
}

}  // namespace kv::tool
