/*
 * Turns a game's source folder into the engine's kv_*.kvl archives. BuildGame builds everything
 * into a new temporary folder beside the output and then moves the archives into place, while
 * RebuildGameFolders builds only the named top-level folders straight into the output folder. Both
 * go through BuildInto, which converts scripts/ and scripts2/ in the game's code page (adding read
 * marks over both when asked), then packs pictures, animations and each sound folder with its own
 * coding into its archive. A failure stops the build and sets `error`, naming the file as
 * "folder/file" wherever the code builds that form.
 */
#include "game_builder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <stdlib.h>
#include <sys/stat.h>

#include "animation_builder.h"
#include "base/files.h"
#include "base/sjis.h"
#include "data/archive.h"
#include "data/script_loader.h"
#include "base/wav.h"
#include "graphics/picture.h"
#include "ogg_encoder.h"
#include "picture_encoder.h"
#include "read_marks.h"
#include "script_source.h"
#include "sound/ogg_clip.h"
#include "wady_encoder.h"

namespace kv::tool {

namespace fs = std::filesystem;

// The file name without its last extension, converted from UTF-8 to Shift-JIS; "scripts/main.txt"
// gives "main". The same mapping turns diagnostic files and changed paths into member names.
std::string MemberNameForFile(const std::string& path) {
  return Utf8ToSjis(fs::path(path).stem().string());
}

namespace {

// The extension test is case-sensitive: only ".S" marks a Shift-JIS source, unless sjisSources
// says every source is one.
bool IsSjisSource(const std::string& file, const PackOptions& options) {
  return options.sjisSources || fs::path(file).extension() == ".S";
}

// The game's code page: the one asked for, else what the "_config" among
// the script sources declares, else Shift-JIS.
bool GameEncodingOf(const std::vector<std::string>& files, const PackOptions& options, TextEncoding& encoding,
                    std::string& error) {
  // A code page given in the options wins without reading any file.
  if (options.codePage) {
    encoding = *options.codePage;
    return true;
  }
  // The loop does not stop at a match, so if the list held more than one "_config" (compared
  // ignoring case) the last would win; with none, `encoding` is left as the caller had it.
  for (const auto& file : files) {
    if (!EqualsIgnoreCaseSjis(MemberNameForFile(file), "_config")) continue;
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
      error = "cannot read " + file;
      return false;
    }
    auto declared = DeclaredEncoding(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!declared.ok()) {
      error = file + ": " + declared.error();
      return false;
    }
    encoding = *declared;
  }
  return true;
}

}  // namespace

namespace {

// The archive members of the files: scripts converted to their stored form,
// media as they are.
bool MembersOf(const std::vector<std::string>& files, const PackOptions& options, std::vector<ArchiveMember>& members,
               std::string& error) {
  TextEncoding game;
  // Only scripts need the code page, so media builds never read "_config".
  if (options.script && !GameEncodingOf(files, options, game, error)) return false;
  for (const auto& file : files) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
      error = "cannot read " + file;
      return false;
    }
    ArchiveMember member;
    member.name = MemberNameForFile(file);
    // The source's encoding comes from IsSjisSource; `file` goes along so conversion errors can
    // name it.
    if (options.script) {
      auto stored = ScriptSourceToMember(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                         IsSjisSource(file, options) ? SourceEncoding::Sjis : SourceEncoding::Utf8,
                                         game, file);
      if (!stored.ok()) {
        error = stored.error();
        return false;
      }
      member.data = std::move(*stored);
    } else {
      member.data = std::move(*bytes);
    }
    members.push_back(std::move(member));
  }
  return true;
}

// The script overload, which also passes the member name length from the options.
bool WriteArchive(const std::string& outPath, const std::vector<ArchiveMember>& members, const PackOptions& options,
                  std::string& error) {
  auto built = BuildArchive(options.script ? ArchiveFormat::Script : ArchiveFormat::Media, members, options.nameLength);
  if (!built.ok()) {
    error = built.error();
    return false;
  }
  if (!WriteFileAtomically(outPath, *built)) {
    error = "cannot write " + outPath;
    return false;
  }
  return true;
}

}  // namespace

bool PackFiles(const std::string& outPath, const std::vector<std::string>& files, const PackOptions& options,
               std::string& error) {
  std::vector<ArchiveMember> members;
  return MembersOf(files, options, members, error) && WriteArchive(outPath, members, options, error);
}

