/*
 * Turns PCM samples into an Ogg Vorbis stream held in memory. Encoder owns the libvorbis and
 * libogg state, and its two flags tell the destructor which parts were initialised, so every early
 * return releases exactly what was set up. EncodeOggVorbis first writes the three header packets
 * on their own pages. It then feeds the samples in chunks and, after each chunk, drains finished
 * packets into pages. Finally it signals the end of input and flushes what remains.
 */
#include "ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace kv::tool {

namespace {

// libvorbis's state, released however the encoding ends.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool analysing = false, streaming = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (streaming) ogg_stream_clear(&stream);
    if (analysing) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

bool EncodeOggVorbis(const WavData& wav, std::vector<uint8_t>& out, std::string& error, float quality) {
  out.clear();
  if (wav.channels != 1 && wav.channels != 2) {
    error = "Ogg sounds are mono or stereo, not " + std::to_string(wav.channels) + " channels";
    return false;
  }
  const size_t frames = wav.Frames();
  if (frames == 0) {
    error = "the sound has no samples";
    return false;
  }
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, wav.channels, wav.sampleRate, std::clamp(quality, -0.1f, 1.0f)) != 0) {
    error = "Vorbis cannot encode " + std::to_string(wav.channels) + " channels at " +
            std::to_string(wav.sampleRate) + " Hz";
    return false;
  }
  vorbis_comment_add_tag(&e.comment, "ENCODER", "kvtool");
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  e.analysing = true;
  ogg_stream_init(&e.stream, 0x4B56);  // a fixed serial keeps builds reproducible
  e.streaming = true;

  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &identification, &comments, &codebooks);
  // The headers go in first and are flushed at once, so the audio starts on a fresh page as Vorbis
  // streams require.
  ogg_stream_packetin(&e.stream, &identification);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) Append(out, page);

  // Whatever analysis has produced goes out as pages.
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
        ogg_stream_packetin(&e.stream, &packet);
        while (ogg_stream_pageout(&e.stream, &page) != 0) Append(out, page);
      }
    }
  };
  constexpr size_t kChunk = 4096;
  const int channels = wav.channels;
  for (size_t first = 0; first < frames; first += kChunk) {
    const size_t n = std::min(kChunk, frames - first);
    float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
    // Interleaved samples are split into one buffer per channel and scaled to about -1..1; for
    // example -32768 becomes -1.0.
    for (int c = 0; c < channels; ++c)
      for (size_t i = 0; i < n; ++i) buffer[c][i] = wav.samples[(first + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
    drain();
  }
  // Writing zero frames marks the end of input, so the last drain emits the final packets with the
  // end-of-stream flag, and the flush writes out the last partial page.
  vorbis_analysis_wrote(&e.dsp, 0);
  drain();
  while (ogg_stream_flush(&e.stream, &page) != 0) Append(out, page);
  return true;
}

}  // namespace kv::tool
