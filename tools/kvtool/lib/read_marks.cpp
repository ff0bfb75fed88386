/*
 * Gives every page of the game's scripts that has no read mark a "*mark n" line of its own and
 * returns how many it added. The scripts are first copied into a GameFiles to learn which are
 * definition scripts, then split into lines; every in-range number an author's mark uses, in any
 * script, is reserved. Pages are gathered from the remaining scripts with a key each, sorted by
 * key, numbered by hash with a linear probe for collisions, and only then written back, so a full
 * table of numbers leaves every script untouched.
 */
#include "read_marks.h"

#include <algorithm>
#include <optional>
#include <map>
#include <set>
#include <string_view>

#include "base/numbers.h"
#include "base/sjis.h"
#include "check.h"
#include "data/script_loader.h"
#include "script/command_table.h"
#include "text/message_window.h"

namespace kv::tool {

namespace {

// One more than the highest mark number, so numbers 0 to kMaxReadMark are all usable and the hash
// is taken modulo this count.
constexpr uint32_t kMarkCount = kMaxReadMark + 1;

// A line counts as a mark only when the command table parses it and its keyword is exactly "mark
// ", trailing blank included.
bool IsReadMark(std::string_view line) {
  const CommandLine command = ParseCommand(line);
  return command && std::string_view(command.entry->keyword) == "mark ";
}

// Page waits, labels and block lines close the current page; an empty line never does.
bool EndsPage(std::string_view line) {
  if (line.empty()) return false;
  switch (line[0]) {
    case '\\': case '~': case '+': case ':': case '{': case '}': return true;
    default: return false;
  }
}

// Text and speaker lines: what a player reads on a page.
bool IsPageContent(std::string_view line) {
  // Command, comment and other marker lines, and every line that ends a page, are excluded, so
  // whatever remains is text or a speaker line.
  if (line.empty()) return false;
  switch (line[0]) {
    case '*': case '@': case ';': case '!': case '=': case '\\': case '~': case '+': case ':': case '{': case '}':
      return false;
    default: return true;
  }
}

// Xors each byte in and then multiplies, so the result depends on every byte and on their order;
// numbers only need to be stable across builds, not unique.
uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Each Page is one page without an author's mark; key starts as the page's joined lines and is
// widened to the full key when the page closes.
struct Page {
  size_t script = 0;
  size_t firstLine = 0;  // where the mark goes
  std::string key;       // script, label, text and repeat count
  uint32_t number = 0;
};

}  // namespace

// Any line at all qualifies, including ones in definition scripts; a script with no lines gives
// false.
bool HasReadMarks(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return IsReadMark(l); });
}

