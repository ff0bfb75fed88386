// Save files from untrusted bytes: a slot file of any content decodes, is
// checked and encodes again to a file that decodes to the same thing; the
// global file decodes at any size; kvtool's JSON view never fails on them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "save/save_format.h"
#include "save_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::save;
  std::span<const uint8_t> bytes(data, size);
  std::string json, error;

  // The input as the start of a slot file, zero-padded or cut to size.
  // (Kept between runs: a fresh buffer of this size is fresh pages each time.)
  static std::vector<uint8_t> slotBytes;
  slotBytes.assign(data, data + std::min(size, kSlotFileSize));
  slotBytes.resize(kSlotFileSize, 0);
  kv::Result<SlotFile> slot = DecodeSlotFile(slotBytes);
  if (!slot.ok()) __builtin_trap();
  CheckRecord(*slot);
  const std::vector<uint8_t> once = EncodeSlotFile(*slot);
  kv::Result<SlotFile> again = DecodeSlotFile(once);
  if (!again.ok() || EncodeSlotFile(*again) != once) __builtin_trap();
  // The JSON view of a whole slot costs more than the rest of a run: one
  // input in four takes it.
  if (size > 0 && (size + data[0]) % 4 == 0 && !kv::tool::SaveInfoJson(slotBytes, "save01.dat", json, error))
    __builtin_trap();

  kv::Result<GlobalFile> global = DecodeGlobalFile(bytes);
  if (size >= kGlobalFileSize) {
    if (!global.ok()) __builtin_trap();
    auto again_global = DecodeGlobalFile(EncodeGlobalFile(global->blocks));
    if (!again_global.ok() || !again_global->checksumHolds) __builtin_trap();
  } else if (global.ok()) {
    __builtin_trap();
  }
  kv::tool::SaveInfoJson(bytes, "save0.dat", json, error);
  return 0;
}
