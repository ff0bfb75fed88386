#pragma once
// The sound output. The engine's mixer is an AudioSource; the device pulls
// mixed frames from it: the window backend from its audio callback (the only
// second thread), the headless backend as its virtual clock advances.

#include <cstdint>

namespace kv {

// Produces the output: interleaved stereo 16-bit frames at the device rate.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Mix(int16_t* out, int frames) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Whether the machine has any sound output at all.
  virtual bool HasOutput() = 0;
  // Opens the output and starts pulling from `source`; false leaves a
  // silent engine that still runs.
  virtual bool Open(AudioSource& source) = 0;
  virtual void Close() = 0;
  // Frames per second of the open output (44,100 or 48,000).
  virtual int SampleRate() const = 0;
};

}  // namespace kv