// Regular files only, sorted by full path, so members keep the same order from build to build; a
// folder that cannot be listed gives an empty list.
std::vector<std::string> SortedFiles(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// Counts the work done for the progress callback.
struct Progress {
  // A reference to the caller's callback, which must outlive this Progress; an empty callback just
  // counts.
  const BuildProgress& report;
  int done = 0, total = 0;
  void Done(const std::string& item) {
    ++done;
    if (report) report(done, total, item);
  }
};

// The media overload, whose errors name the archive path.
bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string& error) {
  auto built = BuildArchive(ArchiveFormat::Media, members);
  if (!built.ok()) {
    error = path + ": " + built.error();
    return false;
  }
  if (!WriteFileAtomically(path, *built)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// `earlier`, when given, is the picture archive a previous build left in the
// output folder: a PNG older than that archive is taken from it as packed
// then instead of being encoded again (a rebuild after one picture changed
// encodes that one).
bool BuildPictures(const fs::path& dir, const std::string& outDir, std::string& error, Progress& progress,
                   const std::string* earlier = nullptr) {
  // If the earlier archive's time or index cannot be read, `previous` stays empty and every
  // picture is encoded again.
  std::optional<ArchiveIndex> previous;
  fs::file_time_type builtAt;
  std::error_code ec;
  if (earlier) {
    builtAt = fs::last_write_time(*earlier, ec);
    if (auto index = OpenArchiveIndex(*earlier, ArchiveFormat::Media); !ec && index.ok()) previous = std::move(*index);
  }
  std::vector<ArchiveMember> packed, jpegs;
  std::set<std::string> names;
  for (const auto& file : SortedFiles(dir)) {
    const fs::path path(file);
    const std::string shown = "pictures/" + path.filename().string();
    // Hidden files are skipped.
    if (path.filename().string()[0] == '.') continue;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ArchiveMember member;
    member.name = MemberNameForFile(file);
    // Names are compared upper-cased after the extension is dropped, so "Sky.png" and "sky.jpg"
    // collide.
    if (!names.insert(UpperSjis(member.name)).second) {
      error = shown + ": another picture is also named " + path.stem().string();
      return false;
    }
    // Only PNGs are reused, and only when older than the earlier archive; a PNG whose time cannot
    // be read is encoded again.
    if (extension == ".png" && previous && fs::last_write_time(path, ec) < builtAt && !ec) {
      // A negative position means the earlier archive lacks this name, so the picture falls
      // through to encoding.
      if (const int position = previous->Lookup(member.name); position >= 0) {
        if (auto bytes = ReadMember(*previous, position)) {
          member.data = std::move(*bytes);
          packed.push_back(std::move(member));
          progress.Done(shown);
          continue;
        }
      }
    }
    if (extension == ".png") {
      Result<Bitmap> bitmap = ReadPng(file);
      if (!bitmap.ok()) {
        error = bitmap.error();
        return false;
      }
      // PNGs are re-encoded into the packed form, while JPEGs below are stored byte for byte once
      // they decode.
      member.data = EncodePackedPictureSmallest(*bitmap);
      packed.push_back(std::move(member));
    } else if (extension == ".jpg" || extension == ".jpeg") {
      auto bytes = ReadWholeFile(file);
      if (!bytes) {
        error = "cannot read " + file;
        return false;
      }
      Result<Bitmap> check = DecodeJpeg(*bytes);
      if (!check.ok()) {
        error = shown + ": " + check.error();
        return false;
      }
      member.data = std::move(*bytes);
      jpegs.push_back(std::move(member));
    } else {
      error = shown + ": pictures must be .png, .jpg or .jpeg files";
      return false;
    }
    progress.Done(shown);
  }
  // Both archives are written, even with no members; if the first fails, the second is not
  // written.
  return WriteArchive(JoinPath(outDir, "kv_gra.kvl"), packed, error) &&
         WriteArchive(JoinPath(outDir, "kv_gjp.kvl"), jpegs, error);
}

// --- Sounds -------------------------------------------------------------------

enum class SoundCoding { RampDelta, ByteDelta, Ogg };

struct SoundFolder {
  const char* folder;
  const char* archive;
  SoundCoding coding;
};

// Each sound folder with its archive and coding; voices and "ogm" music share the Ogg handling.
constexpr SoundFolder kSoundFolders[] = {
    {"se", "kv_se0.kvl", SoundCoding::RampDelta},   {"seloop", "kv_se2.kvl", SoundCoding::RampDelta},
    {"bgm", "kv_bgm.kvl", SoundCoding::ByteDelta},  {"ogm", "kv_ogm.kvl", SoundCoding::Ogg},
    {"voice", "kv_ogg1.kvl", SoundCoding::Ogg},
};

std::string LowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// A loop file: one decimal frame number, blanks and line ends around it.
bool ReadLoopFrame(const std::string& file, const std::string& shown, int64_t& frame, std::string& error) {
  auto bytes = ReadWholeFile(file);
  if (!bytes) {
    error = "cannot read " + file;
    return false;
  }
  std::string text(bytes->begin(), bytes->end());
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t last = text.find_last_not_of(" \t\r\n");
  // Blanks and line ends around the number are trimmed: " 44100\r\n" gives "44100".
  const std::string number = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frame);
  // An empty text, trailing characters ("12abc"), an out-of-range value or a negative frame is
  // refused.
  if (number.empty() || ec != std::errc() || end != number.data() + number.size() || frame < 0) {
    error = shown + ": the loop start must be a frame number";
    return false;
  }
  return true;
}

bool ReadSourceWav(const std::string& file, const std::string& shown, WavData& wav, std::string& error) {
  Result<WavData> read = ReadWav(file);
  if (read.ok()) {
    wav = std::move(read).value();
    return true;
  }
  error = shown + ": " + read.error();
  return false;
}

// The folder is read twice: the first pass sets aside .loop files (in bgm/ only) by upper-cased
// piece name, and the second encodes every other file. Elsewhere a .loop file counts as a sound
// and is refused as not .wav.
bool BuildSoundFolder(const fs::path& dir, const SoundFolder& folder, const std::string& outDir, std::string& error,
                      Progress& progress) {
  const std::string prefix = std::string(folder.folder) + "/";
  // Music loop files, by the upper-cased name of their piece.
  std::map<std::string, std::string> loops;
  std::vector<std::string> sounds;
  for (const auto& file : SortedFiles(dir)) {
    const fs::path path(file);
    if (path.filename().string()[0] == '.') continue;
    const std::string extension = LowerExtension(path);
    if (folder.coding == SoundCoding::ByteDelta && extension == ".loop") loops[UpperSjis(MemberNameForFile(file))] = file;
    else sounds.push_back(file);
  }

  std::vector<ArchiveMember> members;
  std::set<std::string> names;
  for (const auto& file : sounds) {
    const fs::path path(file);
    const std::string shown = prefix + path.filename().string();
    const std::string extension = LowerExtension(path);
    ArchiveMember member;
    member.name = MemberNameForFile(file);
    // As with pictures, names differing only in case or extension collide.
    if (!names.insert(UpperSjis(member.name)).second) {
      error = shown + ": another sound is also named " + path.stem().string();
      return false;
    }
    WavData wav;
    // In Ogg folders a .ogg file is stored as is once it decodes, and a .wav is encoded to Vorbis.
    if (folder.coding == SoundCoding::Ogg && extension == ".ogg") {
      auto bytes = ReadWholeFile(file);
      if (!bytes) {
        error = "cannot read " + file;
        return false;
      }
      Result<OggClip> check = DecodeOggClip(*bytes);
      if (!check.ok()) {
        error = shown + ": " + check.error();
        return false;
      }
      member.data = std::move(*bytes);
    } else if (extension != ".wav") {
      error = shown + (folder.coding == SoundCoding::Ogg ? ": sounds here must be .ogg or .wav files"
                       : folder.coding == SoundCoding::ByteDelta ? ": music must be .wav files (with .loop files)"
                                                                  : ": effects must be .wav files");
      return false;
    } else if (!ReadSourceWav(file, shown, wav, error)) {
      return false;
    } else if (folder.coding == SoundCoding::Ogg) {
      if (!EncodeOggVorbis(wav, member.data, error)) {
        error = shown + ": " + error;
        return false;
      }
    } else if (folder.coding == SoundCoding::RampDelta) {
      RampDeltaResult encoded = EncodeRampDelta(wav);
      if (!encoded.ok()) {
        error = shown + ": " + encoded.error;
        return false;
      }
      member.data = std::move(encoded.member);
    } else {
      // -1 means the piece has no loop start.
      int64_t loopFrame = -1;
      if (auto loop = loops.find(UpperSjis(member.name)); loop != loops.end()) {
        if (!ReadLoopFrame(loop->second, prefix + fs::path(loop->second).filename().string(), loopFrame, error))
          return false;
        // A used loop file is erased, so whatever is left after the loop names no piece.
        loops.erase(loop);
      }
      ByteDeltaResult encoded = EncodeByteDelta(wav, std::nullopt, loopFrame);
      if (!encoded.ok()) {
        error = shown + ": " + encoded.error;
        return false;
      }
      member.data = std::move(encoded.member);
    }
    members.push_back(std::move(member));
    progress.Done(shown);
  }
  // The first leftover in upper-cased name order is reported.
  if (!loops.empty()) {
    error = prefix + fs::path(loops.begin()->second).filename().string() + ": no piece of music of that name";
    return false;
  }
  return WriteArchive(JoinPath(outDir, folder.archive), members, error);
}

// Each folder of anim/ becomes one member of kv_anim.kvl, named after it.
bool BuildAnimations(const fs::path& dir, const std::string& outDir, std::string& error, Progress& progress) {
  std::vector<ArchiveMember> members;
  std::set<std::string> names;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string()[0] != '.') folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    const std::string shown = "anim/" + folder.filename().string();
    // Any entry that is not hidden must be a folder.
    if (!fs::is_directory(folder)) {
      error = shown + ": animations are folders of frames";
      return false;
    }
    ArchiveMember member;
    member.name = Utf8ToSjis(folder.filename().string());
    if (!names.insert(UpperSjis(member.name)).second) {
      error = shown + ": another animation has the same name";
      return false;
    }
    AnimationSource source;
    if (!ReadAnimationFolder(folder.string(), source, error)) return false;
    member.data = WriteAnimationMember(source);
    members.push_back(std::move(member));
    progress.Done(shown);
  }
  return WriteArchive(JoinPath(outDir, "kv_anim.kvl"), members, error);
}

