#pragma once

#include <SDL.h>

#include "platform/audio_device.h"

namespace kv {

// The sound output: 44100 Hz, 16-bit stereo, pulled by SDL's audio thread.
class SdlAudio final : public AudioDevice {
 public:
  explicit SdlAudio(bool subsystemReady) : subsystemReady_(subsystemReady) {}
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override { Close(); }

  bool HasOutput() override;

  bool Open(AudioSource& source) override;

  void Close() override;

  int SampleRate() const override { return kRate; }

 private:
  static constexpr int kRate = 44100;

  static SDL_AudioDeviceID OpenDevice(SdlAudio* self = nullptr);

  // Both run on SDL's audio thread.
  static void FillSilence(void*, Uint8* stream, int len);
  static void Pull(void* userdata, Uint8* stream, int len);

  AudioSource* source_ = nullptr;
  bool subsystemReady_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace kv
