#include "game_builder.h"

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "base/sjis.h"
#include "data/archive.h"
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
  return true;
}

}  // namespace kv::tool
