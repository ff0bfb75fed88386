// Self-voicing: what the narrator says, in which order and language, and
// where a voice or skipping keeps it quiet; the real speech sinks where the
// machine has them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/files.h"
#include "backends/headless/capturing_speech.h"
#include "base/wav.h"
#include "data/archive.h"
#include "ogg_encoder.h"
#include "platform/speech.h"
#include "backends/speech/espeak_speech.h"
#include "backends/speech/kana_readings.h"
#include "backends/speech/speechd_speech.h"
#include "script_test_support.h"

namespace kv {
namespace {

using test::ScriptRun;

// A window whose rows hold 20 bytes, so the first English line wraps inside
// a word.
constexpr const char* kConfig =
    "TXW_OFS_X:0\nTXW_OFS_Y:400\nTXW_SIZE_X:800\nTXW_SIZE_Y:200\n"
    "TX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\nTX_PITCH_Y:40\nMOJI_MAX_X:20\nMOJI_MAX_Y:4\n"
    "TX2_OFS_X:40\nTX2_OFS_Y:20\nTX2_PITCH_X:12\nTX2_PITCH_Y:36\nMOJI_MAX2_X:30\nMOJI_MAX2_Y:10\n";

// A second and a half of tone as the game's voice "V1".
void AddVoice(Engine& engine, const std::string& gameDir) {
  WavData tone;
  tone.channels = 1;
  tone.sampleRate = 22050;
  for (int i = 0; i < 33075; ++i) tone.samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.1)));
  std::vector<uint8_t> ogg;
  std::string error;
  ASSERT_TRUE(tool::EncodeOggVorbis(tone, ogg, error)) << error;
  WriteFileAtomically(gameDir + "/kv_ogg1.kvl", BuildArchive(ArchiveFormat::Media, {{"V1", ogg}}).value());
  engine.archives.OpenMediaIndexes(gameDir, "NULL", engine.config);
}

void RunUntil(ScriptRun& run, int64_t ms) {
  while (run.backend.clock.NowMs() < ms && !run.engine->closed()) {
    run.engine->ProcessMessages();
    run.engine->AppIdle();
  }
}

TEST(SelfVoicing, ReadsPagesSpeakerFirstAndOptionsAsThePointerReachesThemButNeverOverAVoice) {
  // Page 1 wraps "left" across two rows; page 2 is Japanese with a line wait
  // in it; page 3 has a voice; then a choice.
  ScriptRun run({{"main",
                  ">Aoi\nThe last ferry left an hour ago.\nSecond line.\n\\\n"
                  "\xe3\x82\x89\xe3\x81\x9b\xe3\x82\x93\xe3\x81\x8b\xe3\x81\x84\xe3\x81\xa0\xe3\x82\x93\n=\n"
                  "\xe3\x81\xae\xe3\x81\xbc\xe3\x81\xa3\xe3\x81\x9f\xe3\x80\x82\n\\\n"
                  "[cv V1]Hello with a voice.\n\\\n"
                  "*select\n{North\n!V001=1\n{South\n!V001=2\n}\n"}},
                kConfig, {},
                "100 key t\n"
                "2000 click 400 100\n4000 click 400 100\n6000 click 400 100\n9000 click 400 100\n"
                "9500 move 400 200\n9700 move 400 250\n9900 move 400 210\n");
  AddVoice(*run.engine, run.game.path());
  CapturingSpeechSink sink;
  run.engine->narrator.SetSink(&sink);
  RunUntil(run, 11000);

  EXPECT_EQ(sink.Utterances(),
            (std::vector<std::string>{"Self-voicing on.", "Aoi: The last ferry left an hour ago. Second line.",
                                      "\xe3\x82\x89\xe3\x81\x9b\xe3\x82\x93\xe3\x81\x8b\xe3\x81\x84\xe3\x81\xa0\xe3\x82\x93",
                                      "\xe3\x81\xae\xe3\x81\xbc\xe3\x81\xa3\xe3\x81\x9f\xe3\x80\x82", "North", "South",
                                      "North"}));
  // Japanese for the kana, English for the rest; the voice cut the speech
  // still going when it started.
  const auto at = std::find(sink.log.begin(), sink.log.end(),
                            "ja\t\xe3\x81\xae\xe3\x81\xbc\xe3\x81\xa3\xe3\x81\x9f\xe3\x80\x82");
  ASSERT_NE(at, sink.log.end());
  ASSERT_NE(at + 1, sink.log.end());
  EXPECT_EQ(*(at + 1), "stop");
  EXPECT_EQ(sink.log[0], "en\tSelf-voicing on.");
  // The key's choice is kept as the setting.
  EXPECT_EQ(run.store.ReadInteger("Software\\T", "t", "SelfVoicing", 0), 1);
}

