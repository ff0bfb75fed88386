#pragma once
// Editing one replay playlist by drag and drop: the places the menu shows
// are the first 25; a list ends at its first 0 and is kept compact (no 0
// before a filled place).

#include <array>
#include <cstdint>

#include "core/playlists.h"

namespace kv {

using Playlist = std::array<int32_t, kPlaylistEntries>;

// The filled places before the first 0 (at most 25).
int PlaylistLength(const Playlist& list);
// A scene dropped on row `row`: inserted there, the rows below moving down
// (the 25th falls off); on an empty row it goes after the last filled one.
void DropSceneOnPlaylist(Playlist& list, int32_t scene, int row);
// A row dragged to row `row`: moved there (after the last filled one when
// `row` is empty).
void MovePlaylistRow(Playlist& list, int from, int row);
// A row dragged out of the list: removed, the rest moving up.
void RemovePlaylistRow(Playlist& list, int row);
// No 0 before a filled place; places past the 25th are cleared.
void CompactPlaylist(Playlist& list);

}  // namespace kv
