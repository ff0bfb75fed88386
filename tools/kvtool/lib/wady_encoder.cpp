/*
 * Turns 16-bit PCM into WADY members in two codings and proves each member by decoding it with the
 * engine's decoders. Byte-delta takes a given multiplier or searches for one, then quantises every
 * interleaved sample in order through ByteQuantiser, splitting the pass at the loop start so the
 * header can record the running values there. Ramp-delta splits the channels and codes each with
 * EncodeRampChannel, which greedily takes two-byte ramps where a straight line stays within an
 * error budget and one-byte codes elsewhere, then appends one block per channel. Both start from
 * HeaderFor, patch the compressed length with Finish and check the result with Verify, emptying
 * the member on any mismatch.
 */
#include "wady_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sound/wady.h"

namespace kv::tool {

namespace {

// Wraps to 16 bits as two's complement instead of saturating (32767 + 2 becomes -32767), so a
// candidate step that overflows is scored by where it actually lands.
int16_t Wrap(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Little-endian store into bytes that already exist: it indexes rather than appends, so the caller
// must have sized `out` first.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  // Low half first, so the 32-bit value is little-endian as well.
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

// The header of a member of `wav`'s frames; the compressed length is
// filled in by Finish.
WadyHeader HeaderFor(const WavData& wav, size_t frames) {
  WadyHeader h;
  h.channels = static_cast<uint16_t>(wav.channels);
  h.sampleRate = static_cast<uint32_t>(wav.sampleRate);
  h.frames = static_cast<uint32_t>(frames);
  // Two bytes per sample across all channels, e.g. 1000 stereo frames give 4000.
  h.decodedSize = static_cast<uint32_t>(frames * wav.channels * 2);
  h.format = PcmFormat{wav.channels, wav.sampleRate};
  return h;
}

void Finish(std::vector<uint8_t>& member) {
  // The field at byte 12 is everything after the header, so this must run after the last code has
  // been appended.
  Put32(member, 12, static_cast<uint32_t>(member.size() - kWadyHeaderSize));
}

// What both encoders accept.
bool CheckInput(const WavData& wav, std::string& error) {
  if (wav.channels != 1 && wav.channels != 2) {
    error = "WADY sounds are mono or stereo, not " + std::to_string(wav.channels) + " channels";
    return false;
  }
  if (wav.sampleRate <= 0) {
    error = "bad sample rate " + std::to_string(wav.sampleRate);
    return false;
  }
  // The same frames × channels × 2 that HeaderFor stores as decodedSize, checked before any coding
  // starts.
  if (wav.Frames() * wav.channels * 2 > kMaxWadyDecodedSize) {
    error = "too long for a WADY sound (" + std::to_string(wav.Frames()) + " frames)";
    return false;
  }
  return true;
}

// Checks the member against the encoder's own reconstruction and measures it.
bool Verify(const Result<DecodedSound>& decoded, const WavData& wav, const std::vector<int16_t>& reconstruction,
            double& snrDb, std::string& error) {
  // Exact sample equality with the reconstruction the encoder tracked: any drift between the
  // encoder's model and the decoder fails here instead of reaching a game.
  if (!decoded.ok() || decoded->samples != reconstruction) {
    error = "internal error: the member does not decode as encoded" +
            (decoded.ok() ? "" : " (" + decoded.error() + ")");
    return false;
  }
  // Measured against the source samples, so the figure includes the quantisation error and not
  // just the decode.
  snrDb = SnrDb(wav.samples, decoded->samples);
  return true;
}

// --- Byte-delta ----------------------------------------------------------

// Picks byte-delta codes for one multiplier.
class ByteQuantiser {
 public:
  // steps_ holds the scaled magnitudes of the first 64 table entries, the ones used for a
  // non-negative difference; the lower_bound in Code needs them rising.
  explicit ByteQuantiser(int multiplier) : multiplier_(multiplier) {
    for (int k = 0; k < 64; ++k) steps_[k] = ByteDeltaTable()[k] * multiplier;
  }

  // The code that brings `running` nearest to `x`; `running` becomes the
  // value the decoder will hold.
  uint8_t Code(int16_t& running, int x) const {
    const int d = x - running;
    // k is the first step not below |d|, so steps k-1 and k bracket the difference; when |d|
    // exceeds every step, k is 64 and only step 63 is tried.
    const int k = static_cast<int>(std::lower_bound(steps_.begin(), steps_.end(), std::abs(d)) - steps_.begin());
    int bestError = std::numeric_limits<int>::max();
    uint8_t bestCode = 0;
    int16_t bestValue = running;
    auto consider = [&](uint8_t code, int16_t value) {
      const int error = std::abs(value - x);
      // Strict comparison keeps the first candidate on a tie: the smaller step, and the absolute
      // code only when it is strictly better.
      if (error < bestError) {
        bestError = error;
        bestCode = code;
        bestValue = value;
      }
    };
    for (int kk = std::max(k - 1, 0); kk <= std::min(k, 63); ++kk) {
      // Codes 0..63 add the step; 64 + kk is the entry used for a negative difference.
      const int index = d >= 0 ? kk : 64 + kk;
      consider(static_cast<uint8_t>(index), Wrap(running + ByteDeltaTable()[index] * multiplier_));
    }
    // The absolute fallback rounds x to a multiple of 512 in -32768..32256: x = 1000 gives q = 2
    // (1024, code 130); x = -1000 gives q = -2 (-1024, code 128 + 126 = 254).
    const int q = std::clamp((x + 256) >> 9, -64, 63);
    consider(static_cast<uint8_t>(128 + (q & 0x7F)), static_cast<int16_t>(q * 512));
    running = bestValue;
    return bestCode;
  }

 private:
  int multiplier_;
  std::array<int, 64> steps_{};
};

// Encodes frames [first, last) of interleaved samples from the given running
// values; returns the squared error. Codes and reconstruction are written
// when asked for (indexed like the samples).
int64_t EncodeBytes(const WavData& wav, size_t first, size_t last, const ByteQuantiser& quantiser,
                    std::array<int16_t, 2>& running, uint8_t* codes, int16_t* reconstruction) {
  const size_t channels = static_cast<size_t>(wav.channels);
  // Total squared error over the range; the multiplier search compares these sums.
  int64_t sse = 0;
  for (size_t i = first * channels; i < last * channels; ++i) {
    // Samples are interleaved, so i % channels selects the left or right running value.
    int16_t& r = running[i % channels];
    const uint8_t code = quantiser.Code(r, wav.samples[i]);
    const int64_t e = r - wav.samples[i];
    sse += e * e;
    // The buffers are indexed by absolute sample position, so they must cover the whole sound even
    // when only a range is coded.
    if (codes) codes[i] = code;
    if (reconstruction) reconstruction[i] = r;
  }
  return sse;
}

// The multiplier giving the least error on a sample of the sound: up to
// eight excerpts of 16384 frames, a coarse sweep, then every value around
// the best of it.
int SearchMultiplier(const WavData& wav) {
  constexpr size_t kWindow = 16384, kWindows = 8;
  const size_t frames = wav.Frames();
  std::vector<std::pair<size_t, size_t>> windows;
  // Up to 131072 frames the whole sound is scored; longer sounds get eight windows spread from the
  // start to the end. With 200000 frames the last starts at 183616 and ends exactly at 200000.
  if (frames <= kWindow * kWindows) {
    windows.emplace_back(0, frames);
  } else {
    for (size_t w = 0; w < kWindows; ++w) {
      const size_t start = (frames - kWindow) * w / (kWindows - 1);
      windows.emplace_back(start, start + kWindow);
    }
  }
  // -1 marks an unscored multiplier, so each of the 1..255 values is coded at most once, even
  // though the comparisons below call error repeatedly.
  std::array<int64_t, 256> cache;
  cache.fill(-1);
  auto error = [&](int m) {
    if (cache[m] < 0) {
      const ByteQuantiser quantiser(m);
      int64_t sse = 0;
      for (const auto& [first, last] : windows) {
        // Each window starts from zero running values and is scored on its own.
        std::array<int16_t, 2> running{};
        sse += EncodeBytes(wav, first, last, quantiser, running, nullptr, nullptr);
      }
      cache[m] = sse;
    }
    return cache[m];
  };
  // A roughly geometric sweep (each about √2 times the last) spanning the whole 1..255 range.
  const std::array<int, 16> coarse = {1, 2, 3, 4, 6, 8, 11, 16, 22, 32, 45, 64, 90, 128, 181, 255};
  size_t best = 0;
  for (size_t i = 1; i < coarse.size(); ++i)
    if (error(coarse[i]) < error(coarse[best])) best = i;
  // The coarse neighbours bound the fine search: a best of 32 tries every value from 22 to 45, and
  // an end point of the sweep only searches inward.
  const int low = coarse[best > 0 ? best - 1 : 0], high = coarse[std::min(best + 1, coarse.size() - 1)];
  int chosen = coarse[best];
  for (int m = low; m <= high; ++m)
    if (error(m) < error(chosen) || (error(m) == error(chosen) && m < chosen)) chosen = m;
  return chosen;
}

// --- Ramp-delta ------------------------------------------------------------

// The samples of a ramp, computed exactly as the decoder does.
void RampSamples(int16_t running, int16_t target, int length, int16_t* out) {
  // Float accumulation, with a truncating cast for each output, e.g. from 0 to 16 over 4 samples
  // gives 4, 8, 12, 16; the result has to match the decoder bit for bit or Verify rejects the
  // member.
  const float step = static_cast<float>(target - running) / static_cast<float>(length);
  float accumulator = static_cast<float>(running);
  for (int k = 0; k < length; ++k) {
    accumulator = accumulator + step;
    out[k] = static_cast<int16_t>(static_cast<int32_t>(accumulator));
  }
}

// The one-byte code that brings `running` nearest to `x`.
uint8_t RampOneByteCode(int16_t& running, int x) {
  // The first 32 ramp-table entries, built once and searched with lower_bound as in ByteQuantiser.
  static const auto steps = [] {
    std::array<int, 32> s{};
    for (int k = 0; k < 32; ++k) s[k] = RampDeltaTable()[k];
    return s;
  }();
  const int d = x - running;
  const int k = static_cast<int>(std::lower_bound(steps.begin(), steps.end(), std::abs(d)) - steps.begin());
  int bestError = std::numeric_limits<int>::max();
  unsigned bestCode = 0;
  int16_t bestValue = running;
  auto consider = [&](unsigned v, int16_t value) {
    const int error = std::abs(value - x);
    if (error < bestError) {
      bestError = error;
      bestCode = v;
      bestValue = value;
    }
  };
  for (int kk = std::max(k - 1, 0); kk <= std::min(k, 31); ++kk) {
    const int index = d >= 0 ? kk : 32 + kk;
    consider(static_cast<unsigned>(index), Wrap(running + RampDeltaTable()[index]));
  }
  // Absolute fallback: x rounded to a multiple of 1024 within -32768..31744, flagged by 0x40; x =
  // 5000 gives q = 5, 5120, value 0x45.
  const int q = std::clamp((x + 512) >> 10, -32, 31);
  consider(0x40u | (static_cast<unsigned>(q) & 0x3F), static_cast<int16_t>(q * 1024));
  running = bestValue;
  // The value shifts up one bit and bit 0 is set: one-byte codes are odd, while ramp words always
  // have bit 0 clear, which keeps the two kinds apart in the stream.
  return static_cast<uint8_t>(bestCode << 1 | 1);
}

// count is the number of codes, with a two-byte ramp counting once; initial carries sample 0,
// which gets no code.
struct RampBlock {
  std::vector<uint8_t> codes;
  uint32_t count = 0;
  int16_t initial = 0;
};

// Codes one channel. `reconstruction` gets what the decoder will output.
RampBlock EncodeRampChannel(const std::vector<int16_t>& x, std::vector<int16_t>& reconstruction) {
  RampBlock block;
  const size_t size = x.size();
  reconstruction.assign(size, 0);
  if (size == 0) return block;
  block.initial = x[0];
  reconstruction[0] = x[0];
  int16_t running = x[0];
  // The decoder resets its running value 300 codes before the end; the last
  // 300 samples get one code each so that reset lands before a known sample.
  const bool resets = size - 1 >= 300;
  const size_t headEnd = resets ? size - 300 : size;

  // The one-byte path ahead of p (what coding sample by sample would give),
  // kept while only one-byte codes are taken: cumulative squared errors over
  // [p, simEnd).
  std::vector<uint8_t> simCode(size);
  std::vector<int16_t> simValue(size);
  std::vector<int64_t> simSse(size + 1);
  size_t p = 1, simEnd = 1;
  int16_t simRunning = running;
  simSse[1] = 0;
  auto extend = [&](size_t until) {
    for (; simEnd < until; ++simEnd) {
      simCode[simEnd] = RampOneByteCode(simRunning, x[simEnd]);
      simValue[simEnd] = simRunning;
      const int64_t e = simRunning - x[simEnd];
      simSse[simEnd + 1] = simSse[simEnd] + e * e;
    }
  };

  int16_t ramp[256];
  while (p < headEnd) {
    bool took = false;
    // The longest ramp that does about as well as sample-by-sample codes:
    // a quarter more squared error, plus 4 of RMS, is accepted.
    for (int li = 7; li >= 0 && !took; --li) {
      const int length = kRampLengths[li];
      // A ramp may not cross headEnd, so the reset tail stays one code per sample.
      if (p + static_cast<size_t>(length) > headEnd) continue;
      extend(p + length);
      const int64_t oneSse = simSse[p + length] - simSse[p];
      // Length 8 with a one-byte cost of 400 allows 400 + 100 + 128 = 628; the 16 per sample is
      // the square of the 4 of RMS.
      const int64_t budget = oneSse + oneSse / 4 + int64_t{16} * length;
      // Only the top 12 bits of the target fit in the word, so the last sample is rounded to a
      // multiple of 16 in -32768..32752: x = 1000 gives 63 × 16 = 1008.
      const auto target = static_cast<int16_t>(std::clamp((x[p + length - 1] + 8) >> 4, -2048, 2047) * 16);
      RampSamples(running, target, length, ramp);
      int64_t sse = 0;
      int k = 0;
      // Stops summing as soon as the budget is passed, so a rejected ramp costs little.
      for (; k < length && sse <= budget; ++k) {
        const int64_t e = ramp[k] - x[p + k];
        sse += e * e;
      }
      if (k < length || sse > budget) continue;
      // Little-endian word: the target's top 12 bits, the length index in bits 1..3 and bit 0
      // clear.
      const unsigned w = (static_cast<uint16_t>(target) & 0xFFF0u) | static_cast<unsigned>(li) << 1;
      block.codes.push_back(static_cast<uint8_t>(w));
      block.codes.push_back(static_cast<uint8_t>(w >> 8));
      ++block.count;
      std::copy_n(ramp, length, reconstruction.begin() + static_cast<std::ptrdiff_t>(p));
      running = target;
      p += length;
      simEnd = p;
      simRunning = running;
      simSse[p] = 0;
      took = true;
    }
    if (took) continue;
    // No ramp fitted: the simulated one-byte code is exactly what sample-by-sample coding gives
    // from this running value.
    extend(p + 1);
    block.codes.push_back(simCode[p]);
    ++block.count;
    running = simValue[p];
    reconstruction[p] = running;
    ++p;
  }
  if (resets) {
    // Matches the decoder's reset, so the tail is coded from zero.
    running = 0;
    for (; p < size; ++p) {
      block.codes.push_back(RampOneByteCode(running, x[p]));
      ++block.count;
      reconstruction[p] = running;
    }
  }
  return block;
}

void AppendBlock(std::vector<uint8_t>& out, const RampBlock& block) {
  const size_t at = out.size();
  // A 10-byte block header: the length of the rest (6 bytes of count and initial plus the codes),
  // the code count, then the first sample.
  out.resize(at + 10);
  Put32(out, at, static_cast<uint32_t>(block.codes.size() + 6));  // the rest of the block (not read)
  Put32(out, at + 4, block.count);
  Put16(out, at + 8, static_cast<uint16_t>(block.initial));
  out.insert(out.end(), block.codes.begin(), block.codes.end());
}

}  // namespace

double SnrDb(std::span<const int16_t> reference, std::span<const int16_t> decoded) {
  const size_t n = std::min(reference.size(), decoded.size());
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    const double s = reference[i], e = static_cast<double>(decoded[i]) - reference[i];
    signal += s * s;
    noise += e * e;
  }
  // Equal signals give +inf; a silent reference with any error gives -inf.
  if (noise == 0) return std::numeric_limits<double>::infinity();
  if (signal == 0) return -std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / noise);
}

