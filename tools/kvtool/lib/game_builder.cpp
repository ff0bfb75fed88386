#include "game_builder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "base/files.h"
#include "base/sjis.h"
#include "data/archive.h"
#include "graphics/picture.h"
#include "picture_encoder.h"
#include "script_source.h"

namespace kv::tool {

namespace fs = std::filesystem;

std::string MemberNameForFile(const std::string& path) {
  return Utf8ToSjis(fs::path(path).stem().string());
}

bool PackFiles(const std::string& outPath, const std::vector<std::string>& files, const PackOptions& options,
               std::string& error) {
  std::vector<ArchiveMember> members;
  for (const auto& file : files) {
    auto bytes = ReadWholeFile(file);
    if (!bytes) {
      error = "cannot read " + file;
      return false;
    }
    ArchiveMember member;
    member.name = MemberNameForFile(file);
    if (options.script) {
      bool sjis = options.sjisSources || fs::path(file).extension() == ".S";
      member.data = ScriptSourceToMember(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                         sjis ? SourceEncoding::Sjis : SourceEncoding::Utf8);
    } else {
      member.data = std::move(*bytes);
    }
    members.push_back(std::move(member));
  }
  auto built = BuildArchive(options.script ? ArchiveFormat::Script : ArchiveFormat::Media, members, options.nameLength);
  if (!built.error.empty()) {
    error = built.error;
    return false;
  }
  if (!WriteFileAtomically(outPath, built.bytes)) {
    error = "cannot write " + outPath;
    return false;
  }
  return true;
}

namespace {

std::vector<std::string> SortedFiles(const fs::path& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string& error) {
  auto built = BuildArchive(ArchiveFormat::Media, members);
  if (!built.error.empty()) {
    error = path + ": " + built.error;
    return false;
  }
  if (!WriteFileAtomically(path, built.bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool BuildPictures(const fs::path& dir, const std::string& outDir, std::string& error) {
  std::vector<ArchiveMember> packed, jpegs;
  std::set<std::string> names;
  for (const auto& file : SortedFiles(dir)) {
    const fs::path path(file);
    const std::string shown = "pictures/" + path.filename().string();
    if (path.filename().string()[0] == '.') continue;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ArchiveMember member;
    member.name = MemberNameForFile(file);
    if (!names.insert(UpperSjis(member.name)).second) {
      error = shown + ": another picture is also named " + path.stem().string();
      return false;
    }
    if (extension == ".png") {
      Bitmap bitmap;
      if (!ReadPng(file, bitmap, error)) return false;
      member.data = EncodePackedPictureSmallest(bitmap);
      packed.push_back(std::move(member));
    } else if (extension == ".jpg" || extension == ".jpeg") {
      auto bytes = ReadWholeFile(file);
      if (!bytes) {
        error = "cannot read " + file;
        return false;
      }
      PictureResult check = DecodeJpeg(*bytes);
      if (!check.bitmap) {
        error = shown + ": " + check.error;
        return false;
      }
      member.data = std::move(*bytes);
      jpegs.push_back(std::move(member));
    } else {
      error = shown + ": pictures must be .png, .jpg or .jpeg files";
      return false;
    }
  }
  return WriteArchive(JoinPath(outDir, "kv_gra.kvl"), packed, error) &&
         WriteArchive(JoinPath(outDir, "kv_gjp.kvl"), jpegs, error);
}

}  // namespace

bool BuildGame(const std::string& srcDir, const std::string& outDir, std::string& error) {
  const fs::path src(srcDir);
  if (!fs::is_directory(src / "scripts")) {
    error = srcDir + " has no scripts/ folder";
    return false;
  }
  if (!MakeDirectories(outDir)) {
    error = "cannot create " + outDir;
    return false;
  }
  PackOptions scripts;
  scripts.script = true;
  if (!PackFiles(JoinPath(outDir, "kv_data.kvl"), SortedFiles(src / "scripts"), scripts, error)) return false;
  if (fs::is_directory(src / "scripts2") &&
      !PackFiles(JoinPath(outDir, "kv_data2.kvl"), SortedFiles(src / "scripts2"), scripts, error))
    return false;
  if (fs::is_directory(src / "pictures") && !BuildPictures(src / "pictures", outDir, error)) return false;
  return true;
}

}  // namespace kv::tool
