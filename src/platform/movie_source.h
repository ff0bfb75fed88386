#pragma once
// Movie files for the stage, decoded by FFmpeg on a worker thread into a
// small queue of pictures already scaled into a box (aspect kept, black
// bars), and their sound, decoded whole when the file is opened, as 16-bit
// stereo at 44100 Hz. The engine asks for
// the picture due at a time; the answer waits for the worker only as long
// as it takes to decode up to that time, so a run on the virtual clock sees
// the same pictures every time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bitmap.h"

namespace kv {

class MovieSource {
 public:
  static constexpr int kSoundRate = 44100;

  virtual ~MovieSource() = default;
  // Nothing, with the reason in `error`, when the file cannot be played.
  static std::unique_ptr<MovieSource> Open(const std::string& path, int boxWidth, int boxHeight,
                                           std::string& error);

  // The last picture whose time is at or before `ms` from the start, box
  // sized. False while none is due yet.
  virtual bool PictureAt(int64_t ms, Bitmap& out) = 0;
  // True when every picture has been given out and none is due after `ms`.
  virtual bool EndedAt(int64_t ms) = 0;
  virtual bool HasSound() const = 0;
  // The whole sound (interleaved stereo), decoded before the first picture;
  // the first call takes it.
  virtual std::vector<int16_t> TakeSound() = 0;
  // The length the file declares, in ms (0 when it does not say).
  virtual int64_t DurationMs() const = 0;
};

}  // namespace kv
