// The sound encoders (WADY and Ogg Vorbis), kvtool's wady verb, and sounds
// in `kvtool build`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

#include "base/wav.h"
#include "data/archive.h"
#include "ogg_encoder.h"
#include "sound/ogg_clip.h"
#include "sound/wady.h"
#include "test_support.h"
#include "wady_encoder.h"

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;
using test::RunCommand;
using test::TempDir;
using test::WriteText;

const std::string kTool = KV_TOOL_PATH;
constexpr double kPi = 3.14159265358979;

// Builds a buffer of `frames * channels` interleaved samples, all zero after `resize`, so the same
// helper serves for silence, for an empty sound and as the base for the generators below.
WavData Wav(int channels, int rate, size_t frames) {
  WavData wav;
  wav.channels = channels;
  wav.sampleRate = rate;
  wav.samples.resize(frames * channels);
  return wav;
}

// Clamping before rounding makes loud sums saturate instead of wrapping: 40000.0 becomes 32767 and
// -50000.0 becomes -32768.
int16_t Clip(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// A minor chord, four harmonics a note, with light noise: typical music.
WavData Chord(int channels, int rate, double seconds, unsigned seed = 1) {
  // The frame count truncates `seconds * rate`; 2.0 s at 44100 Hz gives the 88200 frames the
  // header checks below expect.
  WavData wav = Wav(channels, rate, static_cast<size_t>(seconds * rate));
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 100.0);
  for (size_t i = 0; i < wav.Frames(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    // Three note frequencies, each with harmonics 1 to 4 at amplitude 1/h and phase offset h, so
    // one sample sums to at most about 6.25.
    for (double f : {220.0, 261.63, 329.63})
      for (int h = 1; h <= 4; ++h) v += std::sin(2 * kPi * f * h * t + h) / h;
    // Channel c is scaled by 3000 - 600c, so the right channel (2400) differs from the left; 6.25
    // * 3000 keeps the peak near 18750, well inside int16 before noise is added.
    for (int c = 0; c < channels; ++c) wav.samples[i * channels + c] = Clip(v * (3000 - 600 * c) + noise(rng));
  }
  return wav;
}

// Voiced stretches (a pulse train through two formants), hiss and silence.
WavData SpeechLike(int rate, double seconds, unsigned seed = 2) {
  WavData wav = Wav(1, rate, static_cast<size_t>(seconds * rate));
  std::mt19937 rng(seed);
  std::normal_distribution<double> hiss(0.0, 300.0);
  // Two resonators with pole radius 0.97, centred on 700 Hz and 1200 Hz; w1 and w2 are those
  // frequencies in radians per sample.
  const double r = 0.97, w1 = 2 * kPi * 700 / rate, w2 = 2 * kPi * 1200 / rate;
  double y1 = 0, y2 = 0, z1 = 0, z2 = 0, phase = 0;
  for (size_t i = 0; i < wav.Frames(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Pitch wobbles between 90 and 150 Hz at 0.7 Hz; phase counts periods, so its fractional part
    // is the position within one period.
    phase += (120 + 30 * std::sin(2 * kPi * 0.7 * t)) / rate;
    double source = 0;
    // Even quarter-seconds are voiced: a pulse of 8000 during the first 5% of each period. In odd
    // quarter-seconds the eighth-second index modulo 3 picks hiss when it is 1 and silence
    // otherwise, so 0.875 to 1.0 s hisses and 0.25 to 0.5 s is silent.
    if (static_cast<int>(t * 4) % 2 == 0) source = std::fmod(phase, 1.0) < 0.05 ? 8000 : 0;
    else if (static_cast<int>(t * 8) % 3 == 1) source = hiss(rng);
    // Two-pole recursion y[n] = x[n] + 2r cos(w1) y[n-1] - r^2 y[n-2]; y1 and y2 carry the last
    // two outputs between samples.
    const double y = source + 2 * r * std::cos(w1) * y1 - r * r * y2;
    y2 = y1, y1 = y;
    // A second resonator in cascade, fed a tenth of the first one's output.
    const double z = 0.1 * y + 2 * r * std::cos(w2) * z1 - r * r * z2;
    z2 = z1, z1 = z;
    // The resonators have a large gain, so the output is scaled by 0.05 and still clipped.
    wav.samples[i] = Clip(z * 0.05);
  }
  return wav;
}

// Uniform noise in [-level, level] at 22050 Hz; a level of 32768 drives many samples to the clip
// limits.
WavData Noise(int channels, size_t frames, double level, unsigned seed) {
  WavData wav = Wav(channels, 22050, frames);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-level, level);
  for (auto& s : wav.samples) s = Clip(u(rng));
  return wav;
}

// Parent folders are created first, so paths such as "ogm/M04.ogg" work in a fresh temporary
// directory. A failing ASSERT here returns only from this helper.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(WriteFileAtomically(path, bytes));
}

