// Archive indexes: parsing a large index, opening a very large one from its
// file and looking names up, each beside a baseline measured in the same run
// (copying the same bytes; reading the same file; a plain hash lookup of a
// prepared key in a map of one std::string per entry).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "base/files.h"
#include "base/sjis.h"
#include "data/archive.h"

namespace {

std::vector<kv::ArchiveMember> Members(int n) {
  std::vector<kv::ArchiveMember> members;
  for (int i = 0; i < n; ++i) members.push_back({"ev_" + std::to_string(100000 + i), {}});
  return members;
}

const std::vector<uint8_t>& BigIndex() {
  static const std::vector<uint8_t> bytes = kv::BuildArchive(kv::ArchiveFormat::Media, Members(20000)).value();
  return bytes;
}

void BM_ParseIndex(benchmark::State& state) {
  const auto& bytes = BigIndex();
  for (auto _ : state) {
    auto r = kv::ParseArchiveIndex(bytes, kv::ArchiveFormat::Media, static_cast<int64_t>(bytes.size()));
    benchmark::DoNotOptimize(r->count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseIndex);

void BM_ParseIndexBaselineCopy(benchmark::State& state) {
  const auto& bytes = BigIndex();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseIndexBaselineCopy);

void BM_Lookup(benchmark::State& state) {
  const auto& bytes = BigIndex();
  auto index = kv::ParseArchiveIndex(bytes, kv::ArchiveFormat::Media, static_cast<int64_t>(bytes.size())).value();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.Lookup(i++ & 1 ? "Ev_112345" : "ev_119999"));
  }
}
BENCHMARK(BM_Lookup);

void BM_LookupBaselineHash(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  for (int i = 0; i < 20000; ++i) map.emplace("EV_" + std::to_string(100000 + i), i);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(i++ & 1 ? "EV_112345" : "EV_119999"));
  }
}
BENCHMARK(BM_LookupBaselineHash);

// One million members in a file, as a large game's voice archive may hold.
constexpr int kHugeCount = 1000000;
const std::string& HugeArchive() {
  static const std::string path = [] {
    std::string p = std::filesystem::temp_directory_path().string() + "/kvbench-huge-index.kvl";
    kv::WriteFileAtomically(p, kv::BuildArchive(kv::ArchiveFormat::Media, Members(kHugeCount)).value());
    return p;
  }();
  return path;
}

void BM_OpenHugeIndex(benchmark::State& state) {
  const std::string& path = HugeArchive();
  size_t memory = 0;
  for (auto _ : state) {
    auto r = kv::OpenArchiveIndex(path, kv::ArchiveFormat::Media);
    memory = r->MemoryBytes();
    benchmark::DoNotOptimize(r->count);
  }
  state.counters["bytes_per_entry"] = static_cast<double>(memory) / kHugeCount;
  state.SetItemsProcessed(state.iterations() * kHugeCount);
}
BENCHMARK(BM_OpenHugeIndex)->Unit(benchmark::kMillisecond);

