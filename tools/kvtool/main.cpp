// kvtool: lists, extracts and packs game archives, converts pictures and
// sounds and builds game folders.

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/numbers.h"
#include "base/png.h"
#include "base/sjis.h"
#include "base/version.h"
#include "base/wav.h"
#include "data/archive.h"
#include "data/archive_set.h"
#include "data/script_loader.h"
#include "animation_builder.h"
#include "check.h"
#include "game_builder.h"
#include "graphics/picture.h"
#include "picture_encoder.h"
#include "routes.h"
#include "save_info.h"
#include "starter.h"
#include "text_export.h"
#include "script_source.h"
#include "sound/wady.h"
#include "wady_encoder.h"

namespace {

namespace fs = std::filesystem;
using kv::ArchiveFormat;

// Exit code 1 marks a command that failed; Usage returns 2 for a wrong command line and prints the
// usage as well.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n", message.c_str());
  return 1;
}

// Declared ahead of its definition, which has to follow kCommands, the table it prints.
void PrintUsage(FILE* to);

int Usage(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

// "12.3 MB", "4.0 KB", "512 bytes".
std::string Size(uintmax_t bytes) {
  char text[32];
  // Binary thresholds: 1536 bytes prints "1.5 KB", 1048576 prints "1.0 MB"; %ju matches uintmax_t.
  if (bytes >= 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
  else if (bytes >= 1024) std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
  else std::snprintf(text, sizeof text, "%ju bytes", bytes);
  return text;
}

// Whether the archive read in `format` makes sense: every member lies after
// the index and inside the file.
bool IndexHolds(const std::string& path, ArchiveFormat format) {
  auto index = kv::OpenArchiveIndex(path, format);
  if (!index.ok()) return false;
  // The index ends after a 4-byte count and fixed-size entries for scripts, or after 8 bytes and
  // (name length + 8) per entry for media: 10 media members with 32-byte names end at 408.
  const int64_t indexEnd = format == ArchiveFormat::Script
                               ? 4 + int64_t{kv::kScriptEntrySize} * index->count
                               : 8 + (int64_t{index->nameLength} + 8) * index->count;
  // Any member that starts inside the index or runs past the file rejects this format; an empty
  // archive always passes.
  for (int i = 0; i < index->count; ++i)
    if (!index->MemberInBounds(i) || index->offsets[i] < indexEnd) return false;
  return true;
}

// The index format of an archive: --script or --media when given; else the
// one whose index holds together (every member inside the file), since the
// two layouts differ from the fourth byte on; else by the name (script
// archives are the kv_data files).
ArchiveFormat FormatOf(const std::string& path, const std::string& forced) {
  if (forced == "--script") return ArchiveFormat::Script;
  if (forced == "--media") return ArchiveFormat::Media;
  std::string name = kv::UpperSjis(fs::path(path).filename().string());
  // The name is upper-cased first, so kv_data.kvl and KV_DATA.KVL both count as script archives.
  const ArchiveFormat byName = name.rfind("KV_DATA", 0) == 0 ? ArchiveFormat::Script : ArchiveFormat::Media;
  const ArchiveFormat other = byName == ArchiveFormat::Script ? ArchiveFormat::Media : ArchiveFormat::Script;
  // The other format is taken only when the name's format fails and the other one holds; when both
  // or neither hold, the name decides.
  return !IndexHolds(path, byName) && IndexHolds(path, other) ? other : byName;
}

bool OpenIndex(const std::string& path, ArchiveFormat format, kv::ArchiveIndex& index, std::string& error) {
  auto result = kv::OpenArchiveIndex(path, format);
  if (!result.ok()) {
    // Separates a file that cannot be opened from one whose index does not parse.
    error = path + ": " +
            (result.error() == "cannot open" ? "cannot open" : "not a valid archive (" + result.error() + ")");
    return false;
  }
  index = std::move(result).value();
  return true;
}

// A member name as a safe file name on disk.
std::string DiskName(const std::string& sjisName) {
  std::string name = kv::SjisToUtf8(sjisName);
  // Path separators are replaced so a member cannot write outside the folder: "../x" becomes
  // ".._x", then gets a leading "_" because it starts with a dot.
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  // An empty name becomes "_".
  if (name.empty() || name[0] == '.') name = "_" + name;
  return name;
}

int List(const std::vector<std::string>& args) {
  std::string forced, path;
  for (const auto& a : args) {
    // The format flags may stand anywhere; the single other argument is the archive.
    if (a == "--script" || a == "--media") forced = a;
    else if (path.empty()) path = a;
    else return Usage("list takes one archive");
  }
  if (path.empty()) return Usage("list needs an archive");
  kv::ArchiveIndex index;
  std::string error;
  if (!OpenIndex(path, FormatOf(path, forced), index, error)) return Fail(error);
  for (int i = 0; i < index.count; ++i)
    std::printf("%s\t%d\t%d\n", kv::SjisToUtf8(index.StoredName(i)).c_str(), index.offsets[i], index.sizes[i]);
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  std::string forced, path, outDir;
  bool utf8 = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--script" || a == "--media") forced = a;
    else if (a == "--utf8") utf8 = true;
    else if (a == "-o") {
      if (++i >= args.size()) return Usage("-o needs a folder");
      outDir = args[i];
    } else if (path.empty()) path = a;
    else names.push_back(a);
  }
  if (path.empty() || outDir.empty()) return Usage("extract needs an archive and -o DIR");
  const ArchiveFormat format = FormatOf(path, forced);
  kv::ArchiveIndex index;
  std::string error;
  if (!OpenIndex(path, format, index, error)) return Fail(error);
  if (!kv::MakeDirectories(outDir)) return Fail("cannot create " + outDir);

  // All requested names are resolved before anything is written, so an unknown name leaves no
  // member files behind.
  std::vector<int> positions;
  if (names.empty()) {
    for (int i = 0; i < index.count; ++i) positions.push_back(i);
  } else {
    for (const auto& n : names) {
      int pos = index.Lookup(kv::Utf8ToSjis(n));
      if (pos < 0) return Fail(path + ": no member " + n);
      positions.push_back(pos);
    }
  }
  uintmax_t written = 0;
  // UTF-8 sources are written from the code page the archive's _config declares.
  kv::TextEncoding game;
  // Only with --utf8 on a script archive that has a _config; otherwise `game` stays
  // default-constructed. The _config is read as Shift-JIS to find the code page it declares.
  if (const int config = index.Lookup("_config"); utf8 && format == ArchiveFormat::Script && config >= 0) {
    if (auto data = kv::ReadMember(index, config)) {
      const std::string text = kv::tool::ScriptMemberToSource(*data, kv::tool::SourceEncoding::Sjis);
      if (auto declared = kv::tool::DeclaredEncoding(text); declared.ok()) game = *declared;
    }
  }
  for (int pos : positions) {
    auto data = kv::ReadMember(index, pos);
    const std::string name = DiskName(std::string(index.StoredName(pos)));
    if (!data) return Fail(path + ": member " + name + " lies outside the file");
    std::string outPath;
    std::string text;
    std::span<const uint8_t> bytes = *data;
    if (format == ArchiveFormat::Script) {
      text = kv::tool::ScriptMemberToSource(*data, utf8 ? kv::tool::SourceEncoding::Utf8 : kv::tool::SourceEncoding::Sjis,
                                            game);
      // `bytes` now points into `text`, which lives until the end of this iteration, past the
      // write.
      bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      outPath = kv::JoinPath(outDir, name + (utf8 ? ".txt" : ".S"));
    } else {
      outPath = kv::JoinPath(outDir, name);
    }
    if (!kv::WriteFileAtomically(outPath, bytes)) return Fail("cannot write " + outPath);
    // Counts what went to disk, i.e. the converted source for scripts, not the size of the stored
    // member.
    written += bytes.size();
  }
  std::printf("%s: %zu member%s, %s, into %s\n", path.c_str(), positions.size(), positions.size() == 1 ? "" : "s",
              Size(written).c_str(), outDir.c_str());
  return 0;
}

int Pack(const std::vector<std::string>& args) {
  kv::tool::PackOptions options;
  bool haveKind = false;
  std::string out;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--script" || a == "--media") {
      // Either flag sets the kind, and the last one given wins.
      options.script = a == "--script";
      haveKind = true;
    } else if (a == "--sjis") {
      options.sjisSources = true;
    } else if (a == "--name-length") {
      if (++i >= args.size()) return Usage("--name-length needs a number");
      auto n = kv::ParseStrictInt(args[i]);
      // Name fields must be 2 to kMaxMediaNameLength bytes.
      if (!n || *n < 2 || *n > kv::kMaxMediaNameLength) return Usage("bad name length " + args[i]);
      options.nameLength = *n;
    } else if (out.empty()) {
      out = a;
    } else {
      files.push_back(a);
    }
  }
  if (!haveKind) return Usage("pack needs --script or --media");
  if (out.empty() || files.empty()) return Usage("pack needs an output archive and files");
  std::string error;
  if (!kv::tool::PackFiles(out, files, options, error)) return Fail(error);
  std::error_code ec;
  std::printf("%s: %zu member%s, %s\n", out.c_str(), files.size(), files.size() == 1 ? "" : "s",
              Size(fs::file_size(out, ec)).c_str());
  return 0;
}

