#pragma once
// The registry of replayable scenes, read once at start-up from the
// definition script "sys_flashbak", and the grid the replay menu lays a page
// of it out in.
//
// "sys_flashbak" holds two sections. After ":SETTING", every line that does
// not start with ":" is a category: a comma-separated list of page names
// (at most eight categories of eight pages; "A1,A2" gives the pages ":A1" and
// ":A2"). The first other line starting with ":" opens the list: a ":" line
// marks the start of a page, a "*" line is a group heading ("*" alone only
// breaks the row), and any other line is a scene, "shown name,label". The
// list ends at ":END". Lines are upper-cased (single-byte letters only, so a
// two-byte character keeps its second byte) and blank lines skipped.
//
// Every list line is one registry entry; entry i owns bit i of the 2000
// seen-scene bits, headings and page markers included.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class BitArray;

inline constexpr int kMaxReplayCategories = 8;
inline constexpr int kMaxReplayPages = 8;

struct ReplayCategory {
  std::vector<std::string> pages;  // page labels, ":" and the name
};

struct ReplayRegistry {
  std::vector<std::string> entries;  // shown names, headings and page markers
  std::vector<std::string> labels;   // scene labels; empty for headings and markers
  std::vector<ReplayCategory> categories;

  bool empty() const { return entries.empty(); }
  // The index of the scene whose label is `name` (any case), or -1.
  int FindScene(std::string_view name) const;
  // The index of the page marker `label`, or -1.
  int FindPage(std::string_view label) const;
};

// Parses the lines of "sys_flashbak" (Shift-JIS, NUL-terminated lines as the
// script buffer holds them).
ReplayRegistry ParseReplayRegistry(std::string_view script);

// A scene's script was loaded: its seen bit and the bit of its group heading
// (the nearest entry before it that starts with "*" and is not "*" alone) are
// set. Names the registry does not list change nothing.
void MarkSceneSeen(const ReplayRegistry& registry, BitArray& seenScenes, std::string_view name);

// One page of the replay menu's scene grid: three columns, rows 15 pixels
// high. A heading starts a row of its own; a scene takes the next cell,
// blank while it is unseen but in its place all the same.
inline constexpr int kGridColumns = 3;
inline constexpr int kGridRows = 28;
inline constexpr int kGridCells = kGridColumns * kGridRows;
inline constexpr int kMaxPageElements = 149;

struct GridItem {
  int cell = 0;
  int index = 0;         // registry index
  bool heading = false;  // drawn across the row, without its "*"
  bool seen = false;
};

struct ReplayGrid {
  std::vector<GridItem> items;  // what is drawn, in order
  // The registry index of the unlocked scene in each cell, -1 for none.
  std::array<int, kGridCells> scenes;
};
ReplayGrid LayoutReplayPage(const ReplayRegistry& registry, const BitArray& seenScenes, std::string_view pageLabel);

}  // namespace kv
