#include <gtest/gtest.h>

#include <cmath>

#include "base/bytes.h"
#include "base/files.h"
#include "base/wav.h"
#include "core/system_vars.h"
#include "sound/wady.h"
#include "data/archive.h"
#include "ogg_encoder.h"
#include "script_test_support.h"
#include "wady_encoder.h"

namespace kv {
namespace {

using test::ScriptRun;

WavData Tone(int channels, int rate, double seconds, double frequency, double level = 0.5) {
  WavData wav;
  wav.channels = channels;
  wav.sampleRate = rate;
  const size_t frames = static_cast<size_t>(seconds * rate);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      wav.samples.push_back(static_cast<int16_t>(level * 32000 * std::sin(2 * M_PI * frequency * i / rate)));
  return wav;
}

std::vector<uint8_t> Effect(double frequency) { return tool::EncodeRampDelta(Tone(1, 22050, 0.3, frequency)).member; }
std::vector<uint8_t> Voice(double frequency) {
  std::vector<uint8_t> out;
  std::string error;
  tool::EncodeOggVorbis(Tone(1, 22050, 0.5, frequency), out, error);
  return out;
}

void WriteArchive(const std::string& path, std::vector<ArchiveMember> members) {
  WriteFileAtomically(path, BuildArchive(ArchiveFormat::Media, members).value());
}

TEST(SoundChannels, TheArchiveDecidesTheChannel) {
  auto run = std::make_unique<ScriptRun>(
      std::initializer_list<std::pair<const std::string, std::string>>{{"main", "*se BOTH\n*seloop rain\n"}});
  const std::string dir = run->game.path();
  WriteArchive(dir + "/kv_ogg2.kvl", {{"BOTH", Voice(440)}});
  WriteArchive(dir + "/kv_se0.kvl", {{"BOTH", Effect(880)}});
  WriteArchive(dir + "/kv_se2.kvl", {{"RAIN", Effect(200)}});
  run->engine->archives.OpenMediaIndexes(dir, "NULL", run->engine->config);
  Mixer& mixer = run->engine->sound.mixer();
  run->StepUntilWait();
  // "se" of a name that is also a voice plays the voice (voice archives first).
  EXPECT_TRUE(mixer.Exists(SoundSystem::kVoice));
  EXPECT_FALSE(mixer.Exists(SoundSystem::kEffect));
  EXPECT_TRUE(mixer.Looping(SoundSystem::kLoop));
  EXPECT_EQ(run->engine->sound.loopEffectName, "RAIN");
  // With voices off it falls through to the effects.
  run->engine->settings.cv1 = 0;
  mixer.StopAll();
  EXPECT_EQ(run->engine->sound.PlaySoundByName("both"), 0);
  EXPECT_TRUE(mixer.Exists(SoundSystem::kEffect));
  EXPECT_FALSE(mixer.Exists(SoundSystem::kVoice));
  EXPECT_EQ(run->engine->sound.PlaySoundByName("nowhere"), 1);
  // "seoff" stops the loop and forgets its name.
  run->engine->sound.StopLoopEffect();
  EXPECT_FALSE(mixer.Exists(SoundSystem::kLoop));
  EXPECT_EQ(run->engine->sound.loopEffectName, "");
}

TEST(SoundChannels, CategoriesLevelsAndInactiveWindows) {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{{"main", "x\n"}});
  const std::string dir = run->game.path();
  WriteArchive(dir + "/kv_se0.kvl", {{"SEH2DOOR", Effect(300)}, {"SEH7BELL", Effect(700)}});
  WriteArchive(dir + "/kv_se2.kvl", {{"SEH4RAIN1xC", Effect(230)}});
  Engine& e = *run->engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  Mixer& mixer = e.sound.mixer();
  e.settings.se[2] = 0;
  e.sound.PlayEffect("seh2door");  // category 2 is off
  EXPECT_FALSE(mixer.Exists(SoundSystem::kEffect));
  e.sound.PlayEffect("SEH7BELL");  // there is no category 7 switch
  EXPECT_TRUE(mixer.Exists(SoundSystem::kEffect));
  // The ninth character picks level 0 (set to 2), which raises the eleventh.
  e.settings.seLevel[0] = 2;
  e.sound.PlayLoopEffect("SEH4RAIN1xA");
  EXPECT_EQ(e.sound.loopEffectName, "SEH4RAIN1XC");
  // Nothing starts while the window is inactive.
  mixer.StopAll();
  e.OnFocusChange(false);
  EXPECT_EQ(e.sound.PlaySoundByName("SEH7BELL"), 0);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kEffect));
}

TEST(SoundChannels, VoicesPreferTheVariantForChangedNames) {
  auto run = std::make_unique<ScriptRun>(
      std::initializer_list<std::pair<const std::string, std::string>>{{"main", "*cv V1\n*cv V2\n"}});
  const std::string dir = run->game.path();
  WriteArchive(dir + "/kv_ogg1.kvl", {{"V1", Voice(500)}, {"V1X", Voice(600)}, {"V2", Voice(700)}});
  Engine& e = *run->engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  e.vars.S(sysvar::kNamesChanged) = 1;
  run->Step();
  EXPECT_EQ(e.sound.lastVoice, "V2");  // no V2X: the plain name
  EXPECT_EQ(e.backlog.Rows(), (std::vector<std::string>{"@V1X", "@V2"}));
}