TEST(SelfVoicing, TheKeyTurnsItOffAndNothingMoreIsSaid) {
  ScriptRun run({{"main", "One.\n\\\nTwo.\n\\\n"}}, kConfig, {}, "100 key t\n2000 key t\n2100 click 400 100\n");
  CapturingSpeechSink sink;
  run.engine->narrator.SetSink(&sink);
  RunUntil(run, 4000);
  EXPECT_EQ(sink.Utterances(), (std::vector<std::string>{"Self-voicing on.", "One.", "Self-voicing off."}));
  EXPECT_EQ(run.store.ReadInteger("Software\\T", "t", "SelfVoicing", 1), 0);
}

TEST(SelfVoicing, AutoModeTurnsThePageOnlyOnceTheSpeechHasEnded) {
  ScriptRun run({{"main", "!S026=1\nOne.\n\\\nTwo.\n\\\n"}}, kConfig, {}, "100 key t\n");
  CapturingSpeechSink sink;
  sink.speaking = true;
  run.engine->narrator.SetSink(&sink);
  RunUntil(run, 6000);
  EXPECT_EQ(sink.Utterances(), (std::vector<std::string>{"Self-voicing on.", "One."})) << "held by the speech";
  sink.speaking = false;
  RunUntil(run, 9000);
  EXPECT_EQ(sink.Utterances(), (std::vector<std::string>{"Self-voicing on.", "One.", "Two."}));
}

TEST(SelfVoicing, LanguageFromTheText) {
  const struct {
    const char* text;
    SpeechLanguage language;
  } cases[] = {
      {"The lamp room.", SpeechLanguage::English},
      {"\xe3\x81\x82", SpeechLanguage::Japanese},                      // hiragana
      {"Mina: \xe3\x82\xa2", SpeechLanguage::Japanese},                // katakana after Latin
      {"\xe7\x81\xaf\xe5\x8f\xb0", SpeechLanguage::Japanese},          // kanji alone
      {"\xef\xbc\xa1\xef\xbc\xa2\xe3\x80\x82", SpeechLanguage::English},  // full-width Latin and a full stop
      {"\xef\xbd\xb1", SpeechLanguage::Japanese},                      // half-width katakana
  };
  for (const auto& c : cases) EXPECT_EQ(SpeechLanguageOf(c.text), c.language) << c.text;
}

// Peak level of 16-bit samples.
int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

TEST(SpeechSinks, EspeakSpeaksBothLanguagesIntoItsBuffer) {
  auto espeak = EspeakSpeech::Open(EspeakSpeech::Output::Buffer);
  if (!espeak) GTEST_SKIP() << "espeak-ng has no voice data here";
  // One sink at a time: the library's state is the process's.
  EXPECT_EQ(EspeakSpeech::Open(EspeakSpeech::Output::Buffer), nullptr);
  espeak->Speak("The harbour lights came on.", SpeechLanguage::English);
  const size_t english = espeak->samples().size();
  espeak->Speak("\xe3\x81\x82\xe3\x81\x95\xe3\x81\xae\xe3\x81\x86\xe3\x81\xbf", SpeechLanguage::Japanese);
  const size_t both = espeak->samples().size();
  // At least half a second each, and sound, not silence.
  EXPECT_GT(english, static_cast<size_t>(espeak->sampleRate() / 2));
  EXPECT_GT(both - english, static_cast<size_t>(espeak->sampleRate() / 2));
  EXPECT_GT(Peak(espeak->samples()), 3000);
  // Markup in the text is read as text.
  EXPECT_EQ(EspeakSsml("a<b>&c", SpeechLanguage::English), "<speak xml:lang=\"en\">a&lt;b&gt;&amp;c</speak>");
  // Katakana go in as the hiragana of the same sound (the long-vowel mark stays).
  EXPECT_EQ(EspeakSsml("\xe3\x82\xac\xe3\x83\xbc", SpeechLanguage::Japanese),
            "<speak xml:lang=\"ja\">\xe3\x81\x8c\xe3\x83\xbc</speak>");
}

