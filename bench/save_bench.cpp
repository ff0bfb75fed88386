// Save files: writing and reading a slot file, the global file and a resume
// sidecar, each beside a baseline measured in the same run (copying the same
// number of bytes into a fresh buffer). Saving happens on every page when
// page snapshots are on, so the slot file's cost is the one that matters.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "save/resume_sidecar.h"
#include "save/save_format.h"

namespace {

using namespace kv::save;

// A slot as a game in progress leaves it: text in most fields, a few pages
// of history, a thumbnail.
const SlotFile& TypicalSlot() {
  static const SlotFile slot = [] {
    SlotFile f;
    f.header = {"2024/05/06 07:08:09", "Chapter \x82\xa0", "note"};
    for (size_t i = 0; i < f.v.size(); i += 7) f.v[i] = static_cast<int32_t>(i * 31);
    for (size_t i = 0; i < f.s.size(); i += 3) f.s[i] = static_cast<int32_t>(i);
    for (size_t i = 0; i < f.readMarks.size(); i += 5) f.readMarks[i] = 0x5A;
    for (int i = 0; i < kRecordValues; ++i) f.record[i] = i;
    for (size_t i = 0; i < 2000; ++i) f.backlog[i] = static_cast<uint8_t>('a' + i % 26);
    f.lineBuf = "Some text of the line being run.";
    for (size_t i = 0; i < kFrameNames; ++i) f.names.frameNames[i] = "frame" + std::to_string(i);
    f.names.scriptName = f.names.loadedName = "chapter1";
    f.names.backgroundName = "BG01";
    f.names.spriteLine = "B01,B02";
    f.names.speakerName = "Aoi";
    for (int i = 0; i < 10; ++i) f.strings[i] = "str" + std::to_string(i);
    for (int i = 0; i < kHistoryEntries; ++i) {
      std::memset(f.history.grids[i].data(), 'x', 300);
      f.history.scenes[i] = "BG01,B01";
      f.history.voices[i] = "V0001 ";
    }
    for (size_t i = 0; i < f.thumbnail.size(); ++i) f.thumbnail[i] = static_cast<uint8_t>(i * 13);
    return f;
  }();
  return slot;
}

void BM_EncodeSlot(benchmark::State& state) {
  const SlotFile& slot = TypicalSlot();
  for (auto _ : state) benchmark::DoNotOptimize(EncodeSlotFile(slot).data());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSlotFileSize));
}
BENCHMARK(BM_EncodeSlot);

void BM_DecodeSlot(benchmark::State& state) {
  const std::vector<uint8_t> bytes = EncodeSlotFile(TypicalSlot());
  for (auto _ : state) {
    auto slot = DecodeSlotFile(bytes);
    benchmark::DoNotOptimize(slot->record[0]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSlotFileSize));
}
BENCHMARK(BM_DecodeSlot);

void BM_SlotBaselineCopy(benchmark::State& state) {
  const std::vector<uint8_t> bytes = EncodeSlotFile(TypicalSlot());
  for (auto _ : state) {
    std::vector<uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSlotFileSize));
}
BENCHMARK(BM_SlotBaselineCopy);

void BM_EncodeDecodeGlobal(benchmark::State& state) {
  GlobalBlocks blocks;
  for (size_t i = 0; i < blocks.readMarks.size(); i += 3) blocks.readMarks[i] = 0x0F;
  for (auto _ : state) {
    auto file = DecodeGlobalFile(EncodeGlobalFile(blocks));
    benchmark::DoNotOptimize(file->checksumHolds);
  }
}
BENCHMARK(BM_EncodeDecodeGlobal);

void BM_EncodeDecodeSidecar(benchmark::State& state) {
  Sidecar sidecar;
  sidecar.slot = 3;
  sidecar.slotIdentity = 0x1234567890ABCDEFull;
  sidecar.gameId = "demo";
  for (uint8_t i = 0; i < kMaxSidecarPlaces; ++i) {
    SidecarPlace p;
    p.kind = i < 3 ? static_cast<PlaceKind>(i) : PlaceKind::CallFrame;
    p.frame = i < 3 ? 0 : static_cast<uint8_t>(i - 3);
    p.savedPos = 100 * i;
    p.script = "chapter1";
    p.anchor.label = "label" + std::to_string(i);
    p.anchor.hasLine = true;
    sidecar.places.push_back(p);
  }
  for (auto _ : state) {
    auto back = DecodeSidecar(EncodeSidecar(sidecar));
    benchmark::DoNotOptimize(back->places.size());
  }
}
BENCHMARK(BM_EncodeDecodeSidecar);

}  // namespace
