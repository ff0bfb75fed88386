/*
 * Extracts the text a player sees from a game's scripts into PO entries, and puts translated
 * entries back into a copy of the sources. GameTexts picks the scripts that count
 * (EffectiveScripts), finds the string slots used as script names (NameSlots), and lets
 * ScriptTexts sort each line into a kind with a stable key. TextsToPo turns the texts into entries
 * and, given an old PO file, carries translations over in three passes: same key, same original
 * elsewhere, and a similar original nearby marked fuzzy. Translations left over are kept as
 * obsolete. ImportTranslations reruns the same extraction so the keys line up, lets Importer check
 * and splice each translation, renames speakers in the configuration, and writes through a staging
 * folder only when nothing was refused.
 */
#include "text_export.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/files.h"
#include "base/sjis.h"
#include "base/text_encoding.h"
#include "base/version.h"
#include "script/command_table.h"
#include "script_source.h"

namespace kv::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What the engine keeps of each kind (bytes in the game's code page).
constexpr size_t kLineLimit = 2047, kOptionLimit = 64, kTitleLimit = 63, kSlotLimit = 63;

// The lines of a script as the engine holds it (each ending in a NUL).
std::vector<std::string> MemberLines(std::string_view text) {
  // Splits at NULs. A final NUL makes no empty last line, and text without one still gives its
  // last line.
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = std::min(text.find('\0', pos), text.size());
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// A string slot shown by the full-width dollar sign and a full-width digit.
bool StartsWithSlotMark(std::string_view text) {
  // Compares UTF-8 bytes, so it is used on the UTF-8 speaker lines. A speaker named by a string
  // slot is not exported as text.
  return text.size() >= 6 && text.substr(0, 3) == "\xEF\xBC\x84" && text.substr(3, 2) == "\xEF\xBC" &&
         static_cast<uint8_t>(text[5]) >= 0x90 && static_cast<uint8_t>(text[5]) <= 0x99;
}

// The first byte of a line that makes it something other than text.
bool IsControlByte(char c) { return std::string_view(":;}{!\\~+=>*@").find(c) != std::string_view::npos; }

// Where an option's label starts after "{" and its condition.
size_t OptionLabelStart(std::string_view line) {
  // A condition "(...)" ends at the first ")". Example: "{(V001==1)Go" gives 10. Without ")" the
  // start is the line's end, so no text is taken.
  if (line.size() > 1 && line[1] == '(') {
    const size_t close = line.find(')');
    return close == std::string_view::npos ? line.size() : close + 1;
  }
  return 1;
}

bool IsRollEnd(std::string_view line) {
  // Only a four-byte "*END" or "@END", compared with EqualsIgnoreCaseSjis; it ends the credits in
  // a roll script.
  return line.size() == 4 && (line[0] == '*' || line[0] == '@') && EqualsIgnoreCaseSjis(line.substr(1), "END");
}

// The string slots that "call $n" and "chain $n" use as script names.
std::set<int> NameSlots(const std::vector<std::vector<std::string>>& scripts) {
  // Finds command lines whose command takes a script name as its operand and whose operand is "$"
  // followed by a digit. Those slots hold script names, so ScriptTexts leaves their assignments
  // out. Only the first digit is read: "$12" counts as slot 1.
  std::set<int> slots;
  for (const auto& lines : scripts)
    for (const std::string& line : lines) {
      if (line.empty() || (line[0] != '*' && line[0] != '@')) continue;
      const CommandLine command = ParseCommand(line);
      const std::string_view name = command.operand;
      if (command && command.entry->names == OperandKind::Script && name.size() > 1 && name[0] == '$' &&
          name[1] >= '0' && name[1] <= '9')
        slots.insert(name[1] - '0');
    }
  return slots;
}

// One script of a game: its name, where it came from and its lines in
// UTF-8 and as written.
struct ScriptFile {
  // Points into GameFiles::scripts, so that GameFiles must outlive the ScriptFile and stay
  // unchanged while it is used.
  const CheckedScript* checked = nullptr;
  std::string name;                // UTF-8
  std::string shown;               // reference: relative to the game folder
  std::vector<std::string> lines;  // UTF-8
  std::vector<std::string> raw;    // as in the file (UTF-8 source, or the game's bytes)
  // When true, raw equals lines and replacements are written as UTF-8; when false, raw holds game
  // bytes and replacements are converted with FromUtf8.
  bool utf8Source = false;
};

// The first script named _config in any case decides. A CODE_PAGE value that DeclaredEncoding
// refuses falls back to the default instead of failing.
TextEncoding GameEncoding(const GameFiles& game) {
  for (const CheckedScript& s : game.scripts)
    if (EqualsIgnoreCaseSjis(s.name, "_config")) {
      auto declared = DeclaredEncoding(s.text);
      return declared.ok() ? *declared : TextEncoding();
    }
  return TextEncoding();
}

// A folder as given ("./src/", "src") and a file inside it as it was found
// from there; both are normalised first, so "." and trailing slashes do not
// count.
std::string RelativeTo(const std::string& folder, const std::string& file) {
  // Normalising "src/" leaves an empty filename, so the parent is taken; otherwise
  // lexically_relative would not match.
  fs::path base = fs::path(folder).lexically_normal();
  if (base.filename().empty() && base.has_parent_path()) base = base.parent_path();
  const fs::path relative = fs::path(file).lexically_normal().lexically_relative(base);
  // A file that is not inside the folder (an empty result or one starting "..") is shown as given.
  // Example: "./src/" and "src/scripts/a.txt" give "scripts/a.txt".
  return relative.empty() || relative.native().starts_with("..") ? file : relative.generic_string();
}

// The scripts the engine would find (the first of a name wins), with the
// definition scripts other than roll scripts left out; `config` gets the
// game configuration.
std::vector<ScriptFile> EffectiveScripts(const GameFiles& game, const TextEncoding& encoding,
                                         std::set<std::string>& rolls, ScriptFile* config) {
  // DefinitionScripts also fills rolls, and the roll scripts stay in because their credits are
  // text.
  const std::set<std::string> definitions = DefinitionScripts(game, &rolls);
  std::vector<ScriptFile> scripts;
  std::set<std::string> seen;
  for (const CheckedScript& s : game.scripts) {
    const std::string upper = UpperSjis(s.name);
    // Names are compared upper-cased, and the first script in game.scripts order wins, as the
    // comment above says of the engine.
    if (!seen.insert(upper).second) continue;
    const bool isConfig = upper == "_CONFIG";
    if (!isConfig && definitions.count(upper) && !rolls.count(upper)) continue;
    ScriptFile file;
    file.checked = &s;
    file.name = encoding.ToUtf8(s.name);
    file.shown = game.built ? s.file : RelativeTo(game.folder, s.file);
    // The lines are UTF-8 when the script carries source text, or when in a source folder its file
    // does not end in ".S". Otherwise they come from the stored member text and are converted from
    // the game's code page.
    file.utf8Source = !s.source.empty() || (!game.built && !s.file.ends_with(".S"));
    if (file.utf8Source) {
      file.lines = SourceLines(s.source);
      file.raw = file.lines;
    } else {
      file.raw = MemberLines(s.text);
      for (const std::string& line : file.raw) file.lines.push_back(encoding.ToUtf8(line));
    }
    if (isConfig) {
      // The configuration is taken out of the list and handed over only when the caller asked for
      // it; otherwise it is dropped.
      if (config) *config = std::move(file);
    } else {
      scripts.push_back(std::move(file));
    }
  }
  return scripts;
}

}  // namespace

// Keys are the script name, the current label and, for a repeat of the same text under that label,
// "#n". Example: a second "Hello" under :beach in scene1 gives "scene1:beach#2". Because counts
// restart at each label, adding lines elsewhere leaves these keys unchanged.
std::vector<GameText> ScriptTexts(const std::string& script, const std::string& file,
                                  const std::vector<std::string>& lines, bool credits,
                                  const std::set<int>& nameSlots) {
  std::vector<GameText> texts;
  std::string label;
  std::map<std::string, int> repeats;  // texts under the current label
  auto add = [&](size_t index, TextKind kind, size_t start) -> GameText* {
    const std::string& line = lines[index];
    // Returns nullptr, without counting a repeat, when nothing follows start; for example a bare
    // ">" or an option with no label.
    if (start >= line.size()) return nullptr;
    GameText t;
    t.script = script;
    // Repeats are counted per text, whatever its kind, so the first occurrence has no suffix.
    const int repeat = ++repeats[line.substr(start)];
    t.key = script + (label.empty() ? "" : ":" + label) + (repeat > 1 ? "#" + std::to_string(repeat) : "");
    t.file = file;
    t.line = static_cast<int>(index) + 1;
    t.kind = kind;
    t.start = start;
    t.text = line.substr(start);
    texts.push_back(std::move(t));
    return &texts.back();
  };
  // In a roll script every line up to the end marker that does not start with a control byte is a
  // credit. There are no labels, speakers or commands to follow.
  if (credits) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (IsRollEnd(line)) break;
      if (!line.empty() && !IsControlByte(line[0])) add(i, TextKind::Credit, 0);
    }
    return texts;
  }
  // A ">" line sets the speaker; a page end or an option clears it. Text lines carry it into the
  // PO comment.
  std::string speaker;
  bool inSelect = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    switch (line[0]) {
      case '\\': case '~': case '+':
        speaker.clear();  // the page ends: its name plate goes
        break;
      case '}':
        inSelect = false;
        break;
      case '{':
        // Options count only inside a block opened by a command with kChoiceBlock and closed by
        // "}". Labels starting with "$" are slot references, not text.
        if (inSelect) {
          speaker.clear();
          const size_t start = OptionLabelStart(line);
          if (start < line.size() && line[start] != '$') add(i, TextKind::Option, start);
        }
        break;
      case '>':
        speaker = line.substr(1);
        // The speaker is remembered even when it is a slot, but only plain names are exported.
        if (!StartsWithSlotMark(speaker)) add(i, TextKind::Speaker, 1);
        break;
      case '*': case '@': {
        const CommandLine command = ParseCommand(line);
        if (!command) break;
        const char slot = command.operand.empty() ? '\0' : command.operand[0];
        if (command.entry->Has(kChoiceBlock)) {
          inSelect = true;
        } else if (command.entry->names == OperandKind::SaveTitle) {
          add(i, TextKind::Title, command.operandStart);
        } else if (command.entry->names == OperandKind::StringSlot && slot >= '0' && slot <= '9' &&
                   !nameSlots.count(slot - '0')) {
          if (GameText* t = add(i, TextKind::StringSlot, command.operandStart + kStringTextAfterSlot))
            t->slot = slot - '0';
        }
        break;
      }
      case ':':
        // The label is the text after ":" up to the first space or tab. Example: ":beach x" gives
        // "beach". Repeat counts restart under each label.
        label = line.substr(1, line.find_first_of(" \t") == std::string::npos ? std::string::npos
                                                                                 : line.find_first_of(" \t") - 1);
        repeats.clear();
        break;
      case ';': case '!': case '=':
        break;
      default:
        if (GameText* t = add(i, TextKind::Line, 0)) t->speaker = speaker;
    }
  }
  return texts;
}

