#pragma once
// The top-level fields of a state dump (kvengine --dump-state), by name, each
// with its value as written, for comparing two runs field by field.

#include <map>
#include <string>

namespace kv::test {

inline std::map<std::string, std::string> StateDumpFields(const std::string& json) {
  std::map<std::string, std::string> fields;
  size_t i = 1;
  while (i < json.size() && json[i] == '"') {
    const size_t keyEnd = json.find('"', i + 1);
    const std::string key = json.substr(i + 1, keyEnd - i - 1);
    size_t j = keyEnd + 2;  // past ':'
    const size_t start = j;
    int depth = 0;
    bool inString = false;
    for (; j < json.size(); ++j) {
      const char c = json[j];
      if (inString) {
        if (c == '\\') ++j;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    fields[key] = json.substr(start, j - start);
    i = j + 1;
  }
  return fields;
}

}  // namespace kv::test
