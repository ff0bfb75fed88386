// Script arithmetic from untrusted text: evaluation, assignments and
// conditions must never touch memory outside the variable arrays, whatever
// the memory already holds (P indirection reads a cell number from it).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "logic/expressions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::Variables vars;
  kv::Random random(1);
  // Cell values come from the first bytes, so indirection goes both in and out of range.
  for (size_t i = 0; i < 32 && i * 2 + 1 < size; ++i) {
    int16_t value;
    std::memcpy(&value, data + i * 2, sizeof value);
    vars.cells[i] = value;
  }
  kv::Expressions ex(vars, random);
  int calls = 0;
  ex.onMenuStateChanged = [&] { ++calls; };

  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t consumed = 0;
  (void)ex.Evaluate(text, &consumed);
  if (consumed > size) __builtin_trap();
  ex.Assign(text);
  (void)ex.Test(text);
  (void)ex.TakeConversionError();
  return 0;
}
