/*
 * Plays voices, effects, animation and movie sound and music through the Mixer on fixed channels.
 * Voices and effects are found by name in the archive families and decoded whole. Music from the
 * byte-delta archive is streamed: a Stream holds the open file and a ByteDeltaStream, and the
 * music channel loops over a ring of one-second blocks that PumpMusic refills behind the play
 * cursor. Nothing plays until Start has opened the device. SetMusic mirrors the requested and
 * playing piece into system variables, and a fade lowers the music volume on each pump until the
 * stream stops.
 */
#include "sound/sound_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/settings.h"
#include "platform/audio_device.h"
#include "core/frame_clock.h"
#include "sound/byte_delta_stream.h"
#include "sound/ogg_clip.h"
#include "sound/wady.h"

namespace kv {

namespace {

// The music channel's buffer holds this many one-second blocks, four seconds in all.
constexpr int kRingBlocks = 4;

}  // namespace

// The reader's callback holds a raw pointer to `file`; `reader` is declared after `file`, so it is
// destroyed first.
struct SoundSystem::Stream {
  std::unique_ptr<ReadOnlyFile> file;
  std::optional<ByteDeltaStream> reader;
  int nextBlock = 0;
  std::vector<int16_t> decoded;  // one block: one second of samples
};

SoundSystem::SoundSystem(const Settings& settings, Variables& vars, const EngineState& state,
                         const ArchiveSet& archives, AudioDevice& audio, FrameClock& frameClock)
    : settings_(settings), vars_(vars), state_(state), archives_(archives), audio_(audio), frameClock_(frameClock) {}
SoundSystem::~SoundSystem() = default;

// Without output, or when the device refuses to open, available_ stays false and most play calls
// return early. The output rate is set before Open, so the first Mix already resamples to the
// device's rate.
void SoundSystem::Start(bool hasOutput) {
  if (!hasOutput) return;
  AudioDevice& device = audio_;
  mixer_.SetOutputRate(device.SampleRate());
  if (!device.Open(mixer_)) return;
  available_ = true;
  ApplyVolumes();
}

void SoundSystem::Shutdown() {
  StopMusic();
  if (available_) audio_.Close();
  available_ = false;
}

// Groups count from 1: group 1 reads settings_.vol[0].
int32_t SoundSystem::Volume(int group) const { return settings_.vol[group - 1]; }

void SoundSystem::ApplyVolumes() {
  mixer_.SetMasterVolume(masterVolume_);
  mixer_.SetMuted(muted_);
  mixer_.SetVolume(kVoice, Volume(1));
  mixer_.SetVolume(kEffect, Volume(2));
  mixer_.SetVolume(kLoop, Volume(2));
  mixer_.SetVolume(kMusic, Volume(3));
  mixer_.SetVolume(4, Volume(3));
  mixer_.SetVolume(6, Volume(4));
  mixer_.SetVolume(7, Volume(4));
}

void SoundSystem::SetMute(bool muted) {
  muted_ = muted;
  ApplyVolumes();
}

bool SoundSystem::SoundExists(std::string_view name) const {
  const ArchiveSet& a = archives_;
  auto holds = [&](const auto& family) {
    return std::any_of(family.begin(), family.end(), [&](const ArchiveIndex& index) { return index.Lookup(name) >= 0; });
  };
  return holds(a.voices) || holds(a.waves) || holds(a.effects);
}

int SoundSystem::PlaySoundByName(std::string_view name) {
  if (!available_) return 0;
  // Sounds are not started while the game is in the background; the
  // configuration's test voice is.
  if (name != "SAMPLECV" && !windowActive_) return 0;
  const Settings& settings = settings_;
  // Voice archives are searched from the last to the first, so a name held in voices[2] wins over
  // the same name in voices[0].
  if (settings.cv1 != 0) {
    for (int i = 2; i >= 0; --i) {
      const ArchiveIndex& index = archives_.voices[i];
      const int position = index.Lookup(name);
      if (position < 0) continue;
      auto member = ReadMember(index, position);
      // A member that cannot be read returns 1, as a name found nowhere does, while a decode
      // failure returns 0 after a diagnostic.
      if (!member) return 1;
      Result<OggClip> clip = DecodeOggClip(*member);
      if (!clip.ok()) {
        DiagnosticF("voice %s: %s", SjisToUtf8(name).c_str(), clip.error().c_str());
        return 0;
      }
      mixer_.Play(kVoice, std::move(clip->samples), clip->format, false, Volume(1));
      return 0;
    }
  }
  if (settings.seEna != 0) {
    for (int i = 0; i < 3; ++i) {
      const ArchiveIndex& index = archives_.effects[i];
      const int position = index.Lookup(name);
      if (position < 0) continue;
      auto member = ReadMember(index, position);
      if (!member) return 1;
      // An effect member without the WADY tag returns 0 and plays nothing.
      if (member->size() < 4 || std::memcmp(member->data(), "WADY", 4) != 0) return 0;
      Result<DecodedSound> sound = DecodeEffect(*member);
      if (!sound.ok()) {
        DiagnosticF("effect %s: %s", SjisToUtf8(name).c_str(), sound.error().c_str());
        return 0;
      }
      // The third effect archive holds looping effects: they play on kLoop and are remembered in
      // loopEffectName; all others play once on kEffect. Names are kept to their first 29 bytes.
      const bool loop = i == 2;
      mixer_.Play(loop ? kLoop : kEffect, std::move(sound->samples), sound->format, loop, Volume(2));
      if (loop) {
        loopEffectName = std::string(name.substr(0, 29));
      } else {
        lastEffectName = std::string(name.substr(0, 29));
      }
      return 0;
    }
  }
  return 1;
}

void SoundSystem::PlaySystemSound(std::string_view name) {
  // System sounds are silent while skipping, whereas direct PlaySoundByName calls are not.
  if (state_.skipMode != 0) return;
  PlaySoundByName(name);
}

void SoundSystem::StopLoopEffect() {
  loopEffectName.clear();
  mixer_.Stop(kLoop);
}

namespace {

// Effects named "SEH" and a digit belong to a category the player can switch
// off; looping effects of category 4 come in variants picked by a level.
bool CategoryAllows(const std::string& upper, const Settings& settings) {
  // Names shorter than four bytes or not starting with SEH always pass, as does a fourth character
  // outside 0 to 4. For example, "SEH2X" plays only while settings.se[2] is non-zero.
  if (upper.size() < 4 || upper.compare(0, 3, "SEH") != 0) return true;
  const int category = upper[3] - '0';
  return category < 0 || category > 4 || settings.se[category] != 0;
}

}  // namespace

bool SoundSystem::EffectCategoryOn(std::string_view name) const {
  return CategoryAllows(UpperSjis(name), settings_);
}

void SoundSystem::PlayEffect(std::string_view name) {
  const std::string upper = UpperSjis(name);
  if (!CategoryAllows(upper, settings_)) return;
  PlaySoundByName(upper);
}

void SoundSystem::PlayLoopEffect(std::string_view name) {
  std::string upper = UpperSjis(name);
  if (!CategoryAllows(upper, settings_)) return;
  // For SEH4 names of at least 11 bytes, byte 8 picks a level from '1' to '5', and that level's
  // seLevel is added to byte 10. For example, with seLevel[1] at 2, byte 8 '2' and byte 10 'A',
  // the name with 'C' is played.
  if (upper.size() >= 11 && upper.compare(0, 4, "SEH4") == 0) {
    const int level = upper[8] - '1';
    if (level >= 0 && level <= 4) upper[10] = static_cast<char>(upper[10] + static_cast<uint8_t>(settings_.seLevel[level]));
  }
  PlaySoundByName(upper);
}

// --- Music -------------------------------------------------------------------

void SoundSystem::SetMusic(int number) {
  Variables& v = vars_;
  int fade = 0;
  // A negative number asks for a fade: -20 records piece 0 and lowers the volume by 20 on each
  // pump.
  if (number < 0) {
    fade = -number;
    number = 0;
  }
  v.S(sysvar::kMusicNumber) = number;
  // Asking for the piece already playing only updates kMusicNumber.
  if (number == v.S(sysvar::kMusicPlaying)) return;
  if (settings_.bgmEna != 0) {
    if (number > 0) StartMusicPiece(number);
    else if (fade != 0) StartFade(fade);
    else StopMusic();
    v.S(sysvar::kMusicPlaying) = number;
  } else {
    if (v.S(sysvar::kMusicPlaying) != 0) StopMusic();
    v.S(sysvar::kMusicPlaying) = 0;
  }
}

void SoundSystem::RestartMusic() {
  // Going through 0 makes SetMusic start the kept piece again, even when it is already playing.
  const int kept = vars_.S(sysvar::kMusicNumber);
  SetMusic(0);
  SetMusic(kept);
  vars_.S(sysvar::kMusicNumber) = kept;
}

void SoundSystem::StartMusicPiece(int number) {
  if (!available_) return;
  // In the background the piece is deferred: DeferredMusicTick starts it on its third call, and a
  // further request restarts that count.
  if (!windowActive_) {
    pendingMusic_ = number;
    pendingDelay_ = 3;
    return;
  }
  pendingDelay_ = 0;
  char name[16];
  // Pieces are named M plus at least two digits: piece 7 is M07.
  std::snprintf(name, sizeof name, "M%02d", number);
  const ArchiveIndex& bgm = archives_.music;
  // The byte-delta archive is tried first and streamed from its file; the Ogg archive's piece is
  // decoded whole and looped on kLoop.
  if (const int position = bgm.Lookup(name); position >= 0) {
    StartStream(bgm.path, bgm.offsets[position], bgm.sizes[position]);
    return;
  }
  const ArchiveIndex& ogm = archives_.music2;
  if (const int position = ogm.Lookup(name); position >= 0) {
    auto member = ReadMember(ogm, position);
    if (!member) return;
    Result<OggClip> clip = DecodeOggClip(*member);
    if (!clip.ok()) return;
    // Ogg music shares the loop channel with looping effects.
    mixer_.Play(kLoop, std::move(clip->samples), clip->format, true, musicVolume_);
  }
}

void SoundSystem::DeferredMusicTick() {
  if (pendingDelay_ == 0) return;
  if (--pendingDelay_ == 0) StartMusicPiece(pendingMusic_);
}

bool SoundSystem::StartStream(const std::string& path, int64_t memberOffset, int64_t memberSize) {
  // The old stream and both music channels are stopped first, so a failure below leaves no music
  // playing. Resetting fadeLevel_ to 0 cancels any fade in progress.
  frameClock_.FrameClockStart();
  musicVolume_ = Volume(3);
  fadeLevel_ = 0;
  mixer_.Stop(kMusic);
  mixer_.Stop(4);
  stream_.reset();

  auto stream = std::make_unique<Stream>();
  stream->file = std::make_unique<ReadOnlyFile>(path);
  if (!stream->file->ok()) return false;
  auto fail = [&](const std::string& why) {
    DiagnosticF("music at %lld in %s: %s", static_cast<long long>(memberOffset), path.c_str(), why.c_str());
    return false;
  };
  uint8_t head[kWadyHeaderSize];
  if (memberSize < static_cast<int64_t>(sizeof head) ||
      stream->file->ReadAt(memberOffset, head, sizeof head) != sizeof head)
    return fail("shorter than its header");
  auto header = ParseWadyHeader(head);
  if (!header.ok()) return fail(header.error());
  // The header is not trusted beyond the member, nor the member beyond the file.
  const int64_t dataStart = memberOffset + static_cast<int64_t>(kWadyHeaderSize);
  const int64_t readable =
      std::max<int64_t>(0, std::min(memberSize - static_cast<int64_t>(kWadyHeaderSize), stream->file->Size() - dataStart));
  const ReadOnlyFile* file = stream->file.get();
  auto reader = ByteDeltaStream::Open(*header, static_cast<uint64_t>(readable),
                                      [file, dataStart](uint64_t offset, uint8_t* out, size_t length) {
                                        return file->ReadAt(dataStart + static_cast<int64_t>(offset), out, length);
                                      });
  if (!reader.ok()) return fail(reader.error());
  stream->reader.emplace(std::move(reader).value());
  const int channels = stream->reader->channels(), rate = stream->reader->rate();
  // `decoded` holds exactly one second of interleaved samples, the size of one ring block.
  stream->decoded.resize(static_cast<size_t>(rate) * channels);
  stream_ = std::move(stream);

  // The first fill takes four blocks, refilled the same way as later ones,
  // so a piece shorter than the ring simply loops within it.
  mixer_.Play(kMusic, std::vector<int16_t>(static_cast<size_t>(kRingBlocks) * rate * channels),
              PcmFormat{channels, rate}, true, musicVolume_);
  // Blocks are written at frame block × rate, so block 2 of a 22050 Hz piece starts at frame
  // 44100.
  for (int block = 0; block < kRingBlocks; ++block) RefillBlock(block);
  // After the first fill, block 0 is where the cursor starts; PumpMusic refills it again once the
  // cursor has moved past it.
  stream_->nextBlock = 0;
  return true;
}

void SoundSystem::RefillBlock(int block) {
  Stream& s = *stream_;
  s.reader->Fill(s.decoded);
  // Fill pads with silence after a piece without a loop ends, so the ring then plays silence while
  // the channel keeps looping.
  mixer_.Write(kMusic, static_cast<int64_t>(block) * s.reader->rate(), s.decoded);
}

void SoundSystem::StopMusic() {
  if (!stream_) return;
  stream_.reset();
  mixer_.Stop(kMusic);
}

void SoundSystem::StreamAnimationSound(const std::string& path, int64_t headerOffset, int64_t soundSize) {
  if (!available_) return;
  StopMusic();
  StartStream(path, headerOffset, soundSize);
}

void SoundSystem::PlayAnimationSound(std::span<const uint8_t> member) {
  if (!available_) return;
  Result<DecodedSound> sound = DecodeAnimationSound(member);
  if (!sound.ok()) {
    DiagnosticF("animation sound: %s", sound.error().c_str());
    return;
  }
  mixer_.Play(kAnimation, std::move(sound->samples), sound->format, false, Volume(3));
}

void SoundSystem::PlayMovieSound(std::vector<int16_t> samples, int rate) {
  if (available_) mixer_.Play(kAnimation, std::move(samples), PcmFormat{2, rate}, false, Volume(3));
}

// Returns -1 once the movie sound has finished, not only when none was started.
int64_t SoundSystem::MovieSoundPosition() const {
  return available_ && mixer_.IsPlaying(kAnimation) ? mixer_.Position(kAnimation) : -1;
}

void SoundSystem::StopMusicStream() {
  stream_.reset();
  mixer_.Stop(kMusic);
}

void SoundSystem::StartFade(int step) {
  // The fade starts one hundredth of a decibel below the current volume, so fadeLevel_ is
  // non-zero, and so marks a fade, even at full volume (0 becomes -1).
  fadeLevel_ = musicVolume_ - 1;
  fadeStep_ = step;
}

void SoundSystem::PumpMusic() {
  if (!available_) return;
  // The master volume is applied again on every pump unless muted.
  if (!muted_) mixer_.SetMasterVolume(masterVolume_);
  if (!stream_ || !mixer_.Exists(kMusic)) return;
  if (fadeLevel_ != 0) {
    fadeLevel_ -= fadeStep_;
    // For example, starting from -1 with a step of 100, the 30th pump reaches -3001 and stops the
    // music.
    if (fadeLevel_ < -3000) {
      StopMusic();
      fadeLevel_ = 0;
      return;
    }
    musicVolume_ = fadeLevel_;
  } else {
    // Without a fade, the music volume follows the group 3 setting, so a change there takes effect
    // on the next pump.
    musicVolume_ = Volume(3);
  }
  const int64_t cursor = mixer_.Position(kMusic);
  // The mixer wraps the cursor within the ring, so at 44100 Hz a cursor of 100000 lies in block 2.
  const int playing = static_cast<int>(cursor / stream_->reader->rate()) % kRingBlocks;
  // Refills every block from nextBlock up to the one before the playing block; the block being
  // played is never overwritten.
  while (playing != stream_->nextBlock) {
    RefillBlock(stream_->nextBlock);
    stream_->nextBlock = (stream_->nextBlock + 1) % kRingBlocks;
  }
  mixer_.SetVolume(kMusic, musicVolume_);
}

}  // namespace kv
