// The checker over an untrusted script source: the first byte picks how the
// rest is read (a UTF-8 story script, a Shift-JIS one, or "_config"); every
// report names a line of the input and a column inside it, and the JSON and
// text forms are made without fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "data/script_loader.h"
#include "script_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool utf8 = mode != 1;
  // As the checker reads a folder: a source the code page cannot hold is
  // read with '?' in place of what it lacks.
  const kv::TextEncoding game932;
  auto converted = kv::tool::ScriptSourceToMember(
      source, utf8 ? kv::tool::SourceEncoding::Utf8 : kv::tool::SourceEncoding::Sjis, game932);
  std::vector<uint8_t> member =
      converted.ok() ? std::move(converted).value()
                     : kv::tool::ScriptSourceToMember(game932.FromUtf8(source), kv::tool::SourceEncoding::Sjis, game932)
                           .value();
  kv::MaskScript(member);

  kv::tool::GameFiles game;
  game.folder = "game";
  game.pictures.known = game.sounds.known = game.music.known = game.animations.known = true;
  game.pictures.names = {"AROOM", "BAOI", "MAOI"};
  kv::tool::CheckedScript script;
  script.name = mode == 2 ? "_config" : "main";
  script.file = "scripts/" + script.name + ".txt";
  script.text.assign(member.begin(), member.end());
  if (utf8) script.source = std::string(source);
  game.scripts.push_back(script);
  if (mode != 2) game.scripts.push_back({"_config", "scripts/_config.txt", std::string("MOJI_MAX_X:20\0MOJI_MAX_Y:3\0", 27), {}});

  const auto diagnostics = kv::tool::CheckGame(game);
  const int lines = static_cast<int>(kv::ScriptLines(script.text).size());
  for (const auto& d : diagnostics) {
    if (d.file == script.file && (d.line < 1 || d.line > lines || d.column < 0)) __builtin_trap();
    (void)kv::tool::FormatDiagnostic(d);
  }
  (void)kv::tool::DiagnosticsJson(diagnostics);
  return 0;
}
