#pragma once
// Counts what reaches the screen. With the environment variable
// KV_PRESENT_LOG naming a file, every present also appends one line to it:
// the wall-clock time in milliseconds since the epoch, the number of
// rectangles and the number of stage pixels they cover ("1765500000123 1 576").
// Benchmarks read it for the time to the first frame and the presents made
// while the game waits.

#include <cstdint>
#include <cstdio>

namespace kv {

class PresentLog {
 public:
  PresentLog();
  ~PresentLog();
  PresentLog(const PresentLog&) = delete;
  PresentLog& operator=(const PresentLog&) = delete;

  void Record(int rectangles, int64_t pixels);
  int64_t count() const { return count_; }

 private:
  std::FILE* file_ = nullptr;
  int64_t count_ = 0;
};

}  // namespace kv