ByteDeltaResult EncodeByteDelta(const WavData& wav, std::optional<int> multiplier, int64_t loopStartFrame) {
  ByteDeltaResult result;
  if (!CheckInput(wav, result.error)) return result;
  if (multiplier && (*multiplier < 1 || *multiplier > 255)) {
    result.error = "the multiplier must be 1 to 255, not " + std::to_string(*multiplier);
    return result;
  }
  const size_t frames = wav.Frames();
  // -1 is the only negative value allowed, and a loop start must fall inside the sound.
  if (loopStartFrame < -1 || (loopStartFrame >= 0 && static_cast<uint64_t>(loopStartFrame) >= frames)) {
    result.error = "loop start " + std::to_string(loopStartFrame) + " is not a frame of the sound (" +
                   std::to_string(frames) + " frames)";
    return result;
  }
  result.multiplierUsed = multiplier ? *multiplier : SearchMultiplier(wav);
  const ByteQuantiser quantiser(result.multiplierUsed);

  // Without a loop the first pass codes nothing, so the loop values stay zero, the values the
  // stream starts from.
  const size_t loopFrame = loopStartFrame < 0 ? 0 : static_cast<size_t>(loopStartFrame);
  WadyHeader header = HeaderFor(wav, frames);
  header.multiplier = static_cast<uint8_t>(result.multiplierUsed);
  // Stored in samples, one byte each: loop frame 1000 in stereo gives 2000.
  header.loopStart = static_cast<uint32_t>(loopFrame * wav.channels);

  const size_t count = frames * wav.channels;
  std::vector<uint8_t> codes(count);
  std::vector<int16_t> reconstruction(count);
  std::array<int16_t, 2> running{};
  // Two passes over one running state, so the values at the loop start can be recorded between
  // them.
  EncodeBytes(wav, 0, loopFrame, quantiser, running, codes.data(), reconstruction.data());
  // The stream goes back to the loop start with the values it had there.
  header.loopLeft = running[0];
  header.loopRight = wav.channels == 2 ? running[1] : 0;
  EncodeBytes(wav, loopFrame, frames, quantiser, running, codes.data(), reconstruction.data());

  result.member = EncodeWadyHeader(header);
  result.member.insert(result.member.end(), codes.begin(), codes.end());
  Finish(result.member);
  // Byte-delta members are checked with the animation-sound decoder.
  if (!Verify(DecodeAnimationSound(result.member), wav, reconstruction, result.snrDb, result.error))
    result.member.clear();
  return result;
}