// The files and folders a build reads, for the progress count.
int CountWork(const fs::path& src) {
  int total = 0;
  std::error_code ec;
  // Counts the non-hidden entries of each folder, except .loop files, whether or not a rebuild
  // builds that folder.
  for (const char* folder : {"scripts", "scripts2", "pictures", "anim", "se", "seloop", "bgm", "ogm", "voice"})
    if (fs::is_directory(src / folder, ec))
      for (const auto& entry : fs::directory_iterator(src / folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.' && LowerExtension(entry.path()) != ".loop") ++total;
      }
  return total;
}

bool BuildInto(const fs::path& src, const std::string& outDir, const BuildOptions& options, std::string& error,
               Progress& progress, const std::vector<std::string>* only = nullptr) {
  // Naming either script folder builds both, since read marks are numbered over the whole game.
  auto wanted = [&](const std::string& folder) {
    if (!only) return true;
    for (const std::string& f : *only)
      if (f == folder || ((f == "scripts" || f == "scripts2") && (folder == "scripts" || folder == "scripts2")))
        return true;
    return false;
  };
  PackOptions scripts;
  scripts.script = true;
  // scripts2/ is written in the code page scripts/_config declares.
  TextEncoding game;
  // The code page always comes from scripts/_config, even when scripts2/ alone changed.
  if (!GameEncodingOf(SortedFiles(src / "scripts"), scripts, game, error)) return false;
  scripts.codePage = game;
  // Both script archives are read before either is written: read marks
  // are numbered over the whole game.
  struct ScriptArchive {
    std::string folder, archive;
    std::vector<std::string> files;
    std::vector<ArchiveMember> members;
  };
  std::vector<ScriptArchive> archives;
  for (const char* folder : {"scripts", "scripts2"}) {
    if (!fs::is_directory(src / folder) || !wanted(folder)) continue;
    ScriptArchive& a = archives.emplace_back();
    a.folder = folder;
    a.archive = a.folder == "scripts" ? "kv_data.kvl" : "kv_data2.kvl";
    a.files = SortedFiles(src / folder);
    // Every script is converted before any archive is written, so a conversion error writes none.
    if (!MembersOf(a.files, scripts, a.members, error)) return false;
  }
  // AddReadMarks holds pointers into the members, so the archives and member vectors must not grow
  // until it returns; each member goes through MaskScript before it and again after.
  if (options.readMarks) {
    std::vector<MarkedScript> marked;
    for (ScriptArchive& a : archives)
      for (ArchiveMember& m : a.members) {
        MaskScript(m.data);
        marked.push_back({m.name, &m.data});
      }
    AddReadMarks(marked);
    for (ScriptArchive& a : archives)
      for (ArchiveMember& m : a.members) MaskScript(m.data);
  }
  for (const ScriptArchive& a : archives) {
    if (!WriteArchive(JoinPath(outDir, a.archive), a.members, scripts, error)) return false;
    for (const auto& file : a.files) progress.Done(a.folder + "/" + fs::path(file).filename().string());
  }
  // A rebuild in place reuses the pictures that did not change.
  const std::string earlier = JoinPath(outDir, "kv_gra.kvl");
  // Pictures are reused only on a rebuild in place with an earlier kv_gra.kvl; a full build writes
  // into a new folder with none.
  const bool inPlace = only && fs::exists(earlier);
  if (fs::is_directory(src / "pictures") && wanted("pictures") &&
      !BuildPictures(src / "pictures", outDir, error, progress, inPlace ? &earlier : nullptr))
    return false;
  if (fs::is_directory(src / "anim") && wanted("anim") && !BuildAnimations(src / "anim", outDir, error, progress))
    return false;
  for (const SoundFolder& folder : kSoundFolders)
    if (fs::is_directory(src / folder.folder) && wanted(folder.folder) &&
        !BuildSoundFolder(src / folder.folder, folder, outDir, error, progress))
      return false;
  return true;
}

bool IsArchiveName(const std::string& name) {
  const std::string upper = UpperSjis(name);
  // "kv_gra.kvl" becomes "KV_GRA.KVL" and passes; the length test needs at least one character
  // between "KV_" and ".KVL".
  return upper.size() > 7 && upper.rfind("KV_", 0) == 0 && upper.substr(upper.size() - 4) == ".KVL";
}

// Moves the built archives from `built` into `out`, replacing what an
// earlier build left there.
bool MoveIntoPlace(const fs::path& built, const fs::path& out, std::string& error) {
  std::error_code ec;
  // A first build renames the whole temporary folder into place.
  if (!fs::exists(out, ec)) {
    fs::rename(built, out, ec);
    if (!ec) return true;
    error = "cannot move " + built.string() + " to " + out.string() + ": " + ec.message();
    return false;
  }
  // Otherwise the old KV_*.KVL files are deleted first, leaving any other file in the folder, and
  // each new archive is moved in.
  for (const auto& entry : fs::directory_iterator(out, ec))
    if (entry.is_regular_file() && IsArchiveName(entry.path().filename().string())) fs::remove(entry.path(), ec);
  for (const auto& entry : fs::directory_iterator(built, ec)) {
    fs::rename(entry.path(), out / entry.path().filename(), ec);
    if (ec) {
      error = "cannot move " + entry.path().string() + " into " + out.string() + ": " + ec.message();
      return false;
    }
  }
  fs::remove_all(built, ec);
  return true;
}

}  // namespace

