#include <gtest/gtest.h>

#include <random>

#include "animation_builder.h"
#include "base/wav.h"
#include "core/system_vars.h"
#include "wady_encoder.h"
#include "data/archive.h"
#include "graphics/animation_member.h"
#include "graphics/doubling.h"
#include "jpeg_encoder.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;

// --- The member format -----------------------------------------------------------

std::vector<uint8_t> Member(uint32_t n, uint32_t period, std::vector<uint32_t> offsets, std::vector<uint32_t> sizes,
                            std::vector<int16_t> kinds, uint32_t soundSize = 0, uint32_t soundOffset = 0,
                            size_t total = 0) {
  std::vector<uint8_t> m(std::max<size_t>(total, kAnimationHeaderSize + kAnimationBytesPerFrame * kinds.size()));
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, n);
  put32(4, period);
  put32(16, soundSize);
  put32(20, soundOffset);
  const size_t k = kinds.size();
  for (size_t i = 0; i < k; ++i) {
    m[24 + 2 * i] = static_cast<uint8_t>(kinds[i]);
    put32(24 + 6 * k + 4 * i, offsets[i]);
    put32(24 + 10 * k + 4 * i, sizes[i]);
  }
  return m;
}

TEST(AnimationMember, HostileTablesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"two key frames inside", Member(2, 100, {60, 70}, {10, 30}, {0, 0}, 0, 0, 100), true},
      {"no frames", Member(0, 100, {}, {}, {}, 0, 0, 64), false},
      {"a count whose tables the member cannot hold", Member(0x10000000, 100, {60}, {1}, {0}, 0, 0, 100), false},
      {"three frames' tables in a member of two", Member(3, 100, {50, 51}, {1, 1}, {0, 0}, 0, 0, 52), false},
      {"a frame past the end", Member(2, 100, {60, 99}, {10, 2}, {0, 0}, 0, 0, 100), false},
      {"a size wrapping past 4 GiB", Member(1, 100, {60}, {0xFFFFFFF0u}, {0}, 0, 0, 100), false},
      {"a partial frame past the end", Member(2, 100, {60, 200}, {10, 1}, {0, 1}, 0, 0, 100), false},
      {"a catch-up point pointing anywhere", Member(2, 100, {0xFFFFFFFFu, 60}, {9, 1}, {2, 0}, 0, 0, 100), true},
      {"a last catch-up point pointing anywhere", Member(2, 100, {60, 0xFFFFFFFFu}, {1, 9}, {0, 2}, 0, 0, 100),
       false},
      {"a sound past the end", Member(1, 100, {60}, {1}, {0}, 50, 60, 100), false},
      {"a sound inside", Member(1, 100, {60}, {1}, {0}, 40, 60, 100), true},
  };
  for (const Case& c : cases) {
    Result<AnimationMember> parsed = ParseAnimationMember(c.bytes, c.bytes.size());
    EXPECT_EQ(parsed.ok(), c.ok) << c.what << (parsed.ok() ? "" : ": " + parsed.error());
  }
  // Tables cut short of what the count says, and a header alone.
  std::vector<uint8_t> whole = Member(2, 100, {60, 70}, {10, 30}, {0, 0}, 0, 0, 100);
  EXPECT_FALSE(ParseAnimationMember(std::span(whole).first(40), whole.size()).ok());
  EXPECT_FALSE(ParseAnimationMember(std::span(whole).first(10), whole.size()).ok());
}

