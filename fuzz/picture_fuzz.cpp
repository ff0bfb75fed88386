// Picture members from untrusted bytes: both decoders must give a picture or
// a reason, never read or write outside their buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/picture.h"

namespace {

void Check(const kv::Result<kv::Bitmap>& result) {
  if (result.ok() == !result.error().empty()) __builtin_trap();  // a picture, or a reason
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  Check(kv::DecodePackedPicture(bytes));
  Check(kv::DecodeJpeg(bytes));
  // Behind a start-of-image marker the same bytes reach libjpeg's parser
  // rather than the first check.
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
    std::vector<uint8_t> jpeg = {0xFF, 0xD8};
    jpeg.insert(jpeg.end(), data, data + size);
    Check(kv::DecodeJpeg(jpeg));
  }
  return 0;
}
