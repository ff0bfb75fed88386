// Archives opened from files (as the engine and kvtool open them): the index
// is read from the file a slice at a time, then every member is looked up
// and read. Both formats must refuse or open, never read outside the file's
// bytes or allocate beyond what the file can describe.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = std::filesystem::temp_directory_path().string() + "/kvfuzz-archive-" +
                                  std::to_string(static_cast<long>(getpid())) + ".kvl";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  for (auto format : {kv::ArchiveFormat::Script, kv::ArchiveFormat::Media}) {
    auto index = kv::OpenArchiveIndex(path, format);
    if (!index.ok()) {
      if (index.error().empty()) __builtin_trap();  // a refusal says why
      continue;
    }
    if (index->MemoryBytes() > 64 * size + 4096) __builtin_trap();  // in proportion to the file
    for (int i = 0; i < index->count && i < 64; ++i) {
      const int found = index->Lookup(index->StoredName(i));
      if (found < 0 || found > i) __builtin_trap();  // the first of equal names
      auto member = kv::ReadMember(*index, i);
      if (member && (!index->MemberInBounds(i) || member->size() != static_cast<size_t>(index->sizes[i])))
        __builtin_trap();
    }
    (void)kv::ReadMember(*index, index->count);
  }
  return 0;
}
