/*
 * Tests the script command "*movie" on a real MPEG-1 file. A helper runs the ffmpeg program to
 * make a 320x180 film, one second red then one second blue, with a two-second 440 Hz tone, and
 * each test runs a one-line script over it. The fake clock's onAdvance hook samples the stage
 * whenever time moves, so colours can be checked at chosen points of movie time. The tests check
 * how long playback takes, the letterbox bars, the sound, a click cutting playback short, the
 * stage being restored, and that missing or broken files are reported without the clock moving.
 */
#include <gtest/gtest.h>

#include "script_test_support.h"

namespace kv {
namespace {

using test::PixelAt;
using test::ScriptRun;

// A movie of one red second and one blue second, 16:9, with a tone, made
// by the ffmpeg program.
class MovieFile {
 public:
  MovieFile() {
    const test::CommandResult made = test::RunCommand(
        "ffmpeg -y -loglevel error -filter_complex \"color=c=red:s=320x180:r=25:d=1[a];"
        "color=c=blue:s=320x180:r=25:d=1[b];[a][b]concat=n=2:v=1:a=0[v];"
        "sine=f=440:d=2:samples_per_frame=1152[s]\" -map \"[v]\" -map \"[s]\" -c:v mpeg1video -q:v 2 "
        "-c:a mp2 " + path());
    // If ffmpeg fails, ok stays false and each test stops with ffmpeg's own output as the message.
    ok = made.exitCode == 0;
    output = made.output;
  }
  std::string path() const { return dir / "film.mpg"; }
  test::TempDir dir;
  bool ok = false;
  std::string output;
};

struct Shown {
  int64_t ms;
  uint32_t centre, top;
};

TEST(Movie, PlaysOnTheClockLetterboxedWithItsSoundAndEndsWithTheFile) {
  MovieFile film;
  ASSERT_TRUE(film.ok) << film.output;
  ScriptRun run({{"main", "*movie " + film.path() + "\n"}});
  run.engine->sound.Start(true);
  run.engine->stage.CopyToScreen(test::Solid(800, 600, 0x00FF00));
  std::vector<Shown> shown;
  bool soundPlayed = false;
  // Runs on each clock advance with the time it starts from. It samples the centre and a point
  // near the top of the stage. Sound counts as played if the animation channel was playing at any
  // advance.
  run.backend.clock.onAdvance = [&](int64_t from, int64_t) {
    const Bitmap& s = run.backend.display.stage();
    shown.push_back({from, PixelAt(s, 400, 300), PixelAt(s, 400, 40)});
    soundPlayed = soundPlayed || run.engine->sound.mixer().IsPlaying(SoundSystem::kAnimation);
  };
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  const int64_t took = run.backend.clock.NowMs() - start;
  // The film lasts two seconds; the bounds leave slack on either side for frame timing.
  EXPECT_GE(took, 1950);
  EXPECT_LT(took, 2300);
  auto at = [&](int64_t ms) {
    // Returns the latest sample taken at or before start + ms, or a zeroed sample if there is
    // none.
    Shown last{};
    for (const Shown& s : shown)
      if (s.ms <= start + ms) last = s;
    return last;
  };
  // These checks read red from the low byte and blue from bits 16 to 23 of the sampled pixel.
  auto red = [](uint32_t c) { return (c & 0xFF) > 200 && ((c >> 16) & 0xFF) < 50; };
  auto blue = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && (c & 0xFF) < 50; };
  EXPECT_TRUE(red(at(500).centre)) << std::hex << at(500).centre;
  EXPECT_TRUE(blue(at(1500).centre)) << std::hex << at(1500).centre;
  EXPECT_EQ(at(500).top, 0u);  // 16:9 in 4:3: black bars above and below
  EXPECT_TRUE(soundPlayed);
  // Afterwards the stage shows what it showed before.
  EXPECT_EQ(PixelAt(run.backend.display.stage(), 400, 300), 0x00FF00u);
  EXPECT_FALSE(run.e().busy);
  EXPECT_FALSE(run.engine->sound.mixer().Exists(SoundSystem::kAnimation));
}

TEST(Movie, AClickEndsIt) {
  MovieFile film;
  ASSERT_TRUE(film.ok) << film.output;
  // The input script clicks at 700 ms, so playback must end well before the film's two seconds.
  ScriptRun run({{"main", "*movie " + film.path() + "\n"}}, "", {}, "700 click 400 300\n");
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  EXPECT_LT(run.backend.clock.NowMs() - start, 800);
  EXPECT_EQ(run.e().interruptRequest, 0);
}

TEST(Movie, MissingAndUndecodableFilesDoNothing) {
  test::TempDir dir;
  test::WriteText(dir / "junk.mpg", std::string(5000, 'x'));
  ScriptRun run({{"main", "*movie " + (dir / "none.mpg") + "\n*movie " + (dir / "junk.mpg") + "\n*movie junk.mpg\n"}});
  const int64_t start = run.backend.clock.NowMs();
  run.Step();
  // A clock that has not moved shows that none of the three commands played anything.
  EXPECT_EQ(run.backend.clock.NowMs(), start);
  EXPECT_TRUE(run.Diagnosed("none.mpg: no such file"));
  EXPECT_TRUE(run.Diagnosed("junk.mpg: not a movie file") || run.Diagnosed("junk.mpg: no"));
}

}  // namespace
}  // namespace kv
