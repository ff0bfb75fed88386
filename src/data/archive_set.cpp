/*
 * Opens the index of every archive family, turning each file that is missing or refused into an
 * absent index, so later lookups find an empty path rather than an error. Script archives come
 * from the game folder only, and only a kv_data.kvl failure is reported. A media archive may come
 * from the fallback folder when the configuration's count for its family allows it.
 */
#include "data/archive_set.h"

#include <cstdio>

#include "base/files.h"
#include "data/game_config.h"

namespace kv {

namespace {

// An empty path gives an absent index of the given format without touching the disk. A file that
// OpenArchiveIndex refuses becomes the same absent index, and its reason is dropped.
ArchiveIndex OpenOrAbsent(const std::string& path, ArchiveFormat format) {
  if (path.empty()) {
    ArchiveIndex absent;
    absent.format = format;
    return absent;
  }
  auto result = OpenArchiveIndex(path, format);
  if (result.ok()) return std::move(result).value();
  return OpenOrAbsent("", format);
}

std::string Numbered(const char* pattern, int n) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

}  // namespace

std::string ChooseMediaPath(const std::string& gameDir, const std::string& cdDir, const std::string& fileName,
                            bool fallbackAllowed) {
  std::string local = JoinPath(gameDir, fileName);
  if (FileExists(local) || !fallbackAllowed) return local;
  // A relative prefix is joined under the game folder, and an empty one leaves the bare file name.
  // When neither copy exists the result is empty, which OpenOrAbsent turns into an absent index.
  std::string fallback = cdDir + fileName;
  if (!cdDir.empty() && cdDir[0] != '/') fallback = JoinPath(gameDir, fallback);
  return FileExists(fallback) ? fallback : std::string();
}

std::string ArchiveSet::OpenScriptIndexes(const std::string& gameDir) {
  const std::string path = JoinPath(gameDir, "kv_data.kvl");
  std::string problem;
  if (!FileExists(path)) {
    problem = "the file is missing";
    scripts = OpenOrAbsent("", ArchiveFormat::Script);
  } else if (auto result = OpenArchiveIndex(path, ArchiveFormat::Script); result.ok()) {
    scripts = std::move(result).value();
  } else {
    problem = result.error();
    scripts = OpenOrAbsent("", ArchiveFormat::Script);
  }
  scripts2 = OpenOrAbsent(JoinPath(gameDir, "kv_data2.kvl"), ArchiveFormat::Script);
  return problem;
}

void ArchiveSet::OpenMediaIndexes(const std::string& gameDir, const std::string& cdDir, const GameConfig& config) {
  auto open = [&](const std::string& name, bool fallbackAllowed) {
    std::string path = ChooseMediaPath(gameDir, cdDir, name, fallbackAllowed);
    return OpenOrAbsent(path, ArchiveFormat::Media);
  };
  // Fallback is allowed for the first N archives of a family, where N is that family's count in
  // the configuration. For example, a KVD_GRA of 2 lets kv_gra.kvl and kv_gra2.kvl fall back, but
  // not kv_gra3.kvl.
  for (int i = 0; i < 3; ++i)
    pictures[i] = open(i == 0 ? "kv_gra.kvl" : Numbered("kv_gra%d.kvl", i + 1), i < config.kvdGra);
  jpegPictures = open("kv_gjp.kvl", config.kvdGjp != 0);
  for (int i = 0; i < 5; ++i) waves[i] = open(Numbered("kv_wav%d.kvl", i + 1), i < config.kvdWav);
  for (int i = 0; i < 3; ++i) effects[i] = open(Numbered("kv_se%d.kvl", i), i < config.kvdSe);
  for (int i = 0; i < 3; ++i) voices[i] = open(Numbered("kv_ogg%d.kvl", i + 1), i < config.kvdOgg);
  music = open("kv_bgm.kvl", true);
  music2 = open("kv_ogm.kvl", true);
  animations[0] = open("kv_anim.kvl", config.kvdAnim >= 1);
  animations[1] = open("kv_anim2.kvl", config.kvdAnim >= 2);
}

}  // namespace kv
