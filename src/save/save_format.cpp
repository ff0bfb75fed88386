#include "save/save_format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/bitmap.h"
#include "base/bytes.h"
#include "base/sjis.h"
#include "core/engine_state.h"

namespace kv::save {

namespace {

// Positions a script can reach stay far below this; larger values in a file
// can only be damage.
constexpr int32_t kMaxTextPosition = 9999;
constexpr int kBacklogRows = 200, kBacklogRowBytes = 70;

// The text of a field up to its NUL; a field without one ends at its end.
std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t size) {
  const char* start = reinterpret_cast<const char*>(bytes.data() + offset);
  return std::string(start, strnlen(start, size));
}

// A Sync that does not fill its record's layout exactly is a bug in the
// Sync: the program stops rather than write or read a file out of place.
void CheckLayout(const Serializer& s, size_t size) {
  if (s.ok() && s.position() == size) return;
  if (!s.ok()) std::fprintf(stderr, "a save record's Sync failed: %s\n", s.error().c_str());
  else std::fprintf(stderr, "a save record's fields take %zu bytes, not %zu\n", s.position(), size);
  std::abort();
}

// The bytes of a whole record of a file that has a fixed size.
template <class Record>
std::vector<uint8_t> Encode(const Record& record, size_t size, TextEncoding encoding = {}) {
  std::vector<uint8_t> out;
  out.reserve(size);
  Serializer s = Serializer::Writer(out, encoding);
  Sync(s, const_cast<Record&>(record));  // a writing Sync only reads the record
  CheckLayout(s, size);
  return out;
}

// The record from the first `size` bytes, which the caller has checked are there.
template <class Record>
void Decode(std::span<const uint8_t> bytes, size_t size, Record& record) {
  Serializer s = Serializer::Reader(bytes.first(size));
  Sync(s, record);
  CheckLayout(s, size);
}

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// The modes a game resumes in: the script, and the hidden message window
// (which comes back when the game is loaded). Every other mode belongs to a
// screen that a saved game does not reopen.
bool ResumableMode(int32_t mode) { return mode == ModeScript || mode == ModeWindowHidden; }

bool KnownMode(int32_t mode) {
  switch (mode) {
    case 0: case 1: case 3: case 4: case 6: case 7: case 8: case 9: return true;
    default: return false;
  }
}

}  // namespace

std::string DateText(int year, int month, int day, int hour, int minute, int second) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return std::string(text).substr(0, kDateSize);
}

// --- Slot files ----------------------------------------------------------------

std::vector<uint8_t> EncodeSlotFile(const SlotFile& f, TextEncoding encoding) { return Encode(f, kSlotFileSize, encoding); }

Result<SlotFile> DecodeSlotFile(std::span<const uint8_t> bytes) {
  if (bytes.size() != kSlotFileSize) {
    return Result<SlotFile>::Fail("the file is " + std::to_string(bytes.size()) + " bytes long; a saved game has " +
                                  std::to_string(kSlotFileSize));
  }
  Result<SlotFile> result = SlotFile{};
  Decode(bytes, kSlotFileSize, *result);
  return result;
}

