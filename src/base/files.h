#pragma once
// Whole-file helpers. Every file the engine writes goes through
// WriteFileAtomically: a temporary file beside the target, flushed, then
// renamed over it, so a crash or a full disk never leaves half a file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv {

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
bool FileExists(const std::string& path);
// Creates the directory and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// Joins two path pieces with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace kv
