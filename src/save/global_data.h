#pragma once
// The data that belongs to the installation rather than to one saved game
// (global flags, seen pictures and scenes, read marks, global variables).

#include <cstdint>

namespace kv {

class GlobalData {
 public:
  // Reads, merges and rewrites the global data.
  void SyncGlobalData() {}

  // A play statistic: standing-picture arrangements made in normal play.
  int32_t standingPictureCount = 0;
};

}  // namespace kv
