#pragma once
// Finding scripts by name in the script archives, unmasking them and holding
// them in the two script buffers: the story script the interpreter runs and
// the definition script a subsystem is parsing.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

struct ArchiveSet;
struct EngineState;
struct Variables;

inline constexpr int kScriptBufferSize = 262144;
// No such place in the script.
inline constexpr int32_t kNoPosition = 16777215;

// Scripts are stored XOR-masked with this repeating 12-byte key (six
// two-byte Shift-JIS characters). Masking is its own inverse.
inline constexpr char kScriptKeyString[] = "\x82\xa9\x82\xba\x82\xcc\x82\xc6\x82\xd1\x82\xe7";
void MaskScript(std::span<uint8_t> bytes);

// Clears text and wait state before a new script runs.
void ResetWaitState(EngineState& state);

enum class ScriptTarget { Main = 1, Aux = 2 };

// The script `name` (any case) from kv_data2.kvl, else kv_data.kvl, unmasked;
// nothing when neither has it or it is too large for a script buffer.
std::optional<std::vector<uint8_t>> ReadScript(const ArchiveSet& archives, std::string_view name);

class ScriptLoader {
 public:
  ScriptLoader(const ArchiveSet& archives, EngineState& state, Variables& vars);

  // Loads `name` (any case) from kv_data2.kvl, else kv_data.kvl. A name in
  // neither archive empties the target buffer and gives false; so does a
  // member too large for the buffer, which is refused whole (never cut into
  // half a script).
  bool LoadScript(std::string_view name, ScriptTarget target);

  // Puts an already unmasked script into the story buffer as if it had been
  // loaded under `name` (scripts read from source files by developers, and
  // tests). Text larger than the buffer is refused.
  bool LoadScriptText(std::string_view name, std::span<const uint8_t> plain);

  // The NUL-terminated line at `pos` of the auxiliary buffer; advances `pos`
  // past its NUL. A last line without NUL ends at the end of the data.
  std::string ReadAuxLine(int32_t& pos) const;

  std::span<const uint8_t> Script() const { return {scriptBuffer_.data(), static_cast<size_t>(scriptSize_)}; }
  std::span<const uint8_t> Aux() const { return {auxBuffer_.data(), static_cast<size_t>(auxSize_)}; }
  int32_t scriptSize() const { return scriptSize_; }
  int32_t auxSize() const { return auxSize_; }
  int32_t auxPos = 0;
  // Told the upper-cased name of every script loaded into the story buffer
  // (the scene registry marks the scene seen).
  std::function<void(std::string_view upperName)> onMainLoaded;

  // Lines, blocks and labels of the story script. Positions are byte
  // offsets into it; each search returns kNoPosition when there is no such
  // place.
  // Offset just after the line that starts at `pos`.
  int32_t LineAfter(int32_t pos) const;
  std::string_view LineAt(int32_t pos) const;
  // The first line at or after `from` that starts with `ch`.
  int32_t SkipToBlockEnd(int32_t from, char ch) const;
  // The first line at or after `from` that is "}:" and `name` (any case).
  int32_t SkipToNamedBlockEnd(int32_t from, std::string_view name) const;
  // The first line at or after `from` that starts "{:" and then `name` (any case).
  int32_t FindNamedBlock(int32_t from, std::string_view name) const;
  // Labels: a colon followed by the name as the rest of a line. FindLabel
  // gives the line after the label, -1 when there is none; GoToLabel moves
  // the read position there (nothing for a label the script lacks).
  int32_t FindLabel(std::string_view name) const;
  void GoToLabel(std::string_view name);

  // Where a byte offset of the story script lies, for messages: the script's
  // name, its line (from 1) and the offset in brackets, "main:12 [340]".
  std::string Where(int32_t pos) const;

 private:
  // What every successful load into a buffer does afterwards.
  void Loaded(std::string_view name, ScriptTarget target);

  const ArchiveSet& archives_;
  EngineState& state_;
  Variables& vars_;
  std::vector<uint8_t> scriptBuffer_;
  std::vector<uint8_t> auxBuffer_;
  int32_t scriptSize_ = 0;
  int32_t auxSize_ = 0;
};

// The lines of a loaded script buffer (lines end in NUL; the last may not).
std::vector<std::string_view> ScriptLines(std::string_view buffer);

// The line (from 1) of an unmasked script that holds byte `pos`: one more
// than the NULs before it. Counted when asked; messages are rare.
int32_t LineNumberAt(std::span<const uint8_t> script, int32_t pos);

// Where a position of `oldScript` lies in `newScript`, the same script after
// an edit: the start of the line with the same number, or, where the new
// script is shorter, the line after the nearest label before the position
// that the new script still has; the script's start without one.
int32_t MapPositionByLine(std::span<const uint8_t> oldScript, std::span<const uint8_t> newScript, int32_t pos);

// The label search of the interpreter over any unmasked script: the offset
// of the line after the first place where a colon is followed by `name`
// (any case) as the rest of its line, or -1.
int32_t FindLabelIn(std::span<const uint8_t> script, std::string_view name);

// The same search for many names over one script: every place a colon
// starts a label is indexed once (by its upper-cased name; only names of up
// to 127 bytes can match), so each lookup costs the name's length, not the
// script's. Find gives exactly what FindLabelIn gives.
class LabelTable {
 public:
  explicit LabelTable(std::span<const uint8_t> script);
  int32_t Find(std::string_view name) const;

 private:
  std::unordered_map<std::string, int32_t> first_;
};

}  // namespace kv