void WriteSourceWav(const std::string& path, const WavData& wav) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(WriteWav(path, wav));
}

// On a parse error this records a non-fatal failure and returns a default header, so later EXPECTs
// fail rather than dereference an error result.
WadyHeader HeaderOf(const Bytes& member) {
  auto header = ParseWadyHeader(member);
  EXPECT_TRUE(header.ok()) << header.error();
  return header.ok() ? *header : WadyHeader{};
}

// Yields nullopt both when the archive cannot be opened and when Lookup reports a negative
// position for the name.
std::optional<Bytes> Member(const std::string& archive, const std::string& name) {
  auto index = OpenArchiveIndex(archive, ArchiveFormat::Media);
  if (!index.ok()) return std::nullopt;
  const int position = index->Lookup(name);
  if (position < 0) return std::nullopt;
  return ReadMember(*index, position);
}

TEST(WadyEncoder, ByteDeltaKeepsMusicAbove35DbAndReportsWhatDecodes) {
  const WavData music = Chord(2, 44100, 2.0);
  // With no multiplier given, the encoder picks one itself and reports it in multiplierUsed.
  const auto encoded = tool::EncodeByteDelta(music, std::nullopt);
  ASSERT_TRUE(encoded.ok()) << encoded.error;
  std::printf("byte-delta, chord: multiplier %d, %.1f dB\n", encoded.multiplierUsed, encoded.snrDb);
  EXPECT_GE(encoded.snrDb, 35.0);

  const Result<DecodedSound> decoded = DecodeAnimationSound(encoded.member);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  // The reported SNR must equal one recomputed from the decoder's own output, so it describes what
  // actually plays.
  EXPECT_DOUBLE_EQ(tool::SnrDb(music.samples, decoded->samples), encoded.snrDb);
  ASSERT_EQ(decoded->samples.size(), music.samples.size());

  const WadyHeader h = HeaderOf(encoded.member);
  EXPECT_EQ(h.multiplier, encoded.multiplierUsed);
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.sampleRate, 44100u);
  // 2 s at 44100 Hz is 88200 frames; decoded size is 4 bytes a stereo frame, and byte-delta stores
  // one byte per sample, so 88200 * 2 bytes follow the 48-byte header.
  EXPECT_EQ(h.frames, 88200u);
  EXPECT_EQ(h.decodedSize, 88200u * 4);
  EXPECT_EQ(h.compressedLength, 88200u * 2);
  EXPECT_EQ(encoded.member.size(), 48u + 88200 * 2);
  EXPECT_EQ(h.loopStart, 0u);
  EXPECT_EQ(h.format.channels, 2);
  EXPECT_EQ(h.format.sampleRate, 44100);
}

