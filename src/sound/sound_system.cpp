#include "sound/sound_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"
#include "core/engine_state.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/archive_set.h"
#include "data/settings.h"
#include "platform/audio_device.h"
#include "platform/frame_clock.h"
#include "sound/ogg_clip.h"
#include "sound/wady.h"

namespace kv {

namespace {

constexpr int kRingBlocks = 4;

}  // namespace

struct SoundSystem::Stream {
  std::unique_ptr<ReadOnlyFile> file;
  WadyHeader header{};
  int channels = 2;
  int rate = 44100;
  int64_t dataStart = 0, dataEnd = 0, loopStart = 0, readPos = 0;
  int16_t left = 0, right = 0;
  int nextBlock = 0;
  std::vector<uint8_t> compressed;  // one block: rate x channels bytes
  std::vector<int16_t> decoded;     // one block: rate x channels samples
};

SoundSystem::SoundSystem(const Settings& settings, Variables& vars, const EngineState& state,
                         const ArchiveSet& archives, AudioDevice& audio, FrameClock& frameClock)
    : settings_(settings), vars_(vars), state_(state), archives_(archives), audio_(audio), frameClock_(frameClock) {}
SoundSystem::~SoundSystem() = default;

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
  if (settings.cv1 != 0) {
    for (int i = 2; i >= 0; --i) {
      const ArchiveIndex& index = archives_.voices[i];
      const int position = index.Lookup(name);
      if (position < 0) continue;
      auto member = ReadMember(index, position);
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
      if (member->size() < 4 || std::memcmp(member->data(), "WADY", 4) != 0) return 0;
      Result<DecodedSound> sound = DecodeEffect(*member);
      if (!sound.ok()) {
        DiagnosticF("effect %s: %s", SjisToUtf8(name).c_str(), sound.error().c_str());
        return 0;
      }
      const bool loop = i == 2;
      mixer_.Play(loop ? kLoop : kEffect, std::move(sound->samples), sound->format, loop, Volume(2));
      if (loop) loopEffectName = std::string(name.substr(0, 29));
      return 0;
    }
  }
  return 1;
}

void SoundSystem::PlaySystemSound(std::string_view name) {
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
  if (number < 0) {
    fade = -number;
    number = 0;
  }
  v.S(sysvar::kMusicNumber) = number;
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
  const int kept = vars_.S(sysvar::kMusicNumber);
  SetMusic(0);
  SetMusic(kept);
  vars_.S(sysvar::kMusicNumber) = kept;
}

