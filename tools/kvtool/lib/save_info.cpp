/*
 * Turns the bytes of one save file into a JSON object. A file counts as the global data if its
 * name is save0.dat (in any case) or its size is kGlobalFileSize; any other file is decoded as a
 * slot. A slot gives its loadability, header texts, interpreter record with call stack, names,
 * text buffers, variable cells, flag bits and page history. The global data gives its checksum and
 * its bit arrays.
 */
#include "save_info.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "base/json_writer.h"
#include "base/sjis.h"
#include "base/text_encoding.h"
#include "save/save_format.h"

namespace kv::tool {

namespace {

using namespace kv::save;

// Lists the index of each set bit, reading each byte from its lowest bit: bytes {0x05, 0x80} give
// [0, 2, 15].
void SetBits(JsonWriter& json, std::span<const uint8_t> bytes) {
  json.BeginArray();
  for (size_t i = 0; i < bytes.size() * 8; ++i)
    if (bytes[i / 8] >> (i % 8) & 1) json.Int(static_cast<int64_t>(i));
  json.EndArray();
}

void SetBits(JsonWriter& json, const char* name, std::span<const uint8_t> bytes) {
  json.Key(name);
  SetBits(json, bytes);
}

// Gives only how many bits are set, for arrays where the indices would be too long to be useful.
int64_t CountBits(std::span<const uint8_t> bytes) {
  int64_t n = 0;
  for (uint8_t b : bytes) n += __builtin_popcount(b);
  return n;
}

// Non-zero cells as an object keyed by the cell number.
template <size_t N>
void Cells(JsonWriter& json, const char* name, const std::array<int32_t, N>& cells) {
  json.Key(name);
  json.BeginObject();
  for (size_t i = 0; i < N; ++i) {
    // Zero cells are left out, so a cell number missing from the object means 0.
    if (cells[i] == 0) continue;
    json.Key(std::to_string(i));
    json.Int(cells[i]);
  }
  json.EndObject();
}

// The game's text as UTF-8, decoded by its code page; the engine's own
// messages are Shift-JIS whatever the game's page.
void Text(JsonWriter& json, const char* name, const std::string& text, const TextEncoding& encoding) {
  json.Key(name);
  json.String(encoding.ToUtf8(text));
}

void Rows(JsonWriter& json, const char* name, const std::vector<std::string>& rows, const TextEncoding& encoding) {
  json.Key(name);
  json.BeginArray();
  for (const auto& row : rows) json.String(encoding.ToUtf8(row));
  json.EndArray();
}

void SlotJson(JsonWriter& json, const SlotFile& f, const ScriptSource* scripts, const TextEncoding& encoding) {
  // The problem string is the engine's own message, so it is decoded with this default encoding
  // and not with the game's.
  const TextEncoding shiftJis;
  json.Key("kind");
  json.String("slot");
  // Script positions are checked only when the record itself passes and scripts were supplied.
  // "scriptsChecked" tells whether "loadable" covers those positions.
  std::string problem = CheckRecord(f);
  if (problem.empty() && scripts != nullptr) problem = CheckScriptPositions(f, *scripts);
  json.Key("scriptsChecked");
  json.Bool(scripts != nullptr);
  json.Key("loadable");
  json.Bool(problem.empty());
  if (!problem.empty()) Text(json, "problem", problem, shiftJis);

  json.Key("header");
  json.BeginObject();
  // Only text fields of the header are written; fields of other kinds are skipped.
  VisitFields(f.header, [&](const Field& field) {
    if (field.kind == FieldKind::Text) Text(json, field.name.text, *field.text, encoding);
  });
  json.EndObject();

  json.Key("interpreter");
  json.BeginObject();
  VisitFields(f.record, [&](const Field& field) {
    json.Key(field.name.text);
    // Flags come out as booleans, and every other field kind as its number.
    if (field.kind == FieldKind::Flag) json.Bool(field.number != 0);
    else json.Int(field.number);
  });
  json.Key("callStack");
  json.BeginArray();
  // Clamping keeps a damaged depth, negative or above kFrameNames, from reading past frameNames.
  // Frame i resumes at record slot kCallResume + i.
  const int depth = std::clamp(f.record[kCallDepth], 0, static_cast<int32_t>(kFrameNames));
  for (int i = 0; i < depth; ++i) {
    json.BeginObject();
    Text(json, "name", f.names.frameNames[i], encoding);
    json.Key("resumePos");
    json.Int(f.record[kCallResume + i]);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();

  json.Key("names");
  json.BeginObject();
  // The frames' names are shown with the call stack.
  VisitFields(f.names, [&](const Field& field) {
    // Names with a negative index are not tied to a frame; the names that belong to frames were
    // already written with the call stack.
    if (field.kind == FieldKind::Text && field.name.index < 0) Text(json, field.name.text, *field.text, encoding);
  });
  json.EndObject();

  Text(json, "lineBuf", f.lineBuf, encoding);
  // The fixed slots are copied into a vector so Rows can take them.
  Rows(json, "strings", {f.strings.begin(), f.strings.end()}, encoding);
  Rows(json, "textGrid", GridRows(f.textGrid, encoding), encoding);
  Rows(json, "backlog", BacklogRows(f.backlog), encoding);
  Cells(json, "V", f.v);
  Cells(json, "S", f.s);
  SetBits(json, "F", f.flagsF);
  SetBits(json, "T", f.flagsT);
  json.Key("readMarks");
  json.Int(CountBits(f.readMarks));

  json.Key("pageHistory");
  json.BeginArray();
  for (int i = 0; i < kHistoryEntries; ++i) {
    const auto rows = GridRows(f.history.grids[i], encoding);
    // Entries with no text, scene or voices are skipped. "entry" keeps the original index, so any
    // gaps stay visible.
    if (rows.empty() && f.history.scenes[i].empty() && f.history.voices[i].empty()) continue;
    json.BeginObject();
    json.Key("entry");
    json.Int(i);
    Text(json, "scene", f.history.scenes[i], encoding);
    Text(json, "voices", f.history.voices[i], encoding);
    json.Key("layout");
    json.Int(f.history.layouts[i]);
    // The key is written as "S023", while its value is the entry's overlayWeights.
    json.Key("S023");
    json.Int(f.history.overlayWeights[i]);
    Rows(json, "text", rows, encoding);
    json.EndObject();
  }
  json.EndArray();
}

void GlobalJson(JsonWriter& json, const GlobalFile& g) {
  json.Key("kind");
  json.String("global");
  json.Key("checksum");
  json.BeginObject();
  json.Key("stored");
  json.Int(g.storedChecksum);
  json.Key("computed");
  json.Int(g.computedChecksum);
  json.Key("holds");
  json.Bool(g.checksumHolds);
  json.EndObject();
  // Bit arrays, the read marks (a bit for every line of the game) as a count.
  VisitFields(g.blocks, [&](const Field& field) {
    json.Key(field.name.text);
    // readMarks holds a bit for every line, so only its count is written; every other block lists
    // its set bits.
    if (std::string_view(field.name.text) == "readMarks") {
      json.Int(CountBits(field.bytes));
      return;
    }
    SetBits(json, field.bytes);
  });
}

bool IsGlobalName(const std::string& fileName) {
  std::string name = std::filesystem::path(fileName).filename().string();
  // Lowercasing makes a name such as SAVE0.DAT match too.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "save0.dat";
}

}  // namespace

bool SaveInfoJson(std::span<const uint8_t> bytes, const std::string& fileName, std::string& out, std::string& error,
                  const ScriptSource* scripts, TextEncoding encoding) {
  JsonWriter json;
  json.BeginObject();
  json.Key("file");
  json.String(std::filesystem::path(fileName).filename().string());
  json.Key("size");
  json.Int(static_cast<int64_t>(bytes.size()));
  // Either the name or the size picks the global decoder, so a file of the global size is read as
  // global whatever its name.
  if (IsGlobalName(fileName) || bytes.size() == kGlobalFileSize) {
    const Result<GlobalFile> global = DecodeGlobalFile(bytes);
    if (!global.ok()) {
      error = global.error();
      return false;
    }
    GlobalJson(json, *global);
  } else {
    const Result<SlotFile> slot = DecodeSlotFile(bytes);
    if (!slot.ok()) {
      // The global size is added to the message, because a failed slot decode may mean the file
      // was really the global data.
      error = slot.error() + " (the global data \"save0.dat\" has " + std::to_string(kGlobalFileSize) + ")";
      return false;
    }
    SlotJson(json, *slot, scripts, encoding);
  }
  json.EndObject();
  // The output ends with a newline.
  out = json.str() + "\n";
  return true;
}

}  // namespace kv::tool
