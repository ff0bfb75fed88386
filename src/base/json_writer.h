#pragma once
// A small streaming JSON writer for state dumps and tool output. Strings
// given to it are UTF-8; it escapes what JSON requires.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view key);
  void String(std::string_view utf8);
  void Int(int64_t value);
  void Bool(bool value);

  const std::string& str() const { return out_; }

 private:
  void Open(char c);
  void Close(char c);
  void Separator();
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool afterKey_ = false;
};

}  // namespace kv
