#include <gtest/gtest.h>

#include "core/system_vars.h"
#include "graphics/effects.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;
using test::Solid;

std::string Script(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + '\0';
  return s;
}

TEST(EffectDefinition, StepsFromFNAndSLines) {
  const std::string script = Script({"; comment", ":OTHER", "F,10", ":FLASH", "f,100,Fg00,50,F,100", "",
                                     "N,30,30,30", "S,40,5,-3,0,2", "F,20,Fggg8,10", ":NEXT", "F,999"});
  std::array<EffectStep, kMaxEffectSteps> table{};
  ASSERT_EQ(ParseEffectDefinition(script, "flash", table), 10);
  struct Want {
    EffectStep::Kind kind;
    int ms;
  } want[] = {{EffectStep::ShowFrame, 100}, {EffectStep::Fill, 50},     {EffectStep::ShowFrame, 100},
              {EffectStep::Negative, 30},   {EffectStep::ShowFrame, 30}, {EffectStep::Negative, 30},
              {EffectStep::Move, 40},       {EffectStep::Move, 40},      {EffectStep::ShowFrame, 20},
              {EffectStep::Fade, 10}};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(table[i].kind, want[i].kind) << i;
    EXPECT_EQ(table[i].durationMs, want[i].ms) << i;
  }
  EXPECT_EQ(table[1].colour, 0x0000FFu);  // G is a full 255, red
  EXPECT_EQ(table[6].x, 5);
  EXPECT_EQ(table[6].y, -3);
  EXPECT_EQ(table[7].y, 2);
  EXPECT_EQ(table[9].colour, 0xFFFFFFu);
  EXPECT_EQ(table[9].level, 128);
  EXPECT_EQ(ParseEffectDefinition(script, "missing", table), 0);
  // A code of another length keeps the step's kind from before.
  table[0].kind = EffectStep::Negative;
  ASSERT_EQ(ParseEffectDefinition(Script({":ODD", "F12,70"}), "odd", table), 1);
  EXPECT_EQ(table[0].kind, EffectStep::Negative);
  EXPECT_EQ(table[0].durationMs, 70);
  // No more than the table holds.
  // No more than the table holds: an N line gives at most 100 steps, four give 200.
  std::string many = ":MANY";
  many += '\0';
  for (int line = 0; line < 4; ++line) {
    many += "N";
    for (int i = 0; i < 150; ++i) many += ",1";
    many += '\0';
  }
  EXPECT_EQ(ParseEffectDefinition(many, "many", table), kMaxEffectSteps);
}

TEST(EffectDefinition, SplitArguments) {
  const std::vector<SplitField> f = SplitArguments("mk,  2:470,abc,0,-5,0012345678901234567890123456789012345");
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0].text, "mk");
  EXPECT_EQ(f[0].value, -99999);
  EXPECT_EQ(f[1].text, "2");
  EXPECT_EQ(f[1].value, 2);
  EXPECT_EQ(f[2].value, 470);
  EXPECT_EQ(f[3].value, -99999);
  EXPECT_EQ(f[4].value, 0);
  EXPECT_EQ(f[5].value, -5);
  EXPECT_EQ(f[6].text.size(), 31u);
  EXPECT_TRUE(SplitArguments("").empty());
  EXPECT_EQ(SplitArguments(std::string(40, ',')).size(), 32u);
}

// What the window shows at (x, y) whenever virtual time moves on.
struct Timeline {
  Timeline(ScriptRun& run, std::vector<std::pair<int, int>> points) {
    run.backend.clock.onAdvance = [this, &run, points, chained = run.backend.clock.onAdvance](int64_t from,
                                                                                              int64_t to) {
      if (chained) chained(from, to);
      std::vector<uint32_t> colours;
      for (auto [x, y] : points) colours.push_back(PixelAt(run.backend.display.stage(), x, y));
      samples.emplace_back(from, colours);
    };
  }
  std::vector<uint32_t> At(int64_t ms) const {
    std::vector<uint32_t> colours;
    for (const auto& [t, c] : samples)
      if (t <= ms) colours = c;
    return colours;
  }
  std::vector<std::pair<int64_t, std::vector<uint32_t>>> samples;
};

