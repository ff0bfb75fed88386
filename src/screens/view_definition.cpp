/*
 * Reads one named view out of the upper-cased "view" definition script into a ViewDefinition.
 * Parser holds the lines and a reference to the view being filled. Parse first takes tab
 * rectangles from ":VIEW_0", then reads the view's header block through HeaderLine, drops page
 * buttons that point past the page count, and reads one set block per page through ReadSet and
 * SetLine. A bad line adds a diagnostic through Note and is skipped. Only a missing ":VIEW_0"
 * block or a missing view sets error_ and fails the parse.
 */
#include "screens/view_definition.h"

#include <cstdio>

#include "base/numbers.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "data/script_loader.h"

namespace kv {

namespace {

// Places further off the stage than this are a slip of the pen or worse: a
// sum of two of them must still fit an int.
constexpr int kCoordinateLimit = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An empty key is never taken as a number.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// A field read as the C library reads a number, when it holds one at all.
std::optional<int> Number(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  // A digit must follow the optional blanks and sign, so "", "-" or "X1" give no value rather than
  // whatever ParseLooseInt returns for them; " -7" gives -7.
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  if (i >= field.size() || !IsDigit(field[i])) return std::nullopt;
  return ParseLooseInt(field);
}

class Parser {
 public:
  Parser(std::string_view script, ViewDefinition& view) : view_(view) {
    // Lines are upper-cased so that keys and labels match in any case.
    for (std::string_view line : ScriptLines(script)) lines_.push_back(UpperSjis(line));
  }

  // The index of the line equal to `label`, or -1.
  int Find(std::string_view label) const {
    // Only a whole-line match counts, and the first one found is returned.
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i] == label) return static_cast<int>(i);
    return -1;
  }

  // Reads the block after line `at` until its "}"; returns the line after.
  template <class Fn>
  size_t ReadBlock(size_t at, Fn&& onLine) {
    // ReadBlock starts after the label line and skips a "{" wherever it appears. Without a "}" it
    // runs to the end and returns lines_.size().
    size_t i = at + 1;
    for (; i < lines_.size(); ++i) {
      const std::string& line = lines_[i];
      if (line.empty() || line == "{" || line[0] == ';') continue;
      if (line == "}") return i + 1;
      onLine(i, line);
    }
    return i;
  }

  // One set block from line `at` on: blank lines and its "{" first, then
  // lines to its "}". A block whose "}" was forgotten ends where the next
  // block or label starts (that line stays for the next reader).
  template <class Fn>
  size_t ReadSet(size_t at, Fn&& onLine) {
    // Unlike ReadBlock, ReadSet starts at `at` itself, because `at` is the line after the previous
    // block.
    size_t i = at;
    bool opened = false;
    for (; i < lines_.size(); ++i) {
      const std::string& line = lines_[i];
      if (line.empty() || line[0] == ';') continue;
      if (line == "{") {
        if (opened) {
          Note(i, "set block not closed before the next one");
          return i;
        }
        opened = true;
        continue;
      }
      if (line == "}") return i + 1;
      if (line[0] == ':') {
        Note(i, "set block not closed before a label");
        return i;
      }
      // A key line also opens the block, so a set written without "{" is still read; a "{" that
      // follows then ends it as the start of the next set.
      opened = true;
      onLine(i, line);
    }
    return i;
  }

  void Note(size_t line, const std::string& what) {
    char text[64];
    // The line is shown counting from 1. snprintf truncates the prefix to 63 bytes when the view
    // name is long.
    std::snprintf(text, sizeof text, "view %s, line %zu: ", SjisToUtf8(view_.name).c_str(), line + 1);
    view_.diagnostics.push_back(text + what);
  }

  // Four numbers x0,y0,x1,y1 from field `from` on.
  std::optional<ViewRect> Rect(size_t line, std::string_view value, int from) {
    int n[4];
    // The first field that is not a number, or is beyond ±4096, fails the whole rectangle.
    for (int k = 0; k < 4; ++k) {
      const std::optional<int> v = Number(CsvField(value, from + k));
      if (!v) {
        Note(line, "a rectangle needs four numbers");
        return std::nullopt;
      }
      if (*v < -kCoordinateLimit || *v > kCoordinateLimit) {
        Note(line, "a coordinate lies far off the stage");
        return std::nullopt;
      }
      n[k] = *v;
    }
    return ViewRect{n[0], n[1], n[2], n[3]};
  }

  // Two numbers from field `from` on, each within the coordinate limit.
  bool Pair(size_t line, std::string_view value, int& a, int& b, int limitLow = -kCoordinateLimit) {
    const std::optional<int> x = Number(CsvField(value, 0)), y = Number(CsvField(value, 1));
    if (!x || !y) {
      Note(line, "two numbers expected");
      return false;
    }
    // limitLow = 0 rejects negative sizes for THM_SIZE. On failure a and b are left untouched, so
    // earlier values stay.
    if (*x < limitLow || *x > kCoordinateLimit || *y < limitLow || *y > kCoordinateLimit) {
      Note(line, "a number out of range");
      return false;
    }
    a = *x;
    b = *y;
    return true;
  }