bool BuildGame(const std::string& srcDir, const std::string& outDir, std::string& error, const BuildProgress& report,
               const BuildOptions& options) {
  const fs::path src(srcDir);
  if (!fs::is_directory(src / "scripts")) {
    error = srcDir + ": no scripts/ folder in it";
    return false;
  }
  // "out/" normalises to an empty filename, so its parent is taken as the folder itself.
  fs::path out = fs::absolute(outDir).lexically_normal();
  if (out.filename().empty()) out = out.parent_path();
  std::error_code ec;
  if (fs::exists(out, ec) && !fs::is_directory(out, ec)) {
    error = outDir + ": not a folder";
    return false;
  }
  if (!MakeDirectories(out.parent_path().string())) {
    error = "cannot create " + out.parent_path().string();
    return false;
  }
  // The new archives go to a folder of their own beside OUT_DIR (on the
  // same file system, so moving them is a rename).
  std::string pattern = (out.parent_path() / ("." + out.filename().string() + ".building-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, giving a name such as ".demo.building-" and six
  // characters.
  if (!mkdtemp(pattern.data())) {
    error = "cannot create a folder beside " + outDir;
    return false;
  }
  const fs::path building(pattern);
  // mkdtemp makes the folder for its owner alone; a new game folder gets
  // what the user's umask gives any new folder.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 the folder gets 0755.
  fs::permissions(building, static_cast<fs::perms>(0777 & ~mask), ec);
  Progress progress{report, 0, CountWork(src)};
  // The temporary folder is removed on any failure.
  if (!BuildInto(src, building.string(), options, error, progress) || !MoveIntoPlace(building, out, error)) {
    fs::remove_all(building, ec);
    return false;
  }
  return true;
}

// Builds the named folders straight into `outDir` with no temporary folder and no progress
// reports.
bool RebuildGameFolders(const std::string& srcDir, const std::string& outDir, const std::vector<std::string>& folders,
                        std::string& error, const BuildOptions& options) {
  if (!fs::is_directory(fs::path(srcDir) / "scripts")) {
    error = srcDir + ": no scripts/ folder in it";
    return false;
  }
  const BuildProgress silent;
  Progress progress{silent, 0, 0};
  return BuildInto(srcDir, outDir, options, error, progress, &folders);
}

}  // namespace kv::tool