// Prints the checker's findings; the number of errors.
int ReportCheck(const std::vector<kv::tool::CheckDiagnostic>& diagnostics, FILE* to) {
  for (const auto& d : diagnostics) std::fprintf(to, "%s\n", kv::tool::FormatDiagnostic(d).c_str());
  // Returns the error count alone, so callers can treat warnings as non-fatal.
  return kv::tool::CountErrors(diagnostics);
}

// Counted(1, "error") gives "1 error", Counted(0, "warning") "0 warnings".
std::string Counted(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// What a source folder does not say, so the check could not look it up.
std::string Unchecked(const kv::tool::GameFiles& game) {
  std::string kinds;
  auto add = [&](bool known, const char* what) {
    if (!known) kinds += std::string(kinds.empty() ? "" : ", ") + what;
  };
  add(game.pictures.known, "pictures");
  // Sounds are reported as unchecked only when neither the sound nor the voice folder is known.
  add(game.sounds.known || game.voices.known, "sounds");
  add(game.music.known, "music");
  add(game.animations.known, "animations");
  // With pictures and music unknown: " (no folders for pictures, music: their names were not
  // looked up)".
  return kinds.empty() ? "" : " (no folders for " + kinds + ": their names were not looked up)";
}

int Check(const std::vector<std::string>& args) {
  bool json = false;
  std::string folder;
  for (const auto& a : args) {
    if (a == "--json") json = true;
    else if (folder.empty()) folder = a;
    else return Usage("check takes one game folder");
  }
  if (folder.empty()) return Usage("check needs a game folder");
  kv::tool::GameFiles game;
  std::string error;
  if (!kv::tool::ReadGameFiles(folder, game, error)) return Fail(error);
  const auto diagnostics = kv::tool::CheckGame(game);
  const int errors = kv::tool::CountErrors(diagnostics);
  if (json) {
    std::fputs(kv::tool::DiagnosticsJson(diagnostics).c_str(), stdout);
  } else {
    ReportCheck(diagnostics, stdout);
    // Warnings are every diagnostic that is not an error.
    std::printf("%s: %s, %s in %s%s\n", folder.c_str(), Counted(errors, "error").c_str(),
                Counted(static_cast<int>(diagnostics.size()) - errors, "warning").c_str(),
                Counted(static_cast<int>(game.scripts.size()), "script").c_str(), Unchecked(game).c_str());
  }
  // Warnings alone still exit with 0.
  return errors > 0 ? 1 : 0;
}

// A bar on the terminal while a build runs; nothing when stderr is a file.
class ProgressBar {
 public:
  // Decided once at construction; when stderr is redirected, every call draws nothing.
  ProgressBar() : shown_(isatty(STDERR_FILENO) != 0) {}
  void operator()(int done, int total, const std::string& item) {
    if (!shown_ || total <= 0) return;
    constexpr int kWidth = 30;
    // 5 of 12 done fills 5 × 30 / 12 = 12 of the 30 cells; min keeps an overshoot from overflowing
    // the bar.
    const int filled = std::min(kWidth, done * kWidth / total);
    // %-40.40s pads or cuts the item to 40 columns, so a short name overwrites all of a longer
    // one.
    std::fprintf(stderr, "\r[%s%s] %d/%d %-40.40s", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), std::min(done, total), total, item.c_str());
    std::fflush(stderr);
  }
  void Clear() {
    // Blanks 80 columns and returns the cursor, so the summary line starts clean.
    if (shown_) std::fprintf(stderr, "\r%80s\r", "");
  }

 private:
  bool shown_;
};

