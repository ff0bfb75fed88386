#pragma once
// The data that belongs to the installation rather than to one saved game
// (global flags, seen pictures and scenes, read marks, global variables).

namespace kv {

class GlobalData {
 public:
  // Reads, merges and rewrites the global data.
  void SyncGlobalData() {}
};

}  // namespace kv