TEST(AnimationTiming, LateFramesAreSkippedByWholePeriods) {
  struct Case {
    int64_t late, period, sleep, step, lag;
  } cases[] = {
      {0, 100, 100, 1, 0},    // on time: a whole period's sleep
      {30, 100, 70, 1, 0},
      {100, 100, 0, 1, 0},    // exactly one period late: no sleep
      {250, 100, 50, 3, 2},   // a draw of 250 ms at frame 3: frame 6 after 50 ms
      {200, 100, 0, 3, 2},
      {1, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    const FrameAdvance a = NextFrame(c.late, c.period);
    EXPECT_EQ(a.sleepMs, c.sleep) << c.late;
    EXPECT_EQ(a.step, c.step) << c.late;
    EXPECT_EQ(a.lag, c.lag) << c.late;
  }
}

TEST(AnimationTiming, CatchUpPointsRedrawTheSkippedKeyFrames) {
  // K K P K C P C
  std::vector<AnimationFrame> f(7);
  const int16_t kinds[] = {0, 0, 1, 0, 2, 1, 2};
  for (int i = 0; i < 7; ++i) f[i].kind = kinds[i];
  EXPECT_EQ(FramesToDraw(f, 0, 3), std::vector<int>{0});   // key frames always
  EXPECT_EQ(FramesToDraw(f, 2, 0), std::vector<int>{2});   // partial on time
  EXPECT_EQ(FramesToDraw(f, 2, 1), std::vector<int>{});    // partial when late
  EXPECT_EQ(FramesToDraw(f, 4, 0), std::vector<int>{});    // catch-up on time
  EXPECT_EQ(FramesToDraw(f, 4, 1), std::vector<int>{3});
  EXPECT_EQ(FramesToDraw(f, 4, 3), (std::vector<int>{3}));  // the walk stops at the partial frame 2
  EXPECT_EQ(FramesToDraw(f, 6, 2), std::vector<int>{});    // frame 5 is partial: nothing
  EXPECT_EQ(FramesToDraw(f, 4, 9), (std::vector<int>{3}));
  std::vector<AnimationFrame> keys(4);
  keys[3].kind = CatchUpPoint;
  EXPECT_EQ(FramesToDraw(keys, 3, 5), (std::vector<int>{2, 1, 0}));  // never before the first entry
}

// --- Doubling --------------------------------------------------------------------------

TEST(Doubling, FollowsTheRuleAndTheWideKernelMatchesIt) {
  // 3 x 2: a = 0x10, b = 0x21, c = 0xFF in every byte; second row doubled values.
  const uint32_t src[6] = {0x10101010, 0x21212121, 0xFFFFFFFF, 0x02020202, 0x04040404, 0x06060606};
  std::vector<uint32_t> out(24);
  reference::DoubleFrame(src, 3, 2, out.data());
  // Row 0: a, mean(a, b), b, mean(b, c), c, c.
  const uint32_t row0[6] = {0x10101010, 0x18181818, 0x21212121, 0x8F8F8F8F, 0xFFFFFFFF, 0xFFFFFFFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], row0[i]) << i;
  // Two rows: the last two output rows repeat rows 0 and 1; row 1 means rows 0 and 2.
  EXPECT_EQ(out[6], doubling::Mean(row0[0], 0x02020202));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[12 + i], out[i]) << i;
  uint32_t one = 0x80402011, single[4];
  reference::DoubleFrame(&one, 1, 1, single);
  EXPECT_EQ(single[0], one);
  EXPECT_EQ(single[3], one);

  std::mt19937 random(5);
  for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33, 400})
    for (int h : {1, 2, 3, 5, 300}) {
      std::vector<uint32_t> in(static_cast<size_t>(w) * h), wide(4 * in.size()), plain(4 * in.size());
      for (auto& px : in) px = random();
      DoubleFrame(in.data(), w, h, wide.data());
      reference::DoubleFrame(in.data(), w, h, plain.data());
      ASSERT_EQ(wide, plain) << w << "x" << h;
    }
}

// --- Players -----------------------------------------------------------------------------

constexpr uint32_t kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};

// Nearest to a pure colour within JPEG's error.
bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 24) return false;
  return true;
}

// A game whose kv_anim.kvl holds `members`, with the archives opened again.
void AddAnimations(ScriptRun& run, const std::map<std::string, std::vector<uint8_t>>& members) {
  std::vector<ArchiveMember> list;
  for (const auto& [name, bytes] : members) list.push_back({name, bytes});
  WriteFileAtomically(run.game / "kv_anim.kvl", BuildArchive(ArchiveFormat::Media, list).value());
  run.engine->archives.OpenMediaIndexes(run.game.path(), "", run.engine->config);
}

tool::AnimationSource KeyFrames(int count, uint32_t period, int w = 200, int h = 100) {
  tool::AnimationSource source;
  source.period = period;
  source.width = w;
  source.height = h;
  for (int i = 0; i < count; ++i) {
    tool::AnimationSourceFrame f;
    f.jpeg = tool::EncodeJpeg(Solid(w, h, kColours[i % 6]));
    source.frames.push_back(std::move(f));
  }
  return source;
}

