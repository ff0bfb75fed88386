#pragma once
// Builds a playable game folder from a source tree:
//   SRC/scripts/NAME.txt   UTF-8 scripts     -> kv_data.kvl  (member NAME),
//                          converted to the code page _config declares
//   SRC/scripts/NAME.S     scripts in the game's bytes (Shift-JIS) -> kv_data.kvl
//   SRC/scripts2/...       the same          -> kv_data2.kvl (searched first)
//   SRC/pictures/NAME.png  pictures, packed  -> kv_gra.kvl   (member NAME)
//   SRC/pictures/NAME.jpg  (or .jpeg) JPEGs, stored as they are -> kv_gjp.kvl
//   SRC/se/NAME.wav        effects, ramp-delta WADY -> kv_se0.kvl
//   SRC/seloop/NAME.wav    looping effects, ramp-delta -> kv_se2.kvl
//   SRC/bgm/NAME.wav       music, byte-delta WADY -> kv_bgm.kvl
//   SRC/bgm/NAME.loop      the frame NAME loops back to (decimal; default 0)
//   SRC/ogm/NAME.ogg       Ogg music, stored as it is -> kv_ogm.kvl
//   SRC/ogm/NAME.wav       Ogg music, encoded to Ogg Vorbis -> kv_ogm.kvl
//   SRC/voice/NAME.ogg     voices, stored (.wav: encoded) -> kv_ogg1.kvl
//   SRC/anim/NAME/         an animation's frames (PNG or JPEG), an optional
//                          frames.txt and sound.wav -> kv_anim.kvl (member
//                          NAME; the folder's layout: animation_builder.h)
// Member names are file names without their extension. PNGs are packed with
// whichever stages (run-length, delta) give the smallest member. With a
// pictures/ folder both picture archives are written, even if empty, so no
// stale archive from an earlier build shadows the new pictures; a sound
// folder likewise always writes its archive. Two pictures or two sounds of a
// folder whose names differ only in case or extension, other files (hidden
// ones aside), loop files without their music, JPEGs and Ogg files the engine
// cannot decode are errors. WAV sounds must be mono or stereo; music takes
// the byte-delta multiplier that gives the best signal-to-noise ratio.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text_encoding.h"

namespace kv::tool {

// Packs files into an archive; script archives take script sources.
struct PackOptions {
  bool script = false;
  bool sjisSources = false;  // script sources are in the game's own bytes rather than UTF-8
  // The game's code page for UTF-8 sources; by default the one the "_config"
  // among the files declares (CODE_PAGE), else Shift-JIS.
  std::optional<TextEncoding> codePage;
  int nameLength = 32;       // media archives
};
bool PackFiles(const std::string& outPath, const std::vector<std::string>& files, const PackOptions& options,
               std::string& error);

// Told after each file or folder of the source is done: how many of how
// many, and which (as "pictures/bg01.png").
using BuildProgress = std::function<void(int done, int total, const std::string& item)>;

struct BuildOptions {
  // Every page without a read mark gets one (read_marks.h), so skipping
  // stops at unread text. `kvtool build` asks for them unless told not to;
  // the library leaves scripts line for line as written unless asked.
  bool readMarks = false;
};

// Builds into a new folder beside OUT_DIR and moves the archives into place
// only when everything was built: a failed build leaves OUT_DIR as it was.
// Archives of an earlier build that this one does not write (kv_*.kvl) are
// removed; other files in OUT_DIR (saves, panic.bmp, the engine) stay.
bool BuildGame(const std::string& srcDir, const std::string& outDir, std::string& error,
               const BuildProgress& progress = {}, const BuildOptions& options = {});

// Rebuilds only the archives made from the source folders named in
// `folders` ("scripts" and "scripts2" rebuild both script archives;
// "pictures", "anim" and the sound folders their own), straight into an
// existing game folder, each archive written atomically: what the engine's
// live reload does when those folders changed.
bool RebuildGameFolders(const std::string& srcDir, const std::string& outDir, const std::vector<std::string>& folders,
                        std::string& error, const BuildOptions& options = {});

// The files (not folders) in `dir`, sorted by name.
std::vector<std::string> SortedFiles(const std::filesystem::path& dir);

// The member name a file gets: its name without directory and extension,
// as Shift-JIS.
std::string MemberNameForFile(const std::string& path);

}  // namespace kv::tool
