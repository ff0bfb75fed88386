/*
 * Mixes up to eight PCM channels into stereo 16-bit output under one mutex that guards both the
 * engine-side calls and Mix. Each channel keeps a 16.16 fixed-point cursor in its own frames,
 * which advances by the ratio of its rate to the output rate. Mix interpolates linearly between
 * neighbouring frames, sums the channels in float scratch scaled by each channel's gain, then
 * applies the master gain or mute and clamps to the 16-bit range. A channel exists from Play until
 * Stop; it stops playing on its own when a non-looping cursor passes the end.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace kv {

// Maps hundredths of a decibel to 10^(dB/20). For example, -2000 (-20 dB) gives 0.1 and -600 gives
// about 0.5; values at or below -10000 give 0, and values at or above 0 are capped at 1.
float GainOf(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= -10000) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f);
}

void Mixer::SetOutputRate(int rate) {
  std::lock_guard lock(mutex_);
  // A rate of zero or less falls back to 44100, so the step computed in Mix never divides by zero.
  outputRate_ = rate > 0 ? rate : 44100;
}

void Mixer::Play(int channel, std::vector<int16_t> samples, PcmFormat format, bool loop, int32_t volume) {
  if (channel < 0 || channel >= kChannels) return;
  if (format.channels != 1 && format.channels != 2) return;
  if (format.sampleRate <= 0) return;
  // Drops a trailing partial frame, so 5 stereo samples become 4.
  samples.resize(samples.size() / format.channels * format.channels);
  std::lock_guard lock(mutex_);
  Channel& c = channels_[channel];
  c.exists = true;
  // An empty buffer leaves the channel existing but not playing, so Position reports 0 rather than
  // -1.
  c.playing = !samples.empty();
  c.loop = loop;
  c.format = format;
  c.samples = std::move(samples);
  c.gain = GainOf(volume);
  c.position = 0;
}

void Mixer::Stop(int channel) {
  if (channel < 0 || channel >= kChannels) return;
  std::vector<int16_t> released;
  {
    std::lock_guard lock(mutex_);
    Channel& c = channels_[channel];
    released.swap(c.samples);  // freed outside the lock
    // Resetting to a default Channel clears `exists`, so Position then returns -1 and Write
    // ignores the channel.
    c = Channel{};
  }
}

void Mixer::StopAll() {
  for (int i = 0; i < kChannels; ++i) Stop(i);
}

bool Mixer::Exists(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 0 && channel < kChannels && channels_[channel].exists;
}

bool Mixer::IsPlaying(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 0 && channel < kChannels && channels_[channel].playing;
}

void Mixer::SetVolume(int channel, int32_t volume) {
  std::lock_guard lock(mutex_);
  if (channel >= 0 && channel < kChannels) channels_[channel].gain = GainOf(volume);
}

int64_t Mixer::Position(int channel) const {
  std::lock_guard lock(mutex_);
  if (channel < 0 || channel >= kChannels || !channels_[channel].exists) return -1;
  // The 16 fraction bits are dropped: a position of 0x28000 is frame 2.
  return static_cast<int64_t>(channels_[channel].position >> 16);
}

void Mixer::Write(int channel, int64_t frame, std::span<const int16_t> samples) {
  std::lock_guard lock(mutex_);
  if (channel < 0 || channel >= kChannels) return;
  Channel& c = channels_[channel];
  if (!c.exists || frame < 0) return;
  // Frames become sample indices with the channel's own channel count, and a write running past
  // the data is cut at its end.
  const size_t at = static_cast<size_t>(frame) * c.format.channels;
  if (at >= c.samples.size()) return;
  const size_t n = std::min(samples.size(), c.samples.size() - at);
  std::copy_n(samples.begin(), n, c.samples.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<int16_t> Mixer::Samples(int channel) const {
  std::lock_guard lock(mutex_);
  if (channel < 0 || channel >= kChannels) return {};
  return channels_[channel].samples;
}

PcmFormat Mixer::Format(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 0 && channel < kChannels ? channels_[channel].format : PcmFormat{};
}

bool Mixer::Looping(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 0 && channel < kChannels && channels_[channel].loop;
}

void Mixer::SetMasterVolume(int32_t volume) {
  std::lock_guard lock(mutex_);
  masterGain_ = GainOf(volume);
}

void Mixer::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

void Mixer::Mix(int16_t* out, int frames) {
  std::lock_guard lock(mutex_);
  scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
  for (Channel& c : channels_) {
    if (!c.playing || c.samples.empty()) continue;
    // For example, a stereo channel of 1000 samples has 500 frames, so `total` is 500 << 16.
    const uint64_t total = static_cast<uint64_t>(c.samples.size() / c.format.channels) << 16;
    // Source frames per output frame, in 16.16 fixed point.
    const uint64_t step = (static_cast<uint64_t>(c.format.sampleRate) << 16) / static_cast<uint64_t>(outputRate_);
    const bool stereo = c.format.channels == 2;
    const int16_t* data = c.samples.data();
    const size_t lastFrame = c.samples.size() / c.format.channels - 1;
    for (int i = 0; i < frames; ++i) {
      // Past the end, a one-shot channel stops with its cursor pinned at `total`; a looping one
      // wraps by the remainder, keeping the part that ran over.
      if (c.position >= total) {
        if (!c.loop) {
          c.playing = false;
          c.position = total;
          break;
        }
        c.position %= total;
      }
      // Linear interpolation between this frame and the next (the first
      // again when looping, the last again at the end).
      const size_t index = static_cast<size_t>(c.position >> 16);
      const size_t next = index < lastFrame ? index + 1 : (c.loop ? 0 : lastFrame);
      // `t` is the fraction toward the next frame: low bits of 0x4000 give 0.25.
      const float t = static_cast<float>(c.position & 0xFFFF) / 65536.0f;
      float left, right;
      if (stereo) {
        left = data[index * 2] + (data[next * 2] - data[index * 2]) * t;
        right = data[index * 2 + 1] + (data[next * 2 + 1] - data[index * 2 + 1]) * t;
      } else {
        left = right = data[index] + (data[next] - data[index]) * t;
      }
      // Channels add into scratch without clipping; saturation happens once, after all channels
      // are summed.
      scratch_[i * 2] += left * c.gain;
      scratch_[i * 2 + 1] += right * c.gain;
      c.position += step;
    }
  }
  // Mute zeroes the master gain, so the device still receives frames, but silent ones.
  const float master = muted_ ? 0.0f : masterGain_;
  for (size_t i = 0; i < scratch_.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(scratch_[i] * master, -32768.0f, 32767.0f));
}

}  // namespace kv
