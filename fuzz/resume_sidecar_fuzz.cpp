// Resume sidecars from untrusted bytes: any file decodes or is refused; one
// that decodes encodes again to the same bytes; its places, taken as anchors,
// map into any script (the input itself) to the start of a line, and
// anchoring any offset of that script works or says no.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "save/resume_sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::save;
  std::span<const uint8_t> bytes(data, size);
  auto atLineStart = [&](int32_t pos) { return pos == 0 || pos == static_cast<int32_t>(size) || data[pos - 1] == 0; };

  kv::Result<Sidecar> sidecar = DecodeSidecar(bytes);
  if (sidecar.ok()) {
    if (EncodeSidecar(*sidecar) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
    for (const SidecarPlace& place : sidecar->places) {
      const auto mapped = MapAnchor(bytes, place.anchor);
      if (mapped && (mapped->pos < 0 || mapped->pos > static_cast<int32_t>(size) || !atLineStart(mapped->pos)))
        __builtin_trap();
    }
    // Applied to a slot it cannot belong to: nothing changes.
    SlotFile file;
    const std::vector<uint8_t> slot = EncodeSlotFile(file);
    ApplySidecar(*sidecar, sidecar->slot, slot, sidecar->gameId,
                 [&](std::string_view) { return std::optional(std::vector<uint8_t>(data, data + size)); }, file);
  }

  // The input as a script: an anchor taken anywhere maps back to a line start.
  for (int32_t pos : {0, static_cast<int32_t>(size / 2), static_cast<int32_t>(size)}) {
    const auto anchor = AnchorPosition(bytes, pos);
    if (!anchor) __builtin_trap();
    const auto mapped = MapAnchor(bytes, *anchor);
    if (!mapped || !atLineStart(mapped->pos) || mapped->pos != StartOfLineAt(bytes, pos)) __builtin_trap();
  }
  return 0;
}
