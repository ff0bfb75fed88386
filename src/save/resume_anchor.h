#pragma once
// Script positions that survive edits of the script. A saved game holds its
// places in the story as byte offsets into scripts; once a game is patched
// or translated those offsets point into other lines. An anchor describes a
// place the way a reader of the script would: the nearest label line before
// it, how many lines after that label it lies, and the text of the line there
// and of the line before it (as hashes). Mapping an anchor into the new text
// of the script finds the same label and, inside its block (the lines up to
// the next label line), the line with the same text nearest to the counted
// line; where no line matches, the counted line itself, or the block's last
// line when the block got shorter. A place is always the start of a line.
//
// Labels here are lines that start with a colon (":name"); a name that
// appears on several label lines is told apart by its order. The lines before
// a script's first label form a block with the empty name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kv::save {

// FNV-1a, 64 bits: tells whether a script changed since a save.
uint64_t ScriptHash(std::span<const uint8_t> bytes);

struct ResumeAnchor {
  std::string label;             // Shift-JIS, as on the label line; empty: the script's first block
  uint32_t labelOccurrence = 0;  // 0: the first label line of that name, 1: the second, ...
  uint32_t line = 0;             // lines between the label line and the place
  uint32_t blockLines = 0;       // lines of the block when the anchor was taken
  bool hasLine = false;          // the place is a line (not the end of the script)
  bool hasPreviousLine = false;  // a line comes before the place
  uint32_t lineHash = 0;         // FNV-1a, 32 bits, of that line's bytes
  uint32_t previousLineHash = 0;

  bool operator==(const ResumeAnchor&) const = default;
};

// The anchor of byte offset `pos` of an unmasked script (lines ended by NUL).
// A place inside a line counts as the start of that line; nothing for an
// offset outside 0..size.
std::optional<ResumeAnchor> AnchorPosition(std::span<const uint8_t> script, int32_t pos);

struct MappedPosition {
  int32_t pos = 0;
  // How the line was found: 2 its text and the line before it, 1 its text,
  // 0 by counting lines from the label.
  int quality = 0;
};

// Where the anchored place is in `script`: always the start of a line or the
// end of the script. Nothing when the label is gone and no line of the script
// has the anchored line's text.
std::optional<MappedPosition> MapAnchor(std::span<const uint8_t> script, const ResumeAnchor& anchor);

// The start of the line that holds byte `pos` (clamped into the script).
int32_t StartOfLineAt(std::span<const uint8_t> script, int32_t pos);

}  // namespace kv::save
