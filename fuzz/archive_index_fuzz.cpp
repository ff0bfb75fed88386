// Archive indexes from untrusted bytes: both formats must refuse or parse,
// never read outside the input.

#include <cstddef>
#include <cstdint>

#include "data/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  for (auto format : {kv::ArchiveFormat::Script, kv::ArchiveFormat::Media}) {
    auto r = kv::ParseArchiveIndex(bytes, format, static_cast<int64_t>(size));
    if (r.ok()) {
      for (int i = 0; i < r->count; ++i) {
        (void)r->MemberInBounds(i);
        if (r->Lookup(r->StoredName(i)) > i) __builtin_trap();  // the first of equal names
      }
    }
  }
  return 0;
}