// The GameFiles copy exists only so DefinitionScripts can judge the scripts; the marks are later
// written into the callers' own buffers through MarkedScript::text.
int AddReadMarks(std::vector<MarkedScript>& scripts) {
  GameFiles game;
  for (const MarkedScript& s : scripts) {
    CheckedScript c;
    c.name = s.name;
    c.text.assign(s.text->begin(), s.text->end());
    game.scripts.push_back(std::move(c));
  }
  // _CONFIG is always skipped, whether or not DefinitionScripts names it.
  std::set<std::string> skipped = DefinitionScripts(game);
  skipped.insert("_CONFIG");

  std::vector<std::vector<std::string>> lines(scripts.size());
  std::vector<Page> pages;
  std::vector<bool> taken(kMarkCount, false);
  for (size_t i = 0; i < scripts.size(); ++i) {
    for (std::string_view line : ScriptLines(game.scripts[i].text)) lines[i].emplace_back(line);
    for (const std::string& line : lines[i])
      if (IsReadMark(line)) {
        // Numbers outside 0 to kMaxReadMark are ignored rather than reserved. Skipped scripts are
        // scanned too, so their marks also keep their numbers from being given.
        const int32_t n = ParseLooseInt(ParseCommand(line).operand);
        if (n >= 0 && n < static_cast<int32_t>(kMarkCount)) taken[n] = true;
      }
  }
  for (size_t i = 0; i < scripts.size(); ++i) {
    // Skipped scripts add no pages, though their lines were already read and their mark numbers
    // taken.
    if (skipped.count(UpperSjis(scripts[i].name))) continue;
    const std::string script = UpperSjis(scripts[i].name);
    std::string label;
    std::map<std::string, int> repeats;  // page texts under the current label
    bool marked = false;
    std::optional<Page> open;
    // Drops the open page when it held an author's mark. Otherwise it counts how often the same
    // text already appeared under this label: the first occurrence gets 0, the next 1. Example:
    // script "A", label "START", text "Hello\n", repeat 0 gives the key "A\nSTART\nHello\n\n0".
    const auto close = [&] {
      if (open && !marked) {
        const int repeat = repeats[open->key]++;
        open->key = script + '\n' + label + '\n' + open->key + '\n' + std::to_string(repeat);
        pages.push_back(*open);
      }
      open.reset();
      marked = false;
    };
    for (size_t n = 0; n < lines[i].size(); ++n) {
      const std::string& line = lines[i][n];
      if (EndsPage(line)) {
        close();
        // A label line both ends the page and starts a new repeat count; pages before the first
        // label use an empty label.
        if (line[0] == ':') {
          label = UpperSjis(line.substr(1));
          repeats.clear();
        }
        continue;
      }
      // Checked before the content test because mark lines are not content. A mark seen between
      // pages, before any text, counts for the page that follows.
      if (IsReadMark(line)) marked = true;
      if (!IsPageContent(line)) continue;
      if (!open) {
        // firstLine is the page's first text or speaker line, so the mark is inserted right above
        // it rather than above any commands that precede it.
        open = Page{i, n, {}, 0};
      }
      open->key += line;
      open->key += '\n';
    }
    close();
  }

  // Numbers by hash; pages whose hashes meet take the next free number in
  // the order of their keys.
  std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.key < b.key; });
  std::vector<Page*> order;
  for (Page& p : pages) {
    // The starting number for each page comes only from its key, so unchanged pages get the same
    // candidate on every build.
    p.number = static_cast<uint32_t>(Fnv1a(p.key) % kMarkCount);
    order.push_back(&p);
  }
  // Stable, so pages sharing a hash stay in key order and the probing below gives the same numbers
  // whatever order the scripts came in.
  std::stable_sort(order.begin(), order.end(), [](const Page* a, const Page* b) { return a->number < b->number; });
  for (Page* p : order) {
    size_t tries = 0;
    while (taken[p->number] && tries++ < kMarkCount) p->number = (p->number + 1) % kMarkCount;
    if (tries > kMarkCount) return 0;  // more pages than numbers: leave the game as it is
    taken[p->number] = true;
  }

  // Pages are grouped per script by the index of their first line, so they can be written during a
  // single pass over each script.
  std::vector<std::map<size_t, uint32_t>> marks(scripts.size());
  for (const Page& p : pages) marks[p.script][p.firstLine] = p.number;
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (marks[i].empty()) continue;
    std::vector<uint8_t> out;
    // About 12 bytes per mark: "*mark ", up to five digits and the NUL.
    out.reserve(scripts[i].text->size() + marks[i].size() * 12);
    for (size_t n = 0; n < lines[i].size(); ++n) {
      // The mark goes in front of the original line and, like every line, ends in a NUL.
      if (const auto it = marks[i].find(n); it != marks[i].end()) {
        const std::string mark = "*mark " + std::to_string(it->second);
        out.insert(out.end(), mark.begin(), mark.end());
        out.push_back(0);
      }
      out.insert(out.end(), lines[i][n].begin(), lines[i][n].end());
      out.push_back(0);
    }
    *scripts[i].text = std::move(out);
  }
  // Counts only the added marks; pages that already carried an author's mark are not included.
  return static_cast<int>(pages.size());
}

}  // namespace kv::tool
