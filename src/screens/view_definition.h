#pragma once
// The definition script "view": what the "viewer" command shows. A view is a
// picture gallery (type 0), a scene list (1), a music list (2) or a music
// player (3), of up to 18 pages. Each page is a pair of full-stage pictures,
// normal and lit, with up to 50 entries at fixed places; page buttons, view
// tabs and the next, previous and leave buttons sit on every page.
//
// Lines are upper-cased (two-byte characters kept whole) before they are
// read. Blank lines, comments (";") and "{" are skipped, "}" ends a block,
// any other line in a block is "KEY:value" with comma-separated value
// fields; numbers are read as the C library reads them.
//
//   :VIEW_0         defaults for every view: only its M lines are read
//   {
//   M1:x0,y0,x1,y1[,first,last]      view tab 1: opens "VIEW_1"
//   }
//   :VIEW_1         a view: its header block, then one set block per page
//   {
//   TYPE:0          GRA:normal,lit    PLATE:cover   PLATE2:half cover
//   SET:pages       MUSIC:n           THM_SIZE:w,h  NEXT/PREV/EXIT/CAPTION:x0,y0,x1,y1
//   PER_NUM:digits  PER_POS:x,y       P0..P17:x0,y0,x1,y1[,first,last[,target]]
//   M0..M9:x0,y0,x1,y1[,first,last]   n:x,y   (the top left of entry n)
//   }
//   {               a set block: one page
//   GRA:normal,lit
//   n:...           type 0: picture names; type 1: flag,script[:label],caption;
//   }               type 2: any text (entry n plays music n)
//
// Rectangles hold x0 <= x < x1, y0 <= y < y1. The picture names of a
// gallery are numbered in the order their lines come, set after set: that
// number is the picture's bit among the seen pictures, so the order of the
// lines must never change once a game is out.
//
// Reading is bounded whatever the script holds: more than 18 pages, entry
// numbers outside 1..50 (80 places), button numbers outside their tables,
// page-button targets past the last page, numbers that are not numbers and
// coordinates far off the stage are each ignored or cut to the limit, with
// a diagnostic naming the line.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv {

inline constexpr int kViewPages = 18;
inline constexpr int kViewEntries = 50;       // entries 1..50 on each page
inline constexpr int kViewPlaces = 80;        // entry places 0..79 of the header
inline constexpr int kViewPageButtons = 18;
inline constexpr int kViewTabs = 10;
inline constexpr int kViewEntryPictures = 50;  // names per gallery entry
inline constexpr int kViewOffStage = -999;     // an entry place never set

enum ViewType { ViewGallery = 0, ViewSceneList = 1, ViewMusicList = 2, ViewMusicPlayer = 3 };

struct ViewRect {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool operator==(const ViewRect&) const = default;
};

struct ViewPageButton {
  ViewRect rect;
  int first = 0, last = 99;
  int target = 0;  // the page it opens
};

struct ViewTab {
  ViewRect rect;
  int first = 0, last = 99;
};

struct ViewEntry {
  bool present = false;
  std::string text;                   // the value as written
  std::vector<std::string> pictures;  // type 0: the names, in order
  int firstPicture = 0;               // type 0: the number of the first name
  int flag = 0;                       // type 1: the global flag E that unlocks it
  std::string scene;                  // type 1: script name, optionally ":" and a label
  std::string caption;                // type 1
};

struct ViewPage {
  std::string normal, lit;  // the page's two pictures
  std::array<ViewEntry, kViewEntries + 1> entries;  // [1..50]
};

struct ViewDefinition {
  std::string name;
  int type = ViewGallery;
  int pageCount = 0;
  std::optional<int> music;           // kept from the view before when absent
  std::optional<int> thumbW, thumbH;  // likewise
  int percentX = 0, percentY = 0;
  std::string plate, plate2, digits;  // PLATE, PLATE2, PER_NUM
  ViewRect next, prev, exit, caption;
  std::array<ViewPageButton, kViewPageButtons> pageButtons;
  std::array<ViewTab, kViewTabs> tabs;
  std::array<int, kViewPlaces> entryX, entryY;
  std::vector<ViewPage> pages;  // pageCount of them
  // Every gallery picture name of the view, by number (from 0).
  std::vector<std::string> pictureNames;
  // Lines that were ignored or cut, each naming its line.
  std::vector<std::string> diagnostics;

  ViewDefinition();
};

// Reads the view `name` (any case) from the definition script `script`
// (NUL-terminated lines, as the script buffer holds them). Fails when the
// script has no ":VIEW_0" block or no view of that name.
Result<ViewDefinition> ParseViewDefinition(std::string_view script, std::string_view name);

}  // namespace kv