// NameSlots runs over all effective scripts first, because a slot set in one script may be used as
// a script name in another.
std::vector<GameText> GameTexts(const GameFiles& game) {
  std::set<std::string> rolls;
  const std::vector<ScriptFile> scripts = EffectiveScripts(game, GameEncoding(game), rolls, nullptr);
  std::vector<std::vector<std::string>> all;
  for (const ScriptFile& s : scripts) all.push_back(s.lines);
  const std::set<int> nameSlots = NameSlots(all);
  std::vector<GameText> texts;
  for (const ScriptFile& s : scripts) {
    auto part = ScriptTexts(s.name, s.shown, s.lines, rolls.count(UpperSjis(s.checked->name)) != 0, nameSlots);
    texts.insert(texts.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return texts;
}

// --- Export -----------------------------------------------------------------------

namespace {

// One entry per text: a comment saying what kind of text it is (the speaker, for a text line), the
// reference "FILE:LINE", the key as msgctxt, and a single empty msgstr, so the entry is
// untranslated until merged.
PoEntry EntryOf(const GameText& t) {
  PoEntry e;
  switch (t.kind) {
    case TextKind::Line:
      if (!t.speaker.empty()) e.extractedComments.push_back(t.speaker);
      break;
    case TextKind::Speaker: e.extractedComments.emplace_back("speaker name"); break;
    case TextKind::Option: e.extractedComments.emplace_back("choice option (at most 64 bytes in the game)"); break;
    case TextKind::Title: e.extractedComments.emplace_back("save title (at most 63 bytes in the game)"); break;
    case TextKind::StringSlot:
      e.extractedComments.push_back("string slot " + std::to_string(t.slot) + " (at most 63 bytes in the game)");
      break;
    case TextKind::Credit: e.extractedComments.emplace_back("credits"); break;
  }
  e.references.push_back(t.file + ":" + std::to_string(t.line));
  e.context = t.Context();
  e.id = t.text;
  e.strings.emplace_back();
  return e;
}

// The script name and line of a context "SCRIPT:LINE"; line 0 when it is
// not one.
std::pair<std::string, int> SplitContext(std::string_view context) {
  // Splits at the last colon and accepts digits only, giving up above 10,000,000 so the int cannot
  // overflow. Example: "scene1:42" gives ("scene1", 42), and "scene1:beach" gives the whole string
  // with 0.
  const size_t colon = context.rfind(':');
  if (colon == std::string_view::npos) return {std::string(context), 0};
  int line = 0;
  for (char c : context.substr(colon + 1)) {
    if (c < '0' || c > '9' || line > 10000000) return {std::string(context), 0};
    line = line * 10 + (c - '0');
  }
  return {std::string(context.substr(0, colon)), line};
}

// The script and line of an entry: an old key "SCRIPT:LINE" says both; a
// key naming a label gives the script, and the reference ("FILE:LINE") the
// line.
std::pair<std::string, int> PlaceOf(const PoEntry& e) {
  // A current key "SCRIPT:LABEL#N" gives the script as the part before the first ":" or "#", and
  // the line from the first reference with a number. Example: "scene1:beach#2" with reference
  // "scripts/scene1.txt:17" gives ("scene1", 17); with no such reference the line is 0.
  const std::string context = e.context.value_or("");
  auto place = SplitContext(context);
  if (place.second > 0) return place;
  place.first = context.substr(0, context.find_first_of(":#"));
  for (const std::string& reference : e.references) {
    const auto [file, line] = SplitContext(reference);
    if (line > 0) {
      place.second = line;
      break;
    }
  }
  return place;
}

// How alike two originals are, 0 to 1, by edits per character.
double Similarity(std::string_view a, std::string_view b) {
  // Two empty strings count as equal. When the shorter is under 60% of the longer's length the
  // result is 0, without computing EditDistance. Example: "Hello there" and "Hello there!" give 1
  // - 1/12, about 0.92.
  const size_t longest = std::max(a.size(), b.size());
  if (longest == 0) return 1;
  if (static_cast<double>(std::min(a.size(), b.size())) / static_cast<double>(longest) < 0.6) return 0;
  return 1.0 - static_cast<double>(EditDistance(a, b)) / static_cast<double>(longest);
}

// gettext's fuzzy matches start at this similarity.
constexpr double kFuzzyThreshold = 0.6;
// A changed line is looked for this many lines around its place.
constexpr int kFuzzyWindow = 200;

// Takes the translations, the translator comments and the fuzzy flag. The previous msgid and
// msgctxt come along only when the old entry was fuzzy, so a settled match brings no previous
// fields.
void CarryOver(PoEntry& to, const PoEntry& from) {
  to.strings = from.strings;
  to.translatorComments = from.translatorComments;
  to.SetFuzzy(from.Fuzzy());
  if (from.Fuzzy()) {
    to.previousId = from.previousId;
    to.previousContext = from.previousContext;
  }
}

// True when any msgstr, a plural form included, is non-empty.
bool Translated(const PoEntry& e) {
  return std::any_of(e.strings.begin(), e.strings.end(), [](const std::string& s) { return !s.empty(); });
}

}  // namespace

PoFile TextsToPo(const std::vector<GameText>& texts, const std::string& project, const std::string& language,
                 const PoFile* old, MergeCounts* counts) {
  MergeCounts local;
  // counts is optional; without it the tallies go to a local value that is thrown away.
  MergeCounts& n = counts ? *counts : local;
  PoFile po;
  // An old header is reused so the translator's fields survive. A new one is the usual PO template
  // header, marked fuzzy.
  if (old && old->Header()) {
    po.entries.push_back(*old->Header());
  } else {
    po.entries.emplace_back();
    PoEntry& header = po.entries.back();
    header.translatorComments = {"Translation of " + project + ".", ""};
    header.flags.emplace_back("fuzzy");
    header.strings.emplace_back();
    po.SetHeaderField("Project-Id-Version", project);
    po.SetHeaderField("Report-Msgid-Bugs-To", "");
    po.SetHeaderField("PO-Revision-Date", "YEAR-MO-DA HO:MI+ZONE");
    po.SetHeaderField("Last-Translator", "FULL NAME <EMAIL@ADDRESS>");
    po.SetHeaderField("Language-Team", "LANGUAGE <LL@li.org>");
    po.SetHeaderField("Language", language);
    po.SetHeaderField("MIME-Version", "1.0");
  }
  // Language is set when one was given or when the header has none, so updating without --language
  // keeps the old file's value. The three fields below are always rewritten.
  if (!language.empty() || !po.Header() || po.HeaderField("Language").empty()) po.SetHeaderField("Language", language);
  po.SetHeaderField("Content-Type", "text/plain; charset=UTF-8");
  po.SetHeaderField("Content-Transfer-Encoding", "8bit");
  po.SetHeaderField("X-Generator", std::string("kvtool ") + kVersion);

  // Entries before first are the header; the passes below look only at first and after.
  const size_t first = po.entries.size();
  for (const GameText& t : texts) po.entries.push_back(EntryOf(t));
  // Without an old file every text is untranslated and there is nothing to merge.
  if (!old) {
    n.untranslated = static_cast<int>(texts.size());
    return po;
  }

  // The old entries: live ones by context and original, every one (obsolete
  // ones too, as msgmerge revives them) by original.
  std::vector<const PoEntry*> olds;
  // Pointers into old, which must outlive this call.
  for (const PoEntry& e : old->entries)
    if (!e.IsHeader()) olds.push_back(&e);
  std::map<std::pair<std::optional<std::string>, std::string>, size_t> byKey;
  std::multimap<std::string, size_t> byId;
  for (size_t i = 0; i < olds.size(); ++i) {
    // Exact matches look only at live entries, and emplace keeps the first of duplicate keys. byId
    // includes obsolete entries, so an original that returns gets its old translation back.
    if (!olds[i]->obsolete) byKey.emplace(std::make_pair(olds[i]->context, olds[i]->id), i);
    byId.emplace(olds[i]->id, i);
  }
  // used marks old entries already taken; the second pass only penalises reuse, while the third
  // pass skips used entries. done is indexed like po.entries.
  std::vector<bool> used(olds.size(), false);
  std::vector<bool> done(po.entries.size(), false);

  // The same original at the same place.
  for (size_t i = first; i < po.entries.size(); ++i) {
    PoEntry& e = po.entries[i];
    const auto it = byKey.find({e.context, e.id});
    if (it == byKey.end()) continue;
    CarryOver(e, *olds[it->second]);
    used[it->second] = done[i] = true;
    if (Translated(e)) ++n.same;
  }
  // The same original elsewhere (lines moved): the nearest one of the same
  // script, a translated one before an untranslated one.
  for (size_t i = first; i < po.entries.size(); ++i) {
    if (done[i]) continue;
    PoEntry& e = po.entries[i];
    const auto [script, line] = PlaceOf(e);
    size_t best = olds.size();
    long bestScore = 0;
    for (auto [it, end] = byId.equal_range(e.id); it != end; ++it) {
      const PoEntry& o = *olds[it->second];
      const auto [oldScript, oldLine] = PlaceOf(o);
      // The weights make the comparison go in order: translated before untranslated, then same
      // script, then unused, then nearest line. Example: a translated, unused old entry in the
      // same script 3 lines away scores 3; if already used, 1048579.
      long score = (Translated(o) ? 0 : 1L << 40) + (oldScript == script ? 0 : 1L << 30) +
                   std::abs(static_cast<long>(oldLine) - line) + (used[it->second] ? 1L << 20 : 0);
      // On equal scores the first one found stays.
      if (best == olds.size() || score < bestScore) best = it->second, bestScore = score;
    }
    if (best == olds.size()) continue;
    CarryOver(e, *olds[best]);
    used[best] = done[i] = true;
    if (Translated(e)) ++n.same;
  }
  // A changed original: the most alike translated old one nearby, fuzzy.
  for (size_t i = first; i < po.entries.size(); ++i) {
    if (done[i]) continue;
    PoEntry& e = po.entries[i];
    const auto [script, line] = PlaceOf(e);
    size_t best = olds.size();
    double bestScore = 0;
    int bestDistance = 0;
    for (size_t j = 0; j < olds.size(); ++j) {
      const PoEntry& o = *olds[j];
      if (used[j] || o.obsolete || !Translated(o)) continue;
      const auto [oldScript, oldLine] = PlaceOf(o);
      const int distance = std::abs(oldLine - line);
      if (oldScript != script || distance > kFuzzyWindow) continue;
      const double score = Similarity(o.id, e.id);
      if (score < kFuzzyThreshold) continue;
      if (best == olds.size() || score > bestScore || (score == bestScore && distance < bestDistance))
        best = j, bestScore = score, bestDistance = distance;
    }
    if (best == olds.size()) continue;
    const PoEntry& o = *olds[best];
    e.strings = o.strings;
    e.translatorComments = o.translatorComments;
    // Marked fuzzy, with the old msgid kept as previous so the translator can compare. The
    // previous msgctxt is kept only when it differs.
    e.SetFuzzy(true);
    e.previousId = o.id;
    if (o.context != e.context) e.previousContext = o.context;
    used[best] = done[i] = true;
    ++n.fuzzy;
  }
  // Counted after all passes, so fuzzy entries, which have msgstrs, are not untranslated.
  for (size_t i = first; i < po.entries.size(); ++i) n.untranslated += Translated(po.entries[i]) ? 0 : 1;
  // Translations of originals that are gone stay, as obsolete entries.
  for (size_t j = 0; j < olds.size(); ++j) {
    // Old translations that nothing took come back as obsolete entries, without comments or
    // references. Old untranslated entries are dropped.
    if (used[j] || !Translated(*olds[j])) continue;
    PoEntry e = *olds[j];
    e.obsolete = true;
    e.extractedComments.clear();
    e.references.clear();
    po.entries.push_back(std::move(e));
    ++n.obsolete;
  }
  return po;
}

// --- Import -----------------------------------------------------------------------

namespace {

// The translation of one line, checked: the new lines (one, or more for a
// text line) in UTF-8, or errors.
struct Replacement {
  std::vector<std::string> lines;
};

const char* KindName(TextKind kind) {
  switch (kind) {
    case TextKind::Line: return "text line";
    case TextKind::Speaker: return "speaker name";
    case TextKind::Option: return "choice option";
    case TextKind::Title: return "save title";
    case TextKind::StringSlot: return "string slot";
    case TextKind::Credit: return "credit line";
  }
  return "text";
}

// Names, for error messages, what a line becomes when it starts with a control byte; the remaining
// control bytes fall to the last case.
std::string LineKindOf(char c) {
  switch (c) {
    case '*': case '@': return "a command";
    case ':': return "a label";
    case ';': return "a comment";
    case '{': case '}': return "a block line";
    case '!': return "an assignment";
    case '>': return "a speaker name";
    default: return "a wait line";
  }
}

class Importer {
 public:
  Importer(const PoFile& po, std::string poName, ImportSummary& summary)
      : po_(po), poName_(std::move(poName)), summary_(summary) {
    // Only live entries with a msgctxt are indexed. operator[] lets a later entry with the same
    // key replace an earlier one. byReference_ is used only to count stale entries.
    for (const PoEntry& e : po.entries) {
      if (e.IsHeader() || e.obsolete || !e.context) continue;
      byKey_[{*e.context, e.id}] = &e;
      byContext_[*e.context] = &e;
      for (const std::string& reference : e.references) byReference_[reference] = &e;
    }
  }

  // Puts the translations into the script's lines; false when none changes.
  bool Translate(ScriptFile& script, const std::vector<GameText>& texts, const std::string& outShown,
                 const TextEncoding& encoding);
  // Speaker names translated one way: original -> translation (UTF-8).
  std::map<std::string, std::set<std::string>> speakers;

 private:
  void Error(const std::string& where, int line, size_t column, const std::string& message, const GameText& t) {
    // Adds the PO file and msgctxt, so the translator can find the entry that caused the error.
    summary_.errors.push_back(where + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message +
                              " (" + poName_ + ", msgctxt \"" + t.Context() + "\")");
  }

  const PoFile& po_;
  std::string poName_;
  ImportSummary& summary_;
  std::map<std::pair<std::string, std::string>, const PoEntry*> byKey_;  // (msgctxt, msgid)
  std::map<std::string, const PoEntry*> byContext_;                     // old files: "SCRIPT:LINE"
  std::map<std::string, const PoEntry*> byReference_;                   // "FILE:LINE"
};

// 1-based column in code points of byte offset, counted like PositionOf but on a single line.
size_t CharacterColumn(std::string_view utf8, size_t offset) {
  size_t column = 1;
  for (size_t i = 0; i < offset && i < utf8.size(); ++i)
    if ((static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) ++column;
  return column;
}

bool Importer::Translate(ScriptFile& script, const std::vector<GameText>& texts, const std::string& outShown,
                         const TextEncoding& encoding) {
  std::map<int, Replacement> replacements;
  for (const GameText& t : texts) {
    // By the key and the original; a PO file from before keys named labels
    // has "SCRIPT:LINE". An entry for this line with another original
    // means the sources changed since the export.
    const PoEntry* e = nullptr;
    // Looks up by current key and original first; an entry keyed "SCRIPT:LINE" is accepted only
    // when its msgid still equals the text.
    if (const auto it = byKey_.find({t.Context(), t.text}); it != byKey_.end()) e = it->second;
    const auto old = byContext_.find(t.LineContext());
    if (!e && old != byContext_.end() && old->second->id == t.text) e = old->second;
    if (!e) {
      ++summary_.untranslated;
      // Counted stale as well when some entry still names this line by its old key or its
      // reference, which is a sign the sources changed since the export.
      if (old != byContext_.end() || byReference_.count(t.file + ":" + std::to_string(t.line))) ++summary_.stale;
      continue;
    }
    // Fuzzy translations are not applied. A fuzzy entry with no translation is counted below as
    // untranslated.
    if (e->Fuzzy() && !e->Translation().empty()) {
      ++summary_.fuzzy;
      continue;
    }
    const std::string translation(e->Translation());
    if (translation.empty()) {
      ++summary_.untranslated;
      continue;
    }
    // t.line is 1-based. The prefix keeps whatever comes before the text (">", "{" and its
    // condition, or the command and slot), so only the text part is replaced.
    const std::string& original = script.lines[t.line - 1];
    const std::string prefix = original.substr(0, t.start);
    Replacement r;
    // Each piece between newlines gets the prefix. A trailing newline yields an empty last piece,
    // which the checks below refuse for text lines. Example: "a\nb" gives two lines.
    for (size_t start = 0; start <= translation.size();) {
      const size_t end = std::min(translation.find('\n', start), translation.size());
      r.lines.push_back(prefix + translation.substr(start, end - start));
      start = end + 1;
    }
    // A text whose checks add any error is not applied.
    const size_t errorsBefore = summary_.errors.size();
    // Positions are those of the written file; lines added by earlier
    // multi-line translations of this script push later ones down.
    int shift = 0;
    for (const auto& [line, earlier] : replacements) shift += static_cast<int>(earlier.lines.size()) - 1;
    for (size_t k = 0; k < r.lines.size(); ++k) {
      const std::string& line = r.lines[k];
      const int outLine = t.line + shift + static_cast<int>(k);
      // Only text lines may become several lines; for any other kind the first error ends the
      // checks.
      if (r.lines.size() > 1 && t.kind != TextKind::Line) {
        Error(outShown, outLine, 1, std::string("a ") + KindName(t.kind) + " cannot take a line break", t);
        break;
      }
      // An empty piece, or one starting with a control byte, would change what the line is; each
      // piece is checked, so every one gets reported.
      if (t.kind == TextKind::Line || t.kind == TextKind::Credit) {
        if (line.empty()) {
          Error(outShown, outLine, 1, "an empty line in a translation would leave an empty row", t);
          continue;
        }
        if (IsControlByte(line[0])) {
          Error(outShown, outLine, 1,
                "the translation starts with '" + line.substr(0, 1) + "', which makes the line " +
                    LineKindOf(line[0]) + " rather than text",
                t);
          continue;
        }
      }
      // Checks the label's first character, as ScriptTexts would not read a "(" or "$" there as
      // text.
      if (t.kind == TextKind::Option && (line[prefix.size()] == '(' || line[prefix.size()] == '$')) {
        Error(outShown, outLine, prefix.size() + 1,
              "an option's label cannot start with '" + line.substr(prefix.size(), 1) + "' (a condition or a slot)",
              t);
        continue;
      }
      for (UnencodableCharacter bad : FindUnencodable(line, encoding)) {
        // FindUnencodable saw this one line, so its line is always 1. The real output line is put
        // in and the column is kept.
        bad.at.line = static_cast<size_t>(outLine);  // found in this one line: the file's line number
        summary_.errors.push_back(bad.Message(outShown, encoding) + " (" + poName_ + ", msgctxt \"" + t.Context() +
                                  "\")");
      }
      const size_t limit = t.kind == TextKind::Option ? kOptionLimit
                           : t.kind == TextKind::Title ? kTitleLimit
                           : t.kind == TextKind::StringSlot ? kSlotLimit
                                                            : kLineLimit;
      // Counted in the game's code page. A text line counts the whole line; other kinds count only
      // what follows the prefix. Example: a 70-byte option label is over its 64.
      const size_t bytes = encoding.FromUtf8(line.substr(t.kind == TextKind::Line ? 0 : prefix.size())).size();
      if (bytes > limit)
        Error(outShown, outLine, CharacterColumn(line, prefix.size()),
              std::string("the ") + KindName(t.kind) + " takes " + std::to_string(bytes) + " bytes in " +
                  encoding.Name() + "; the game keeps " + std::to_string(limit),
              t);
    }
    if (summary_.errors.size() != errorsBefore) continue;
    ++summary_.translated;
    // Speaker translations are recorded only when they passed every check.
    if (t.kind == TextKind::Speaker) speakers[t.text].insert(translation);
    replacements[t.line] = std::move(r);
  }
  // No replacement means the script is not rewritten.
  if (replacements.empty()) return false;
  std::vector<std::string> lines, raw;
  for (size_t i = 0; i < script.lines.size(); ++i) {
    const auto it = replacements.find(static_cast<int>(i) + 1);
    if (it == replacements.end()) {
      lines.push_back(script.lines[i]);
      raw.push_back(script.raw[i]);
      continue;
    }
    for (const std::string& line : it->second.lines) {
      lines.push_back(line);
      // UTF-8 sources keep the line as it is; game-byte scripts get it converted back to the code
      // page.
      raw.push_back(script.utf8Source ? line : encoding.FromUtf8(line));
    }
  }
  script.lines = std::move(lines);
  script.raw = std::move(raw);
  return true;
}

// The source file's bytes again, with its byte-order mark and line ends.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view original) {
  // CRLF is used for every line if the original has any. A leading mark is kept, and every line,
  // the last one too, ends with a line end.
  const bool crlf = original.find("\r\n") != std::string_view::npos;
  std::string out(original.starts_with(kByteOrderMark) ? kByteOrderMark : "");
  for (const std::string& line : lines) out += line + (crlf ? "\r\n" : "\n");
  return out;
}

// NAME:n,name,colour of the game configuration.
bool RenameSpeakers(ScriptFile& config, const std::map<std::string, std::set<std::string>>& speakers,
                    const TextEncoding& encoding, const std::string& outDir, ImportSummary& summary) {
  bool changed = false;
  for (size_t i = 0; i < config.lines.size(); ++i) {
    const std::string& line = config.lines[i];
    if (!StartsWithIgnoringCase(line, "NAME:")) continue;
    // The name lies between the first and second commas, or runs to the end. Example:
    // "NAME:1,Hana,GGG" with Hana translated as Hanna becomes "NAME:1,Hanna,GGG".
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const size_t nameEnd = std::min(line.find(',', comma + 1), line.size());
    const std::string name = line.substr(comma + 1, nameEnd - comma - 1);
    const auto it = speakers.find(name);
    // A name "translated" as itself needs no renaming and no note.
    if (it == speakers.end() || (it->second.size() == 1 && *it->second.begin() == name)) continue;
    const std::string where = JoinPath(outDir, config.shown) + ":" + std::to_string(i + 1);
    // A name with several translations is left alone and only noted, because the plate can carry
    // one name.
    if (it->second.size() > 1) {
      summary.notes.push_back(where + ": the speaker \"" + name + "\" is translated in " +
                              std::to_string(it->second.size()) + " ways; its name plate keeps the original name");
      continue;
    }
    const std::string renamed = line.substr(0, comma + 1) + *it->second.begin() + line.substr(nameEnd);
    summary.notes.push_back(where + ": the name plate of \"" + name + "\" now goes with \"" + *it->second.begin() +
                            "\"");
    config.lines[i] = renamed;
    config.raw[i] = config.utf8Source ? renamed : encoding.FromUtf8(renamed);
    changed = true;
  }
  return changed;
}

}  // namespace

bool ImportTranslations(const std::string& srcDir, const PoFile& po, const std::string& poName,
                        const std::string& outDir, ImportSummary& summary, std::string& error) {
  GameFiles game;
  if (!ReadGameFiles(srcDir, game, error)) return false;
  // Sources only, because the import writes source files.
  if (game.built) {
    error = srcDir + ": a built game; the import writes sources, so it takes the source folder (scripts/ and the rest)";
    return false;
  }
  std::error_code ec;
  const fs::path src = fs::weakly_canonical(srcDir, ec), out = fs::weakly_canonical(outDir, ec);
  // Refuses an output that is the source folder or lies inside it, since the source is copied in
  // full into a folder beside the output.
  if (src == out || out.native().starts_with(src.native() + "/")) {
    error = outDir + ": the translated sources go into a folder of their own, outside " + srcDir;
    return false;
  }
  const TextEncoding encoding = GameEncoding(game);
  std::set<std::string> rolls;
  ScriptFile config;
  // The same selection and extraction as export, so the keys match those in the PO file.
  std::vector<ScriptFile> scripts = EffectiveScripts(game, encoding, rolls, &config);
  std::vector<std::vector<std::string>> all;
  for (const ScriptFile& s : scripts) all.push_back(s.lines);
  const std::set<int> nameSlots = NameSlots(all);

  Importer importer(po, poName, summary);
  std::vector<const ScriptFile*> changed;
  for (ScriptFile& s : scripts) {
    const auto texts = ScriptTexts(s.name, s.shown, s.lines, rolls.count(UpperSjis(s.checked->name)) != 0, nameSlots);
    const std::string shown = JoinPath(outDir, RelativeTo(srcDir, s.checked->file));
    if (importer.Translate(s, texts, shown, encoding)) changed.push_back(&s);
  }
  // Runs after every script, once importer.speakers is complete.
  if (config.checked && RenameSpeakers(config, importer.speakers, encoding, outDir, summary)) changed.push_back(&config);
  // Any refused translation stops everything before a file is touched.
  if (!summary.errors.empty()) {
    error = std::to_string(summary.errors.size()) + " translation" + (summary.errors.size() == 1 ? "" : "s") +
            " refused; nothing written";
    return false;
  }

  // The copy is made in a folder of its own beside OUT_SRC and moved into
  // place only when every file is written, so a failure leaves nothing.
  fs::path target = fs::absolute(outDir).lexically_normal();
  // A trailing slash leaves an empty filename, so the parent is taken.
  if (target.filename().empty()) target = target.parent_path();
  fs::create_directories(target.parent_path(), ec);
  // A hidden folder in the same parent as the target, so the final rename stays within one folder;
  // mkdtemp fills in the Xs.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".importing-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    error = "cannot create a folder beside " + outDir;
    return false;
  }
  const fs::path staging(pattern);
  const auto abandon = [&](std::string message) {
    fs::remove_all(staging, ec);
    error = std::move(message);
    return false;
  };
  // The whole source tree is copied, then only the changed scripts are overwritten.
  fs::copy(src, staging, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) return abandon("cannot copy " + srcDir + " to " + outDir + ": " + ec.message());
  for (const ScriptFile* s : changed) {
    const std::string relative = RelativeTo(srcDir, s->checked->file);
    const std::string path = (staging / relative).string();
    std::string bytes;
    if (s->utf8Source) {
      bytes = JoinLines(s->raw, s->checked->source);
    } else {
      // Game-byte scripts are read again only to learn their mark and line ends; if the read
      // fails, LF and no mark are used.
      auto original = ReadWholeFile(s->checked->file);
      bytes = JoinLines(s->raw, original ? std::string_view(reinterpret_cast<const char*>(original->data()),
                                                             original->size())
                                         : std::string_view());
    }
    if (!WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
      return abandon("cannot write " + JoinPath(outDir, relative));
  }
  // mkdtemp makes the folder for its owner alone; the copy gets the
  // permissions of the folder it copies.
  fs::permissions(staging, fs::status(src, ec).permissions(), ec);
  // A new target is a single rename. An existing one gets the copy laid over it, so files already
  // there that the sources lack stay.
  if (!fs::exists(target, ec)) {
    fs::rename(staging, target, ec);
    if (ec) return abandon("cannot move the translated sources to " + outDir + ": " + ec.message());
    return true;
  }
  fs::copy(staging, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) return abandon("cannot copy the translated sources to " + outDir + ": " + ec.message());
  fs::remove_all(staging, ec);
  return true;
}

// --- The command ------------------------------------------------------------------

namespace {

// Exit code 1 for failures after the arguments were accepted.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n", message.c_str());
  return 1;
}

// Exit code 2 for bad arguments, with both usages printed.
int Usage(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\nusage: kvtool text export GAME_OR_SRC OUT.po [--update OLD.po] [--language LL]\n"
               "       kvtool text import SRC IN.po OUT_SRC\n", message.c_str());
  return 2;
}

std::optional<PoFile> ReadPo(const std::string& path, std::string& error) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    error = path + ": cannot read";
    return std::nullopt;
  }
  auto parsed = ParsePo(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed.ok()) {
    error = path + ":" + parsed.error();
    return std::nullopt;
  }
  return std::move(parsed).value();
}

