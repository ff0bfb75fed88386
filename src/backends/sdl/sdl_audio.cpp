#include "backends/sdl/sdl_audio.h"

#include <cstring>

#include "base/diag.h"

namespace kv {

bool SdlAudio::HasOutput() {
  if (!subsystemReady_) return false;
  if (device_ != 0 || SDL_GetNumAudioDevices(0) > 0) return true;
  // Some drivers list no devices (the dummy driver, servers that route
  // sound themselves) yet open a default one: try it.
  const SDL_AudioDeviceID probe = OpenDevice();
  if (probe == 0) return false;
  SDL_CloseAudioDevice(probe);
  return true;
}

bool SdlAudio::Open(AudioSource& source) {
  if (device_ != 0) return true;
  if (!subsystemReady_) return false;
  source_ = &source;
  device_ = OpenDevice(this);
  if (device_ == 0) {
    DiagnosticF("sdl: cannot open the sound output: %s", SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

SDL_AudioDeviceID SdlAudio::OpenDevice(SdlAudio* self) {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = self ? &Pull : &FillSilence;
  want.userdata = self;
  // No allowed changes: SDL converts to whatever the hardware takes.
  return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

void SdlAudio::FillSilence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

void SdlAudio::Pull(void* userdata, Uint8* stream, int len) {
  auto* self = static_cast<SdlAudio*>(userdata);
  self->source_->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
}

}  // namespace kv