  // "M0".."M9": a view tab, in the defaults or a view's own header.
  bool Tab(size_t line, std::string_view key, std::string_view value) {
    if (key.size() != 2 || key[0] != 'M' || !IsDigit(key[1])) return false;
    ViewTab& tab = view_.tabs[key[1] - '0'];
    const std::optional<ViewRect> r = Rect(line, value, 0);
    // A failed rectangle still returns true, so an M key is never tried as another key. The tab
    // keeps its earlier values.
    if (!r) return true;
    tab.rect = *r;
    // Without fields 4 and 5 the tab covers 0..99.
    tab.first = 0;
    tab.last = 99;
    if (!CsvField(value, 4).empty()) {
      tab.first = ParseLooseInt(CsvField(value, 4));
      tab.last = ParseLooseInt(CsvField(value, 5));
    }
    return true;
  }

  void HeaderLine(size_t line, std::string_view key, std::string_view value) {
    ViewDefinition& v = view_;
    if (key == "TYPE") {
      const std::optional<int> type = Number(value);
      // Outside 0..3 the earlier type, gallery by default, is kept.
      if (type && *type >= ViewGallery && *type <= ViewMusicPlayer) v.type = *type;
      else Note(line, "TYPE must be 0 to 3");
    } else if (key == "GRA") {
      // These are kept in gra_ and become every page's default pictures in Parse.
      gra_[0] = CsvField(value, 0);
      gra_[1] = CsvField(value, 1);
    } else if (key == "PLATE") {
      v.plate = CsvField(value, 0);
    } else if (key == "PLATE2") {
      v.plate2 = CsvField(value, 0);
    } else if (key == "SET") {
      const std::optional<int> count = Number(value);
      if (!count || *count < 0) {
        Note(line, "SET needs a page count");
      } else if (*count > kViewPages) {
        // For example, SET:20 gives 18 pages.
        Note(line, "more than 18 pages: the first 18 are read");
        v.pageCount = kViewPages;
      } else {
        v.pageCount = *count;
      }
    } else if (key == "MUSIC") {
      if (const std::optional<int> music = Number(value)) v.music = *music;
      else Note(line, "MUSIC needs a number");
    } else if (key == "THM_SIZE") {
      int w = 0, h = 0;
      if (Pair(line, value, w, h, 0)) v.thumbW = w, v.thumbH = h;
    } else if (key == "NEXT" || key == "PREV" || key == "EXIT" || key == "CAPTION") {
      if (const std::optional<ViewRect> r = Rect(line, value, 0))
        (key == "NEXT" ? v.next : key == "PREV" ? v.prev : key == "EXIT" ? v.exit : v.caption) = *r;
    } else if (key == "PER_NUM") {
      v.digits = CsvField(value, 0);
    } else if (key == "PER_POS") {
      Pair(line, value, v.percentX, v.percentY);
    } else if (key.size() >= 2 && key.size() <= 3 && key[0] == 'P' && AllDigits(key.substr(1))) {
      const int i = ParseLooseInt(key.substr(1));
      if (i >= kViewPageButtons) {
        Note(line, "page buttons are P0 to P17");
        return;
      }
      const std::optional<ViewRect> r = Rect(line, value, 0);
      if (!r) return;
      ViewPageButton& b = v.pageButtons[i];
      b.rect = *r;
      b.first = 0;
      b.last = 99;
      // The default target is the button's own number. Field 6 can change it, and Parse checks it
      // against the page count.
      b.target = i;
      if (!CsvField(value, 4).empty()) {
        b.first = ParseLooseInt(CsvField(value, 4));
        b.last = ParseLooseInt(CsvField(value, 5));
        if (!CsvField(value, 6).empty()) b.target = ParseLooseInt(CsvField(value, 6));
      }
    } else if (Tab(line, key, value)) {
    } else if (AllDigits(key)) {
      // Keys longer than three digits are refused, so "0079" fails while "79" passes.
      const std::optional<int> n = key.size() <= 3 ? Number(key) : std::nullopt;
      if (!n || *n >= kViewPlaces) {
        Note(line, "entry places are 0 to 79");
        return;
      }
      Pair(line, value, v.entryX[*n], v.entryY[*n]);
    }
    // Other keys belong to nobody: ignored.
  }