void SoundSystem::StartMusicPiece(int number) {
  if (!available_) return;
  if (!windowActive_) {
    pendingMusic_ = number;
    pendingDelay_ = 3;
    return;
  }
  pendingDelay_ = 0;
  char name[16];
  std::snprintf(name, sizeof name, "M%02d", number);
  const ArchiveIndex& bgm = archives_.music;
  if (const int position = bgm.Lookup(name); position >= 0) {
    StartStream(bgm.path, bgm.offsets[position]);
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

bool SoundSystem::StartStream(const std::string& path, int64_t memberOffset) {
  frameClock_.FrameClockStart();
  musicVolume_ = Volume(3);
  fadeLevel_ = 0;
  mixer_.Stop(kMusic);
  mixer_.Stop(4);
  stream_.reset();

  auto stream = std::make_unique<Stream>();
  stream->file = std::make_unique<ReadOnlyFile>(path);
  if (!stream->file->ok()) return false;
  uint8_t head[48];
  if (stream->file->ReadAt(memberOffset, head, sizeof head) != sizeof head) return false;
  auto header = ParseWadyHeader(head);
  if (!header.ok()) {
    DiagnosticF("music at %lld in %s: %s", static_cast<long long>(memberOffset), path.c_str(),
                header.error().c_str());
    return false;
  }
  // One second per block; the ring holds four. Rates above 192 kHz are not music.
  if ((header->channels != 1 && header->channels != 2) || header->sampleRate < 1000 || header->sampleRate > 192000) {
    DiagnosticF("music in %s: %u channels at %u Hz cannot be streamed", path.c_str(), header->channels,
                header->sampleRate);
    return false;
  }
  stream->header = *header;
  stream->channels = header->channels;
  stream->rate = static_cast<int>(header->sampleRate);
  stream->dataStart = memberOffset + 48;
  // The header is not trusted beyond the file.
  stream->dataEnd = std::min<int64_t>(stream->dataStart + header->compressedLength, stream->file->Size());
  stream->loopStart = stream->dataStart + header->loopStart;
  if (stream->loopStart < stream->dataStart || stream->loopStart >= stream->dataEnd) stream->loopStart = stream->dataStart;
  stream->readPos = stream->dataStart;
  stream->compressed.resize(static_cast<size_t>(stream->rate) * stream->channels);
  stream->decoded.resize(static_cast<size_t>(stream->rate) * stream->channels);
  stream_ = std::move(stream);

  // The first fill takes four blocks, refilled the same way as later ones,
  // so a piece shorter than the ring simply loops within it.
  mixer_.Play(kMusic, std::vector<int16_t>(static_cast<size_t>(kRingBlocks) * stream_->rate * stream_->channels),
              PcmFormat{stream_->channels, stream_->rate}, true, musicVolume_);
  for (int block = 0; block < kRingBlocks; ++block) RefillBlock(block);
  stream_->nextBlock = 0;
  return true;
}

void SoundSystem::RefillBlock(int block) {
  Stream& s = *stream_;
  const size_t blockBytes = s.compressed.size();  // one compressed byte per sample
  size_t filled = 0;
  while (filled < blockBytes) {
    int64_t available = s.dataEnd - s.readPos;
    if (available <= 0) {
      // The data ends: go on from the loop start with its running values.
      s.left = s.header.loopLeft;
      s.right = s.header.loopRight;
      s.readPos = s.loopStart;
      available = s.dataEnd - s.readPos;
      if (available <= 0) break;  // nothing to loop: the rest stays silent
    }
    size_t take = static_cast<size_t>(std::min<int64_t>(available, static_cast<int64_t>(blockBytes - filled)));
    take -= take % s.channels;
    if (take == 0) {  // a stray byte at the end of the data
      s.readPos = s.dataEnd;
      continue;
    }
    const size_t got = s.file->ReadAt(s.readPos, s.compressed.data() + filled, take);
    if (got < take) std::fill(s.compressed.begin() + static_cast<std::ptrdiff_t>(filled + got),
                              s.compressed.begin() + static_cast<std::ptrdiff_t>(filled + take), 0);
    DecodeByteDelta(std::span(s.compressed).subspan(filled, take), std::span(s.decoded).subspan(filled, take),
                    s.header.multiplier, s.left, s.right, s.channels, take / s.channels);
    filled += take;
    s.readPos += static_cast<int64_t>(take);
  }
  std::fill(s.decoded.begin() + static_cast<std::ptrdiff_t>(filled), s.decoded.end(), 0);
  mixer_.Write(kMusic, static_cast<int64_t>(block) * s.rate, s.decoded);
}

void SoundSystem::StopMusic() {
  if (!stream_) return;
  stream_.reset();
  mixer_.Stop(kMusic);
}

void SoundSystem::StreamAnimationSound(const std::string& path, int64_t headerOffset) {
  if (!available_) return;
  StopMusic();
  StartStream(path, headerOffset);
}

void SoundSystem::StopMusicStream() {
  stream_.reset();
  mixer_.Stop(kMusic);
}

void SoundSystem::StartFade(int step) {
  fadeLevel_ = musicVolume_ - 1;
  fadeStep_ = step;
}

void SoundSystem::PumpMusic() {
  if (!available_) return;
  if (!muted_) mixer_.SetMasterVolume(masterVolume_);
  if (!stream_ || !mixer_.Exists(kMusic)) return;
  if (fadeLevel_ != 0) {
    fadeLevel_ -= fadeStep_;
    if (fadeLevel_ < -3000) {
      StopMusic();
      fadeLevel_ = 0;
      return;
    }
    musicVolume_ = fadeLevel_;
  } else {
    musicVolume_ = Volume(3);
  }
  const int64_t cursor = mixer_.Position(kMusic);
  const int playing = static_cast<int>(cursor / stream_->rate) % kRingBlocks;
  while (playing != stream_->nextBlock) {
    RefillBlock(stream_->nextBlock);
    stream_->nextBlock = (stream_->nextBlock + 1) % kRingBlocks;
  }
  mixer_.SetVolume(kMusic, musicVolume_);
}

}  // namespace kv
