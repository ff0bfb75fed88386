/*
 * Loads a named script into one of two fixed-size buffers, the main script or the auxiliary one,
 * and sets up reading from it. LoadScript looks the name up in the archives, refuses members
 * larger than the buffer, copies the bytes in and unmasks them. LoadScriptText copies
 * already-plain bytes into the main buffer. Both then call Loaded, which resets the main script's
 * reading state or the auxiliary read position. ReadAuxLine walks the auxiliary buffer as
 * NUL-separated lines.
 */
#include "script/script_loader.h"

#include <cstring>

#include "base/diag.h"
#include "base/sjis.h"
#include "data/archive_set.h"
#include "logic/variables.h"
#include "shell/engine_state.h"

namespace kv {

void MaskScript(std::span<uint8_t> bytes) {
  // XOR with a key repeating every 12 bytes, so masking twice gives back the original bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= static_cast<uint8_t>(kScriptKeyString[i % 12]);
}

void ResetWaitState(EngineState& state) {
  state.charDelay = 1;
  state.showRest = false;
  state.clickWait = 0;
  state.waitTicks = 0;
  state.choiceState = 0;
  state.textRow = 0;
  state.textCol = 0;
}

ScriptLoader::ScriptLoader(const ArchiveSet& archives, EngineState& state, Variables& vars)
    : archives_(archives), state_(state), vars_(vars),
      scriptBuffer_(kScriptBufferSize), auxBuffer_(kScriptBufferSize) {}

bool ScriptLoader::LoadScript(std::string_view name, ScriptTarget target) {
  state_.pendingText.clear();
  // References pick the chosen target's size and buffer, so the writes below land in the right
  // one.
  int32_t& size = target == ScriptTarget::Main ? scriptSize_ : auxSize_;
  std::vector<uint8_t>& buffer = target == ScriptTarget::Main ? scriptBuffer_ : auxBuffer_;

  // scripts2 is searched first, so its member shadows one of the same name in scripts.
  const ArchiveIndex* archive = &archives_.scripts2;
  int position = archive->Lookup(name);
  if (position < 0) {
    archive = &archives_.scripts;
    position = archive->Lookup(name);
  }
  std::optional<std::vector<uint8_t>> member;
  if (position >= 0) {
    if (archive->sizes[position] > kScriptBufferSize) {
      DiagnosticF("script %s: %d bytes do not fit the %d-byte script buffer", std::string(name).c_str(),
                  archive->sizes[position], kScriptBufferSize);
    } else {
      member = ReadMember(*archive, position);
    }
  }
  if (!member) {
    // A zero size keeps a missing or oversized script's stale bytes from being read.
    size = 0;
    return false;
  }

  if (!member->empty()) std::memcpy(buffer.data(), member->data(), member->size());
  size = static_cast<int32_t>(member->size());
  MaskScript(std::span(buffer.data(), member->size()));
  Loaded(name, target);
  return true;
}

bool ScriptLoader::LoadScriptText(std::string_view name, std::span<const uint8_t> plain) {
  state_.pendingText.clear();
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
    state_.loadedName = std::string(name.substr(0, kScriptNameSize - 1));
    state_.readPos = 0;
    state_.lineDone = true;
    state_.scriptRunning = true;
    vars_.S(10) = 0;
  } else {
    auxPos = 0;
  }
}

std::string ScriptLoader::ReadAuxLine(int32_t& pos) const {
  // Out of range: returns an empty string and leaves pos unchanged.
  if (pos < 0 || pos >= auxSize_) return {};
  const uint8_t* start = auxBuffer_.data() + pos;
  const void* nul = std::memchr(start, 0, static_cast<size_t>(auxSize_ - pos));
  size_t length = nul ? static_cast<const uint8_t*>(nul) - start : static_cast<size_t>(auxSize_ - pos);
  // Steps past the NUL; with none, e.g. auxSize_ 10 and pos 4, pos becomes 11, so the next call
  // returns empty.
  pos += static_cast<int32_t>(length) + 1;
  return std::string(reinterpret_cast<const char*>(start), length);
}

}  // namespace kv
