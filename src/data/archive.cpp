#include "data/archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <random>

#include "base/bytes.h"
#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"

namespace kv {

namespace {

int HeaderSize(ArchiveFormat format) { return format == ArchiveFormat::Script ? 4 : 8; }

inline bool Lead(char c) { return IsLeadByte(static_cast<uint8_t>(c)); }
inline uint8_t UpperAscii(char c) {
  const auto b = static_cast<uint8_t>(c);
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

// SipHash-1-3 over the upper-cased bytes (Shift-JIS trail bytes as they
// are), keyed with a random key drawn once per process. Member names come
// from the game's files: with an unkeyed hash, names chosen to share table
// slots would make every insertion probe all the names before it (an index
// of 200,000 such names took seconds to open). Nobody outside the process
// knows the key, so no set of names can be chosen to collide.
class NameHasher {
 public:
  explicit NameHasher(const uint64_t key[2])
      : v0_(key[0] ^ 0x736f6d6570736575ull),
        v1_(key[1] ^ 0x646f72616e646f6dull),
        v2_(key[0] ^ 0x6c7967656e657261ull),
        v3_(key[1] ^ 0x7465646279746573ull) {}

  void Add(uint8_t byte) {
    pending_ |= uint64_t{byte} << (8 * (length_ & 7));
    if ((++length_ & 7) == 0) {
      Compress(pending_);
      pending_ = 0;
    }
  }

  uint64_t Finish() {
    Compress(pending_ | uint64_t{length_} << 56);
    v2_ ^= 0xff;
    Round();
    Round();
    Round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static uint64_t Rotate(uint64_t x, int bits) { return x << bits | x >> (64 - bits); }
  void Round() {
    v0_ += v1_;
    v1_ = Rotate(v1_, 13) ^ v0_;
    v0_ = Rotate(v0_, 32);
    v2_ += v3_;
    v3_ = Rotate(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = Rotate(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = Rotate(v1_, 17) ^ v2_;
    v2_ = Rotate(v2_, 32);
  }
  void Compress(uint64_t word) {
    v3_ ^= word;
    Round();
    v0_ ^= word;
  }

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t pending_ = 0;
  uint8_t length_ = 0;  // only its low byte enters the hash, as SipHash takes it
};

const uint64_t* NameHashKey() {
  static const auto key = [] {
    std::random_device device;
    std::array<uint64_t, 2> k{};
    for (uint64_t& word : k) word = uint64_t{device()} << 32 | device();
    return k;
  }();
  return key.data();
}

uint32_t NameHash(std::string_view name) {
  NameHasher hasher(NameHashKey());
  for (size_t i = 0; i < name.size(); ++i) {
    if (Lead(name[i])) {
      hasher.Add(static_cast<uint8_t>(name[i]));
      if (++i == name.size()) break;
      hasher.Add(static_cast<uint8_t>(name[i]));
    } else {
      hasher.Add(UpperAscii(name[i]));
    }
  }
  return static_cast<uint32_t>(hasher.Finish() >> 32);
}

// The hash scaled to the table's size (any size, not only powers of two).
inline size_t FirstSlot(uint32_t hash, size_t slots) { return static_cast<size_t>((uint64_t{hash} * slots) >> 32); }

// Equal once both are upper-cased. Lead bytes are never letters, so walking
// both in step decides it without copies.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lead(a[i])) {
      if (a[i] != b[i]) return false;
      if (++i == a.size()) break;
      if (a[i] != b[i]) return false;
    } else if (UpperAscii(a[i]) != UpperAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// Checks the header against the file before anything is allocated: the
// member count and the name field must fit the file.
Result<int64_t> CheckHeader(int32_t count, int64_t nameLength, ArchiveFormat format, int64_t fileSize) {
  using R = Result<int64_t>;
  if (count < 0) return R::Fail("member count " + std::to_string(count) + " is negative");
  if (nameLength <= 0 || nameLength > kMaxMediaNameLength) {
    return R::Fail("name field length " + std::to_string(nameLength) + " is outside 1.." +
                   std::to_string(kMaxMediaNameLength));
  }
  const int64_t entrySize = nameLength + 8;
  const int64_t indexEnd = HeaderSize(format) + entrySize * count;
  if (indexEnd > fileSize) {
    return R::Fail("member count " + std::to_string(count) + " needs an index of " + std::to_string(indexEnd) +
                   " bytes (entries of " + std::to_string(entrySize) + " bytes) but the file has " +
                   std::to_string(fileSize));
  }
  return indexEnd;
}

// Fills an index entry by entry; the arrays are sized once from the checked
// count, the names grow in one buffer.
class IndexBuilder {
 public:
  static constexpr int kSampleNames = 1024;

  IndexBuilder(ArchiveIndex& index, ArchiveFormat format, int32_t count, int32_t nameLength, int64_t fileSize)
      : index_(index), nameLength_(nameLength) {
    index.format = format;
    index.count = count;
    index.nameLength = format == ArchiveFormat::Media ? nameLength : 0;
    index.fileSize = fileSize;
    index.offsets.reserve(count);
    index.sizes.reserve(count);
    index.nameStarts.reserve(static_cast<size_t>(count) + 1);
    index.nameStarts.push_back(0);
    // The names' buffer is sized from the first names read (see Add).
    index.nameBytes.reserve(std::min<size_t>(count, kSampleNames) * nameLength);
    // At most four in five slots are used: short probes, 10 bytes an entry.
    index.table.assign(static_cast<size_t>(count) + count / 4 + 16, ArchiveIndex::Slot{});
  }

  // One entry: the name field, then offset and size.
  bool Add(const uint8_t* entry) {
    const char* field = reinterpret_cast<const char*>(entry);
    const size_t length = strnlen(field, nameLength_);
    if (index_.nameBytes.size() + length > UINT32_MAX) return false;
    const int position = static_cast<int>(index_.offsets.size());
    if (position == kSampleNames) {
      // Room for all the names at the average length so far, with a margin.
      const size_t average = index_.nameBytes.size() / kSampleNames + 1;
      index_.nameBytes.reserve(std::min<size_t>(average + average / 8 + 1, nameLength_) * index_.count);
    }
    index_.nameBytes.append(field, length);
    index_.nameStarts.push_back(static_cast<uint32_t>(index_.nameBytes.size()));
    index_.offsets.push_back(ReadLE32(std::span(entry + nameLength_, 8), 0));
    index_.sizes.push_back(ReadLE32(std::span(entry + nameLength_, 8), 4));
    const std::string_view name(field, length);
    const size_t slots = index_.table.size();
    const uint32_t hash = NameHash(name);
    for (size_t slot = FirstSlot(hash, slots);; slot = slot + 1 == slots ? 0 : slot + 1) {
      const ArchiveIndex::Slot held = index_.table[slot];
      if (held.position < 0) {
        index_.table[slot] = {position, hash};
        break;
      }
      // The first of equal names wins.
      if (held.hash == hash && SameName(index_.StoredName(held.position), name)) break;
    }
    return true;
  }

  // The names' buffer is cut to size only when that saves much: the copy
  // would cost as much as the waste.
  void Finish() {
    if (index_.nameBytes.capacity() > index_.nameBytes.size() + index_.nameBytes.size() / 4 + 4096)
      index_.nameBytes.shrink_to_fit();
  }

 private:
  ArchiveIndex& index_;
  int32_t nameLength_;
};

}  // namespace

int ArchiveIndex::Lookup(std::string_view name) const {
  if (table.empty()) return -1;
  const size_t slots = table.size();
  const uint32_t hash = NameHash(name);
  for (size_t slot = FirstSlot(hash, slots);; slot = slot + 1 == slots ? 0 : slot + 1) {
    const Slot held = table[slot];
    if (held.position < 0) return -1;
    if (held.hash == hash && SameName(StoredName(held.position), name)) return held.position;
  }
}

std::string_view ArchiveIndex::StoredName(int position) const {
  if (position < 0 || position >= count || static_cast<size_t>(position) + 1 >= nameStarts.size()) return {};
  return std::string_view(nameBytes).substr(nameStarts[position], nameStarts[position + 1] - nameStarts[position]);
}

std::string ArchiveIndex::Name(int position) const { return UpperSjis(StoredName(position)); }

size_t ArchiveIndex::MemoryBytes() const {
  return nameBytes.capacity() + nameStarts.capacity() * sizeof(uint32_t) +
         (offsets.capacity() + sizes.capacity()) * sizeof(int32_t) + table.capacity() * sizeof(Slot);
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
  const int32_t count = ReadLE32(head, 0);
  const int64_t nameLength = format == ArchiveFormat::Script ? kScriptNameField : ReadLE32(head, 4);
  Result<int64_t> indexEnd = CheckHeader(count, nameLength, format, fileSize);
  if (!indexEnd.ok()) return R::Fail(indexEnd.error());
  if (static_cast<int64_t>(head.size()) < *indexEnd) return R::Fail("index truncated");

  try {
    ArchiveIndex index;
    IndexBuilder builder(index, format, count, static_cast<int32_t>(nameLength), fileSize);
    for (int32_t i = 0; i < count; ++i) {
      if (!builder.Add(head.data() + headerSize + (nameLength + 8) * i)) return R::Fail("names exceed 4 GiB");
    }
    builder.Finish();
    return index;
  } catch (const std::bad_alloc&) {
    return R::Fail("index of " + std::to_string(count) + " members does not fit in memory");
  }
}

Result<ArchiveIndex> OpenArchiveIndex(const std::string& path, ArchiveFormat format) {
  using R = Result<ArchiveIndex>;
  ReadOnlyFile file(path);
  if (!file.ok()) return R::Fail("cannot open");
  auto refuse = [&](std::string reason) {
    DiagnosticF("archive %s refused: %s", path.c_str(), reason.c_str());
    return R::Fail(std::move(reason));
  };
  const int64_t fileSize = file.Size();
  uint8_t header[8] = {};
  const int headerSize = HeaderSize(format);
  if (fileSize < headerSize || file.ReadAt(0, header, headerSize) != static_cast<size_t>(headerSize)) {
    return refuse("file too short for an archive header");
  }
  const int32_t count = ReadLE32(header, 0);
  const int64_t nameLength = format == ArchiveFormat::Script ? kScriptNameField : ReadLE32(header, 4);
  Result<int64_t> indexEnd = CheckHeader(count, nameLength, format, fileSize);
  if (!indexEnd.ok()) return refuse(indexEnd.error());

  // The entries are read a slice at a time into one small buffer.
  const int64_t entrySize = nameLength + 8;
  const int64_t perSlice = std::max<int64_t>(1, (1 << 20) / entrySize);
  try {
    ArchiveIndex index;
    IndexBuilder builder(index, format, count, static_cast<int32_t>(nameLength), fileSize);
    std::vector<uint8_t> slice(static_cast<size_t>(std::min<int64_t>(perSlice, std::max(count, 1)) * entrySize));
    for (int64_t done = 0; done < count;) {
      const int64_t n = std::min<int64_t>(perSlice, count - done);
      const size_t bytes = static_cast<size_t>(n * entrySize);
      if (file.ReadAt(headerSize + done * entrySize, slice.data(), bytes) != bytes) return refuse("index truncated");
      for (int64_t i = 0; i < n; ++i) {
        if (!builder.Add(slice.data() + i * entrySize)) return refuse("names exceed 4 GiB");
      }
      done += n;
    }
    builder.Finish();
    index.path = path;
    return index;
  } catch (const std::bad_alloc&) {
    return refuse("index of " + std::to_string(count) + " members does not fit in memory");
  }
}

namespace {
MemberReadObserver gMemberReadObserver;
}  // namespace

void SetMemberReadObserver(MemberReadObserver observer) { gMemberReadObserver = std::move(observer); }

std::optional<std::vector<uint8_t>> ReadMember(const ArchiveIndex& index, int position) {
  if (index.Absent() || position < 0 || position >= index.count) return std::nullopt;
  if (gMemberReadObserver) gMemberReadObserver(index, position);
  ReadOnlyFile file(index.path);
  if (!file.ok()) return std::nullopt;
  const int64_t offset = index.offsets[position], size = index.sizes[position];
  // The file may have changed since the index was read; check it as it is now.
  if (offset < 0 || size < 0 || offset + size > file.Size()) {
    DiagnosticF("archive %s: member %s (offset %lld, size %lld) lies outside the file", index.path.c_str(),
                std::string(index.StoredName(position)).c_str(), static_cast<long long>(offset), static_cast<long long>(size));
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