TEST(Effect, FlashNegativeAndMoveOnTheFrameClock) {
  ScriptRun run({{"main", "*effect flash\n"},
                 {"effect", ":FLASH\nF,100,Fg00,50,F,100\nN,30,30,30\nS,20,0,10\n"}});
  run.engine->stage.frameBitmap.Fill(0x204060);
  Timeline timeline(run, {{400, 300}, {400, 5}});
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 100 + 50 + 100 + 90 + 20);
  auto at = [&](int64_t ms) { return timeline.At(start + ms)[0]; };
  EXPECT_EQ(at(50), 0x204060u);
  EXPECT_EQ(at(120), 0x0000FFu);
  EXPECT_EQ(at(200), 0x204060u);
  EXPECT_EQ(at(260), 0xDFBF9Fu);  // the negative
  EXPECT_EQ(at(290), 0x204060u);
  EXPECT_EQ(at(320), 0xDFBF9Fu);
  EXPECT_EQ(timeline.At(start + 350)[1], 0u);  // moved 10 down: the top strip is black
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 400, 5), 0x204060u);  // and back
  EXPECT_FALSE(run.e().busy);
}

TEST(Effect, SkippedWhileSkippingWithEfxCut) {
  ScriptRun run({{"main", "*effect flash\n*shake 0,6\n"}, {"effect", ":FLASH\nF,100,Fg00,50\n"}});
  run.e().skipMode = 1;
  run.engine->settings.efxCut = 1;
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs(), start);
}

TEST(Shake, KindsMoveThePictureByTheirAmplitude) {
  // shake 0,6: down 6, up 4, down 2, 50 ms each, then back.
  ScriptRun run({{"main", "*shake 0,6\n*shake 1,4,20\n"}});
  run.engine->stage.CopyToScreen(Solid(800, 600, 0xFFFFFF));
  Timeline timeline(run, {{400, 5}, {400, 6}, {400, 596}, {400, 595}, {1, 300}, {797, 300}, {400, 1}});
  int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 150);
  const uint32_t W = 0xFFFFFF;
  EXPECT_EQ(timeline.At(start + 25), (std::vector<uint32_t>{0, W, W, W, W, W, 0}));
  EXPECT_EQ(timeline.At(start + 75), (std::vector<uint32_t>{W, W, 0, W, W, W, W}));
  EXPECT_EQ(timeline.At(start + 125), (std::vector<uint32_t>{W, W, W, W, W, W, 0}));
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 400, 5), W);
  // Kind 1 moves sideways: right 4 (bit 1 of 4 is clear: left), then right 2.
  start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 40);
  EXPECT_EQ(timeline.At(start + 10)[5], 0u);  // moved left: the right edge is black
  EXPECT_EQ(timeline.At(start + 30)[4], 0u);  // moved right: the left edge
}

TEST(Sprmv, GlidesOverFramesOfThirtyMilliseconds) {
  std::map<std::string, Bitmap> pictures = {{"BA", Solid(100, 200, 0x0000FF)}, {"MA", Solid(100, 200, 0xFFFFFF)},
                                            {"BB", Solid(100, 200, 0x00FF00)}, {"MB", Solid(100, 200, 0xFFFFFF)}};
  ScriptRun run({{"main", "*sprmv BA,100,300,10,BB,700,300,0\n*sprmv a,b,c\n*sprmv init\n"}}, "", pictures);
  std::vector<std::pair<int64_t, int>> xs;
  run.backend.clock.onAdvance = [&](int64_t from, int64_t) {
    xs.emplace_back(from, run.vars().S(sysvar::kSpriteX + 1));
  };
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 300);
  // Layout 2 starts at 250 and 550: A glides to 100, B does not move.
  ASSERT_GE(xs.size(), 10u);
  EXPECT_EQ(xs[0].second, 250);
  EXPECT_EQ(xs[5].second, 250 - 150 * 5 / 10);
  EXPECT_EQ(run.vars().S(sysvar::kSpriteX + 1), 100);
  EXPECT_EQ(run.vars().S(sysvar::kSpriteY + 1), 300);
  EXPECT_EQ(run.vars().S(sysvar::kSpriteX + 2), 550);
  EXPECT_EQ(run.vars().S(sysvar::kSpriteY + 2), 0);
  // Drawn through a mask of 255: one less than the picture.
  EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 100, 400), 0x0000FEu);
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 550, 100), 0x00FE00u);
  run.Step();  // three fields: nothing
  EXPECT_EQ(run.vars().S(sysvar::kSpriteX + 1), 100);
  run.Step();
  EXPECT_EQ(run.vars().S(sysvar::kSpriteX + 1), 250);
}

TEST(Sprmv, AClickEndsTheGlideAtItsTarget) {
  std::map<std::string, Bitmap> pictures = {{"BA", Solid(100, 200, 0x0000FF)}, {"MA", Solid(100, 200, 0xFFFFFF)}};
  ScriptRun run({{"main", "*sprmv BA,100,300,100\n"}}, "", pictures, "200 click 5 5\n");
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_LT(run.backend.clock.NowMs() - start, 300);
  EXPECT_EQ(run.vars().S(sysvar::kSpriteX), 100);
  EXPECT_EQ(run.vars().S(sysvar::kCutShort), 1);
}

