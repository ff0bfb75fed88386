/*
 * Reads named scripts from the two script archives, unmasks them and copies them into the story
 * buffer or the auxiliary buffer of a ScriptLoader. The loader then serves the story buffer's
 * lines, blocks and labels by byte offset. A load into the story buffer resets the read position,
 * zeroes the choice-return variable and calls onMainLoaded; a load into the auxiliary buffer only
 * rewinds auxPos. Lines end in NUL, so every search walks bytes and treats offset 0, or the byte
 * after a NUL, as a line start. The free functions apply the same line and label rules to any
 * unmasked script, such as one before and after an edit.
 */
#include "data/script_loader.h"

#include "core/system_vars.h"

#include <algorithm>
#include <cstring>

#include "base/diag.h"
#include "base/sjis.h"
#include "data/archive_set.h"
#include "core/variables.h"
#include "core/engine_state.h"

namespace kv {

void MaskScript(std::span<uint8_t> bytes) {
  // The index modulo 12 walks the 12 key bytes only, so the literal's closing NUL is never used.
  // Applying the mask twice gives the original bytes back.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= static_cast<uint8_t>(kScriptKeyString[i % 12]);
}

void ResetWaitState(EngineState& state) {
  state.charDelay = 1;
  state.showRest = false;
  state.clickWait = NoClickWait;
  state.waitTicks = 0;
  state.choiceState = NoChoice;
  state.textRow = 0;
  state.textCol = 0;
}

// Both buffers are sized to kScriptBufferSize once, so a load only copies bytes into them;
// scriptSize_ and auxSize_, not the vectors' sizes, mark how much is valid.
ScriptLoader::ScriptLoader(const ArchiveSet& archives, EngineState& state, Variables& vars)
    : archives_(archives), state_(state), vars_(vars),
      scriptBuffer_(kScriptBufferSize), auxBuffer_(kScriptBufferSize) {}

std::optional<std::vector<uint8_t>> ReadScript(const ArchiveSet& archives, std::string_view name) {
  // The second archive is searched first, so its member shadows a member of the same name in the
  // first archive.
  const ArchiveIndex* archive = &archives.scripts2;
  int position = archive->Lookup(name);
  if (position < 0) {
    archive = &archives.scripts;
    position = archive->Lookup(name);
  }
  if (position < 0) return std::nullopt;
  // The size comes from the archive index, so an oversized member is refused before it is read.
  if (archive->sizes[position] > kScriptBufferSize) {
    DiagnosticF("script %s: %d bytes do not fit the %d-byte script buffer", std::string(name).c_str(),
                archive->sizes[position], kScriptBufferSize);
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> member = ReadMember(*archive, position);
  if (member) MaskScript(*member);
  return member;
}

bool ScriptLoader::LoadScript(std::string_view name, ScriptTarget target) {
  // Pending text is dropped even when the load then fails.
  state_.pendingText.clear();
  int32_t& size = target == ScriptTarget::Main ? scriptSize_ : auxSize_;
  std::vector<uint8_t>& buffer = target == ScriptTarget::Main ? scriptBuffer_ : auxBuffer_;

  const std::optional<std::vector<uint8_t>> member = ReadScript(archives_, name);
  // ReadScript bounds the size by the buffer; the copy below relies on it.
  if (!member || member->size() > buffer.size()) {
    // With the size at 0, Script() or Aux() gives an empty span; the old bytes stay in the buffer
    // but are no longer visible.
    size = 0;
    return false;
  }
  // An empty member skips memcpy, since data() of an empty vector may be null.
  if (!member->empty()) std::memcpy(buffer.data(), member->data(), member->size());
  size = static_cast<int32_t>(member->size());
  Loaded(name, target);
  return true;
}

bool ScriptLoader::LoadScriptText(std::string_view name, std::span<const uint8_t> plain) {
  state_.pendingText.clear();
  // Plain text skips ReadScript, so the same buffer bound is checked here.
  if (plain.size() > static_cast<size_t>(kScriptBufferSize)) {
    DiagnosticF("script %s: %zu bytes do not fit the %d-byte script buffer", std::string(name).c_str(),
                plain.size(), kScriptBufferSize);
    scriptSize_ = 0;
    return false;
  }
  if (!plain.empty()) std::memcpy(scriptBuffer_.data(), plain.data(), plain.size());
  scriptSize_ = static_cast<int32_t>(plain.size());
  Loaded(name, ScriptTarget::Main);
  return true;
}

void ScriptLoader::Loaded(std::string_view name, ScriptTarget target) {
  if (target == ScriptTarget::Main) {
    // Keeps at most kScriptNameSize - 1 bytes of the name.
    state_.loadedName = std::string(name.substr(0, kScriptNameSize - 1));
    state_.readPos = 0;
    state_.lineDone = true;
    state_.scriptRunning = true;
    vars_.S(sysvar::kChoiceReturn) = 0;
    // The callback gets the upper-cased name, so the same script loaded as "main" or "MAIN"
    // reports the same name.
    if (onMainLoaded) onMainLoaded(UpperSjis(name));
  } else {
    auxPos = 0;
  }
}

std::string ScriptLoader::ReadAuxLine(int32_t& pos) const {
  // Out of range gives an empty string and leaves pos alone. An empty line inside the data also
  // gives an empty string, but it moves pos by 1.
  if (pos < 0 || pos >= auxSize_) return {};
  const uint8_t* start = auxBuffer_.data() + pos;
  const void* nul = std::memchr(start, 0, static_cast<size_t>(auxSize_ - pos));
  size_t length = nul ? static_cast<const uint8_t*>(nul) - start : static_cast<size_t>(auxSize_ - pos);
  // This adds 1 even when the last line has no NUL. For "AB\0C": pos 0 gives "AB" and pos 3; pos 3
  // gives "C" and pos 5; the next call gives nothing.
  pos += static_cast<int32_t>(length) + 1;
  return std::string(reinterpret_cast<const char*>(start), length);
}

// --- Lines, blocks and labels of the story script ---------------------------

int32_t ScriptLoader::LineAfter(int32_t pos) const {
  auto script = Script();
  if (pos < 0 || pos >= static_cast<int32_t>(script.size())) return kNoPosition;
  // pos need not be a line start; the search runs from pos to the next NUL. For "ab\0cd": pos 0
  // gives 3, and pos 3 gives 5, the size.
  const void* nul = std::memchr(script.data() + pos, 0, script.size() - pos);
  return nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - script.data()) + 1
             : static_cast<int32_t>(script.size());
}

std::string_view ScriptLoader::LineAt(int32_t pos) const {
  auto script = Script();
  if (pos < 0 || pos >= static_cast<int32_t>(script.size())) return {};
  const char* start = reinterpret_cast<const char*>(script.data()) + pos;
  const size_t room = script.size() - pos;
  // strnlen is bounded by the bytes left, so a last line without NUL stops at the end of the data.
  return std::string_view(start, strnlen(start, room));
}

int32_t ScriptLoader::SkipToBlockEnd(int32_t from, char ch) const {
  auto script = Script();
  for (int32_t p = std::max(from, 0); p < static_cast<int32_t>(script.size()); ++p)
    if (script[p] == static_cast<uint8_t>(ch) && (p == 0 || script[p - 1] == 0)) return p;
  return kNoPosition;
}

int32_t ScriptLoader::SkipToNamedBlockEnd(int32_t from, std::string_view name) const {
  for (int32_t p = SkipToBlockEnd(from, '}'); p != kNoPosition; p = SkipToBlockEnd(p + 1, '}')) {
    std::string_view line = LineAt(p);
    // line[0] is '}' here. The name must match whole, while FindNamedBlock accepts a prefix:
    // "{:intro2" is found for "intro", but "}:intro2" does not end it.
    if (line.size() >= 2 && line[1] == ':' && EqualsIgnoreCaseSjis(line.substr(2), name)) return p;
  }
  return kNoPosition;
}

int32_t ScriptLoader::FindNamedBlock(int32_t from, std::string_view name) const {
  for (int32_t p = SkipToBlockEnd(from, '{'); p != kNoPosition; p = SkipToBlockEnd(p + 1, '{')) {
    std::string_view line = LineAt(p);
    if (line.size() >= 2 && line[1] == ':' && StartsWithIgnoringCase(line.substr(2), name)) return p;
  }
  return kNoPosition;
}

// A miss gives -1 here, not kNoPosition.
int32_t ScriptLoader::FindLabel(std::string_view name) const { return FindLabelIn(Script(), name); }

int32_t FindLabelIn(std::span<const uint8_t> script, std::string_view name) {
  // Only the first 127 bytes of the name count; LabelTable keeps the same limit.
  name = name.substr(0, 127);
  const int32_t size = static_cast<int32_t>(script.size());
  const char* base = reinterpret_cast<const char*>(script.data());
  for (int32_t p = 0; p < size; ++p) {
    // Any colon counts, not only one at a line start: "x:intro" also matches "intro".
    if (script[p] != ':') continue;
    const size_t room = static_cast<size_t>(size - p - 1);
    std::string_view rest(base + p + 1, strnlen(base + p + 1, room));
    // For ":a\0b" (size 4), p 0 gives rest "a" and min(0+1+1+1, 4) = 3, the start of "b". The
    // clamp covers a label on a last line that has no NUL.
    if (EqualsIgnoreCaseSjis(rest, name)) return std::min(p + 1 + static_cast<int32_t>(rest.size()) + 1, size);
  }
  return -1;
}

LabelTable::LabelTable(std::span<const uint8_t> script) {
  const size_t size = script.size();
  const char* base = reinterpret_cast<const char*>(script.data());
  for (size_t p = 0; p < size; ++p) {
    if (script[p] != ':') continue;
    // Capping strnlen at 128 is enough to tell a rest that is too long, without scanning the whole
    // line.
    const std::string_view rest(base + p + 1, strnlen(base + p + 1, std::min<size_t>(size - p - 1, 128)));
    if (rest.size() > 127) continue;  // longer than any name searched for
    const int32_t after = static_cast<int32_t>(std::min(p + 1 + rest.size() + 1, size));
    // emplace keeps an existing key, so the first label in scan order wins, as in FindLabelIn.
    // Keys are upper-cased here and in Find so that lookups ignore case.
    first_.emplace(UpperSjis(rest), after);  // the first place wins
  }
}

int32_t LabelTable::Find(std::string_view name) const {
  const auto found = first_.find(UpperSjis(name.substr(0, 127)));
  return found == first_.end() ? -1 : found->second;
}

int32_t LineNumberAt(std::span<const uint8_t> script, int32_t pos) {
  const auto end = script.begin() + std::clamp<int64_t>(pos, 0, static_cast<int64_t>(script.size()));
  return static_cast<int32_t>(std::count(script.begin(), end, uint8_t{0})) + 1;
}

int32_t MapPositionByLine(std::span<const uint8_t> oldScript, std::span<const uint8_t> newScript, int32_t pos) {
  pos = std::clamp<int32_t>(pos, 0, static_cast<int32_t>(oldScript.size()));
  const int32_t line = LineNumberAt(oldScript, pos);
  // The start of line `line` in the new script, if it has that many.
  int32_t at = 0;
  for (int32_t n = 1; n < line && at < static_cast<int32_t>(newScript.size()); ++at)
    if (newScript[at] == 0) ++n;
  // When at reaches the size, the new script has fewer lines, or line `line` would start exactly
  // at its end.
  if (at < static_cast<int32_t>(newScript.size())) return at;
  // The labels before the position, nearest first.
  const char* base = reinterpret_cast<const char*>(oldScript.data());
  // Walks back line by line from pos. Only lines that start with ':' are tried, and the first name
  // the new script still has wins.
  for (int32_t start = pos; start > 0;) {
    int32_t lineStart = start - 1;
    while (lineStart > 0 && oldScript[lineStart - 1] != 0) --lineStart;
    if (oldScript[lineStart] == ':') {
      const std::string_view name(base + lineStart + 1, strnlen(base + lineStart + 1, oldScript.size() - lineStart - 1));
      if (const int32_t found = FindLabelIn(newScript, name); found >= 0)
        return std::min(found, static_cast<int32_t>(newScript.size()));
    }
    start = lineStart;
  }
  return 0;
}

std::string ScriptLoader::Where(int32_t pos) const {
  return state_.loadedName + ":" + std::to_string(LineNumberAt(Script(), pos)) + " [" + std::to_string(pos) + "]";
}

void ScriptLoader::GoToLabel(std::string_view name) {
  int32_t pos = FindLabel(name);
  if (pos < 0) {
    // The missing label is reported at the current line's start, and readPos stays where it was.
    DiagnosticF("%s: no label \"%s\"", Where(state_.lineStart).c_str(), SjisToUtf8(name).c_str());
    return;
  }
  state_.readPos = pos;
  state_.lineDone = true;
}

std::vector<std::string_view> ScriptLines(std::string_view buffer) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < buffer.size()) {
    // A final NUL adds no empty last line: "a\0" gives one line, and "a\0\0" gives "a" and "".
    size_t end = buffer.find('\0', start);
    if (end == std::string_view::npos) end = buffer.size();
    lines.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace kv
