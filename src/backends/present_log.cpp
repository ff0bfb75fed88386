/*
 * Counts every present and, when KV_PRESENT_LOG names a file, appends one line per present to that
 * file.
 */
#include "backends/present_log.h"

#include <chrono>
#include <cinttypes>
#include <cstdlib>

namespace kv {

PresentLog::PresentLog() {
  // Mode "ae" appends and, in glibc, sets close-on-exec; if the open fails, file_ stays null and
  // Record only counts.
  if (const char* path = std::getenv("KV_PRESENT_LOG"); path && *path) file_ = std::fopen(path, "ae");
}

PresentLog::~PresentLog() {
  if (file_) std::fclose(file_);
}

void PresentLog::Record(int rectangles, int64_t pixels) {
  ++count_;
  if (!file_) return;
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::fprintf(file_, "%" PRId64 " %d %" PRId64 "\n", ms, rectangles, pixels);
  std::fflush(file_);
}

}  // namespace kv