// Reading the same file whole: the floor for any reader of it.
void BM_OpenHugeIndexBaselineRead(benchmark::State& state) {
  const std::string& path = HugeArchive();
  for (auto _ : state) {
    auto bytes = kv::ReadWholeFile(path);
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetItemsProcessed(state.iterations() * kHugeCount);
}
BENCHMARK(BM_OpenHugeIndexBaselineRead)->Unit(benchmark::kMillisecond);

// Reading the file whole, then one std::string per name (as written and
// upper-cased) and a hash map of them: the index as it used to be kept.
void BM_OpenHugeIndexBaselineStrings(benchmark::State& state) {
  const std::string& path = HugeArchive();
  for (auto _ : state) {
    auto bytes = kv::ReadWholeFile(path);
    std::vector<std::string> stored, names;
    std::unordered_map<std::string, int> byName;
    stored.reserve(kHugeCount);
    names.reserve(kHugeCount);
    byName.reserve(kHugeCount);
    for (int i = 0; i < kHugeCount; ++i) {
      const char* field = reinterpret_cast<const char*>(bytes->data() + 8 + 40 * static_cast<size_t>(i));
      stored.emplace_back(field, strnlen(field, 32));
      names.push_back(kv::UpperSjis(stored.back()));
      byName.emplace(names.back(), i);
    }
    benchmark::DoNotOptimize(byName.size());
  }
  state.SetItemsProcessed(state.iterations() * kHugeCount);
}
BENCHMARK(BM_OpenHugeIndexBaselineStrings)->Unit(benchmark::kMillisecond);

// Names spread over the whole index, so each lookup misses the caches as a
// game's would.
void BM_LookupHuge(benchmark::State& state) {
  auto index = kv::OpenArchiveIndex(HugeArchive(), kv::ArchiveFormat::Media).value();
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) keys.push_back("Ev_" + std::to_string(100000 + (i * 7919) % kHugeCount));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(index.Lookup(keys[i++ & 4095]));
}
BENCHMARK(BM_LookupHuge);

void BM_LookupHugeBaselineHash(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  map.reserve(kHugeCount);
  for (int i = 0; i < kHugeCount; ++i) map.emplace("EV_" + std::to_string(100000 + i), i);
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) keys.push_back("EV_" + std::to_string(100000 + (i * 7919) % kHugeCount));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(keys[i++ & 4095]));
}
BENCHMARK(BM_LookupHugeBaselineHash);

// Names chosen by someone who knows the name hash, as a hostile game file
// would hold them. The engine's index used to hash names with FNV-1a and a
// fixed mixer (below, as an attacker would reimplement it); names whose hash
// fell into the first 64th of the table's slots piled up there, and every
// insertion probed past all of them. Both archives hold 200,000 names; their
// open times should stay within 2x of each other.
constexpr int kCraftedCount = 200000;

uint32_t UnkeyedNameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

std::vector<kv::ArchiveMember> CraftedMembers(int n) {
  // The index's table had n + n/4 + 16 slots, the first at (hash * slots) >> 32.
  const uint64_t slots = static_cast<uint64_t>(n) + n / 4 + 16;
  std::vector<kv::ArchiveMember> members;
  char name[32];
  for (uint64_t i = 0; static_cast<int>(members.size()) < n; ++i) {
    std::snprintf(name, sizeof name, "C%llX", static_cast<unsigned long long>(i));
    if ((uint64_t{UnkeyedNameHash(name)} * slots >> 32) < slots / 64) members.push_back({name, {}});
  }
  return members;
}

const std::string& ArchiveFile(const char* name, bool crafted) {
  static std::unordered_map<std::string, std::string> paths;
  auto& path = paths[name];
  if (path.empty()) {
    path = std::filesystem::temp_directory_path().string() + "/" + name;
    const auto members = crafted ? CraftedMembers(kCraftedCount) : Members(kCraftedCount);
    kv::WriteFileAtomically(path, kv::BuildArchive(kv::ArchiveFormat::Media, members).value());
  }
  return path;
}

void OpenNames(benchmark::State& state, bool crafted) {
  const std::string& path = ArchiveFile(crafted ? "kvbench-crafted-names.kvl" : "kvbench-ordinary-names.kvl", crafted);
  for (auto _ : state) {
    auto r = kv::OpenArchiveIndex(path, kv::ArchiveFormat::Media);
    benchmark::DoNotOptimize(r->count);
  }
  state.SetItemsProcessed(state.iterations() * kCraftedCount);
}
void BM_OpenCraftedNames(benchmark::State& state) { OpenNames(state, true); }
void BM_OpenCraftedNamesBaselineOrdinary(benchmark::State& state) { OpenNames(state, false); }
BENCHMARK(BM_OpenCraftedNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCraftedNamesBaselineOrdinary)->Unit(benchmark::kMillisecond);

}  // namespace
