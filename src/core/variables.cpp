/*
 * Sets one string slot. Slot numbers outside 0..kStringSlots-1 are ignored.
 */
#include "core/variables.h"

#include "base/text_encoding.h"

namespace kv {

void Variables::SetString(int slot, const std::string& text) {
  if (slot < 0 || slot >= kStringSlots) return;
  strings[slot] = std::string(encoding.CutAtNul(text, kStringSlotSize - 1));
}

}  // namespace kv
