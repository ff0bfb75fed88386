// Translators' PO files from untrusted text: read or refused with a reason;
// what is read writes back to a file that reads the same, and merges into
// a new export.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "po.h"
#include "text_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kv::Result<kv::tool::PoFile> po = kv::tool::ParsePo(text);
  if (!po.ok()) {
    if (po.error().empty()) __builtin_trap();
    return 0;
  }
  const std::string written = kv::tool::WritePo(*po);
  kv::Result<kv::tool::PoFile> again = kv::tool::ParsePo(written);
  if (!again.ok() || kv::tool::WritePo(*again) != written) __builtin_trap();

  kv::tool::GameText line;
  line.script = "main";
  line.file = "scripts/main.txt";
  line.line = 3;
  line.text = "The ferry has gone.";
  (void)kv::tool::TextsToPo({line}, "fuzz", "ja", &*po);
  return 0;
}
