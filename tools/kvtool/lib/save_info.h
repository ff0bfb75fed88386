#pragma once
// "kvtool save info": a saved game or the global data as JSON, text as UTF-8.

#include <cstdint>
#include <span>
#include <string>

#include "save/save_format.h"

namespace kv::tool {

// A slot file (by its size) or "save0.dat" (by its name, or its size) as
// JSON. Returns false with `error` set when the bytes are neither. With the
// game's scripts, a slot's verdict ("loadable") is the engine's; without,
// only what the file alone tells is checked ("scriptsChecked": false).
bool SaveInfoJson(std::span<const uint8_t> bytes, const std::string& fileName, std::string& json, std::string& error,
                  const save::ScriptSource* scripts = nullptr, TextEncoding encoding = {});

}  // namespace kv::tool
