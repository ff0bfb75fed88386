#pragma once
// Every archive a game may have, in the families the engine searches.
// Script indexes are read before the game configuration; media indexes after
// the settings, because which media archives may come from the player's
// fallback directory ("CDDir") depends on both.

#include <array>
#include <string>

#include "data/archive.h"

namespace kv {

struct GameConfig;

struct ArchiveSet {
  ArchiveIndex scripts;        // kv_data.kvl
  ArchiveIndex scripts2;       // kv_data2.kvl (optional; searched first)
  std::array<ArchiveIndex, 3> pictures;  // kv_gra.kvl, kv_gra2.kvl, kv_gra3.kvl
  ArchiveIndex jpegPictures;   // kv_gjp.kvl
  std::array<ArchiveIndex, 5> waves;     // kv_wav1..5.kvl
  std::array<ArchiveIndex, 3> effects;   // kv_se0..2.kvl
  std::array<ArchiveIndex, 3> voices;    // kv_ogg1..3.kvl
  ArchiveIndex music;          // kv_bgm.kvl
  ArchiveIndex music2;         // kv_ogm.kvl
  std::array<ArchiveIndex, 2> animations;  // kv_anim.kvl, kv_anim2.kvl

  // Reads kv_data.kvl and, when present, kv_data2.kvl from the game folder.
  // Returns why kv_data.kvl could not be read (missing, or an index that
  // does not hold), empty when it was.
  std::string OpenScriptIndexes(const std::string& gameDir);
  // Reads every media index in family order. `cdDir` is used as a plain prefix
  // of the file name (no separator inserted); a relative prefix counts from
  // the game folder.
  void OpenMediaIndexes(const std::string& gameDir, const std::string& cdDir, const GameConfig& config);
};

// The file a media archive is read from: the game folder's copy when it
// exists; otherwise, when the family allows it, the fallback copy if that
// exists; otherwise the game folder's name (which then fails to open).
std::string ChooseMediaPath(const std::string& gameDir, const std::string& cdDir, const std::string& fileName,
                            bool fallbackAllowed);

}  // namespace kv
