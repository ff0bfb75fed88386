#pragma once
// "kvtool save info": a saved game or the global data as JSON, text as UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace kv::tool {

// A slot file (by its size) or "save0.dat" (by its name, or its size) as
// JSON. Returns false with `error` set when the bytes are neither.
bool SaveInfoJson(std::span<const uint8_t> bytes, const std::string& fileName, std::string& json, std::string& error);

}  // namespace kv::tool
