#pragma once
// Whole-file helpers. Every file the engine writes goes through
// WriteFileAtomically: a temporary file beside the target (its name and
// ".tmp-" and six characters), flushed, then renamed over it, so a crash or a
// full disk never leaves half a file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv {

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// A file opened for reading at absolute positions (pread), closed with the object.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  // The file's size now, or -1.
  int64_t Size() const;
  // Reads up to `length` bytes at `offset`; fewer only at the end of the file
  // or on an error. Returns the number read.
  size_t ReadAt(int64_t offset, uint8_t* out, size_t length) const;

 private:
  int fd_;
};
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
bool FileExists(const std::string& path);
// Creates the directory and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// Whether this process may create files in the directory.
bool DirectoryWritable(const std::string& path);
// Joins two path pieces with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace kv
