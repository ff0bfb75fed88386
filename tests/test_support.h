#pragma once
// Shared helpers for tests: temporary folders, tiny games built with the
// tool library, and running the real binaries.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/files.h"
#include "game_builder.h"
#include "base/bitmap.h"

namespace kv::test {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kvtest-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

inline std::string ReadText(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Text with its newlines turned into NULs: the lines of a script buffer.
inline std::string NulLines(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\0';
  return text;
}

// Builds a game folder from UTF-8 script sources (name -> text).
inline void MakeGame(const std::string& gameDir, const std::map<std::string, std::string>& scripts) {
  TempDir src;
  for (const auto& [name, text] : scripts) WriteText(src / ("scripts/" + name + ".txt"), text);
  std::string error;
  if (!tool::BuildGame(src.path(), gameDir, error)) {
    std::fprintf(stderr, "MakeGame: %s\n", error.c_str());
    std::abort();
  }
}

#ifdef KV_DEMO_DIR
// The demo's staged sources with "main" replaced, built into a game folder:
// a test starts the demo where it needs to, however the story before changes.
inline void BuildDemoWithMain(const std::string& gameDir, const std::string& main) {
  TempDir src;
  std::filesystem::copy(std::filesystem::path(KV_DEMO_DIR).parent_path() / "demo-src", src.path(),
                        std::filesystem::copy_options::recursive);
  WriteText(src / "scripts/main.txt", main);
  std::string error;
  if (!tool::BuildGame(src.path(), gameDir, error)) {
    std::fprintf(stderr, "BuildDemoWithMain: %s\n", error.c_str());
    std::abort();
  }
}
#endif

// Packs pictures into the game's kv_gra.kvl (replacing it).
void AddPictures(const std::string& gameDir, const std::map<std::string, Bitmap>& pictures);

// Lines as a script buffer holds them, each ended by a NUL.
inline std::string NulLines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + '\0';
  return out;
}

// A bitmap of one colour (0x00BBGGRR).
inline Bitmap Solid(int width, int height, uint32_t colour) {
  Bitmap b(width, height);
  b.Fill(colour);
  return b;
}

// The pixel at (x, y) as 0x00BBGGRR.
inline uint32_t PixelAt(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + x * 3;
  return p[2] | p[1] << 8 | p[0] << 16;
}

// Collects the engine's diagnostics while alive.
class CapturedDiagnostics {
 public:
  CapturedDiagnostics() {
    SetDiagnosticSink([this](std::string_view message) { messages.emplace_back(message); });
  }
  ~CapturedDiagnostics() { SetDiagnosticSink(nullptr); }
  CapturedDiagnostics(const CapturedDiagnostics&) = delete;
  CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;
  std::vector<std::string> messages;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace kv::test