int Build(const std::vector<std::string>& args) {
  bool force = false;
  kv::tool::BuildOptions options;
  // Read marks are added unless --no-read-marks is given.
  options.readMarks = true;
  std::vector<std::string> paths;
  for (const auto& a : args) {
    if (a == "--force") force = true;
    else if (a == "--no-read-marks") options.readMarks = false;
    else paths.push_back(a);
  }
  if (paths.size() != 2) return Usage("build needs SRC_DIR and OUT_DIR");
  const std::string& src = paths[0];
  const std::string& out = paths[1];
  kv::tool::GameFiles game;
  std::string error;
  if (!kv::tool::ReadGameFiles(src, game, error)) return Fail(error);
  // The check always runs first and reports to stderr; errors stop the build unless --force is
  // given.
  const int errors = ReportCheck(kv::tool::CheckGame(game), stderr);
  if (errors > 0 && !force)
    return Fail(src + ": " + Counted(errors, "error") + " in the game; nothing built (--force builds it anyway)");
  ProgressBar bar;
  const bool built = kv::tool::BuildGame(src, out, error, [&](int done, int total, const std::string& item) {
    bar(done, total, item);
  }, options);
  bar.Clear();
  if (!built) return Fail(error);
  // What the folder now holds.
  int archives = 0;
  uintmax_t total = 0;
  std::error_code ec;
  // Counts every regular .kvl file in OUT_DIR after the build; with an error code the iteration
  // yields nothing.
  for (const auto& entry : fs::directory_iterator(out, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 4 || name.substr(name.size() - 4) != ".kvl") continue;
    ++archives;
    total += entry.file_size(ec);
  }
  std::printf("%s: %s, %s from %s%s\n", out.c_str(), Counted(archives, "archive").c_str(), Size(total).c_str(),
              src.c_str(), errors > 0 ? (" despite " + Counted(errors, "error")).c_str() : "");
  return 0;
}