// Which colour the stage shows at (x, y) whenever virtual time moves on.
struct Timeline {
  explicit Timeline(ScriptRun& run, int x, int y) {
    run.backend.clock.onAdvance = [this, &run, x, y, chained = run.backend.clock.onAdvance](int64_t from,
                                                                                            int64_t to) {
      if (chained) chained(from, to);
      samples.emplace_back(from, PixelAt(run.backend.display.stage(), x, y));
    };
  }
  // The colour shown just before `ms` (the last sample taken at or before it).
  uint32_t At(int64_t ms) const {
    uint32_t colour = 0;
    for (const auto& [t, c] : samples)
      if (t <= ms) colour = c;
    return colour;
  }
  std::vector<std::pair<int64_t, uint32_t>> samples;
};

TEST(AnimPlayer, PlaysEachFrameInItsPeriodAndLeavesTheLastOne) {
  ScriptRun run({{"main", "*anim walk,100,50,0\n"}});
  AddAnimations(run, {{"walk", tool::WriteAnimationMember(KeyFrames(5, 100))}});
  Timeline timeline(run, 150, 80);
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  const int64_t took = run.backend.clock.NowMs() - start;
  EXPECT_GE(took, 500);
  EXPECT_LT(took, 520);
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(Near(timeline.At(start + 100 * k + 50), kColours[k])) << k;
  EXPECT_TRUE(Near(PixelAt(run.engine->stage.frameBitmap, 150, 80), kColours[4]));
  EXPECT_TRUE(Near(PixelAt(run.backend.display.stage(), 299, 149), kColours[4]));
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 300, 150), 0u);  // outside the animation
  EXPECT_FALSE(run.e().busy);
  EXPECT_FALSE(run.e().interruptible);
}

TEST(AnimPlayer, AClickCutsOnlyWhenTheScriptAllowsIt) {
  for (const char* cut : {"1", "V001-1", "0"}) {
    ScriptRun run({{"main", std::string("*anim walk,0,0,") + cut + "\n"}}, "", {}, "250 click 10 10\n");
    AddAnimations(run, {{"walk", tool::WriteAnimationMember(KeyFrames(10, 100))}});
    const int64_t start = run.backend.clock.NowMs();
    run.vars().V(1) = 1;
    run.Step();
    const bool allowed = std::string(cut) == "1";
    const int64_t took = run.backend.clock.NowMs() - start;
    EXPECT_EQ(run.vars().S(sysvar::kAnimationCut), allowed ? 1 : 0) << cut;
    if (allowed) EXPECT_LE(took, 400) << cut;
    else EXPECT_GE(took, 1000) << cut;
    // Cut or not, the stage ends on the last frame.
    EXPECT_TRUE(Near(PixelAt(run.backend.display.stage(), 10, 10), kColours[9 % 6])) << cut;
  }
}

TEST(AnimPlayer, PartialFramesDrawAtTheirPlace) {
  tool::AnimationSource source = KeyFrames(1, 50);
  tool::AnimationSourceFrame partial;
  partial.kind = PartialFrame;
  partial.x = 40;
  partial.y = 20;
  partial.jpeg = tool::EncodeJpeg(Solid(32, 16, 0xFFFFFF));
  source.frames.push_back(partial);
  ScriptRun run({{"main", "*anim p,10,10,0\n*animq p,0,0,0\n"}});
  AddAnimations(run, {{"p", tool::WriteAnimationMember(source)}});
  run.Step();
  // The member's last frame is the partial one: it stays, at (10 + 40, 10 + 20).
  const Bitmap& shown = run.backend.display.stage();
  EXPECT_TRUE(Near(PixelAt(shown, 55, 35), 0xFFFFFF));
  EXPECT_TRUE(Near(PixelAt(shown, 45, 35), kColours[0]));

  // At double size the partial frame lands on the key frame, and the whole
  // is shown twice as large; the frame is white behind it and stays so.
  run.Step();
  EXPECT_TRUE(Near(PixelAt(shown, 2 * 40 + 10, 2 * 20 + 10), 0xFFFFFF));
  EXPECT_TRUE(Near(PixelAt(shown, 2 * 40 - 10, 2 * 20 + 10), kColours[0]));
  EXPECT_TRUE(Near(PixelAt(shown, 399, 150), kColours[0]));
  EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 10, 10), 0xFFFFFFu);
}

