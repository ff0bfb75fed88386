#include "core/variables.h"

#include "base/sjis.h"

namespace kv {

void Variables::SetString(int slot, const std::string& text) {
  if (slot < 0 || slot >= kStringSlots) return;
  strings[slot] = std::string(CutSjisAtNul(text, kStringSlotSize - 1));
}

}  // namespace kv