// A picture member from a file, or from an archive as ARCHIVE:NAME. JPEG
// members are those of kv_gjp archives and any that start like a JPEG file.
int DecodePicture(const std::string& in, const std::string& out) {
  std::vector<uint8_t> bytes;
  bool jpeg = false;
  std::error_code ec;
  const size_t colon = in.rfind(':');
  // An existing file wins over ARCHIVE:NAME, and rfind splits at the last colon, so the archive
  // path may contain colons but the member name may not.
  if (fs::is_regular_file(in, ec) || colon == std::string::npos) {
    auto file = kv::ReadWholeFile(in);
    if (!file) return Fail(in + ": cannot read");
    bytes = std::move(*file);
  } else {
    const std::string path = in.substr(0, colon), name = in.substr(colon + 1);
    kv::ArchiveIndex index;
    std::string error;
    // Members are always read as a media archive here.
    if (!OpenIndex(path, ArchiveFormat::Media, index, error)) return Fail(error);
    const int position = index.Lookup(kv::Utf8ToSjis(name));
    if (position < 0) return Fail(path + ": no member " + name);
    auto member = kv::ReadMember(index, position);
    if (!member) return Fail(path + ": member " + name + " lies outside the file");
    bytes = std::move(*member);
    jpeg = kv::UpperSjis(fs::path(path).filename().string()).rfind("KV_GJP", 0) == 0;
  }
  // Besides kv_gjp archives, any member starting with the bytes FF D8 is treated as JPEG.
  jpeg = jpeg || (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8);
  kv::Result<kv::Bitmap> picture = jpeg ? kv::DecodeJpeg(bytes) : kv::DecodePackedPicture(bytes);
  if (!picture.ok()) return Fail(in + ": " + picture.error());
  if (!kv::WritePng(out, *picture)) return Fail("cannot write " + out);
  return 0;
}