// A byte-delta piece of `seconds` at 1000 Hz mono whose bytes are all the
// code for +2 x multiplier, so each second ramps on from where it was.
std::vector<uint8_t> RampMusic(int seconds, int loopFrame, int16_t loopValue) {
  const int rate = 1000, frames = seconds * rate;
  std::vector<uint8_t> m(48, 0);
  std::memcpy(m.data(), "WADY", 4);
  m[5] = 1;  // multiplier
  m[6] = 1;  // mono
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(8, rate);
  put32(12, frames);
  put32(16, frames);
  put32(20, frames * 2);
  put32(24, loopFrame);
  m[28] = static_cast<uint8_t>(loopValue);
  m[29] = static_cast<uint8_t>(loopValue >> 8);
  m[32] = 1;
  m[34] = 1;
  put32(36, rate);
  put32(40, rate * 2);
  m[44] = 2;
  m[46] = 16;
  m.insert(m.end(), frames, 1);  // table[1] = 2
  return m;
}

TEST(Music, CommandRules) {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{{"main", "x\n"}});
  const std::string dir = run->game.path();
  WriteArchive(dir + "/kv_bgm.kvl", {{"M05", RampMusic(6, 0, 0)}});
  Engine& e = *run->engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  Mixer& mixer = e.sound.mixer();
  e.sound.SetMusic(5);
  EXPECT_TRUE(mixer.Exists(SoundSystem::kMusic));
  EXPECT_EQ(e.vars.S(sysvar::kMusicNumber), 5);
  EXPECT_EQ(e.vars.S(sysvar::kMusicPlaying), 5);
  mixer.SetVolume(SoundSystem::kMusic, -1234);  // a second "music 5" must not restart it
  e.sound.SetMusic(5);
  e.sound.SetMusic(0);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kMusic));
  // A negative number fades out and stops: at -100 per tick the level passes
  // -3000 on the 30th tick (about 1.7 s).
  e.sound.SetMusic(5);
  e.sound.SetMusic(-100);
  EXPECT_EQ(e.vars.S(sysvar::kMusicNumber), 0);
  EXPECT_EQ(e.vars.S(sysvar::kMusicPlaying), 0);
  int ticks = 0;
  while (mixer.Exists(SoundSystem::kMusic) && ticks < 100) {
    e.sound.PumpMusic();
    ++ticks;
  }
  EXPECT_EQ(ticks, 30);
  // With music off the number is only recorded; switching it on starts it.
  e.settings.bgmEna = 0;
  e.sound.SetMusic(5);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kMusic));
  EXPECT_EQ(e.vars.S(sysvar::kMusicNumber), 5);
  e.settings.bgmEna = 1;
  e.sound.RestartMusic();
  EXPECT_TRUE(mixer.Exists(SoundSystem::kMusic));
  EXPECT_EQ(e.vars.S(sysvar::kMusicPlaying), 5);
}

TEST(Music, TheRingLoopsWithTheRunningValuesRestored) {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{{"main", "x\n"}});
  const std::string dir = run->game.path();
  // Five seconds: the data ends exactly on a block boundary; the loop goes
  // back to second 1 with the running value 7.
  WriteArchive(dir + "/kv_bgm.kvl", {{"M01", RampMusic(5, 1000, 7)}});
  Engine& e = *run->engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  e.sound.SetMusic(1);
  Mixer& mixer = e.sound.mixer();
  auto ring = mixer.Samples(SoundSystem::kMusic);
  ASSERT_EQ(ring.size(), 4000u);
  EXPECT_EQ(ring[0], 2);
  EXPECT_EQ(ring[3999], 8000);
  // Play one second and a bit: block 0 is refilled with second 5 (the last).
  run->backend.clock.Advance(1100);
  e.sound.PumpMusic();
  ring = mixer.Samples(SoundSystem::kMusic);
  EXPECT_EQ(ring[0], 8002);
  EXPECT_EQ(ring[999], 10000);
  // The next refill starts over at the loop start with the restored value.
  run->backend.clock.Advance(1000);
  e.sound.PumpMusic();
  ring = mixer.Samples(SoundSystem::kMusic);
  EXPECT_EQ(ring[1000], 7 + 2);
  EXPECT_EQ(ring[1999], 7 + 2000);
}

