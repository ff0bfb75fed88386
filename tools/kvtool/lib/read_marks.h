#pragma once
// Automatic read marks for `kvtool build`.
//
// Skipping stops at text the player has not read only where the script
// holds read marks ("*mark n"): the engine keeps a bit for every number
// from 0 to 80000 in the global data and stops skipping at a mark whose bit
// was clear. Few authors write them, so the build gives every page that has
// none a mark line of its own, right before the page's first text or
// speaker line.
//
// A page starts at the top of a script and after a page wait ("\", "~",
// "+"), a label or a block line; it holds the text and speaker lines up to
// the next of those. A page whose lines include an author's mark keeps it
// and gets none.
//
// Numbers are stable: a page's number is a hash of its script, the nearest
// label above it, its text and how many pages with the same text come
// before it under that label, so a page keeps its number across rebuilds
// while those are unchanged, and the players' read marks survive a patch.
// Numbers the author's marks use are never given; two pages whose hashes
// meet take the next free number, in the order of their keys, so the
// outcome does not depend on the order of the scripts.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::tool {

struct MarkedScript {
  std::string name;            // member name (game bytes)
  std::vector<uint8_t>* text;  // unmasked member: lines ending in NUL, in the game's code page
};

// The number of marks added. Definition scripts (the game configuration,
// click maps, views, roll scripts, ...) are left alone.
int AddReadMarks(std::vector<MarkedScript>& scripts);

// Whether any line of the (unmasked) scripts is a read mark.
bool HasReadMarks(const std::vector<std::string>& lines);

}  // namespace kv::tool
