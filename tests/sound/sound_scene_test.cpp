// A headless run that is listened to: music that loops across its loop
// point without a gap, an effect heard when the script plays it, and a fade
// that ends in silence.

#include <gtest/gtest.h>

#include <cmath>

#include "base/wav.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::TempDir;

WavData Tone(double seconds, double frequency, double level) {
  WavData wav;
  wav.channels = 1;
  wav.sampleRate = 22050;
  for (int i = 0; i < static_cast<int>(seconds * 22050); ++i)
    wav.samples.push_back(static_cast<int16_t>(level * 32000 * std::sin(2 * M_PI * frequency * i / 22050)));
  return wav;
}

// Root mean square of the dump between two times, in seconds.
double Rms(const WavData& dump, double from, double to) {
  const size_t first = static_cast<size_t>(from * dump.sampleRate) * 2, last = static_cast<size_t>(to * dump.sampleRate) * 2;
  double sum = 0;
  for (size_t i = first; i < last && i < dump.samples.size(); ++i) sum += double(dump.samples[i]) * dump.samples[i];
  return std::sqrt(sum / std::max<size_t>(1, last - first));
}

TEST(SoundScene, MusicLoopsEffectsSoundAndAFadeEndsSilent) {
  TempDir src, game, out;
  for (const char* dir : {"bgm", "se", "scripts"}) std::filesystem::create_directories(src / dir);
  // Five seconds of music looping from second 1; 220 Hz fits whole periods
  // in every second, so the loop point is seamless.
  WriteWav(src / "bgm/M01.wav", Tone(5, 220, 0.3));
  test::WriteText(src / "bgm/M01.loop", "22050\n");
  WriteWav(src / "se/SEBEEP.wav", Tone(0.3, 1760, 0.5));
  test::WriteText(src / "scripts/_config.txt", "TITLE:sound\n");
  test::WriteText(src / "scripts/main.txt", "*music 1\n%100\n*se SEBEEP\n%40\n*music -100\n%200\n");
  ASSERT_EQ(RunCommand(std::string(KV_TOOL_PATH) + " build " + src.path() + " " + game.path()).exitCode, 0);
  auto r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + game.path() + " --run-ms 15000 --config-dir " +
                      out.path() + " --dump-audio " + (out / "dump.wav"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const Result<WavData> read = ReadWav(out / "dump.wav");
  ASSERT_TRUE(read.ok()) << read.error();
  const WavData& dump = *read;
  ASSERT_EQ(dump.sampleRate, 44100);
  EXPECT_NEAR(dump.Frames(), 15 * 44100, 44100 / 10);

  // Steady music in every tenth of a second, across the loop point at 5 s.
  const double steady = Rms(dump, 1.0, 2.0);
  EXPECT_GT(steady, 3000);
  for (double t = 0.2; t < 5.4; t += 0.1) EXPECT_NEAR(Rms(dump, t, t + 0.1), steady, steady * 0.1) << "at " << t;
  // The effect at about 5.5 s (100 timer ticks) stands out.
  EXPECT_GT(Rms(dump, 5.55, 5.8), steady * 1.5);
  // "music -100" at about 7.7 s fades out within two seconds and stops.
  EXPECT_LT(Rms(dump, 8.9, 9.2), steady * 0.1);
  EXPECT_EQ(Rms(dump, 10.0, 15.0), 0.0);
}

}  // namespace
}  // namespace kv