// Each clip is encoded once with the searched multiplier and then with six fixed ones spanning the
// 1 to 255 range.
TEST(WadyEncoder, SearchedMultiplierBeatsFixedOnes) {
  // Short enough for the search to see every frame.
  for (const WavData& wav : {Chord(1, 22050, 1.5, 3), SpeechLike(22050, 1.5)}) {
    const auto searched = tool::EncodeByteDelta(wav, std::nullopt);
    ASSERT_TRUE(searched.ok()) << searched.error;
    for (int m : {1, 2, 5, 16, 64, 255}) {
      const auto fixed = tool::EncodeByteDelta(wav, m);
      ASSERT_TRUE(fixed.ok()) << fixed.error;
      // A fixed multiplier must be used as given, not replaced by the search.
      EXPECT_EQ(fixed.multiplierUsed, m);
      EXPECT_GE(searched.snrDb, fixed.snrDb) << "multiplier " << m << " against " << searched.multiplierUsed;
    }
  }
}

TEST(WadyEncoder, MusicLoopsBackWithTheStoredRunningValues) {
  const WavData music = Chord(2, 22050, 1.0, 4);
  // -1 means no loop and maps to frame 0; 22049 is the last frame of a 1.0 s clip at 22050 Hz.
  for (int64_t loop : {int64_t{-1}, int64_t{0}, int64_t{12345}, int64_t{22049}}) {
    SCOPED_TRACE(loop);
    const auto encoded = tool::EncodeByteDelta(music, 9, loop);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    const WadyHeader h = HeaderOf(encoded.member);
    const size_t frame = loop < 0 ? 0 : static_cast<size_t>(loop);
    // loopStart is a byte offset into the compressed data, one byte per sample, so 2 per stereo
    // frame: loop frame 12345 gives 24690.
    EXPECT_EQ(h.loopStart, frame * 2);
    // What the stream plays after looping is what it played the first time.
    const Result<DecodedSound> decodedOnce = DecodeAnimationSound(encoded.member);
    ASSERT_TRUE(decodedOnce.ok()) << decodedOnce.error();
    const DecodedSound& once = *decodedOnce;
    // Sized for the samples from the loop frame to the end.
    std::vector<int16_t> again(once.samples.size() - frame * 2);
    // The decoder restarts from the running left and right values stored in the header, not from
    // zero.
    int16_t left = h.loopLeft, right = h.loopRight;
    // Decoding resumes 48 + loopStart bytes into the member and must report every frame from the
    // loop point to the end, e.g. 22050 - 12345 = 9705.
    EXPECT_EQ(DecodeByteDelta(std::span(encoded.member).subspan(48 + h.loopStart), again, h.multiplier, left, right,
                              2, music.Frames()),
              music.Frames() - frame);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), once.samples.begin() + frame * 2));
  }
}

TEST(WadyEncoder, RampDeltaRoundTripsAtEveryLength) {
  struct Case {
    const char* name;
    WavData wav;
    double minimumDb;
  };
  // 301 frames are 300 codes: the decoder's reset falls before the first.
  for (const Case& c : std::vector<Case>{
           {"speech-like", SpeechLike(22050, 3.0), 25},
           {"chord, stereo", Chord(2, 44100, 1.0), 25},
           {"1 frame", Noise(1, 1, 20000, 5), 90},
           {"2 frames", Noise(2, 2, 20000, 6), 0},
           {"300 frames", Noise(1, 300, 8000, 7), 0},
           {"301 frames", Noise(2, 301, 8000, 8), 0},
           {"302 frames", Noise(1, 302, 8000, 9), 0},
           {"loud noise", Noise(2, 5000, 32768, 10), 0},
           {"silence", Wav(1, 22050, 10000), 0},
           {"no frames", Wav(2, 22050, 0), 0},
       }) {
    SCOPED_TRACE(c.name);
    const auto encoded = tool::EncodeRampDelta(c.wav);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    const Result<DecodedSound> decoded = DecodeEffect(encoded.member);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_EQ(decoded->samples.size(), c.wav.samples.size());
    EXPECT_EQ(decoded->format.channels, c.wav.channels);
    // Exact equality: the encoder's SNR must be computed from the same decoded samples as the
    // decoder's.
    EXPECT_EQ(tool::SnrDb(c.wav.samples, decoded->samples), encoded.snrDb);
    EXPECT_GE(encoded.snrDb, c.minimumDb);
    // compressedLength covers everything after the 48-byte header, for ramp-delta whose size
    // varies with the signal.
    EXPECT_EQ(HeaderOf(encoded.member).compressedLength, encoded.member.size() - 48);
    // Only the real-signal cases have a positive floor, and only they are printed.
    if (c.minimumDb > 0)
      std::printf("ramp-delta, %s: %.1f dB, %.2f bytes a sample\n", c.name, encoded.snrDb,
                  static_cast<double>(encoded.member.size()) / c.wav.samples.size());
  }
  // Ramps carry smooth stretches: silence takes a code per 256 samples.
  EXPECT_LT(tool::EncodeRampDelta(Wav(1, 22050, 10000)).member.size(), 48u + 10 + 300 + 100);
  // 3 s of mono speech is 66150 samples; the bound of 44100 bytes is two thirds of a byte per
  // sample.
  EXPECT_LT(tool::EncodeRampDelta(SpeechLike(22050, 3.0)).member.size(), 3 * 22050 * 2 / 3);
}