TEST(Objects, SaveUnderRestoresTheFramePixelForPixel) {
  // A 20 x 10 object over its mask (20 x 20): the left half opaque.
  Bitmap object(20, 20);
  object.Fill(0x00FF00);
  for (int y = 10; y < 20; ++y)
    for (int x = 0; x < 20; ++x) std::memset(object.Row(y) + 3 * x, x < 10 ? 255 : 0, 3);
  // Each step runs one line ("obj_" lets the step go on; a sleep ends it).
  std::string main;
  for (const char* line : {"*obj_load 3,star", "*obj_set 3,100,50", "*obj_set 3,100,50", "*obj_era 3,100,50,40",
                           "*obj_fix 3,200,50", "*obj_del 3", "*obj_set 3,300,50,25", "*obj_load 4,star",
                           "*obj_b_make", "*obj_b_reset", "*obj_b_set 4,0,0", "*obj_b_show"})
    main += std::string(line) + "\n*sleep 30\n";
  ScriptRun run({{"main", main}}, "", {{"star", object}});
  Bitmap frame(800, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) frame.Row(y)[3 * x] = static_cast<uint8_t>(x + y);
  run.engine->stage.frameBitmap = frame;
  run.engine->stage.CopyToScreen(frame);
  const Bitmap& shown = run.backend.display.stage();
  run.Step();
  run.Step();
  EXPECT_EQ(PixelAt(shown, 102, 52), 0x00FE00u);  // weight 255: one less than the object
  EXPECT_EQ(PixelAt(shown, 115, 52), PixelAt(frame, 115, 52));
  const Bitmap once = shown;
  run.Step();
  EXPECT_EQ(std::memcmp(once.Data(), shown.Data(), once.Stride() * 600), 0);  // twice is once
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_EQ(run.backend.clock.NowMs() - start, 40);
  EXPECT_EQ(std::memcmp(frame.Data(), shown.Data(), frame.Stride() * 600), 0);  // erased: the frame again
  run.Step();
  EXPECT_EQ(PixelAt(run.engine->stage.frameBitmap, 202, 52), 0x00FE00u);  // fixed into the frame
  run.Step();
  const int64_t waited = run.backend.clock.NowMs();
  run.Step();  // deleted: only the wait
  EXPECT_EQ(run.backend.clock.NowMs() - waited, 25);
  EXPECT_EQ(PixelAt(shown, 302, 52), PixelAt(frame, 302, 52));
  for (int i = 0; i < 5; ++i) run.Step();
  EXPECT_EQ(PixelAt(shown, 2, 2), 0x00FE00u);  // the buffer shown with the object in it
  EXPECT_EQ(PixelAt(shown, 202, 52), 0x00FE00u);
}

TEST(Manpu, BlinksOnTheTimerAndLeavesWithTheNextScene) {
  Bitmap mark(20, 10);  // picture left, mask right
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) std::memset(mark.Row(y) + 3 * x, x < 10 ? 200 : 255, 3);
  ScriptRun run({{"main", "*manpu mk,2,100,80\n*sleep 30\n*gra S000\n"}}, "", {{"mk", mark}});
  run.engine->stage.sceneBitmap.Fill(0x102030);
  run.Step();
  const Bitmap& shown = run.backend.display.stage();
  EXPECT_EQ(PixelAt(shown, 105, 85), 0xC7C7C7u);
  EXPECT_EQ(run.vars().S(sysvar::kArgument1), 100);
  EXPECT_EQ(run.vars().S(sysvar::kArgument2), 80);
  std::vector<uint32_t> seen;
  for (int tick = 1; tick <= 16; ++tick) {
    run.e().timerTicks = tick - 1;
    run.engine->Timer1Timer();
    seen.push_back(PixelAt(shown, 105, 85));
  }
  // Every fourth tick: bit 2 of the count set shows the mark, clear hides it.
  EXPECT_EQ(seen[3], 0xC7C7C7u);   // tick 4: bit 2 set, the mark
  EXPECT_EQ(seen[5], 0xC7C7C7u);   // tick 6: nothing changes between
  EXPECT_EQ(seen[7], 0x102030u);   // tick 8: bit 2 clear, the scene alone
  EXPECT_EQ(seen[11], 0xC7C7C7u);
  EXPECT_EQ(seen[15], 0x102030u);
  EXPECT_TRUE(run.engine->effects.EmotionMarkActive());
  run.Step();  // a new scene takes the mark away
  EXPECT_FALSE(run.engine->effects.EmotionMarkActive());
}

}  // namespace
}  // namespace kv
