// kvtool's inputs from untrusted bytes: WAV files, PNG files and script
// sources must convert or be refused with a reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/wav.h"
#include "picture_encoder.h"
#include "script_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);

  kv::Result<kv::WavData> wav = kv::ParseWav(bytes);
  if (!wav.ok() && wav.error().empty()) __builtin_trap();

  kv::Result<kv::Bitmap> png = kv::tool::ParsePng(bytes);
  if (!png.ok() && png.error().empty()) __builtin_trap();
  if (png.ok() && png->Width() * png->Height() <= 64 * 64) {
    const auto packed = kv::tool::EncodePackedPicture(*png, true, true);
    (void)packed;
  }

  // Script sources: the text as it would be in a UTF-8 and a Shift-JIS file,
  // stored and read back. (A stored line ending in CR cannot come back
  // exactly, since a source line end drops one, so only safety is checked.)
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto encoding : {kv::tool::SourceEncoding::Utf8, kv::tool::SourceEncoding::Sjis}) {
    const auto member = kv::tool::ScriptSourceToMember(text, encoding);
    if (!member.ok()) {
      if (member.error().empty()) __builtin_trap();
      continue;
    }
    (void)kv::tool::ScriptSourceToMember(kv::tool::ScriptMemberToSource(*member, encoding), encoding);
  }
  return 0;
}
