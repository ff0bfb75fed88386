#pragma once
// Builds a playable game folder from a source tree:
//   SRC/scripts/NAME.txt   UTF-8 scripts     -> kv_data.kvl  (member NAME)
//   SRC/scripts/NAME.S     Shift-JIS scripts -> kv_data.kvl
//   SRC/scripts2/...       the same          -> kv_data2.kvl (searched first)
// Member names are file names without their extension.

#include <string>
#include <vector>

namespace kv::tool {

// Packs files into an archive; script archives take script sources.
struct PackOptions {
  bool script = false;
  bool sjisSources = false;  // script sources are Shift-JIS rather than UTF-8
  int nameLength = 32;       // media archives
};
bool PackFiles(const std::string& outPath, const std::vector<std::string>& files, const PackOptions& options,
               std::string& error);

bool BuildGame(const std::string& srcDir, const std::string& outDir, std::string& error);

// The member name a file gets: its name without directory and extension,
// as Shift-JIS.
std::string MemberNameForFile(const std::string& path);

}  // namespace kv::tool
