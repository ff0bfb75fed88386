#include "core/variables.h"

#include "base/sjis.h"

namespace kv {

void Variables::SetString(int slot, const std::string& text) {
  if (slot < 0 || slot >= kStringSlots) return;
  size_t length = 0;
  while (length < text.size() && text[length] != '\0') {
    size_t width = IsLeadByte(static_cast<uint8_t>(text[length])) ? 2 : 1;
    if (length + width > kStringSlotSize - 1 || length + width > text.size()) break;
    length += width;
  }
  strings[slot] = text.substr(0, length);
}

}  // namespace kv