TEST(AnimPlayer, ItsSoundPlaysOnTheAnimationChannelUntilTheEnd) {
  tool::AnimationSource source = KeyFrames(4, 100);
  WavData wav;
  wav.channels = 1;
  wav.sampleRate = 8000;
  wav.samples.assign(8000 * 2, 1000);  // longer than the animation
  source.sound = tool::EncodeByteDelta(wav, std::nullopt).member;
  ScriptRun run({{"main", "*anim chime,0,0,0\n"}});
  AddAnimations(run, {{"chime", tool::WriteAnimationMember(source)}});
  run.engine->sound.Start(true);
  Mixer& mixer = run.engine->sound.mixer();
  int playing = 0, samples = 0;
  run.backend.clock.onAdvance = [&](int64_t, int64_t) {
    playing += mixer.IsPlaying(SoundSystem::kAnimation);
    samples = std::max<int>(samples, mixer.Samples(SoundSystem::kAnimation).size());
  };
  run.Step();
  EXPECT_GE(playing, 4);
  EXPECT_EQ(samples, 16000);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kAnimation));  // stopped with the animation
}

TEST(AnimPlayer, MissingOrDamagedMembersDoNothing) {
  std::vector<uint8_t> damaged = tool::WriteAnimationMember(KeyFrames(3, 100));
  damaged[3] = 0x10;  // 2^28 frames' tables do not fit
  ScriptRun run({{"main", "*anim nothing,0,0,0\n*anim damaged,0,0,0\n"}});
  AddAnimations(run, {{"damaged", damaged}});
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs(), start);
  EXPECT_TRUE(run.Diagnosed("frame count"));
}

// A member written by a separate program from the layout alone plays, and
// its last frame stays on the stage.
TEST(AnimPlayer, PlaysAMemberFromAnIndependentWriter) {
  test::TempDir work;
  std::string command = "python3 " KV_SOURCE_DIR "/tests/graphics/write_animation.py " + (work / "member") + " 80";
  for (int i = 0; i < 3; ++i) {
    const std::string frame = work / ("f" + std::to_string(i) + ".jpg");
    const std::vector<uint8_t> jpeg = tool::EncodeJpeg(Solid(64, 48, kColours[i]));
    WriteFileAtomically(frame, jpeg);
    command += " " + frame;
  }
  const test::CommandResult written = test::RunCommand(command);
  ASSERT_EQ(written.exitCode, 0) << written.output;
  ScriptRun run({{"main", "*anim indie,300,200,0\n"}});
  AddAnimations(run, {{"indie", *ReadWholeFile(work / "member")}});
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_GE(run.backend.clock.NowMs() - start, 240);
  EXPECT_TRUE(Near(PixelAt(run.backend.display.stage(), 330, 220), kColours[2]));
  EXPECT_TRUE(Near(PixelAt(run.engine->stage.frameBitmap, 330, 220), kColours[2]));
}

// --- Background animations ------------------------------------------------------------

std::map<std::string, Bitmap> Backgrounds() {
  return {{"A", Solid(800, 600, 0x0000AA)}, {"B", Solid(800, 600, 0x00AA00)}, {"C", Solid(800, 600, 0xAA0000)}};
}

// The colours shown over `ticks` idle ticks, one entry per change.
std::vector<uint32_t> IdleColours(ScriptRun& run, int ticks) {
  std::vector<uint32_t> shown;
  for (int i = 0; i < ticks; ++i) {
    run.engine->AppIdle();
    const uint32_t c = PixelAt(run.backend.display.stage(), 5, 5);
    if (shown.empty() || shown.back() != c) shown.push_back(c);
  }
  return shown;
}