// Each case only needs its error to contain the expected phrase. Multipliers 0 and 256 fall
// outside 1 to 255, a loop at Frames() is past the last frame, and -2 is refused although -1 means
// no loop.
TEST(WadyEncoder, RefusesWhatTheFormatCannotHold) {
  const WavData surround = Wav(3, 22050, 100);
  const WavData stereo = Chord(2, 22050, 0.1);
  struct Case {
    const char* name;
    std::string error;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"byte, 3 channels", tool::EncodeByteDelta(surround, std::nullopt).error, "mono or stereo"},
           {"ramp, 3 channels", tool::EncodeRampDelta(surround).error, "mono or stereo"},
           {"multiplier 0", tool::EncodeByteDelta(stereo, 0).error, "multiplier"},
           {"multiplier 256", tool::EncodeByteDelta(stereo, 256).error, "multiplier"},
           {"loop at the end", tool::EncodeByteDelta(stereo, 1, static_cast<int64_t>(stereo.Frames())).error, "loop start"},
           {"loop before the start", tool::EncodeByteDelta(stereo, 1, -2).error, "loop start"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.error.find(c.expected), std::string::npos) << c.error;
  }
}

TEST(OggEncoder, EncodesWhatTheEngineDecodes) {
  for (const WavData& wav : {Chord(2, 44100, 1.0), SpeechLike(22050, 1.0)}) {
    SCOPED_TRACE(wav.channels);
    Bytes ogg;
    std::string error;
    ASSERT_TRUE(tool::EncodeOggVorbis(wav, ogg, error)) << error;
    Bytes again;
    // A second encoding of the same input must be byte-identical.
    ASSERT_TRUE(tool::EncodeOggVorbis(wav, again, error));
    EXPECT_EQ(again, ogg);  // reproducible builds
    const Result<OggClip> decodedClip = DecodeOggClip(ogg);
    ASSERT_TRUE(decodedClip.ok()) << decodedClip.error();
    const OggClip& clip = *decodedClip;
    EXPECT_EQ(clip.format.channels, wav.channels);
    EXPECT_EQ(clip.format.sampleRate, wav.sampleRate);
    // The engine drops trailing silence (and at least a frame) from longer clips.
    EXPECT_LE(clip.samples.size(), wav.samples.size());
    // At least 99% of the input samples must survive decoding.
    EXPECT_GE(clip.samples.size(), wav.samples.size() * 99 / 100);
    const double snr = tool::SnrDb(wav.samples, clip.samples);
    std::printf("Ogg Vorbis at 0.4, %d channels: %.1f dB, %zu bytes\n", wav.channels, snr, ogg.size());
    // A loose floor: lossy coding at this quality is only expected to resemble the input.
    EXPECT_GT(snr, 10.0);
  }
  Bytes ogg;
  std::string error;
  // The encoder must refuse three channels and an empty clip, each with its own message.
  EXPECT_FALSE(tool::EncodeOggVorbis(Wav(3, 22050, 100), ogg, error));
  EXPECT_NE(error.find("mono or stereo"), std::string::npos) << error;
  EXPECT_FALSE(tool::EncodeOggVorbis(Wav(1, 22050, 0), ogg, error));
  EXPECT_NE(error.find("no samples"), std::string::npos) << error;
}

