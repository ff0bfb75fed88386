// Archive indexes: parsing a large index and looking names up, each beside a
// baseline measured in the same run (copying the same bytes; a plain hash
// lookup of a prepared key).

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>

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

}  // namespace
