// The staff rolls' definitions from untrusted bytes: the page roll, the zoom
// roll and the credit scroll readers keep within their bounds (lines per
// page and block, waits, windows inside the stage, credit lines and period),
// whatever the lines hold. Each input is read as it is (NUL-separated lines,
// as the script buffer holds them) and with its line feeds taken as line
// ends, so plain text seeds reach the same paths.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/roll_definitions.h"

namespace {

void Check(const std::string& script) {
  const kv::PageRollDefinition page = kv::ParsePageRoll(script);
  for (const kv::PageRollStep& s : page.steps) {
    if (s.lines.size() > static_cast<size_t>(kv::kMaxRollPageLines)) __builtin_trap();
    if (s.kind == kv::PageRollStep::Wait && (s.value < 0 || s.value > kv::kMaxRollWait)) __builtin_trap();
    if (s.kind == kv::PageRollStep::Win &&
        (s.x0 < 0 || s.y0 < 0 || s.x1 > 800 || s.y1 > 600 || s.x1 <= s.x0 || s.y1 <= s.y0))
      __builtin_trap();
    if (s.name.size() > static_cast<size_t>(kv::kMaxRollPictureName)) __builtin_trap();
  }
  const kv::ZoomRollDefinition zoom = kv::ParseZoomRoll(script);
  for (const kv::ZoomRollStep& s : zoom.steps) {
    if (s.lines.size() > static_cast<size_t>(kv::kMaxZoomBlockLines)) __builtin_trap();
    if (s.kind == kv::ZoomRollStep::Wait && (s.value < 0 || s.value > kv::kMaxRollWait)) __builtin_trap();
  }
  const kv::CreditScrollDefinition credits = kv::ParseCreditScroll(script);
  if (credits.lines.size() > static_cast<size_t>(kv::kMaxCreditLines)) __builtin_trap();
  if (credits.periodMs < 0 || credits.periodMs > kv::kMaxCreditPeriodMs) __builtin_trap();
  for (const std::string& line : credits.lines)
    if (line.size() > static_cast<size_t>(kv::kMaxCreditLineBytes)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  Check(script);
  std::replace(script.begin(), script.end(), '\n', '\0');
  Check(script);
  return 0;
}