std::string CheckRecord(const SlotFile& file) {
  const auto& r = file.record;
  auto outside = [](const char* what, int32_t value, int32_t low, int32_t high) {
    return std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
           std::to_string(high);
  };
  if (r[kCallDepth] < 0 || r[kCallDepth] > static_cast<int32_t>(kFrameNames))
    return outside("callDepth", r[kCallDepth], 0, kFrameNames);
  for (int i = 0; i < r[kCallDepth]; ++i) {
    const std::string frame = "call frame " + std::to_string(i + 1);
    if (r[kCallResume + i] < 0) return frame + " resumes at a negative offset";
    if (file.names.frameNames[i].empty()) return frame + " is in use but names no script";
  }
  std::string problem;
  VisitFields(r, [&](const Field& field) {
    if (problem.empty() && field.kind == FieldKind::Flag && field.number != 0 && field.number != 1)
      problem = field.name.ToString() + " " + std::to_string(field.number) + " is neither 0 nor 1";
  });
  if (!problem.empty()) return problem;
  if (r[kWaitTicks] < 0 || r[kWaitTicks] > kMaxWaitTicks) return outside("waitTicks", r[kWaitTicks], 0, kMaxWaitTicks);
  if (r[kCharDelay] < 0 || r[kCharDelay] > kMaxCharDelay) return outside("charDelay", r[kCharDelay], 0, kMaxCharDelay);
  const int32_t wait = r[kClickWait];
  if (wait != NoClickWait && wait != WaitPageEnd && wait != WaitLineEnd && wait != WaitPageKeepVoice &&
      wait != WaitPageQuiet)
    return "clickWait " + std::to_string(wait) + " is not a wait kind";
  if (!KnownMode(r[kEngineMode])) return "engineMode " + std::to_string(r[kEngineMode]) + " is not a mode";
  if (!ResumableMode(r[kEngineMode]))
    return "engineMode " + std::to_string(r[kEngineMode]) + " is a screen a saved game does not resume in";
  if (r[kLayout] != 0 && r[kLayout] != 1) return "layout " + std::to_string(r[kLayout]) + " is neither 0 nor 1";
  if (r[kTextCol] < 0 || r[kTextCol] > kMaxTextPosition) return outside("textCol", r[kTextCol], 0, kMaxTextPosition);
  if (r[kTextRow] < 0 || r[kTextRow] > kMaxTextPosition) return outside("textRow", r[kTextRow], 0, kMaxTextPosition);
  if (r[kLogRow] < 0 || r[kLogRow] > kBacklogRows) return outside("logRow", r[kLogRow], 0, kBacklogRows);
  const int32_t rowStart = r[kLogRow] * kBacklogRowBytes;
  if (r[kLogPos] < rowStart || r[kLogPos] > rowStart + kBacklogRowBytes - 1)
    return outside("logPos", r[kLogPos], rowStart, rowStart + kBacklogRowBytes - 1);
  if (r[kLineStart] < 0) return "lineStart " + std::to_string(r[kLineStart]) + " is negative";
  if (r[kResumePos] < 0) return "resumePos " + std::to_string(r[kResumePos]) + " is negative";
  if (r[kColumn] < 0 || r[kColumn] >= static_cast<int32_t>(kLineBuf.size))
    return outside("column", r[kColumn], 0, static_cast<int32_t>(kLineBuf.size) - 1);
  if (r[kPageCounter] < 0) return "pageCounter " + std::to_string(r[kPageCounter]) + " is negative";

  // Every text field is written with its NUL inside; a field filled to its
  // end was not written by a save. (The header's texts are only shown in the
  // save list, and a load never looked at them.)
  VisitFields(file, [&](const Field& field) {
    if (problem.empty() && field.kind == FieldKind::Text && field.offset >= kHeader.offset + kHeader.size &&
        field.text->size() >= field.size)
      problem = field.name.ToString() + " has no NUL inside its field";
  });
  return problem;
}

std::string CheckScriptPositions(const SlotFile& file, const ScriptSource& scripts) {
  const auto& r = file.record;
  // Scripts by upper-cased name: the call frames often share one.
  std::map<std::string, std::optional<std::vector<uint8_t>>> loaded;
  auto script = [&](const std::string& name) -> const std::optional<std::vector<uint8_t>>& {
    const std::string key = UpperSjis(name);
    auto it = loaded.find(key);
    if (it == loaded.end()) it = loaded.emplace(key, scripts(name)).first;
    return it->second;
  };
  // A place the interpreter can be: the start of a line, or the very end.
  auto check = [&](const std::string& what, int32_t pos, const std::string& name) -> std::string {
    const auto& bytes = script(name);
    if (!bytes) return what + ": the script \"" + name + "\" is not in this game";
    const auto size = static_cast<int32_t>(bytes->size());
    if (pos < 0 || pos > size)
      return what + " " + std::to_string(pos) + " is outside the script \"" + name + "\" (" + std::to_string(size) +
             " bytes)";
    if (pos > 0 && pos < size && (*bytes)[pos - 1] != 0)
      return what + " " + std::to_string(pos) + " is not the start of a line of the script \"" + name + "\"";
    return {};
  };
  const std::string& current = file.names.loadedName;
  if (!script(current)) return "its script \"" + current + "\" is not in this game";
  if (std::string problem = check("resumePos", r[kResumePos], current); !problem.empty()) return problem;
  if (std::string problem = check("lineStart", r[kLineStart], current); !problem.empty()) return problem;
  for (int i = 0; i < r[kCallDepth] && i < static_cast<int>(kFrameNames); ++i) {
    const std::string what = "call frame " + std::to_string(i + 1) + " resume position";
    if (std::string problem = check(what, r[kCallResume + i], file.names.frameNames[i]); !problem.empty())
      return problem;
  }
  return {};
}

bool PatchComment(std::span<uint8_t> bytes, std::string_view comment, TextEncoding encoding) {
  if (bytes.size() != kSlotFileSize) return false;
  std::vector<uint8_t> field;
  Serializer s = Serializer::Writer(field, encoding);
  std::string text(comment);
  s.Text(text, kCommentSize, kCommentMaxText, "comment");
  std::copy(field.begin(), field.end(), bytes.begin() + kHeader.offset + kCommentOffset);
  return true;
}