int EncodePicture(const std::vector<std::string>& args) {
  bool runLength = false, delta = false;
  std::vector<std::string> paths;
  for (const auto& a : args) {
    if (a == "--rle") runLength = true;
    else if (a == "--delta") delta = true;
    else paths.push_back(a);
  }
  if (paths.size() != 2) return Usage("picture encode needs IN.png and OUT");
  kv::Result<kv::Bitmap> read = kv::tool::ReadPng(paths[0]);
  if (!read.ok()) return Fail(read.error());
  const kv::Bitmap& bitmap = *read;
  const auto member = kv::tool::EncodePackedPicture(bitmap, runLength, delta);
  if (!kv::WriteFileAtomically(paths[1], member)) return Fail("cannot write " + paths[1]);
  // The comparison base is 3 bytes a pixel: 640 × 480 gives 921600.
  const double raw = static_cast<double>(bitmap.Width()) * bitmap.Height() * 3;
  std::printf("%s: %.0f -> %zu bytes (%.1f%%)\n", fs::path(paths[0]).filename().string().c_str(), raw,
              member.size(), 100.0 * static_cast<double>(member.size()) / raw);
  return 0;
}

int Picture(const std::vector<std::string>& args) {
  // decode needs exactly the member and the output; every argument after "encode" goes to
  // EncodePicture.
  if (!args.empty() && args[0] == "decode") {
    if (args.size() != 3) return Usage("picture decode needs a member and OUT.png");
    return DecodePicture(args[1], args[2]);
  }
  if (!args.empty() && args[0] == "encode") return EncodePicture({args.begin() + 1, args.end()});
  return Usage("picture needs decode or encode");
}

// A media member (a WADY sound, an animation) from a file, or from a media
// archive as ARCHIVE:NAME.
bool ReadSoundMember(const std::string& in, std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  const size_t colon = in.rfind(':');
  // The same rule as in DecodePicture: an existing file first, else the archive path before the
  // last colon.
  if (fs::is_regular_file(in, ec) || colon == std::string::npos) {
    auto file = kv::ReadWholeFile(in);
    if (!file) {
      error = in + ": cannot read";
      return false;
    }
    bytes = std::move(*file);
    return true;
  }
  const std::string path = in.substr(0, colon), name = in.substr(colon + 1);
  kv::ArchiveIndex index;
  if (!OpenIndex(path, ArchiveFormat::Media, index, error)) return false;
  const int position = index.Lookup(kv::Utf8ToSjis(name));
  if (position < 0) {
    error = path + ": no member " + name;
    return false;
  }
  auto member = kv::ReadMember(index, position);
  if (!member) {
    error = path + ": member " + name + " lies outside the file";
    return false;
  }
  bytes = std::move(*member);
  return true;
}

// An animation member's header and tables.
int Anim(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "info") return Usage("anim info needs a member");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadSoundMember(args[1], bytes, error)) return Fail(error);
  // The whole buffer is handed over, with its length passed separately.
  kv::Result<kv::AnimationMember> member = kv::ParseAnimationMember(bytes, bytes.size());
  if (!member.ok()) return Fail(args[1] + ": " + member.error());
  std::printf("%s", kv::tool::DescribeAnimationMember(*member).c_str());
  return 0;
}

