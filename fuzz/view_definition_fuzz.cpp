// The "view" definition script from untrusted text: every view name the
// viewer can be asked for, then what a gallery would unlock from it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/variables.h"
#include "screens/gallery.h"
#include "screens/view_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Lines end in NUL as the script buffer holds them; the fuzzer's newlines count too.
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\n') c = '\0';
  kv::BitArray seen(2048), flags(1024);
  for (const char* name : {"VIEW_1", "VIEW_2", "VIEW_3", "2_VIEW_1"}) {
    kv::Result<kv::ViewDefinition> view = kv::ParseViewDefinition(text, name);
    if (!view.ok()) continue;
    const kv::GalleryUnlock unlock = kv::UnlockView(*view, 0, view->plate2.empty(), seen, flags);
    (void)kv::PercentDigits(unlock.seen, unlock.total);
  }
  return 0;
}
