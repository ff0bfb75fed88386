// The save and load window's rows and preview from a slot file of any
// content and size: the header's texts, the thumbnail and the page of text
// are read within their fields, and a comment written back keeps the file's
// size and every byte outside the comment.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files.h"
#include "save/save_format.h"
#include "save/save_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/kv-save-list-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  const std::string path = kv::SlotFilePath(dir, 1);
  if (!kv::WriteFileAtomically(path, std::span(data, size))) return 0;
  kv::SaveListMemory memory;
  kv::SaveList list(false, dir, memory, {});
  list.Select(0);
  for (const std::string& line : list.PageLines())
    if (line.empty() || line.size() > 100) __builtin_trap();
  if (list.RowText(0)[3].size() > 32 || list.Thumbnail().Width() != 160) __builtin_trap();
  if (list.RowUsed(0) && size >= 16) {
    const std::string comment(reinterpret_cast<const char*>(data), 16);
    list.SetComment(comment);
    auto after = kv::ReadWholeFile(path);
    if (!after || after->size() != size) __builtin_trap();
    for (size_t i = 0; i < size; ++i)
      if ((i < 96 || i >= 128) && (*after)[i] != data[i]) __builtin_trap();
  }
  return 0;
}