int DecodeWady(bool ramp, const std::vector<std::string>& paths) {
  if (paths.size() != 2) return Usage("wady decode needs a member and OUT.wav");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadSoundMember(paths[0], bytes, error)) return Fail(error);
  // The coding flag picks the decoder: effect decoding for ramp, animation-sound decoding for
  // byte-delta.
  kv::Result<kv::DecodedSound> sound = ramp ? kv::DecodeEffect(bytes) : kv::DecodeAnimationSound(bytes);
  if (!sound.ok()) return Fail(paths[0] + ": " + sound.error());
  kv::WavData wav;
  wav.channels = sound->format.channels;
  wav.sampleRate = sound->format.sampleRate;
  wav.samples = std::move(sound->samples);
  if (!kv::WriteWav(paths[1], wav)) return Fail("cannot write " + paths[1]);
  std::printf("%s: %s, %d channel%s, %d Hz, %zu frames", paths[0].c_str(), ramp ? "ramp-delta" : "byte-delta",
              wav.channels, wav.channels == 1 ? "" : "s", wav.sampleRate, wav.Frames());
  // How the music ring would play it: the engine's own plan of the loop.
  const auto header = kv::ParseWadyHeader(bytes);
  // The engine's streaming plan is only reported for byte-delta; its loop start is in samples, so
  // stereo 2000 prints frame 1000.
  const auto plan = kv::PlanByteDelta(*header, bytes.size() - kv::kWadyHeaderSize);
  if (!ramp && !plan.ok())
    std::printf(", cannot stream as music (%s)", plan.error().c_str());
  else if (!ramp && !plan->loops)
    std::printf(", plays once as music (no loop region of a whole frame)");
  else if (!ramp && plan->loopStart != 0)
    std::printf(", loops from frame %u", static_cast<unsigned>(plan->loopStart / header->channels));
  std::printf("\n");
  return 0;
}

int EncodeWady(bool ramp, const std::vector<std::string>& args) {
  std::optional<int> multiplier;
  int64_t loopStart = -1;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--multiplier" || a == "--loop-start") {
      // Both options only apply to byte-delta coding and are refused with ramp.
      if (ramp) return Usage(a + " is for byte-delta coding");
      if (++i >= args.size()) return Usage(a + " needs a number");
      auto n = kv::ParseStrictInt(args[i]);
      if (a == "--multiplier") {
        if (!n || *n < 1 || *n > 255) return Usage("the multiplier must be 1 to 255");
        multiplier = *n;
      } else {
        // Only a non-negative frame is accepted here; -1, the "no loop" default, cannot be given,
        // and the frame-range check happens in EncodeByteDelta.
        if (!n || *n < 0) return Usage("bad loop start " + args[i]);
        loopStart = *n;
      }
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 2) return Usage("wady encode needs IN.wav and OUT");
  kv::Result<kv::WavData> read = kv::ReadWav(paths[0]);
  if (!read.ok()) return Fail(paths[0] + ": " + read.error());
  const kv::WavData& wav = *read;
  const std::string shown = fs::path(paths[0]).filename().string();
  std::vector<uint8_t> member;
  if (ramp) {
    kv::tool::RampDeltaResult encoded = kv::tool::EncodeRampDelta(wav);
    if (!encoded.ok()) return Fail(paths[0] + ": " + encoded.error);
    member = std::move(encoded.member);
    // Written only after encoding and its self-check succeeded, so a failed encode leaves OUT
    // untouched.
    if (!kv::WriteFileAtomically(paths[1], member)) return Fail("cannot write " + paths[1]);
    std::printf("%s: ramp-delta, %.1f dB, %zu frames, %zu bytes\n", shown.c_str(), encoded.snrDb, wav.Frames(),
                member.size());
  } else {
    kv::tool::ByteDeltaResult encoded = kv::tool::EncodeByteDelta(wav, multiplier, loopStart);
    if (!encoded.ok()) return Fail(paths[0] + ": " + encoded.error);
    member = std::move(encoded.member);
    if (!kv::WriteFileAtomically(paths[1], member)) return Fail("cannot write " + paths[1]);
    std::printf("%s: byte-delta, multiplier %d, %.1f dB, %zu frames\n", shown.c_str(), encoded.multiplierUsed,
                encoded.snrDb, wav.Frames());
  }
  return 0;
}

int Wady(const std::vector<std::string>& args) {
  if (args.empty() || (args[0] != "decode" && args[0] != "encode")) return Usage("wady needs decode or encode");
  std::string coding;
  std::vector<std::string> rest;
  for (size_t i = 1; i < args.size(); ++i) {
    // --coding may stand anywhere after decode or encode; the remaining arguments go to the
    // subcommand.
    if (args[i] == "--coding") {
      if (++i >= args.size()) return Usage("--coding needs byte or ramp");
      coding = args[i];
    } else {
      rest.push_back(args[i]);
    }
  }
  // There is no default coding: the flag is required for both directions.
  if (coding != "byte" && coding != "ramp") return Usage("wady " + args[0] + " needs --coding byte or --coding ramp");
  return args[0] == "decode" ? DecodeWady(coding == "ramp", rest) : EncodeWady(coding == "ramp", rest);
}