  void SetLine(size_t line, int page, std::string_view key, std::string_view value) {
    ViewDefinition& v = view_;
    ViewPage& p = v.pages[page];
    if (key == "GRA") {
      p.normal = CsvField(value, 0);
      p.lit = CsvField(value, 1);
      return;
    }
    // Keys other than GRA and digit keys are ignored without a diagnostic.
    if (!AllDigits(key)) return;
    const std::optional<int> n = key.size() <= 3 ? Number(key) : std::nullopt;
    if (!n || *n < 1 || *n > kViewEntries) {
      Note(line, "entries are 1 to 50");
      // The names still take their numbers, as every reader counts them.
      if (v.type == ViewGallery) Pictures(value);
      return;
    }
    // The entry is indexed directly by n, so entries[0] is never filled.
    ViewEntry& e = p.entries[*n];
    switch (v.type) {
      case ViewGallery:
        // A repeated number replaces the earlier entry, but a gallery's earlier names stay in
        // pictureNames.
        e = ViewEntry{};
        e.present = true;
        e.text = std::string(value);
        // The first number is the count read so far: after 3 names, "A,B" gets 3 and 4.
        e.firstPicture = static_cast<int>(v.pictureNames.size());
        e.pictures = Pictures(value);
        break;
      case ViewSceneList: {
        const std::optional<int> flag = Number(CsvField(value, 0));
        // A scene line without a flag number leaves the entry as it was.
        if (!flag) {
          Note(line, "a scene entry starts with its flag number");
          return;
        }
        e = ViewEntry{};
        e.present = true;
        e.text = std::string(value);
        e.flag = *flag;
        e.scene = CsvField(value, 1);
        e.caption = CsvField(value, 2);
        break;
      }
      case ViewMusicList:
        e = ViewEntry{};
        e.present = true;
        e.text = std::string(value);
        break;
      default:
        break;  // a player's set lines are read and ignored
    }
  }

  // Up to 50 names, ending at the first empty field; each is numbered.
  std::vector<std::string> Pictures(std::string_view value) {
    std::vector<std::string> names;
    for (int k = 0; k < kViewEntryPictures; ++k) {
      std::string name = CsvField(value, k);
      // An empty field ends the list, so "A,,B" gives only A.
      if (name.empty()) break;
      view_.pictureNames.push_back(name);
      names.push_back(std::move(name));
    }
    return names;
  }

  void Parse(std::string_view name) {
    ViewDefinition& v = view_;
    // Tabs first from the defaults block, so a view's own M lines win.
    const int defaults = Find(":VIEW_0");
    if (defaults < 0) {
      error_ = "no \":VIEW_0\" block";
      return;
    }
    // Only the M lines of the defaults block are used; any other key there is ignored.
    ReadBlock(defaults, [&](size_t i, const std::string& line) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) Tab(i, std::string_view(line).substr(0, colon), std::string_view(line).substr(colon + 1));
    });
    // view_.name was upper-cased by ParseViewDefinition, so it matches the upper-cased lines.
    const int at = Find(":" + v.name);
    if (at < 0) {
      error_ = "no view \"" + SjisToUtf8(v.name) + "\"";
      return;
    }
    // i becomes the line after the header's "}", where the first set block is looked for.
    size_t i = ReadBlock(at, [&](size_t n, const std::string& line) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) return;
      HeaderLine(n, std::string_view(line).substr(0, colon), std::string_view(line).substr(colon + 1));
    });
    for (ViewPageButton& b : v.pageButtons) {
      // A button whose rectangle was never set is skipped.
      if (b.rect.x0 == -1 && b.rect.x1 == -1) continue;
      if (b.target < 0 || b.target >= v.pageCount) {
        char text[64];
        std::snprintf(text, sizeof text, "a page button opens page %d of %d", b.target, v.pageCount);
        v.diagnostics.push_back("view " + SjisToUtf8(v.name) + ": " + text);
        // The reset button has an x of -1, so it reads as unset from then on.
        b = ViewPageButton{};
      }
    }
    // Pages are sized only after the whole header, so SET can come anywhere in the header.
    v.pages.assign(v.pageCount, ViewPage{});
    for (int p = 0; p < v.pageCount; ++p) {
      v.pages[p].normal = gra_[0];
      v.pages[p].lit = gra_[1];
      // If the script runs out first, the remaining pages keep the GRA defaults and get no
      // entries.
      i = ReadSet(i, [&](size_t n, const std::string& line) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return;
        SetLine(n, p, std::string_view(line).substr(0, colon), std::string_view(line).substr(colon + 1));
      });
    }
  }

  // Public so that ParseViewDefinition can read it after Parse.
  std::string error_;

 private:
  ViewDefinition& view_;
  std::vector<std::string> lines_;
  std::string gra_[2];
};

}  // namespace

ViewDefinition::ViewDefinition() {
  // Every place starts off the stage, entry 50's too: an entry whose place
  // the header does not give can never be hovered.
  entryX.fill(kViewOffStage);
  entryY.fill(0);
  // Buttons target their own number by default, as HeaderLine also assumes.
  for (size_t i = 0; i < pageButtons.size(); ++i) pageButtons[i].target = static_cast<int>(i);
}

Result<ViewDefinition> ParseViewDefinition(std::string_view script, std::string_view name) {
  ViewDefinition view;
  view.name = UpperSjis(name);
  Parser parser(script, view);
  parser.Parse(view.name);
  // On failure the partly filled view and its diagnostics are discarded.
  if (!parser.error_.empty()) return Result<ViewDefinition>::Fail(parser.error_);
  return view;
}

}  // namespace kv
