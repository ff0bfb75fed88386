/*
 * Builds JSON text by appending to one string. first_ records, for each open container, whether
 * anything has been written in it yet, and afterKey_ keeps a comma out from between a key and its
 * value.
 */
#include "base/json_writer.h"

#include <cstdio>

namespace kv {

void JsonWriter::Separator() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    // Every value but the first in its container gets a comma before it; at top level first_ is
    // empty and none is added.
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::Open(char c) {
  Separator();
  out_ += c;
  first_.push_back(true);
}

void JsonWriter::Close(char c) {
  first_.pop_back();
  out_ += c;
}

void JsonWriter::Key(std::string_view key) {
  String(key);
  out_ += ':';
  afterKey_ = true;
}

void JsonWriter::String(std::string_view utf8) {
  Separator();
  out_ += '"';
  // Runs of characters that need no escape go out in one append.
  size_t plain = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences go out as given.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(utf8.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default: {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        out_ += buffer;
      }
    }
  }
  out_.append(utf8.substr(plain));
  out_ += '"';
}

void JsonWriter::Int(int64_t value) {
  Separator();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  Separator();
  out_ += value ? "true" : "false";
}

}  // namespace kv