// espeak-ng's Japanese voice says "Chinese letter" for a kanji: the words of
// kanji go to it as their readings.
TEST(SpeechSinks, KanjiGoToEspeakAsTheirReadings) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // 港の灯りが、今夜も海を照らしている。
      {"\xe6\xb8\xaf\xe3\x81\xae\xe7\x81\xaf\xe3\x82\x8a\xe3\x81\x8c\xe3\x80\x81\xe4\xbb\x8a\xe5\xa4\x9c"
       "\xe3\x82\x82\xe6\xb5\xb7\xe3\x82\x92\xe7\x85\xa7\xe3\x82\x89\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x84"
       "\xe3\x82\x8b\xe3\x80\x82",
       // みなとのあかりが、こんやもうみをてらしている。
       "\xe3\x81\xbf\xe3\x81\xaa\xe3\x81\xa8\xe3\x81\xae\xe3\x81\x82\xe3\x81\x8b\xe3\x82\x8a\xe3\x81\x8c"
       "\xe3\x80\x81\xe3\x81\x93\xe3\x82\x93\xe3\x82\x84\xe3\x82\x82\xe3\x81\x86\xe3\x81\xbf\xe3\x82\x92"
       "\xe3\x81\xa6\xe3\x82\x89\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x84\xe3\x82\x8b\xe3\x80\x82"},
      // Kana, katakana and Latin letters pass unchanged.
      {"\xe3\x81\xae\xe3\x81\xbc\xe3\x81\xa3\xe3\x81\x9f", "\xe3\x81\xae\xe3\x81\xbc\xe3\x81\xa3\xe3\x81\x9f"},
      {"\xe3\x82\xab\xe3\x83\xa1\xe3\x83\xa9 OK", "\xe3\x82\xab\xe3\x83\xa1\xe3\x83\xa9 OK"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KanaReadings(c.in), c.out) << c.in;
}

TEST(SpeechSinks, SpeechDispatcherWhenItsDaemonRuns) {
  auto speechd = SpeechdSpeech::Connect();
  if (!speechd) GTEST_SKIP() << "no speech-dispatcher daemon";
  // Speaking until the daemon says the utterance ended.
  speechd->Speak("Self-voicing test.", SpeechLanguage::English);
  EXPECT_TRUE(speechd->Speaking());
  for (int i = 0; i < 200 && speechd->Speaking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(speechd->Speaking()) << "no end notice within ten seconds";
  speechd->Stop();
  EXPECT_FALSE(speechd->Speaking());
}

// The engine's command line: a headless run writes what was said as a log
// and, spoken by espeak-ng, as a WAV file.
TEST(SelfVoicing, HeadlessRunWritesTheSpeechLogAndRecording) {
  test::TempDir dir;
  test::MakeGame(dir / "game", {{"_config", "TITLE:T\nMAKER_REG:Software\\T\nGAME_ID:t\nMOJI_MAX_X:40\nMOJI_MAX_Y:4\n"},
                                {"main", "The harbour at dusk.\n\\\n"}});
  test::WriteText(dir / "events", "100 key t\n");
  const test::CommandResult r = test::RunCommand(std::string(KV_ENGINE_PATH) + " " + dir / "game" +
                                                 " --headless --run-ms 3000 --events " + dir / "events" +
                                                 " --config-dir " + dir / "cfg" + " --speech-log " + dir / "said" +
                                                 " --speech-wav " + dir / "said.wav");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(test::ReadText(dir / "said"), "en\tSelf-voicing on.\nstop\nen\tThe harbour at dusk.\n");
  const auto wav = ReadWav(dir / "said.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  EXPECT_EQ(wav->channels, 1);
  EXPECT_GT(wav->Frames(), static_cast<size_t>(wav->sampleRate));
  EXPECT_GT(Peak(wav->samples), 3000);
}

}  // namespace
}  // namespace kv