std::array<uint8_t, kThumbWidth * kThumbHeight * 3> MakeThumbnail(const Bitmap& scene) {
  std::array<uint8_t, kThumbWidth * kThumbHeight * 3> thumb{};
  const int w = scene.Width(), h = scene.Height();
  if (w <= 0 || h <= 0) return thumb;
  for (int ty = 0; ty < kThumbHeight; ++ty) {
    const int y0 = ty * h / kThumbHeight, y1 = std::max(y0 + 1, (ty + 1) * h / kThumbHeight);
    for (int tx = 0; tx < kThumbWidth; ++tx) {
      const int x0 = tx * w / kThumbWidth, x1 = std::max(x0 + 1, (tx + 1) * w / kThumbWidth);
      uint32_t sum[3] = {0, 0, 0};
      for (int y = y0; y < std::min(y1, h); ++y) {
        const uint8_t* p = scene.Row(y) + x0 * 3;
        for (int x = x0; x < std::min(x1, w); ++x, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      const uint32_t count = static_cast<uint32_t>((std::min(y1, h) - y0) * (std::min(x1, w) - x0));
      uint8_t* out = thumb.data() + (ty * kThumbWidth + tx) * 3;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return thumb;
}

std::vector<std::string> GridRows(const Grid& grid, TextEncoding encoding) {
  constexpr int kColumns = 100, kRows = 20;
  static constexpr uint8_t kBlankRow[kColumns] = {};
  std::vector<std::string> rows(kRows);
  size_t used = 0;  // rows up to the last one holding text
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* row = grid.data() + r * kColumns;
    if (std::memcmp(row, kBlankRow, kColumns) == 0) continue;  // most rows of a page are blank
    char text[2 * kColumns];
    size_t length = 0;
    for (int c = 0; c < kColumns; ++c) {
      const uint8_t b = row[c];
      if (b == 0) {
        text[length++] = ' ';
        continue;
      }
      text[length++] = static_cast<char>(b);
      if (encoding.IsLeadByte(b) && c + 1 < kColumns && row[c + 1] != 0) text[length++] = static_cast<char>(row[++c]);
    }
    while (length > 0 && text[length - 1] == ' ') --length;
    if (length == 0) continue;
    rows[r].assign(text, length);
    used = static_cast<size_t>(r) + 1;
  }
  rows.resize(used);
  return rows;
}

std::vector<std::string> BacklogRows(std::span<const uint8_t> backlog) {
  std::vector<std::string> rows;
  for (size_t at = 0; at + kBacklogRowBytes <= backlog.size(); at += kBacklogRowBytes) {
    std::string row = GetText(backlog, at, kBacklogRowBytes);
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// --- The global file ----------------------------------------------------------

uint32_t GlobalChecksum(std::span<const uint8_t> bytes, uint32_t start) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t reg = start;
  for (uint8_t b : bytes) reg = (reg >> 8) ^ table[(reg ^ b) & 0xFF];
  return reg;
}

std::vector<uint8_t> EncodeGlobalFile(const GlobalBlocks& blocks) {
  std::vector<uint8_t> out = Encode(blocks, kGlobalBodySize);
  AppendLE32(out, static_cast<int32_t>(GlobalChecksum(out)));
  return out;
}

Result<GlobalFile> DecodeGlobalFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kGlobalFileSize) {
    return Result<GlobalFile>::Fail("the file is " + std::to_string(bytes.size()) +
                                    " bytes long; the global data has " + std::to_string(kGlobalFileSize));
  }
  GlobalFile result;
  Decode(bytes, kGlobalBodySize, result.blocks);
  result.storedChecksum = static_cast<uint32_t>(ReadLE32(bytes, kGlobalBodySize));
  result.computedChecksum = GlobalChecksum(bytes.first(kGlobalBodySize));
  result.checksumHolds = result.storedChecksum == result.computedChecksum;
  return result;
}

// --- kaiso.dat ----------------------------------------------------------------

std::vector<uint8_t> EncodeKaisoFile(const Playlists& p) { return Encode(p, kKaisoFileSize); }

Result<Playlists> DecodeKaisoFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kKaisoFileSize)
    return Result<Playlists>::Fail("the file is " + std::to_string(bytes.size()) +
                                    " bytes long; the playlists have " + std::to_string(kKaisoFileSize));
  Playlists p;
  Decode(bytes, kKaisoFileSize, p);
  // A list ends at its first index the seen bits cannot number; a title
  // without its NUL keeps what a written one could hold.
  for (auto& list : p.scenes) {
    auto end = std::find_if(list.begin(), list.end(), [](int32_t index) { return index <= 0 || index >= kReplayIndices; });
    std::fill(end, list.end(), 0);
  }
  for (std::string& title : p.titles) title = std::string(CutSjisAtNul(title, kPlaylistTitleSize - 1));
  return p;
}

}  // namespace kv::save
