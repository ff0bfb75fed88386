#include "save/resume_anchor.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/sjis.h"

namespace kv::save {

namespace {

uint32_t LineHash(std::string_view line) {
  uint32_t h = 2166136261u;
  for (unsigned char c : line) h = (h ^ c) * 16777619u;
  return h;
}

// The lines of an unmasked script: where each starts. The end of the script
// counts as one more place (index count()), where a finished script stands.
class Lines {
 public:
  explicit Lines(std::span<const uint8_t> script) : script_(script) {
    const auto size = static_cast<int32_t>(script.size());
    if (size > 0) starts_.push_back(0);
    for (int32_t p = 0; p + 1 < size; ++p)
      if (script[p] == 0) starts_.push_back(p + 1);
  }
  size_t count() const { return starts_.size(); }
  // The offset of line `i`; the script's size for i == count().
  int32_t Start(size_t i) const { return i < starts_.size() ? starts_[i] : static_cast<int32_t>(script_.size()); }
  std::string_view Line(size_t i) const {
    const char* at = reinterpret_cast<const char*>(script_.data()) + starts_[i];
    return std::string_view(at, strnlen(at, script_.size() - starts_[i]));
  }
  // A colon and a name (a bare colon names nothing a script can jump to).
  bool IsLabel(size_t i) const { return script_[starts_[i]] == ':' && Line(i).size() > 1; }
  std::string_view LabelName(size_t i) const { return Line(i).substr(1); }
  // The line holding byte `pos` (0 <= pos <= size); count() for the end.
  size_t IndexOf(int32_t pos) const {
    if (pos >= static_cast<int32_t>(script_.size())) return count();
    return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
  }
  // The first label line at or after line `from`, or count().
  size_t LabelFrom(size_t from) const {
    for (size_t i = from; i < count(); ++i)
      if (IsLabel(i)) return i;
    return count();
  }

 private:
  std::span<const uint8_t> script_;
  std::vector<int32_t> starts_;
};

// How well the place before line `i` matches the anchor: 2 the line and the
// one before it, 1 the line only, 0 not at all.
int Match(const Lines& lines, size_t i, const ResumeAnchor& anchor) {
  if (!anchor.hasLine || i >= lines.count() || LineHash(lines.Line(i)) != anchor.lineHash) return 0;
  const bool previous = anchor.hasPreviousLine && i > 0 && LineHash(lines.Line(i - 1)) == anchor.previousLineHash;
  return previous ? 2 : 1;
}

}  // namespace

uint64_t ScriptHash(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

int32_t StartOfLineAt(std::span<const uint8_t> script, int32_t pos) {
  const Lines lines(script);
  return lines.Start(lines.IndexOf(std::max(pos, 0)));
}

std::optional<ResumeAnchor> AnchorPosition(std::span<const uint8_t> script, int32_t pos) {
  if (pos < 0 || pos > static_cast<int32_t>(script.size())) return std::nullopt;
  const Lines lines(script);
  const size_t at = lines.IndexOf(pos);
  ResumeAnchor anchor;
  // The label line nearest before the place, and which of its name it is.
  size_t blockStart = 0;
  for (size_t i = at; i-- > 0;) {
    if (!lines.IsLabel(i)) continue;
    anchor.label = std::string(lines.LabelName(i));
    for (size_t j = 0; j < i; ++j)
      if (lines.IsLabel(j) && EqualsIgnoreCaseSjis(lines.LabelName(j), anchor.label)) ++anchor.labelOccurrence;
    blockStart = i + 1;
    break;
  }
  anchor.line = static_cast<uint32_t>(at - blockStart);
  anchor.blockLines = static_cast<uint32_t>(lines.LabelFrom(blockStart) - blockStart);
  anchor.hasLine = at < lines.count();
  if (anchor.hasLine) anchor.lineHash = LineHash(lines.Line(at));
  anchor.hasPreviousLine = at > 0;
  if (anchor.hasPreviousLine) anchor.previousLineHash = LineHash(lines.Line(at - 1));
  return anchor;
}

std::optional<MappedPosition> MapAnchor(std::span<const uint8_t> script, const ResumeAnchor& anchor) {
  const Lines lines(script);
  // The block: the first one, or the lines after the label line of that
  // name and order (the first of the name when there are fewer now).
  size_t blockStart = 0;
  if (!anchor.label.empty()) {
    std::optional<size_t> first, wanted;
    uint32_t seen = 0;
    for (size_t i = 0; i < lines.count() && !wanted; ++i) {
      if (!lines.IsLabel(i) || !EqualsIgnoreCaseSjis(lines.LabelName(i), anchor.label)) continue;
      if (!first) first = i;
      if (seen++ == anchor.labelOccurrence) wanted = i;
    }
    if (!wanted) wanted = first;
    if (!wanted) {
      // The label is gone: the line's text anywhere in the script, the
      // better match first, the earlier line first.
      MappedPosition best;
      for (size_t i = 0; i < lines.count(); ++i)
        if (const int q = Match(lines, i, anchor); q > best.quality) best = {lines.Start(i), q};
      if (best.quality == 0) return std::nullopt;
      return best;
    }
    blockStart = *wanted + 1;
  }
  const size_t blockLines = lines.LabelFrom(blockStart) - blockStart;

  // The same text nearest the counted line; the end of the block (the next
  // label line, or the end of the script) is a place as well.
  MappedPosition best;
  size_t bestDistance = 0;
  for (size_t k = 0; k <= blockLines; ++k) {
    const int q = Match(lines, blockStart + k, anchor);
    if (q == 0) continue;
    const size_t distance = k > anchor.line ? k - anchor.line : anchor.line - k;
    if (q > best.quality || (q == best.quality && distance < bestDistance)) {
      best = {lines.Start(blockStart + k), q};
      bestDistance = distance;
    }
  }
  if (best.quality > 0) return best;

  // By counting. A place at the end of its block stays at the end of the
  // block; a line past the end of a block that got shorter becomes its last
  // line.
  size_t k = anchor.line;
  if (anchor.line >= anchor.blockLines) k = blockLines;
  else if (k >= blockLines) k = blockLines > 0 ? blockLines - 1 : 0;
  return MappedPosition{lines.Start(blockStart + k), 0};
}

}  // namespace kv::save
