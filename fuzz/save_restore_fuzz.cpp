// Slot files from untrusted bytes loaded into a running engine: the file is
// decoded and checked, and what is accepted is restored into an engine kept
// between runs, which then runs on for a while (idle ticks, timer ticks and
// clicks). A refused file leaves the game as it was; nothing may read or
// write outside its buffers or hang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_engine.h"
#include "save/save_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kvfuzz::KeptEngine kept;
  kv::Engine& engine = kept.Fresh();

  // The input as the start of a slot file, zero-padded or cut to size.
  std::vector<uint8_t> slot(data, data + std::min(size, kv::save::kSlotFileSize));
  slot.resize(kv::save::kSlotFileSize, 0);
  const std::string path = engine.saves.SlotPath(3);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(slot.data(), 1, slot.size(), f);
  std::fclose(f);

  if (!engine.saves.LoadGame(3, true)) return 0;
  for (int i = 0; i < 60 && !engine.closed(); ++i) {
    engine.AppIdle();
    if (i % 4 == 0) engine.Timer1Timer();
    if (i % 10 == 9) {
      engine.PBMouseDown(kv::MouseButton::Left, 400, 300);
      engine.PBMouseUp(kv::MouseButton::Left, 400, 300);
    }
  }
  return 0;
}
