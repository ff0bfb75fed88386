#pragma once
// The ten scene-replay playlists the player arranges in the replay menu: each
// a list of registry indices (the first 25 of 50 places used, ending at the
// first 0) and a title. They belong to the installation, not to one game, and
// are kept in "kaiso.dat".

#include <array>
#include <cstdint>
#include <string>

namespace kv {

inline constexpr int kPlaylists = 10;
inline constexpr int kPlaylistEntries = 50;  // places in the file
inline constexpr int kPlaylistRows = 25;     // places the menu shows and fills
inline constexpr size_t kPlaylistTitleSize = 64;  // 63 bytes of text and the NUL
// Registry indices the seen-scene bits can number.
inline constexpr int kReplayIndices = 2000;

struct Playlists {
  std::array<std::array<int32_t, kPlaylistEntries>, kPlaylists> scenes{};  // a list ends at its first 0
  std::array<std::string, kPlaylists> titles;  // Shift-JIS
};

}  // namespace kv
