#pragma once
// The engine's mixer: eight channels of 16-bit PCM, each in its own format
// (rate, mono or stereo), with a volume in hundredths of a decibel (0 full,
// -10000 silent), looping, a play cursor and a playing status, mixed into
// the device's stereo output with saturation.
//
// The device pulls from Mix on its own thread (the window backend's audio callback); the
// engine changes channels from its thread. One lock guards the channels; no
// call holds it for longer than a copy.

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio_device.h"

namespace kv {

struct PcmFormat {
  int channels = 2;
  int sampleRate = 44100;
};

// Hundredths of a decibel to a linear gain (0 at -10000 and below).
float GainOf(int32_t hundredthsOfDb);

class Mixer final : public AudioSource {
 public:
  static constexpr int kChannels = 8;

  explicit Mixer(int outputRate = 44100) : outputRate_(outputRate) {}
  void SetOutputRate(int rate);

  // Replaces what the channel holds and starts it from its first frame.
  void Play(int channel, std::vector<int16_t> samples, PcmFormat format, bool loop, int32_t volume);
  // Stops and releases the channel.
  void Stop(int channel);
  void StopAll();
  bool Exists(int channel) const;
  bool IsPlaying(int channel) const;
  void SetVolume(int channel, int32_t volume);
  // The play cursor in frames of the channel's own format (-1 when empty).
  int64_t Position(int channel) const;
  // Overwrites frames of a channel's data (streams refill the block that has
  // just been played). Frames outside the data are ignored.
  void Write(int channel, int64_t frame, std::span<const int16_t> samples);

  // A copy of what a channel holds (empty when nothing), and its state.
  std::vector<int16_t> Samples(int channel) const;
  PcmFormat Format(int channel) const;
  bool Looping(int channel) const;

  void SetMasterVolume(int32_t volume);
  void SetMuted(bool muted);

  void Mix(int16_t* out, int frames) override;

 private:
  struct Channel {
    bool exists = false;
    bool playing = false;
    bool loop = false;
    PcmFormat format;
    std::vector<int16_t> samples;
    float gain = 1.0f;
    // Position in source frames, as a fixed-point number (16 fraction bits).
    uint64_t position = 0;
  };

  mutable std::mutex mutex_;
  std::array<Channel, kChannels> channels_;
  std::vector<float> scratch_;
  int outputRate_;
  float masterGain_ = 1.0f;
  bool muted_ = false;
};

}  // namespace kv
