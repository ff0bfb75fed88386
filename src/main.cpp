// kvengine: plays a game from the folder holding its kv_*.kvl archives.

#include <filesystem>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "base/diag.h"
#include "backends/headless/capturing_speech.h"
#include "base/files.h"
#include "base/numbers.h"
#include "base/png.h"
#include "base/version.h"
#include "base/wav.h"
#include "dev_session.h"
#include "backends/headless/headless_backend.h"
#include "backends/ini_settings_store.h"
#include "backends/instance_lock.h"
#include "backends/session_recorder.h"
#include "backends/terminate_signal.h"
#include "backends/sdl/sdl_backend.h"
#include "backends/speech/espeak_speech.h"
#include "backends/speech/system_speech.h"
#include "shell/engine.h"
#include "shell/game_folder.h"
#include "shell/runner.h"
#include "shell/state_dump.h"

namespace {

// Printed by --help and after every command-line error.
const char kUsage[] =
    "usage: kvengine [GAME_DIR] [options]\n"
    "  GAME_DIR              the game's folder, or its kv_data.kvl; without one the game in\n"
    "                        the current folder, else the demo installed with the engine\n"
    "  --headless            run without a window or sound card, on a virtual clock\n"
    "  --run-ms N            stop after N ms of (virtual) time\n"
    "  --events FILE         timed input for headless runs (or a recorded session)\n"
    "  --record FILE         record the session in the window, for --headless --events FILE\n"
    "  --dev [SRC_DIR]       developer mode: the overlay open at start (the ` key opens and\n"
    "                        closes it); with SRC_DIR play the game from its sources,\n"
    "                        rebuilt and reloaded whenever a file in them changes\n"
    "  --dump-state FILE     write the engine state as JSON when the run ends\n"
    "  --dump-frame FILE     write the stage as PNG when the run ends\n"
    "  --dump-audio FILE     write everything the run played as WAV (headless)\n"
    "  --speech-log FILE     write what self-voicing said, a line each (headless)\n"
    "  --speech-wav FILE     write what self-voicing said, spoken by espeak-ng, as WAV (headless)\n"
    "  --config-dir DIR      where the player's settings live\n"
    "  --save-dir DIR        where saved games live\n"
    "  --load N              load saved game N (1-99; 99 is the quick save) right after start\n"
    "  --seed N              random generator seed\n"
    "  --trace               print script lines and engine diagnostics to stderr\n"
    "  --trace-step          with --trace: run one script line per click\n"
    "  -h, --help            print this help and exit\n"
    "  --version             print the version and exit\n";

// runMs -1 means no limit yet (a recorded session may supply one); loadSlot stays 0 unless --load
// gives 1 to 99.
struct CommandLine {
  std::optional<std::string> gameDir;
  bool headless = false;
  int64_t runMs = -1;
  std::string eventsFile, recordFile, dumpState, dumpFrame, dumpAudio, configDir, saveDir;
  std::string speechLog, speechWav;
  bool dev = false;
  std::string devSource;
  std::optional<uint32_t> seed;
  int64_t loadSlot = 0;
  bool trace = false;
  bool traceStep = false;
};

// Returns false with `error` set on the first bad argument; --help and --version print and exit
// the process from inside the loop.
bool Parse(int argc, char** argv, CommandLine& cl, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument as this option's value, advancing `i` past it.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // The value must parse strictly as an integer no smaller than `min`.
    auto number = [&](int64_t& out, int64_t min) {
      std::string text;
      if (!value(text)) return false;
      auto n = kv::ParseStrictInt(text);
      if (!n || *n < min) {
        error = arg + ": bad number \"" + text + "\"";
        return false;
      }
      out = *n;
      return true;
    };
    if (arg == "--headless") {
      cl.headless = true;
    } else if (arg == "--trace") {
      cl.trace = true;
    } else if (arg == "--trace-step") {
      cl.traceStep = true;
    } else if (arg == "--run-ms") {
      if (!number(cl.runMs, 0)) return false;
    } else if (arg == "--seed") {
      int64_t seed = 0;
      // Negative seeds are accepted and wrap on the cast to uint32_t: --seed -1 becomes
      // 4294967295.
      if (!number(seed, INT32_MIN)) return false;
      cl.seed = static_cast<uint32_t>(seed);
    } else if (arg == "--events") {
      if (!value(cl.eventsFile)) return false;
    } else if (arg == "--dev") {
      cl.dev = true;
      std::error_code ec;
      // The folder after --dev is taken only when it does not start with '-' and holds a "scripts"
      // directory; otherwise it stays for the next pass, where it may become the game folder.
      if (i + 1 < argc && argv[i + 1][0] != '-' && std::filesystem::is_directory(std::string(argv[i + 1]) + "/scripts", ec))
        cl.devSource = argv[++i];
    } else if (arg == "--record") {
      if (!value(cl.recordFile)) return false;
    } else if (arg == "--dump-state") {
      if (!value(cl.dumpState)) return false;
    } else if (arg == "--dump-frame") {
      if (!value(cl.dumpFrame)) return false;
    } else if (arg == "--dump-audio") {
      if (!value(cl.dumpAudio)) return false;
    } else if (arg == "--speech-log") {
      if (!value(cl.speechLog)) return false;
    } else if (arg == "--speech-wav") {
      if (!value(cl.speechWav)) return false;
    } else if (arg == "--config-dir") {
      if (!value(cl.configDir)) return false;
    } else if (arg == "--save-dir") {
      if (!value(cl.saveDir)) return false;
    } else if (arg == "--load") {
      // Slot 0 is refused by the minimum of 1, anything above 99 by the check below.
      if (!number(cl.loadSlot, 1)) return false;
      if (cl.loadSlot > 99) {
        error = "--load: slots are 1 to 99";
        return false;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("kvengine %s\n", kv::kVersion);
      std::exit(0);
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (!cl.gameDir) {
      cl.gameDir = arg;
    } else {
      error = "more than one game folder given";
      return false;
    }
  }
  return true;
}

// Writes the bytes of `text` unchanged, returning whether WriteFileAtomically succeeded.
bool WriteText(const std::string& path, const std::string& text) {
  return kv::WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

// Before main, before even the libraries' initialisers: a termination
// signal is held from here until main installs its handlers.
extern "C" void BlockTerminateSignalsBeforeMain(int, char**, char**) { kv::BlockTerminateSignals(); }
// A pointer placed in ELF's .preinit_array is called with argc, argv and envp before any
// constructor runs; `used` keeps the linker from discarding it as unreferenced.
__attribute__((section(".preinit_array"), used)) void (*const kBlockTerminateSignalsBeforeMain)(int, char**, char**) =
    &BlockTerminateSignalsBeforeMain;

// Exit codes: 2 for a bad command line or input file, 1 when the game cannot start, 3 when the run
// ended with 0 but a requested dump file could not be written.
int main(int argc, char** argv) {
  // First of all: a termination signal from now on ends the engine in order.
  kv::InstallTerminateHandlersAtStart();
  CommandLine cl;
  std::string error;
  if (!Parse(argc, argv, cl, error)) {
    std::fprintf(stderr, "kvengine: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // Without --trace no sink is installed here, so diagnostics are not printed.
  if (cl.trace) kv::SetDiagnosticSink([](std::string_view m) { std::fprintf(stderr, "%.*s\n", int(m.size()), m.data()); });

  // A headless run is the replay of a recording, so recording in it is refused before anything is
  // opened.
  if (cl.headless && !cl.recordFile.empty()) {
    std::fprintf(stderr, "kvengine: --record records a session in the window; a headless run is its replay\n");
    return 2;
  }
  kv::EventScript events;
  // The events file is read and parsed before any backend exists, so a bad file ends the run with
  // 2 and nothing started.
  if (!cl.eventsFile.empty()) {
    auto bytes = kv::ReadWholeFile(cl.eventsFile);
    if (!bytes) {
      std::fprintf(stderr, "kvengine: cannot read %s\n", cl.eventsFile.c_str());
      return 2;
    }
    auto parsed = kv::ParseEventScriptFile(std::string(bytes->begin(), bytes->end()));
    if (!parsed.ok()) {
      std::fprintf(stderr, "kvengine: %s: %s\n", cl.eventsFile.c_str(), parsed.error().c_str());
      return 2;
    }
    events = std::move(parsed).value();
  }

  // An empty --config-dir means the store's default root.
  kv::IniSettingsStore iniStore(cl.configDir.empty() ? kv::IniSettingsStore::DefaultRoot() : cl.configDir);
  kv::SettingsStore* storeUsed = &iniStore;
  // A recorded session replays with its own settings, held in memory.
  kv::MemorySettingsStore recordedSettings;
  // Settings carried by the events file replace the player's settings file entirely for this run.
  if (!events.settings.empty()) {
    for (const kv::RecordedSetting& s : events.settings) recordedSettings.Write(s.key, s.section, s.name, s.value);
    storeUsed = &recordedSettings;
  }
  // Values from the command line win; the recorded seed and end time are used only when none was
  // given.
  if (!cl.seed && events.seed) cl.seed = events.seed;
  if (cl.runMs < 0 && events.endMs) cl.runMs = *events.endMs;
  kv::SessionRecorder recorder;
  std::optional<kv::RecordingSettingsStore> recordingStore;
  // A recording needs a known seed to be replayable, so one is drawn from std::random_device when
  // none was given; the recording store wraps whichever store was chosen above.
  if (!cl.recordFile.empty()) {
    if (!cl.seed) cl.seed = std::random_device{}();
    if (!recorder.Open(cl.recordFile, *cl.seed, &error)) {
      std::fprintf(stderr, "kvengine: --record: %s\n", error.c_str());
      return 2;
    }
    recordingStore.emplace(*storeUsed, recorder);
    storeUsed = &*recordingStore;
  }
  kv::SettingsStore& store = *storeUsed;
  kv::EngineOptions options;
  {
    std::error_code ec;
    // /proc/self/exe names the running binary; if it cannot be resolved, argv[0] made absolute is
    // used instead.
    std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) program = std::filesystem::absolute(argv[0], ec);
    options.programDir = program.parent_path().string();
  }
  options.gameDir = kv::ChooseGameFolder(cl.gameDir, options.programDir);
  // A game played from its sources runs from a build in the cache.
  std::optional<kv::tool::DevSession> dev;
  std::function<void()> betweenTicks;
  // Starting from sources replaces the chosen game folder with the build's folder; a failed start
  // ends with 1.
  if (!cl.devSource.empty()) {
    dev.emplace();
    dev->onReport = [](const std::string& what) { std::fprintf(stderr, "kvengine: --dev: %s\n", what.c_str()); };
    if (!dev->Start(cl.devSource, kv::tool::DevSession::DefaultCacheDir(cl.devSource), error)) {
      std::fprintf(stderr, "kvengine: --dev: %s\n", error.c_str());
      return 1;
    }
    options.gameDir = dev->gameDir();
  }
  options.saveDir = cl.saveDir;
  options.loadSlot = static_cast<int>(cl.loadSlot);
  options.seed = cl.seed;
  // --trace-step alone has no effect.
  options.traceStep = cl.trace && cl.traceStep;
  options.developer = cl.dev;

  int exitCode = 0;
  if (cl.headless) {
    // Headless runs take no instance lock, so tests can run side by side.
    kv::HeadlessBackend backend(std::move(events.events), cl.trace);
    backend.events.SetKeysTypeCharacters(events.keysTypeCharacters);
    // Capture must start before the engine runs, or the first sounds would be missing from the
    // WAV.
    if (!cl.dumpAudio.empty()) backend.audio.StartCapture();
    backend.dialogs.SetRunEnd(cl.runMs);
    kv::Platform platform{backend.clock, backend.display, backend.events, backend.audio, backend.dialogs, store};
    // Self-voicing speaks into a log and a recording, when asked for.
    kv::CapturingSpeechSink speechLog;
    std::unique_ptr<kv::EspeakSpeech> speechWav;
    kv::SpeechFanOut speech;
    // When neither speech output is asked for, platform.speech is left as the Platform built it.
    if (!cl.speechLog.empty()) speech.Add(speechLog);
    if (!cl.speechWav.empty()) {
      speechWav = kv::EspeakSpeech::Open(kv::EspeakSpeech::Output::Buffer);
      if (!speechWav) {
        std::fprintf(stderr, "kvengine: --speech-wav: espeak-ng cannot start\n");
        return 2;
      }
      speech.Add(*speechWav);
    }
    if (!speech.empty()) platform.speech = &speech;
    kv::Engine engine(platform, options);
    // Captures the engine by reference; it is only called inside RunEngine, while `engine` is
    // alive.
    if (dev) betweenTicks = [&] { dev->Poll(engine, backend.clock.NowMs()); };
    // The frame is the one showing when the run's time is up, even when a
    // long operation (an animation, a movie) holds the engine past it.
    std::optional<kv::Bitmap> frameAtEnd;
    if (cl.runMs >= 0) {
      // The previous onAdvance handler is copied into the lambda and still called; the frame is
      // taken the first time the virtual clock reaches runMs.
      backend.clock.onAdvance = [&, chained = backend.clock.onAdvance](int64_t from, int64_t to) {
        if (!frameAtEnd && to >= cl.runMs) frameAtEnd = backend.display.frame();
        if (chained) chained(from, to);
      };
    }
    exitCode = kv::RunEngine(engine, cl.runMs, betweenTicks);
    if (!cl.dumpState.empty() && !WriteText(cl.dumpState, kv::DumpStateJson(engine))) {
      std::fprintf(stderr, "kvengine: cannot write %s\n", cl.dumpState.c_str());
      // Keeps the run's own non-zero code; 3 only replaces a 0.
      exitCode = exitCode ? exitCode : 3;
    }
    // When the run never reached runMs (or had no limit), the frame showing at the end is written
    // instead.
    if (!cl.dumpFrame.empty() && !kv::WritePng(cl.dumpFrame, frameAtEnd ? *frameAtEnd : backend.display.frame())) {
      std::fprintf(stderr, "kvengine: cannot write %s\n", cl.dumpFrame.c_str());
      exitCode = exitCode ? exitCode : 3;
    }
    if (!cl.dumpAudio.empty() &&
        !kv::WriteWav(cl.dumpAudio, kv::WavData{2, kv::HeadlessAudio::kRate, backend.audio.captured()})) {
      std::fprintf(stderr, "kvengine: cannot write %s\n", cl.dumpAudio.c_str());
      exitCode = exitCode ? exitCode : 3;
    }
    if (!cl.speechLog.empty()) {
      std::string text;
      // Every spoken line ends with a newline, including the last.
      for (const std::string& line : speechLog.log) text += line + "\n";
      if (!WriteText(cl.speechLog, text)) {
        std::fprintf(stderr, "kvengine: cannot write %s\n", cl.speechLog.c_str());
        exitCode = exitCode ? exitCode : 3;
      }
    }
    // espeak's output is written as mono at its own sample rate.
    if (speechWav && !kv::WriteWav(cl.speechWav, kv::WavData{1, speechWav->sampleRate(), speechWav->samples()})) {
      std::fprintf(stderr, "kvengine: cannot write %s\n", cl.speechWav.c_str());
      exitCode = exitCode ? exitCode : 3;
    }
    return exitCode;
  }

  // No display, no window: said at once, before the lock is taken.
  if (!kv::SdlBackend::DisplayAvailable(&error)) {
    std::fprintf(stderr, "kvengine: %s\n", error.c_str());
    return 1;
  }
  // Only one windowed kvengine runs at a time; the lock is held until `lock` goes out of scope
  // when main returns.
  kv::InstanceLock lock;
  if (!lock.Acquire()) {
    std::fprintf(stderr, "kvengine: another kvengine is already running (it holds %s)\n",
                 kv::InstanceLock::LockPath().c_str());
    return 1;
  }
  // The renderer the player insists on, if any (KV_RENDERER comes first).
  const std::string renderer = store.ReadString("kvengine", "Display", "Renderer", "");
  const kv::ScaleFilter filter = kv::ScaleFilterNamed(store.ReadString("kvengine", "Display", "ScaleFilter", ""));
  // The recorder is handed to the backend only when --record opened it.
  auto backend = kv::SdlBackend::Create(&error, renderer, filter, kv::ReadWindowGeometry(store),
                                        recorder.isOpen() ? &recorder : nullptr);
  if (!backend) {
    std::fprintf(stderr, "kvengine: %s\n", error.c_str());
    return 1;
  }
  kv::Platform platform{backend->clock(), backend->display(), backend->events(), backend->audio(),
                        backend->dialogs(), store};
  kv::SystemSpeech speech;
  platform.speech = &speech;
  kv::Engine engine(platform, options);
  if (dev) betweenTicks = [&] { dev->Poll(engine, backend->clock().NowMs()); };
  exitCode = kv::RunEngine(engine, cl.runMs, betweenTicks);
  // Finishes the recording with the clock's final time, then saves the window geometry through the
  // same store, so a recorded or in-memory store receives it too.
  recorder.Finish(backend->clock().NowMs());
  kv::WriteWindowGeometry(store, backend->geometry());
  if (!cl.dumpState.empty()) WriteText(cl.dumpState, kv::DumpStateJson(engine));
  return exitCode;
}