TEST(BgAnim, SequencesCycleOnTheIdleTick) {
  struct Case {
    const char* command;
    std::vector<uint32_t> colours;  // as they change
  } cases[] = {
      // Black until the third tick.
      {"*bg_anim 3,A,B,C", {0, 0x0000AA, 0x00AA00, 0xAA0000, 0x0000AA}},
      {"*bg_anim 3,a,b,#0010", {0, 0x0000AA, 0x00AA00, 0x0000AA}},  // A A B A ...
      // Frame 35 was never prepared: its turn shows nothing new.
      {"*bg_anim 2,A,B,#01Z", {0, 0x0000AA, 0x00AA00, 0x0000AA, 0x00AA00, 0x0000AA}},
  };
  for (const Case& c : cases) {
    ScriptRun run({{"main", std::string(c.command) + "\n\\\n"}}, "", Backgrounds());
    run.StepUntilWait();
    ASSERT_TRUE(run.engine->animations.BgAnimRunning()) << c.command;
    run.e().idleTicks = 0;
    EXPECT_EQ(IdleColours(run, 14), c.colours) << c.command;
  }
  // A A B A: the frame changes every three ticks, A twice in a row.
  ScriptRun run({{"main", "*bg_anim 3,A,B,#0010\n\\\n"}}, "", Backgrounds());
  run.StepUntilWait();
  run.e().idleTicks = 0;
  std::vector<int> frames;
  for (int i = 0; i < 12; ++i) {
    run.engine->AppIdle();
    if (run.e().idleTicks % 3 == 0) frames.push_back(run.engine->animations.background().currentFrame);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 0}));
}

TEST(BgAnim, PlayOnceShowsTheSequenceOnceOnTheFrameClock) {
  ScriptRun run({{"main", "*bg_anim 2,A,B,>01\n"}}, "", Backgrounds());
  Timeline timeline(run, 5, 5);
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 120);  // two frames, 60 ms apart
  EXPECT_EQ(timeline.At(start + 30), 0x0000AAu);
  EXPECT_EQ(timeline.At(start + 90), 0x00AA00u);
  EXPECT_FALSE(run.engine->animations.BgAnimRunning());
  EXPECT_FALSE(run.e().windowOpen);
}

TEST(BgAnim, EndMakesTheCurrentFrameTheBackground) {
  ScriptRun run({{"main", "*bg_anim 3,A,B,C\n\\\n*bg_anim END\n\\\n"}}, "", Backgrounds());
  run.StepUntilWait();
  run.e().idleTicks = 0;
  for (int i = 0; i < 9; ++i) run.engine->AppIdle();  // three advances: A, B, C
  run.e().clickWait = 0;
  run.StepUntilWait();
  EXPECT_FALSE(run.engine->animations.BgAnimRunning());
  EXPECT_EQ(run.engine->stage.backgroundName, "C");
  EXPECT_EQ(PixelAt(run.engine->stage.backgroundBitmap, 400, 300), 0xAA0000u);
  EXPECT_EQ(PixelAt(run.engine->stage.sceneBitmap, 400, 300), 0xAA0000u);
}

TEST(BgAnim, ReleaseFreesTheFramesOnlyInMemorySavingMode) {
  for (int saving : {0, 1}) {
    ScriptRun run({{"main", "*bg_anim 3,A,B\n*bg_anim RELEASE\n"}}, "", Backgrounds());
    run.engine->settings.memorySaveMode = saving;
    run.Step();
    EXPECT_FALSE(run.engine->animations.BgAnimRunning());
    EXPECT_EQ(run.engine->animations.background().slots.size(), saving ? 0u : 2u);
  }
}

TEST(BgAnim, OffsetModeBlendsTheFrameWithItsDisplacedSelf) {
  ScriptRun run({{"main", "*bg_anim OFS,2,0,0,0,128,4,0,#01\n"}});
  // A frame of vertical stripes 8 pixels wide: displaced by 4 columns, half and half.
  Stage& stage = run.engine->stage;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) std::memset(stage.frameBitmap.Row(y) + 3 * x, (x / 8) % 2 ? 200 : 0, 3);
  run.Step();
  const auto& slots = run.engine->animations.background().slots;
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(PixelAt(slots[0].frame, 9, 300), 0xC8C8C8u);  // level 0: the frame as it was
  EXPECT_EQ(PixelAt(slots[0].frame, 1, 300), 0u);
  // Level 128, x = 4: column c + 4 = mean of column c of row r and row r + 0.
  EXPECT_EQ(PixelAt(slots[1].frame, 8 + 4, 300), 0xC8C8C8u);
  EXPECT_EQ(PixelAt(slots[1].frame, 2, 300), 0u);  // left of the displacement: the displaced copy
  EXPECT_EQ(run.engine->animations.background().sequenceLength, 2);
}

