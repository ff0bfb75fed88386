#pragma once
// The engine's sound: device start, the voice and effect channels and the
// music stream. Until the mixer arrives the engine only opens the device,
// so a machine without one runs silent, and the commands are accepted.

#include <string>
#include <string_view>

#include "platform/audio_device.h"

namespace kv {

class SoundSystem {
 public:
  explicit SoundSystem(AudioDevice& device) : device_(device) {}

  // Starts output when the machine has any; failure leaves a silent game.
  void Start(bool hasOutput) { open_ = hasOutput && device_.Open(); }
  bool IsOpen() const { return open_; }

  // The music service tick on the 55 ms timer.
  void PumpMusic() {}
  // The deferred music start's countdown on the timer.
  void DeferredMusicTick() {}
  bool IsVoiceOrEffectPlaying() const { return false; }

  void PlayMusic(int number) {}
  void StopMusic() {}
  bool VoiceExists(std::string_view name) const { return false; }
  void PlayVoice(std::string_view name) { lastVoice = std::string(name); }
  void StopVoice() {}
  // "se " and "seloop ": the effect-category switches apply.
  void PlayEffect(std::string_view name) {}
  void PlayLoopEffect(std::string_view name) {}
  void StopLoopEffect() {}

  void Shutdown() {
    StopMusic();
    if (open_) device_.Close();
    open_ = false;
  }

  std::string lastVoice;  // "Play last voice" replays it

 private:
  AudioDevice& device_;
  bool open_ = false;
};

}  // namespace kv