// "1 entry", "5 entries", "2 scripts".
std::string Counted(int n, std::string what) {
  // Only a final "y" is respelled. Example: 0 entries, 1 script.
  if (n == 1) return "1 " + what;
  return std::to_string(n) + " " + (what.ends_with("y") ? what.substr(0, what.size() - 1) + "ies" : what + "s");
}

int Export(const std::vector<std::string>& args) {
  std::string update, language;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    // Options may come anywhere, each taking the next argument; a repeated option keeps its last
    // value. Everything else is a path, and exactly two are needed.
    if (args[i] == "--update" || args[i] == "--language") {
      if (i + 1 >= args.size()) return Usage(args[i] + " needs a value");
      std::string& value = args[i] == "--update" ? update : language;
      value = args[++i];
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2) return Usage("text export needs a game or source folder and OUT.po");
  GameFiles game;
  std::string error;
  if (!ReadGameFiles(paths[0], game, error)) return Fail(error);
  std::optional<PoFile> old;
  if (!update.empty()) {
    old = ReadPo(update, error);
    if (!old) return Fail(error);
  }
  const std::vector<GameText> texts = GameTexts(game);
  // The project name is the folder's last part. For "src/" the filename is empty, so the parent's
  // name is used.
  std::string project = fs::path(paths[0]).lexically_normal().filename().string();
  if (project.empty()) project = fs::path(paths[0]).lexically_normal().parent_path().filename().string();
  MergeCounts counts;
  const PoFile po = TextsToPo(texts, project, language, old ? &*old : nullptr, &counts);
  const std::string text = WritePo(po);
  if (!WriteFileAtomically(paths[1], std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
    return Fail("cannot write " + paths[1]);
  std::set<std::string> scripts;
  // Counts scripts that gave at least one text.
  for (const GameText& t : texts) scripts.insert(t.script);
  std::printf("%s: %s from %s", paths[1].c_str(), Counted(static_cast<int>(texts.size()), "entry").c_str(),
              Counted(static_cast<int>(scripts.size()), "script").c_str());
  if (old)
    std::printf("; %d kept, %d fuzzy, %d untranslated, %d obsolete", counts.same, counts.fuzzy, counts.untranslated,
                counts.obsolete);
  std::printf("\n");
  return 0;
}

int Import(const std::vector<std::string>& args) {
  if (args.size() != 3) return Usage("text import needs SRC, IN.po and OUT_SRC");
  std::string error;
  const std::optional<PoFile> po = ReadPo(args[1], error);
  if (!po) return Fail(error);
  ImportSummary summary;
  const bool ok = ImportTranslations(args[0], *po, args[1], args[2], summary, error);
  // Refusals go to stderr and notes to stdout, even when the import fails.
  for (const std::string& e : summary.errors) std::fprintf(stderr, "%s\n", e.c_str());
  for (const std::string& n : summary.notes) std::printf("%s\n", n.c_str());
  if (!ok) return Fail(error);
  std::printf("%s: %d translated, %d fuzzy, %d untranslated", args[2].c_str(), summary.translated, summary.fuzzy,
              summary.untranslated);
  if (summary.stale > 0)
    std::printf(" (%s no longer %s the sources: export again with --update)",
                Counted(summary.stale, "entry").c_str(), summary.stale == 1 ? "matches" : "match");
  std::printf("\n");
  return 0;
}

}  // namespace

// Hands the rest of the arguments to export or import; anything else gets the usage with exit code
// 2.
int TextCommand(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "export") return Export({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "import") return Import({args.begin() + 1, args.end()});
  return Usage("text needs export or import");
}

}  // namespace kv::tool