RampDeltaResult EncodeRampDelta(const WavData& wav) {
  RampDeltaResult result;
  if (!CheckInput(wav, result.error)) return result;
  const size_t frames = wav.Frames();
  const size_t channels = static_cast<size_t>(wav.channels);
  result.member = EncodeWadyHeader(HeaderFor(wav, frames));

  std::vector<int16_t> reconstruction(frames * channels);
  std::vector<RampBlock> blocks;
  for (size_t c = 0; c < channels; ++c) {
    std::vector<int16_t> x(frames), channelReconstruction;
    for (size_t i = 0; i < frames; ++i) x[i] = wav.samples[i * channels + c];
    blocks.push_back(EncodeRampChannel(x, channelReconstruction));
    for (size_t i = 0; i < frames; ++i) reconstruction[i * channels + c] = channelReconstruction[i];
  }
  if (channels == 2) {
    // The right block starts at 56 + L, the left one at 52.
    const size_t at = result.member.size();
    result.member.resize(at + 4);
    // For stereo only, a word follows the header: the left block's size (10 + L) minus 4, e.g. 106
    // for 100 code bytes; mono blocks follow the header directly.
    Put32(result.member, at, static_cast<uint32_t>(10 + blocks[0].codes.size() - 4));
  }
  for (const RampBlock& block : blocks) AppendBlock(result.member, block);
  Finish(result.member);
  // Ramp-delta members are checked with the effect decoder.
  if (!Verify(DecodeEffect(result.member), wav, reconstruction, result.snrDb, result.error)) result.member.clear();
  return result;
}

}  // namespace kv::tool
