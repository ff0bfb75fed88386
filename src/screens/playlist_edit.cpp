/*
 * Edits a fixed-size playlist array in which 0 marks an empty place. Only the first kPlaylistRows
 * places are counted and edited. Each edit compacts the list before and after, so filled places
 * stay at the front and PlaylistLength stays exact.
 */
#include "screens/playlist_edit.h"

#include <algorithm>

namespace kv {

int PlaylistLength(const Playlist& list) {
  int n = 0;
  while (n < kPlaylistRows && list[n] != 0) ++n;
  return n;
}

void CompactPlaylist(Playlist& list) {
  int out = 0;
  for (int i = 0; i < kPlaylistRows; ++i)
    if (list[i] != 0) list[out++] = list[i];
  // Clears every place from the first free one to the array's end, including places past
  // kPlaylistRows.
  std::fill(list.begin() + out, list.end(), 0);
}

namespace {
void InsertAt(Playlist& list, int32_t scene, int row) {
  const int length = PlaylistLength(list);
  // A drop past the filled rows appends. With [4, 9, 0…], row 7 puts the scene at place 2, and row
  // 1 gives [4, scene, 9].
  if (row >= length) {
    if (length < kPlaylistRows) list[length] = scene;
    return;
  }
  // Shifting down from the end drops the last shown row when the list is full.
  for (int i = kPlaylistRows - 1; i > row; --i) list[i] = list[i - 1];
  list[row] = scene;
}
}  // namespace

void DropSceneOnPlaylist(Playlist& list, int32_t scene, int row) {
  if (scene <= 0 || row < 0) return;
  CompactPlaylist(list);
  InsertAt(list, scene, row);
  CompactPlaylist(list);
}

void MovePlaylistRow(Playlist& list, int from, int row) {
  CompactPlaylist(list);
  if (from < 0 || from >= PlaylistLength(list) || row < 0) return;
  const int32_t scene = list[from];
  RemovePlaylistRow(list, from);
  InsertAt(list, scene, row);
  CompactPlaylist(list);
}

void RemovePlaylistRow(Playlist& list, int row) {
  if (row < 0 || row >= kPlaylistRows) return;
  for (int i = row; i < kPlaylistRows - 1; ++i) list[i] = list[i + 1];
  list[kPlaylistRows - 1] = 0;
  CompactPlaylist(list);
}

}  // namespace kv