TEST(Music, ShortAndHostileStreamsPlaySafely) {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{{"main", "x\n"}});
  const std::string dir = run->game.path();
  auto hostile = RampMusic(2, 0, 0);
  hostile[12] = 0xFF;  // compressed length far beyond the file
  hostile[13] = 0xFF;
  hostile[26] = 0x7F;  // loop start beyond the data
  WriteArchive(dir + "/kv_bgm.kvl", {{"M01", RampMusic(1, 0, 0)}, {"M02", hostile}});
  Engine& e = *run->engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  e.sound.SetMusic(1);  // one second loops inside the four-second ring
  auto ring = e.sound.mixer().Samples(SoundSystem::kMusic);
  ASSERT_EQ(ring.size(), 4000u);
  EXPECT_EQ(ring[999], 2000);
  EXPECT_EQ(ring[1000], 2);
  e.sound.SetMusic(2);
  for (int i = 0; i < 100; ++i) {
    run->backend.clock.Advance(55);
    e.sound.PumpMusic();
  }
  EXPECT_TRUE(e.sound.mixer().Exists(SoundSystem::kMusic));
}

// Stereo music at 1000 Hz whose header promises `frames` frames: one byte
// past them, where its loop starts (a loop region of one byte, less than a
// frame), then cut to `size` bytes.
std::vector<uint8_t> OneByteLoopMusic(uint32_t frames, size_t size) {
  auto m = RampMusic(1, 0, 0);
  m.resize(48);  // the header alone
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  m[6] = 2;
  m[34] = 2;
  put32(12, 2 * frames + 1);
  put32(16, frames);
  put32(20, 4 * frames);
  put32(24, 2 * frames);
  put32(40, 4000);
  m[44] = 4;
  for (uint32_t i = 0; i < 2 * frames + 1; ++i) m.push_back(static_cast<uint8_t>(i % 3));
  m.resize(size);
  return m;
}

TEST(Music, LoopsShorterThanAFrameAndCutMembersNeverHang) {
  auto run = std::make_unique<ScriptRun>(std::initializer_list<std::pair<const std::string, std::string>>{{"main", "x\n"}});
  const std::string dir = run->game.path();
  const auto oneByteLoop = OneByteLoopMusic(1500, 48 + 3001);
  const auto cutShort = OneByteLoopMusic(1500, 49);  // one byte after the header
  WriteArchive(dir + "/kv_bgm.kvl", {{"M01", oneByteLoop}, {"M02", cutShort}});
  WriteFileAtomically(dir + "/cut", cutShort);
  std::vector<uint8_t> animation(16, 0xEE);  // the sound lies at 16 in an animation file
  animation.insert(animation.end(), oneByteLoop.begin(), oneByteLoop.end());
  WriteFileAtomically(dir + "/anim", animation);
  Engine& e = *run->engine;
  e.archives.OpenMediaIndexes(dir, "NULL", e.config);
  Mixer& mixer = e.sound.mixer();

  // What kvtool and the one-shot decoder make of the member.
  const auto once = DecodeAnimationSound(oneByteLoop);
  ASSERT_TRUE(once.ok()) << once.error();
  ASSERT_EQ(once->samples.size(), 3000u);
  auto tool = test::RunCommand(std::string(KV_TOOL_PATH) + " wady decode --coding byte " + dir + "/kv_bgm.kvl:M01 " + dir +
                          "/once.wav");
  ASSERT_EQ(tool.exitCode, 0) << tool.output;
  EXPECT_NE(tool.output.find("1500 frames, plays once as music"), std::string::npos) << tool.output;
  EXPECT_EQ(ReadWav(dir + "/once.wav")->samples, once->samples);

  // The music and the animation stream play it once, then silence, and the
  // ring keeps being pumped.
  auto playsOnceThenSilence = [&] {
    auto ring = mixer.Samples(SoundSystem::kMusic);
    ASSERT_EQ(ring.size(), 8000u);
    EXPECT_EQ(std::vector<int16_t>(ring.begin(), ring.begin() + 3000), once->samples);
    EXPECT_EQ(std::vector<int16_t>(ring.begin() + 3000, ring.end()), std::vector<int16_t>(5000, 0));
    for (int tick = 0; tick < 200; ++tick) {
      run->backend.clock.Advance(55);
      e.sound.PumpMusic();
    }
    EXPECT_TRUE(mixer.Exists(SoundSystem::kMusic));
    EXPECT_EQ(mixer.Samples(SoundSystem::kMusic), std::vector<int16_t>(8000, 0));
  };
  e.sound.SetMusic(1);
  playsOnceThenSilence();
  e.sound.StreamAnimationSound(dir + "/anim", 16, static_cast<int64_t>(oneByteLoop.size()));
  playsOnceThenSilence();

  // Cut one byte after its header: refused by all three.
  e.sound.SetMusic(2);
  EXPECT_FALSE(mixer.Exists(SoundSystem::kMusic));
  e.sound.StreamAnimationSound(dir + "/cut", 0, static_cast<int64_t>(cutShort.size()));
  EXPECT_FALSE(mixer.Exists(SoundSystem::kMusic));
  EXPECT_FALSE(DecodeAnimationSound(cutShort).ok());
  tool = test::RunCommand(std::string(KV_TOOL_PATH) + " wady decode --coding byte " + dir + "/cut " + dir + "/cut.wav");
  EXPECT_NE(tool.exitCode, 0);
  EXPECT_NE(tool.output.find("more than the member's codes can make"), std::string::npos) << tool.output;
}

}  // namespace
}  // namespace kv
