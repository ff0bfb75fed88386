#pragma once
// The engine's sound: the output device and the mixer's fixed channels, the
// voices and effects played by name from the sound archives, the looping
// effect, volumes and switches, and the music stream.
//
// Channels by role: 0 voice (Ogg clips from kv_ogg*), 1 effect (kv_se0/1),
// 2 loop (kv_se2, and Ogg music from kv_ogm), 3 music stream (kv_bgm),
// 5 animation sound. Which channel a name lands on is decided by the archive
// it is found in, not by the command that asked for it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sound/mixer.h"

namespace kv {

class AudioDevice;
class FrameClock;
struct ArchiveSet;
struct EngineState;
struct Settings;
struct Variables;

class SoundSystem {
 public:
  static constexpr int kVoice = 0, kEffect = 1, kLoop = 2, kMusic = 3, kAnimation = 5;

  SoundSystem(const Settings& settings, Variables& vars, const EngineState& state, const ArchiveSet& archives,
              AudioDevice& audio, FrameClock& frameClock);
  ~SoundSystem();

  // Opens the output; without one the game runs silent.
  void Start(bool hasOutput);
  bool IsOpen() const { return available_; }
  void Shutdown();

  // 0 when handled (played, or silently not played by rule), 1 when the name
  // is in no archive or its archive cannot be read.
  int PlaySoundByName(std::string_view name);
  // Interface sounds: nothing while skipping.
  void PlaySystemSound(std::string_view name);
  void ReplayLastVoice() { PlaySystemSound(lastVoice); }
  bool SoundExists(std::string_view name) const;
  void StopVoice() { mixer_.Stop(kVoice); }
  void StopLoopEffect();
  void StopAllSounds() { mixer_.StopAll(); }
  void StopAnimationSound() { mixer_.Stop(kAnimation); }
  // A short sound inside an animation file (a byte-delta member), decoded
  // whole and played once on the animation channel at the music volume.
  void PlayAnimationSound(std::span<const uint8_t> member);
  bool IsVoiceOrEffectPlaying() const { return mixer_.IsPlaying(kVoice) || mixer_.IsPlaying(kEffect); }
  void ApplyVolumes();
  void SetMute(bool muted);
  // The output level over every channel (hundredths of a decibel): the
  // settings' master slider changes it for this run only; ApplyVolumes
  // passes it on.
  int32_t masterVolume() const { return masterVolume_; }
  void SetMasterVolume(int32_t volume) { masterVolume_ = volume; }
  void SetWindowActive(bool active) { windowActive_ = active; }

  // The commands "se " and "seloop " (effect categories and level variants).
  void PlayEffect(std::string_view name);
  void PlayLoopEffect(std::string_view name);
  // Whether the player's switch for the effect's category is on ("SEH" and a
  // category digit; other names have no category).
  bool EffectCategoryOn(std::string_view name) const;
  // Voices go through PlaySystemSound ("cv " is the interpreter's).
  void PlayVoice(std::string_view name) { PlaySystemSound(name); }
  bool VoiceExists(std::string_view name) const { return SoundExists(name); }

  // Music (S003 the number asked for, S005 the number started).
  void SetMusic(int number);
  void PlayMusic(int number) { SetMusic(number); }
  void RestartMusic();
  void StopMusic();
  void StartFade(int step);
  // The music service of the 55 ms timer: volumes, fades, refilling the ring.
  void PumpMusic();
  // The deferred start of a piece asked for while the window was inactive.
  void DeferredMusicTick();
  // A long sound inside an animation file streams through the music ring:
  // `headerOffset` is where its wave header lies in the file, `soundSize`
  // the sound's size from the animation header (the stream reads no further).
  void StreamAnimationSound(const std::string& path, int64_t headerOffset, int64_t soundSize);
  // The animation ended: the ring stops (the file is the animation's).
  void StopMusicStream();
  // A movie's sound (stereo at `rate`) on the animation channel; its play
  // cursor is the movie's clock. Without an output nothing plays and the
  // cursor is -1, as it is once the sound has ended.
  void PlayMovieSound(std::vector<int16_t> samples, int rate);
  int64_t MovieSoundPosition() const;

  std::string lastVoice;        // "Play last voice" replays it
  std::string loopEffectName;   // saved with the game
  std::string lastEffectName;   // the last sound started on the effect channel

  Mixer& mixer() { return mixer_; }

 private:
  struct Stream;
  bool StartStream(const std::string& path, int64_t memberOffset, int64_t memberSize);
  void RefillBlock(int block);
  void StartMusicPiece(int number);
  int32_t Volume(int group) const;

  const Settings& settings_;
  Variables& vars_;
  const EngineState& state_;
  const ArchiveSet& archives_;
  AudioDevice& audio_;
  FrameClock& frameClock_;
  Mixer mixer_;
  bool available_ = false;
  bool muted_ = false;
  bool windowActive_ = true;
  int32_t masterVolume_ = 0;

  // The music ring: four one-second blocks on the music channel, refilled
  // from the archive file behind the play cursor.
  std::unique_ptr<Stream> stream_;
  int32_t fadeLevel_ = 0, fadeStep_ = 0, musicVolume_ = 0;
  int pendingMusic_ = 0, pendingDelay_ = 0;
};

}  // namespace kv