// The game a slot file belongs to: --game, else the folder holding the file
// or the one above it (saves live in the game's "save" folder), whichever
// holds kv_data.kvl; empty when none does.
std::string GameFolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
  // For game/save/save01.dat, game/save is tried first, then game.
  for (const std::filesystem::path& candidate : {folder, folder.parent_path()})
    if (kv::FileExists((candidate / "kv_data.kvl").string())) return candidate.string();
  return {};
}

// A saved game ("saveNN.dat") or the global data ("save0.dat") as JSON.
int Save(const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  std::string game;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--game") {
      if (++i >= args.size()) return Usage("--game needs a game folder");
      game = args[i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2 || rest[0] != "info") return Usage("save needs info and a FILE");
  const std::string& file = rest[1];
  auto bytes = kv::ReadWholeFile(file);
  if (!bytes) return Fail(file + ": cannot read");
  if (game.empty()) {
    game = GameFolderOf(file);
  } else if (!kv::FileExists(kv::JoinPath(game, "kv_data.kvl"))) {
    return Fail(game + ": no kv_data.kvl in this folder");
  }
  kv::ArchiveSet archives;
  // Without a game folder, the archive set stays empty and no scripts are offered.
  if (!game.empty()) archives.OpenScriptIndexes(game);
  const kv::save::ScriptSource scripts = [&](std::string_view name) { return kv::ReadScript(archives, name); };
  // The save's text is in the game's code page (its _config's CODE_PAGE).
  kv::TextEncoding encoding;
  // The code page is only looked up when a game folder is known; otherwise the default encoding is
  // used.
  if (auto config = game.empty() ? std::nullopt : scripts("_config")) {
    auto declared = kv::tool::DeclaredEncoding(
        std::string_view(reinterpret_cast<const char*>(config->data()), config->size()));
    if (declared.ok()) encoding = *declared;
  }
  std::string json, error;
  // The script reader is passed only when a game was found.
  if (!kv::tool::SaveInfoJson(*bytes, file, json, error, game.empty() ? nullptr : &scripts, encoding))
    return Fail(file + ": " + error);
  std::fputs(json.c_str(), stdout);
  return 0;
}

// Every command: its name, what runs it, its usage lines and what it does.
// A new command is a function and one line here.
struct ToolCommand {
  const char* name;
  // Gets the arguments after the command name and returns the process exit code.
  int (*run)(const std::vector<std::string>& args);
  const char* usage;
  const char* help;
};

