#include "data/archive.h"

#include <cstring>

#include "base/bytes.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"

namespace kv {

namespace {

int HeaderSize(ArchiveFormat format) { return format == ArchiveFormat::Script ? 4 : 8; }

}  // namespace

int ArchiveIndex::Lookup(std::string_view name) const {
  auto found = byName.find(UpperSjis(name));
  return found == byName.end() ? -1 : found->second;
}

bool ArchiveIndex::MemberInBounds(int position) const {
  if (position < 0 || position >= count) return false;
  int64_t offset = offsets[position], size = sizes[position];
  return offset >= 0 && size >= 0 && offset + size <= fileSize;
}

Result<ArchiveIndex> ParseArchiveIndex(std::span<const uint8_t> head, ArchiveFormat format, int64_t fileSize) {
  using R = Result<ArchiveIndex>;
  const int headerSize = HeaderSize(format);
  if (head.size() < static_cast<size_t>(headerSize) || fileSize < headerSize) {
    return R::Fail("file too short for an archive header");
  }
  int32_t count = ReadLE32(head, 0);
  int32_t nameLength = format == ArchiveFormat::Script ? kScriptNameField : ReadLE32(head, 4);
  if (count < 0) {
    return R::Fail("negative member count " + std::to_string(count));
  }
  if (nameLength <= 0 || nameLength > kMaxMediaNameLength) {
    return R::Fail("implausible name field length " + std::to_string(nameLength));
  }
  const int64_t entrySize = nameLength + 8;
  const int64_t indexEnd = headerSize + entrySize * count;
  if (indexEnd > fileSize) {
    return R::Fail("index of " + std::to_string(count) + " entries of " + std::to_string(entrySize) +
                   " bytes does not fit a file of " + std::to_string(fileSize) + " bytes");
  }
  if (static_cast<int64_t>(head.size()) < indexEnd) {
    return R::Fail("index truncated");
  }

  ArchiveIndex index;
  index.format = format;
  index.count = count;
  index.nameLength = format == ArchiveFormat::Media ? nameLength : 0;
  index.fileSize = fileSize;
  index.names.reserve(count);
  index.storedNames.reserve(count);
  index.offsets.reserve(count);
  index.sizes.reserve(count);
  index.byName.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    size_t entry = headerSize + static_cast<size_t>(entrySize) * i;
    const char* field = reinterpret_cast<const char*>(head.data() + entry);
    size_t length = strnlen(field, nameLength);
    index.storedNames.emplace_back(field, length);
    index.names.push_back(UpperSjis(index.storedNames.back()));
    index.offsets.push_back(ReadLE32(head, entry + nameLength));
    index.sizes.push_back(ReadLE32(head, entry + nameLength + 4));
    index.byName.emplace(index.names.back(), i);  // keeps the first of equal names
  }
  return index;
}

Result<ArchiveIndex> OpenArchiveIndex(const std::string& path, ArchiveFormat format) {
  using R = Result<ArchiveIndex>;
  ReadOnlyFile file(path);
  if (!file.ok()) return R::Fail("cannot open");
  const int64_t fileSize = file.Size();
  uint8_t header[8] = {};
  const int headerSize = HeaderSize(format);
  if (fileSize < headerSize || file.ReadAt(0, header, headerSize) != static_cast<size_t>(headerSize)) {
    R result = R::Fail("file too short for an archive header");
    DiagnosticF("archive %s: %s", path.c_str(), result.error().c_str());
    return result;
  }
  // Size the index read from the header, but never beyond the file.
  int32_t count = ReadLE32(header, 0);
  int64_t nameLength = format == ArchiveFormat::Script ? kScriptNameField : ReadLE32(header, 4);
  int64_t indexEnd = headerSize + (nameLength + 8) * static_cast<int64_t>(count < 0 ? 0 : count);
  R result = R::Fail("cannot read index");
  if (count < 0 || nameLength <= 0 || nameLength > kMaxMediaNameLength || indexEnd > fileSize) {
    result = ParseArchiveIndex(std::span(header, headerSize), format, fileSize);
  } else {
    std::vector<uint8_t> head(static_cast<size_t>(indexEnd));
    if (file.ReadAt(0, head.data(), head.size()) == head.size()) result = ParseArchiveIndex(head, format, fileSize);
  }
  if (result.ok()) {
    result->path = path;
  } else {
    DiagnosticF("archive %s refused: %s", path.c_str(), result.error().c_str());
  }
  return result;
}

std::optional<std::vector<uint8_t>> ReadMember(const ArchiveIndex& index, int position) {
  if (index.Absent() || position < 0 || position >= index.count) return std::nullopt;
  ReadOnlyFile file(index.path);
  if (!file.ok()) return std::nullopt;
  const int64_t offset = index.offsets[position], size = index.sizes[position];
  // The file may have changed since the index was read; check it as it is now.
  if (offset < 0 || size < 0 || offset + size > file.Size()) {
    DiagnosticF("archive %s: member %s (offset %lld, size %lld) lies outside the file", index.path.c_str(),
                index.names[position].c_str(), static_cast<long long>(offset), static_cast<long long>(size));
    return std::nullopt;
  }
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (file.ReadAt(offset, data.data(), data.size()) != data.size()) return std::nullopt;
  return data;
}

Result<std::vector<uint8_t>> BuildArchive(ArchiveFormat format, const std::vector<ArchiveMember>& members,
                                          int nameLength) {
  using R = Result<std::vector<uint8_t>>;
  const int field = format == ArchiveFormat::Script ? kScriptNameField : nameLength;
  if (field <= 0 || field > kMaxMediaNameLength) {
    return R::Fail("name field length must be 1.." + std::to_string(kMaxMediaNameLength));
  }
  const int64_t headerSize = HeaderSize(format);
  int64_t dataOffset = headerSize + static_cast<int64_t>(field + 8) * members.size();
  std::vector<uint8_t> out;
  AppendLE32(out, static_cast<int32_t>(members.size()));
  if (format == ArchiveFormat::Media) AppendLE32(out, field);
  for (const auto& m : members) {
    if (m.name.empty() || m.name.size() >= static_cast<size_t>(field) || m.name.find('\0') != std::string::npos) {
      return R::Fail("member name \"" + SjisToUtf8(m.name) + "\" does not fit a " + std::to_string(field) +
                     "-byte name field");
    }
    if (dataOffset + static_cast<int64_t>(m.data.size()) > INT32_MAX) return R::Fail("archive would exceed 2 GiB");
    size_t start = out.size();
    out.resize(start + field, 0);
    std::memcpy(out.data() + start, m.name.data(), m.name.size());
    AppendLE32(out, static_cast<int32_t>(dataOffset));
    AppendLE32(out, static_cast<int32_t>(m.data.size()));
    dataOffset += static_cast<int64_t>(m.data.size());
  }
  for (const auto& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

}  // namespace kv
