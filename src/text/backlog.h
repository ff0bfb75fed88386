#pragma once
// The backlog of read text and the page history.

#include <string>
#include <vector>

namespace kv {

class Backlog {
 public:
  void Clear() { rows_.clear(); }
  void ClearHistory() {}
  // Rows of Shift-JIS text, oldest first, for state dumps.
  const std::vector<std::string>& Rows() const { return rows_; }

 private:
  std::vector<std::string> rows_;
};

}  // namespace kv
