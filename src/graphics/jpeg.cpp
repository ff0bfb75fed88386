// JPEG pictures (kv_gjp.kvl), decoded with libjpeg-turbo straight into
// bitmap rows in blue, green, red order.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "graphics/picture.h"

namespace kv {

namespace {

// Progressive files may carry any number of scans; real pictures have a
// handful, so many more means damage (and would only cost time).
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  manager->base.format_message(info, manager->message);
  std::longjmp(manager->escape, 1);
}

// Warnings are tolerated, except data that ends early: libjpeg would pad it
// with grey and call the picture whole.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnError(info);
}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "more than %d scans", kMaxScans);
    std::longjmp(manager->escape, 1);
  }
}

// Decodes into `out`, which lives outside this frame so that nothing here
// needs to survive the jump back from an error. Returns nullptr or the
// reason, kept in `manager`.
const char* DecodeInto(std::span<const uint8_t> data, Bitmap& out, ErrorManager& manager) {
  jpeg_decompress_struct info;
  jpeg_progress_mgr progress;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = OnError;
  manager.base.emit_message = OnMessage;
  if (setjmp(manager.escape)) {
    jpeg_destroy_decompress(&info);
    return manager.message;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = OnProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  const uint64_t bytes = static_cast<uint64_t>(info.image_width) * info.image_height * 3;
  if (bytes > kMaxPictureBytes) {
    std::snprintf(manager.message, sizeof manager.message, "JPEG of %ux%u is implausibly large", info.image_width,
                  info.image_height);
    jpeg_destroy_decompress(&info);
    return manager.message;
  }
  info.out_color_space = JCS_EXT_BGR;  // grey pictures become grey BGR
  jpeg_start_decompress(&info);
  out.Resize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.Row(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return nullptr;
}

}  // namespace

Result<Bitmap> DecodeJpeg(std::span<const uint8_t> member) {
  if (member.size() < 2 || member[0] != 0xFF || member[1] != 0xD8) {
    return Result<Bitmap>::Fail("not a JPEG file");
  }
  ErrorManager manager;
  manager.message[0] = '\0';
  Bitmap bitmap;
  if (const char* error = DecodeInto(member, bitmap, manager)) {
    return Result<Bitmap>::Fail(std::string("JPEG: ") + error);
  }
  return bitmap;
}

}  // namespace kv