TEST(WadyTool, EncodeThenDecodeThroughTheBinary) {
  TempDir dir;
  const WavData music = Chord(2, 22050, 1.0);
  WriteSourceWav(dir / "M01.wav", music);
  // Options given to the binary must yield exactly what the library produces with multiplier 12
  // and loop frame 100.
  auto r = RunCommand(kTool + " wady encode --coding byte --multiplier 12 --loop-start 100 " + (dir / "M01.wav") + " " +
                      (dir / "M01"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto expected = tool::EncodeByteDelta(music, 12, 100);
  char line[200];
  // The expected line uses the same %.1f rounding the tool prints.
  std::snprintf(line, sizeof line, "M01.wav: byte-delta, multiplier 12, %.1f dB, 22050 frames\n", expected.snrDb);
  EXPECT_EQ(r.output, line);
  EXPECT_EQ(*ReadWholeFile(dir / "M01"), expected.member);

  r = RunCommand(kTool + " wady decode --coding byte " + (dir / "M01") + " " + (dir / "back.wav"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The stored loop offset of 200 bytes is reported back as frame 100.
  EXPECT_EQ(r.output, (dir / "M01") + ": byte-delta, 2 channels, 22050 Hz, 22050 frames, loops from frame 100\n");
  Result<WavData> back = ReadWav(dir / "back.wav");
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->samples, DecodeAnimationSound(expected.member)->samples);
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->sampleRate, 22050);

  // Effects, decoded straight from an archive.
  const WavData effect = SpeechLike(22050, 0.5);
  WriteSourceWav(dir / "SEvoice.wav", effect);
  r = RunCommand(kTool + " wady encode --coding ramp " + (dir / "SEvoice.wav") + " " + (dir / "SEvoice"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto ramp = tool::EncodeRampDelta(effect);
  // 0.5 s at 22050 Hz is 11025 frames.
  std::snprintf(line, sizeof line, "SEvoice.wav: ramp-delta, %.1f dB, 11025 frames, %zu bytes\n", ramp.snrDb,
                ramp.member.size());
  EXPECT_EQ(r.output, line);
  auto built = BuildArchive(ArchiveFormat::Media, {{"SEvoice", *ReadWholeFile(dir / "SEvoice")}});
  WriteBytes(dir / "kv_se0.kvl", built.value());
  // "archive:member" reads straight from an archive; the lowercase "sevoice" still finds the
  // member stored as "SEvoice".
  r = RunCommand(kTool + " wady decode --coding ramp " + (dir / "kv_se0.kvl") + ":sevoice " + (dir / "se.wav"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  back = ReadWav(dir / "se.wav");
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->samples, DecodeEffect(ramp.member)->samples);
  EXPECT_EQ(back->channels, 1);
}

// Exit code 1 marks bad data and 2 a misuse of options. Each exit-1 case must print exactly one
// line, checked at the end of the loop.
TEST(WadyTool, BadInputGivesOneLineAndExitOne) {
  TempDir dir;
  WriteSourceWav(dir / "surround.wav", Wav(3, 22050, 10));
  WriteSourceWav(dir / "short.wav", Wav(1, 22050, 10));
  WriteText(dir / "junk", "this is no sound at all, not even close to one; it is just text");
  // A 10-byte member is shorter than the 48-byte header, hence "too short".
  WriteBytes(dir / "kv_se0.kvl", BuildArchive(ArchiveFormat::Media, {{"SE01", Bytes(10, 0)}}).value());
  struct Case {
    std::string arguments;
    int exitCode;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"decode --coding ramp " + (dir / "junk") + " " + (dir / "o.wav"), 1, "not a WADY sound"},
           {"decode --coding byte " + (dir / "missing") + " " + (dir / "o.wav"), 1, "cannot read"},
           {"decode --coding ramp " + (dir / "kv_se0.kvl") + ":SE02 " + (dir / "o.wav"), 1, "no member SE02"},
           {"decode --coding ramp " + (dir / "kv_se0.kvl") + ":SE01 " + (dir / "o.wav"), 1, "too short"},
           {"encode --coding byte " + (dir / "surround.wav") + " " + (dir / "o"), 1, "mono or stereo"},
           {"encode --coding ramp " + (dir / "junk") + " " + (dir / "o"), 1, "not a RIFF WAVE"},
           {"encode --coding byte --loop-start 10 " + (dir / "short.wav") + " " + (dir / "o"), 1, "loop start"},
           {"encode " + (dir / "short.wav") + " " + (dir / "o"), 2, "--coding"},
           {"encode --coding ramp --multiplier 4 " + (dir / "short.wav") + " " + (dir / "o"), 2, "byte-delta"},
           {"encode --coding byte --multiplier 0 " + (dir / "short.wav") + " " + (dir / "o"), 2, "1 to 255"},
           {"transcode", 2, "decode or encode"},
       }) {
    SCOPED_TRACE(c.arguments);
    auto r = RunCommand(kTool + " wady " + c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    EXPECT_TRUE(c.exitCode != 1 || std::count(r.output.begin(), r.output.end(), '\n') == 1) << r.output;
  }
  // No failed encode may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "o"));
}

TEST(WadyTool, BuildPacksSoundsByFolder) {
  TempDir src, out;
  // The build also needs a script; each sound folder feeds its own archive.
  WriteText(src / "scripts/main.txt", ":start\n*end\n");
  const WavData knock = Noise(1, 3000, 8000, 11), waves = SpeechLike(22050, 0.5), theme = Chord(2, 22050, 1.0),
                voice = SpeechLike(22050, 0.8, 3);
  WriteSourceWav(src / "se/SEknock.wav", knock);
  WriteSourceWav(src / "seloop/SEwaves.wav", waves);
  WriteSourceWav(src / "bgm/M01.wav", theme);
  // Lowercase name, uppercase extension, a leading space and CRLF: the loop file still sets loop
  // frame 4410 for M01.
  WriteText(src / "bgm/m01.LOOP", " 4410\r\n");
  WriteSourceWav(src / "bgm/M02.wav", theme);
  WriteSourceWav(src / "ogm/M03.wav", theme);
  WriteSourceWav(src / "voice/V001.wav", voice);
  Bytes ogg;
  std::string error;
  // A low-quality Ogg written as source files; these must be stored unchanged, unlike the encoded
  // WAVs.
  ASSERT_TRUE(tool::EncodeOggVorbis(voice, ogg, error, 0.1f)) << error;
  WriteBytes(src / "ogm/M04.ogg", ogg);
  WriteBytes(src / "voice/V002.OGG", ogg);
  // A stray non-sound file; kv_ogg1.kvl must still hold just the two voices.
  WriteText(src / "voice/.DS_Store", "x");

  auto r = RunCommand(kTool + " build --force " + src.path() + " " + out.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;

  // Member names are stored uppercase, and effects from se/ must match the library's ramp-delta
  // bytes exactly.
  auto knockMember = Member(out / "kv_se0.kvl", "SEKNOCK");
  ASSERT_TRUE(knockMember);
  EXPECT_EQ(*knockMember, tool::EncodeRampDelta(knock).member);
  auto wavesMember = Member(out / "kv_se2.kvl", "SEWAVES");
  ASSERT_TRUE(wavesMember);
  // Looping effects are compared by decoded samples, not bytes.
  EXPECT_EQ(DecodeEffect(*wavesMember)->samples, DecodeEffect(tool::EncodeRampDelta(waves).member)->samples);

  auto m01 = Member(out / "kv_bgm.kvl", "M01"), m02 = Member(out / "kv_bgm.kvl", "M02");
  ASSERT_TRUE(m01 && m02);
  // 4410 frames of stereo give loopStart 8820 bytes; M02 has no loop file and starts its loop at
  // 0.
  EXPECT_EQ(*m01, tool::EncodeByteDelta(theme, std::nullopt, 4410).member);
  EXPECT_EQ(HeaderOf(*m01).loopStart, 4410u * 2);
  EXPECT_EQ(HeaderOf(*m02).loopStart, 0u);
  EXPECT_GE(tool::SnrDb(theme.samples, DecodeAnimationSound(*m02)->samples), 35.0);

  // stored marks the .ogg sources, which must come out byte-identical; .wav sources are encoded
  // and only need to decode.
  for (const auto& [archive, name, stored] : std::vector<std::tuple<std::string, std::string, bool>>{
           {"kv_ogm.kvl", "M03", false}, {"kv_ogm.kvl", "M04", true}, {"kv_ogg1.kvl", "V001", false},
           {"kv_ogg1.kvl", "V002", true}}) {
    SCOPED_TRACE(name);
    auto member = Member(out / archive, name);
    ASSERT_TRUE(member);
    EXPECT_TRUE(!stored || *member == ogg);
    EXPECT_TRUE(DecodeOggClip(*member).ok());
  }
  EXPECT_EQ(OpenArchiveIndex(out / "kv_ogg1.kvl", ArchiveFormat::Media)->count, 2);
  // No source folder here fills kv_se1.kvl, so it must not be written.
  EXPECT_FALSE(std::filesystem::exists(out / "kv_se1.kvl"));
}

TEST(WadyTool, BuildRefusesBadSoundSources) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // text files; "WAV" makes a short sound
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"loop without music", {{"bgm/M01.loop", "0"}}, "bgm/M01.loop: no piece of music"},
           {"loop not a number", {{"bgm/M01.wav", "WAV"}, {"bgm/M01.loop", "4k"}}, "bgm/M01.loop: the loop start"},
           {"loop past the end", {{"bgm/M01.wav", "WAV"}, {"bgm/M01.loop", "100"}}, "bgm/M01.wav: loop start 100"},
           {"effect not a WAV", {{"se/SE01.ogg", "x"}}, "se/SE01.ogg: effects must be .wav"},
           {"music not a WAV", {{"bgm/M01.mp3", "x"}}, "bgm/M01.mp3: music must be .wav"},
           {"voice in another format", {{"voice/V001.flac", "x"}}, "voice/V001.flac: sounds here must be .ogg or .wav"},
           {"two voices of one name", {{"voice/V001.wav", "WAV"}, {"voice/v001.ogg", "x"}}, "another sound"},
           {"broken Ogg", {{"ogm/M02.ogg", "OggS but not really"}}, "ogm/M02.ogg: not an Ogg Vorbis stream"},
           {"broken WAV", {{"seloop/SE02.wav", "RIFF"}}, "seloop/SE02.wav: not a RIFF WAVE"},
       }) {
    SCOPED_TRACE(c.name);
    TempDir src, out;
    // Fresh directories with a minimal script each time, so the case's sound files are what
    // changes.
    WriteText(src / "scripts/main.txt", "*end\n");
    for (const auto& [file, text] : c.files) {
      if (text == "WAV") {
        // "WAV" writes 100 frames of quiet noise, so a loop start of 100 falls at the end and is
        // refused.
        WriteSourceWav(src / file, Noise(1, 100, 1000, 1));
      } else {
        WriteText(src / file, text);
      }
    }
    std::string error;
    // BuildGame runs in-process and reports the offending source path in error.
    EXPECT_FALSE(tool::BuildGame(src.path(), out.path(), error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kv