// --- Effect cells and scrolls -------------------------------------------------------------

TEST(EfxAnim, CellsPlayUntilOneIsMissingAndLeaveTheFrame) {
  std::map<std::string, Bitmap> cells;
  for (int i = 0; i < 3; ++i) {
    Bitmap cell(1600, 600);
    for (int y = 0; y < 600; ++y) std::memset(cell.Row(y), 0, 1600 * 3);
    for (int y = 0; y < 600; ++y) std::memset(cell.Row(y) + 2400, 255, 2400);  // fully weighted
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) cell.Row(y)[3 * x + i] = 250;
    cells["fire_" + std::string("00") + std::to_string(i)] = cell;
  }
  ScriptRun run({{"main", "*efxanim fire,40\n"}}, "", cells);
  run.engine->stage.frameBitmap.Fill(0x101010);
  Timeline timeline(run, 100, 100);
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 120);
  // Weight 255 gives 250 * 255 / 256 = 249.
  EXPECT_EQ(timeline.At(start + 20) & 0xFF0000, 0xF90000u);  // blue first
  EXPECT_EQ(timeline.At(start + 60) & 0x00FF00, 0x00F900u);
  EXPECT_EQ(timeline.At(start + 100) & 0x0000FF, 0x0000F9u);
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 100, 100), 0x101010u);  // the frame again
  EXPECT_EQ(run.engine->stage.previousFrameBitmap.Width(), 800);
  EXPECT_FALSE(run.e().busy);
}

TEST(Scroll, EveryDirectionEndsOnItsEndView) {
  // A tall picture: rows 0..599 red, 600..1199 green, 1200..1799 blue; a
  // wide one: columns the same way.
  Bitmap tall(800, 1800), wide(1600, 600);
  const uint8_t thirds[3][3] = {{0, 0, 0xFF}, {0, 0xFF, 0}, {0xFF, 0, 0}};  // red, green, blue
  for (int y = 0; y < 1800; ++y)
    for (int x = 0; x < 800; ++x) std::memcpy(tall.Row(y) + 3 * x, thirds[y / 600], 3);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1600; ++x) std::memcpy(wide.Row(y) + 3 * x, thirds[x / 800], 3);
  struct Case {
    const char* command;
    int64_t ms;
    uint32_t end;
  } cases[] = {
      {"*scroll tall,0,5,0", 6000, 0x0000FF},  // up from the bottom: 1200 steps of 5 ms
      {"*scroll tall,2,1,0", 1200, 0xFF0000},
      {"*scroll wide,1,2,0", 1600, 0x00FF00},
      {"*scroll wide,3,2,0", 1600, 0x0000FF},
      {"*scroll wide,0,2,0", 0, 0x0000FF},  // no taller than the stage: no steps
      {"*scroll wide,7,2,0", 0, 0},         // no such direction: nothing
  };
  for (const Case& c : cases) {
    ScriptRun run({{"main", std::string(c.command) + "\n"}}, "", {{"tall", tall}, {"wide", wide}});
    const int64_t start = run.backend.clock.NowMs();
    run.Step();
    const int64_t took = run.backend.clock.NowMs() - start;
    EXPECT_GE(took, c.ms) << c.command;
    EXPECT_LT(took, c.ms + 50) << c.command;
    EXPECT_EQ(PixelAt(run.backend.display.stage(), 400, 300) & 0xFFFFFF, c.end) << c.command;
    EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 400, 300), c.end) << c.command;
    EXPECT_EQ(run.e().engineMode, ModeScript);
    EXPECT_FALSE(run.e().busy);
  }
  // A click ends the scroll early, still on the end view.
  ScriptRun cut({{"main", "*scroll tall,0,5,0\n"}}, "", {{"tall", tall}}, "1000 click 5 5\n");
  const int64_t start = cut.backend.clock.NowMs();
  cut.Step();
  EXPECT_LT(cut.backend.clock.NowMs() - start, 1100);
  EXPECT_EQ(PixelAt(cut.engine->stage.frameBitmap, 400, 300), 0x0000FFu);
}

}  // namespace
}  // namespace kv