// The order here is the order of the usage listing; main matches commands by exact name.
const ToolCommand kCommands[] = {
    {"list", List, "kvtool list [--script|--media] ARCHIVE",
     "Prints NAME<TAB>OFFSET<TAB>SIZE for every member, in index order. The index layout is recognised by the\n"
     "archive's content (kv_data*.kvl are script archives when both would do); --script or --media says it.\n"},
    {"extract", Extract, "kvtool extract [--script|--media] [--utf8] ARCHIVE [NAME...] -o DIR",
     "Writes members (all, or those named) into DIR. Scripts are unmasked: Shift-JIS NAME.S files, or UTF-8\n"
     "NAME.txt with --utf8.\n"},
    {"pack", Pack,
     "kvtool pack --script [--sjis] OUT.kvl FILE...\n"
     "kvtool pack --media [--name-length L] OUT.kvl FILE...",
     "Packs files into an archive. Script sources are UTF-8 unless --sjis (or a .S file); media files are\n"
     "stored as they are, with name fields of L bytes (32 by default).\n"},
    {"build", Build, "kvtool build [--force] [--no-read-marks] SRC_DIR OUT_DIR",
     "Checks the game (as kvtool check) and builds its archives into OUT_DIR. A game with errors is not\n"
     "built unless --force. The archives are made in a folder beside OUT_DIR and moved in when all are done;\n"
     "archives of earlier builds are removed, other files in OUT_DIR stay. Every page without a read mark\n"
     "gets one (\"*mark N\", numbered stably from its script, label and text), so skipping stops at unread\n"
     "text; --no-read-marks leaves the scripts as they are.\n"},
    {"check", Check, "kvtool check [--json] DIR",
     "Reads every script of a source folder or a built game as the engine would and reports mistakes as\n"
     "FILE:LINE:COLUMN: error|warning: MESSAGE (with --json as a JSON array). Exit code 1 when there are\n"
     "errors, 0 with warnings only.\n"},
    {"picture", Picture,
     "kvtool picture decode FILE|ARCHIVE:NAME OUT.png\n"
     "kvtool picture encode IN.png OUT [--rle] [--delta]",
     "Converts between PNG files and picture members (JPEG members decode as JPEG).\n"},
    {"wady", Wady,
     "kvtool wady decode --coding byte|ramp FILE|ARCHIVE:NAME OUT.wav\n"
     "kvtool wady encode --coding byte|ramp [--multiplier M] [--loop-start FRAME] IN.wav OUT",
     "Converts between WAV files and WADY sound members: byte-delta coding for music and animation sounds,\n"
     "ramp-delta coding for effects.\n"},
    {"save", Save, "kvtool save info FILE [--game DIR]",
     "Prints a saved game (saveNN.dat) or the global data (save0.dat) as JSON.\n"},
    {"anim", Anim, "kvtool anim info FILE|ARCHIVE:NAME", "Prints an animation member's header and frame tables.\n"},
    {"new", kv::tool::NewCommand, "kvtool new DIR",
     "Writes a starter game's sources into DIR (which must be empty or new): a configuration, a title, one\n"
     "scene with a choice and every system picture. Build it with kvtool build DIR OUT_DIR.\n"},
    {"routes", kv::tool::RoutesCommand, "kvtool routes [--max-states N] [--json] DIR",
     "Plays a source folder or a built game headless through every option of every choice, click map, map\n"
     "screen and scenario tree, and reports the labels, scripts, pictures, sounds and voices never reached,\n"
     "choices whose options lead to the same state, endings, dead ends and plays that got stuck. It stops at\n"
     "--max-states decision states (2000 unless given). The engine's own pictures (sys_*, the name plates\n"
     "npNN) are not listed as unused.\n"},
    {"text", kv::tool::TextCommand,
     "kvtool text export GAME_OR_SRC OUT.po [--update OLD.po] [--language LL]\n"
     "kvtool text import SRC IN.po OUT_SRC",
     "export: every text line, speaker, choice option, save title, string slot and credit line of a game (built\n"
     "or sources) as a GNU gettext PO file, msgctxt \"SCRIPT:LINE\"; --update carries over the translations of\n"
     "an older PO file as msgmerge does (changed originals become fuzzy).\n"
     "import: writes OUT_SRC, a copy of the sources with the translations in; untranslated and fuzzy entries\n"
     "keep the original. Translations the game's code page cannot hold are refused (FILE:LINE:COLUMN). Then\n"
     "kvtool build OUT_SRC OUT_DIR as usual.\n"},
};

void PrintUsage(FILE* to) {
  std::fputs("usage:\n", to);
  for (const ToolCommand& c : kCommands) {
    std::string usage = c.usage;
    // Usage strings can hold several lines; each is printed on its own, indented two spaces. A
    // string without a newline is printed whole.
    for (size_t start = 0; start < usage.size();) {
      const size_t end = std::min(usage.find('\n', start), usage.size());
      std::fprintf(to, "  %s\n", usage.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  std::fputs("  kvtool COMMAND --help | kvtool --version\n", to);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2, as for every command-line mistake.
  if (argc < 2) return Usage("no command");
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--version") {
    std::printf("kvtool %s\n", kv::kVersion);
    return 0;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const ToolCommand& c : kCommands) {
    if (command != c.name) continue;
    // An argument equal to --help or -h, wherever it stands, prints that command's help instead of
    // running it.
    for (const auto& a : args)
      if (a == "--help" || a == "-h") {
        std::printf("usage: %s\n\n%s", c.usage, c.help);
        return 0;
      }
    return c.run(args);
  }
  // Unknown commands get the full usage with exit code 2.
  return Usage("unknown command " + command);
}
