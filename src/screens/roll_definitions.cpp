/*
 * Turns the three credit definitions into step lists, each reader making one pass over ScriptLines
 * and never failing as a whole. Values that would run past a bound are cut or the line is dropped,
 * and each such line adds a LineNote to the result's diagnostics. BoundedWait is shared by the
 * page and zoom rolls' waits. The page roll gathers credit lines into a page that a PUT copies;
 * the zoom roll gathers a block between "{" and "}"; the credit scroll skips its cue section and
 * keeps only the lines after it.
 */
#include "screens/roll_definitions.h"

#include <algorithm>
#include <cstdio>

#include "base/numbers.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "data/script_loader.h"

namespace kv {

namespace {

std::string LineNote(size_t index, const char* what, std::string_view line) {
  char head[48];
  std::snprintf(head, sizeof head, "line %zu: ", index + 1);
  std::string note = head;
  note += what;
  note += " (";
  note += line.substr(0, 40);
  note += ")";
  return note;
}

// A wait of n tenths of a second, bounded: a negative one is none and one
// over an hour is cut to an hour, each with a diagnostic.
int32_t BoundedWait(int32_t n, size_t index, std::string_view line, std::vector<std::string>& diagnostics) {
  if (n < 0) {
    diagnostics.push_back(LineNote(index, "negative wait taken as none", line));
    return 0;
  }
  // A wait of 40000 tenths comes back as 36000 with a note; -3 comes back as 0.
  if (n > kMaxRollWait) {
    diagnostics.push_back(LineNote(index, "wait longer than an hour cut to an hour", line));
    return kMaxRollWait;
  }
  return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PageRollDefinition ParsePageRoll(std::string_view script) {
  PageRollDefinition d;
  std::vector<std::string> page;
  // The page is kept across commands until the next credit line clears it, so "PUT 0" followed by
  // "PUT 1" both get the same lines.
  bool afterCommand = true;  // the next credit line starts a new page
  bool pageCut = false;
  const std::vector<std::string_view> lines = ScriptLines(script);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A blank line is a credit line too; line[0] is read only once the line is known not to be
    // empty.
    if (line.empty() || (line[0] != '*' && line[0] != '@')) {
      if (afterCommand) {
        page.clear();
        pageCut = false;
        afterCommand = false;
      }
      // Past 64 lines one note is written per page; pageCut is reset when a new page starts.
      if (static_cast<int>(page.size()) < kMaxRollPageLines) {
        page.emplace_back(line);
      } else if (!pageCut) {
        d.diagnostics.push_back(LineNote(i, "page longer than 64 lines: the rest left out", line));
        pageCut = true;
      }
      continue;
    }
    afterCommand = true;
    // For "@wait 15" the keyword ends at 5, giving "WAIT", and the argument starts after that one
    // blank, "15"; any further blanks stay in the argument, and a command with nothing after it
    // has an empty argument.
    size_t end = 1;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string keyword = UpperSjis(line.substr(1, std::min<size_t>(end - 1, 10)));
    const std::string_view argument = end < line.size() ? line.substr(end + 1) : std::string_view();
    PageRollStep step;
    if (keyword == "MUSIC") {
      step.kind = PageRollStep::Music;
      step.value = ParseLooseInt(argument);
    } else if (keyword == "GRA") {
      step.kind = PageRollStep::Gra;
      size_t nameEnd = 0;
      while (nameEnd < argument.size() && !IsBlank(argument[nameEnd]) && argument[nameEnd] != ',') ++nameEnd;
      if (nameEnd > static_cast<size_t>(kMaxRollPictureName)) {
        d.diagnostics.push_back(LineNote(i, "picture name cut to 64 characters", line));
        nameEnd = kMaxRollPictureName;
      }
      step.name = UpperSjis(argument.substr(0, nameEnd));
      const size_t comma = argument.find(',');
      step.value = comma == std::string_view::npos ? 1 : ParseLooseInt(argument.substr(comma + 1));
    } else if (keyword == "WIN") {
      step.kind = PageRollStep::Win;
      step.x0 = ParseLooseInt(CsvField(argument, 0));
      step.y0 = ParseLooseInt(CsvField(argument, 1));
      step.x1 = ParseLooseInt(CsvField(argument, 2));
      step.y1 = ParseLooseInt(CsvField(argument, 3));
      // The sheets are the window's piece of the stage: a window reaching
      // outside it, or an empty one, has no piece.
      if (step.x0 < 0 || step.y0 < 0 || step.x1 > 800 || step.y1 > 600 || step.x1 <= step.x0 ||
          step.y1 <= step.y0) {
        d.diagnostics.push_back(LineNote(i, "window not inside the stage ignored", line));
        continue;
      }
    } else if (keyword == "PUT" || keyword == "ERA") {
      step.kind = keyword == "PUT" ? PageRollStep::Put : PageRollStep::Era;
      step.value = ParseLooseInt(argument);
      // PUT copies the page as it stands now; ERA carries no lines.
      if (step.kind == PageRollStep::Put) step.lines = page;
    } else if (keyword == "RESET" || keyword == "HOOK") {
      step.kind = PageRollStep::Reset;
    } else if (keyword == "WAIT") {
      step.kind = PageRollStep::Wait;
      step.value = BoundedWait(ParseLooseInt(argument), i, line, d.diagnostics);
    } else if (keyword == "CENTER") {
      step.kind = PageRollStep::Center;
      // Both alignments are reset to left and top before the letters are read, and a later letter
      // overrides an earlier one: "XR" ends right-aligned, "XY" centred both ways.
      step.hAlign = 0;
      step.vCentre = false;
      for (char c : argument) {
        if (c == 'X' || c == 'x') step.hAlign = 1;
        else if (c == 'Y' || c == 'y') step.vCentre = true;
        else if (c == 'R' || c == 'r') step.hAlign = 2;
      }
    } else {
      // An unknown keyword still counts as a command, so the next credit line begins a new page.
      continue;  // other keywords are no commands of the roll
    }
    d.steps.push_back(std::move(step));
  }
  return d;
}

ZoomRollDefinition ParseZoomRoll(std::string_view script) {
  ZoomRollDefinition d;
  std::vector<std::string> block;
  bool blockCut = false;
  const std::vector<std::string_view> lines = ScriptLines(script);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    ZoomRollStep step;
    // "{" empties the block and its cut flag; "}" copies the block without emptying it, so a
    // second "}" shows the same lines again.
    if (!line.empty() && line[0] == '{') {
      block.clear();
      blockCut = false;
      step.kind = ZoomRollStep::Clear;
    } else if (!line.empty() && line[0] == '}') {
      step.kind = ZoomRollStep::Block;
      step.lines = block;
    } else if (line.starts_with("@GRA ")) {
      step.kind = ZoomRollStep::Gra;
      // The name is everything after "@GRA ", trailing blanks included, and keeps its case, unlike
      // the page roll's.
      std::string_view name = line.substr(5);
      if (name.size() > static_cast<size_t>(kMaxRollPictureName)) {
        d.diagnostics.push_back(LineNote(i, "picture name cut to 64 characters", line));
        name = name.substr(0, kMaxRollPictureName);
      }
      step.name = std::string(name);
    } else if (line.starts_with("@WAIT ")) {
      step.kind = ZoomRollStep::Wait;
      step.value = BoundedWait(ParseLooseInt(line.substr(6)), i, line, d.diagnostics);
    } else if (line.starts_with("@MOJ ")) {
      step.kind = ZoomRollStep::Moj;
      step.value = ParseLooseInt(line.substr(5));
    } else if (line.starts_with("@END")) {
      step.kind = ZoomRollStep::End;
      d.steps.push_back(std::move(step));
      break;
    } else if (!line.empty() && line[0] == '@') {
      continue;
    } else {
      // Lines outside any "{" "}" pair also gather into the block; past 16 lines one note is
      // written until the next "{".
      if (static_cast<int>(block.size()) < kMaxZoomBlockLines) {
        block.emplace_back(line);
      } else if (!blockCut) {
        // More rows than the stage has: the block would be drawn off it.
        d.diagnostics.push_back(LineNote(i, "block longer than 16 lines: the rest left out", line));
        blockCut = true;
      }
      continue;
    }
    d.steps.push_back(std::move(step));
  }
  return d;
}

CreditScrollDefinition ParseCreditScroll(std::string_view script) {
  CreditScrollDefinition d;
  const std::vector<std::string_view> lines = ScriptLines(script);
  if (lines.empty()) return d;
  const int32_t period = ParseLooseInt(lines[0]);
  // A period of 1500 becomes 1000 and -5 becomes 0, each with a note naming the first line.
  d.periodMs = std::clamp(period, 0, kMaxCreditPeriodMs);
  if (d.periodMs != period) d.diagnostics.push_back(LineNote(0, "step period outside 0..1000 ms bounded", lines[0]));
  size_t i = 1;
  // The cue section shows nothing.
  while (i < lines.size() && !lines[i].starts_with("*")) ++i;
  // The ++i steps past the "*" line that ends the cues; with no "*" line at all i is already past
  // the end and no credit lines are read.
  for (++i; i < lines.size() && !lines[i].starts_with("*"); ++i) {
    // At the 2001st line one note is written and reading stops.
    if (static_cast<int>(d.lines.size()) >= kMaxCreditLines) {
      d.diagnostics.push_back(LineNote(i, "more than 2000 credit lines: the rest left out", lines[i]));
      break;
    }
    std::string_view line = lines[i];
    if (line.size() > static_cast<size_t>(kMaxCreditLineBytes)) {
      d.diagnostics.push_back(LineNote(i, "credit line cut to 100 bytes", line));
      // CutSjis shortens the line to at most 100 bytes.
      line = CutSjis(line, kMaxCreditLineBytes);
    }
    d.lines.emplace_back(line);
  }
  return d;
}

}  // namespace kv
