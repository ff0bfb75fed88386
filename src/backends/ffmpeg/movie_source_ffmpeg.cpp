// MovieSource over FFmpeg: one worker thread reads the file's packets in
// order, decodes the best video stream into box-sized BGR pictures (at most
// kQueued waiting) and the best audio stream into 44100 Hz stereo samples.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/movie_source.h"

namespace kv {

namespace {

// The number of decoded pictures that may wait ahead of the one shown; AddPicture blocks the
// worker while this many are queued.
constexpr size_t kQueued = 4;
// Half an hour of sound at most (stereo samples).
constexpr size_t kMaxSoundSamples = size_t{MovieSource::kSoundRate} * 2 * 1800;

// A decoded, boxed picture with its time in ms from the video stream's start, clamped to be
// non-negative.
struct QueuedPicture {
  int64_t ms = 0;
  Bitmap bitmap;
};

class FfmpegMovie final : public MovieSource {
 public:
  // Sets stop_ and wakes every waiter so a worker blocked in AddPicture's full-queue wait returns;
  // the FFmpeg contexts are freed only after the join, once the worker no longer uses them.
  ~FfmpegMovie() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&format_);
  }

  // A failed check returns before the worker starts, leaving any contexts already opened for the
  // destructor to free.
  bool Open(const std::string& path, int boxW, int boxH, std::string& error) {
    boxW_ = boxW;
    boxH_ = boxH;
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return Fail(error, "not a movie file");
    if (avformat_find_stream_info(format_, nullptr) < 0) return Fail(error, "no streams");
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0) return Fail(error, "no picture");
    if (!OpenCodec(videoStream_, video_)) return Fail(error, "no decoder for its pictures");
    if (video_->width <= 0 || video_->height <= 0) return Fail(error, "pictures of no size");
    // Passing the video stream as the related stream makes FFmpeg prefer audio that belongs with
    // it; audio whose decoder or resampler cannot be set up is dropped, and the movie plays silent
    // rather than failing.
    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    if (audioStream_ >= 0 && !OpenCodec(audioStream_, audio_)) audioStream_ = -1;
    if (audioStream_ >= 0) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      // Converts whatever layout, sample format and rate the decoder gives into interleaved signed
      // 16-bit stereo at kSoundRate, the form TakeSound hands out.
      if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &audio_->ch_layout,
                              audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0 ||
          swr_init(resampler_) < 0)
        audioStream_ = -1;
    }
    // The sound is decoded whole before playing starts (a pass of its own
    // over the file), so that it lies ready under the mixer's play cursor,
    // the movie's clock, however the pictures' decoding goes.
    if (audioStream_ >= 0) DecodeAllSound();
    // Audio that yields no samples at all counts as no sound, so HasSound answers false.
    if (sound_.empty()) audioStream_ = -1;
    // The picture keeps its aspect inside the box.
    const double scale = std::min(static_cast<double>(boxW) / video_->width, static_cast<double>(boxH) / video_->height);
    // Example: a 640x480 movie in a 320x320 box has scale min(0.5, 0.667) = 0.5, so it is drawn at
    // 320x240; the max(1, ...) keeps a very thin picture from scaling to zero.
    scaledW_ = std::max(1, static_cast<int>(video_->width * scale));
    scaledH_ = std::max(1, static_cast<int>(video_->height * scale));
    // The container duration is in AV_TIME_BASE (microsecond) units, so this gives ms; an unknown
    // duration leaves 0.
    if (format_->duration > 0) durationMs_ = format_->duration / (AV_TIME_BASE / 1000);
    // The thread starts only after DecodeAllSound has rewound the file, since both read through
    // format_.
    worker_ = std::thread([this] { Run(); });
    return true;
  }

  // Drops every queued picture whose time has come, keeping the last one as current_; e.g. with 0,
  // 40 and 80 queued and ms 50, current_ becomes the 40 ms picture and 80 stays queued. It answers
  // false only until some picture has become due.
  bool PictureAt(int64_t ms, Bitmap& out) override {
    std::unique_lock lock(mutex_);
    for (;;) {
      // While the queue is empty this waits until the worker adds a picture or ends, so the caller
      // never sees a gap caused by slow decoding.
      changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
      if (queue_.empty() || queue_.front().ms > ms) break;
      current_ = std::move(queue_.front());
      queue_.pop_front();
      hasCurrent_ = true;
      // Each pop frees a queue slot, so this wakes a worker waiting in AddPicture.
      changed_.notify_all();
    }
    if (!hasCurrent_) return false;
    out = current_.bitmap;
    return true;
  }

  // Waits the same way PictureAt does; the movie has ended once the worker is done, nothing is
  // queued and the last picture has been shown for one frame length, e.g. a last picture at 4000
  // ms with 40 ms frames ends at 4040.
  bool EndedAt(int64_t ms) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
    return ended_ && queue_.empty() && (!hasCurrent_ || ms >= lastMs_ + frameMs_);
  }

  bool HasSound() const override { return audioStream_ >= 0; }

  // Hands over all the decoded sound at once and leaves sound_ empty, so a second call gets
  // nothing.
  std::vector<int16_t> TakeSound() override {
    std::lock_guard lock(mutex_);
    std::vector<int16_t> taken;
    taken.swap(sound_);
    return taken;
  }

  int64_t DurationMs() const override { return durationMs_; }

 private:
  bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
  }

  // Builds the decoder context from the stream's parameters; thread_count 1 keeps FFmpeg from
  // starting decoding threads of its own.
  bool OpenCodec(int stream, AVCodecContext*& context) {
    const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) return false;
    context = avcodec_alloc_context3(codec);
    if (context == nullptr || avcodec_parameters_to_context(context, parameters) < 0) return false;
    context->thread_count = 1;
    return avcodec_open2(context, codec, nullptr) >= 0;
  }

  // Reads the whole file once for its audio packets and stops early once kMaxSoundSamples are
  // held; then it drains the decoder and seeks back so that Run reads the pictures from the
  // beginning.
  void DecodeAllSound() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format_, packet) >= 0 && sound_.size() < kMaxSoundSamples) {
      if (packet->stream_index == audioStream_) Decode(audio_, packet, frame, false);
      av_packet_unref(packet);
    }
    Decode(audio_, nullptr, frame, false);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_seek_frame(format_, -1, format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time, AVSEEK_FLAG_BACKWARD);
  }

  // The worker loop feeds only video packets, since the sound is already decoded; it runs until
  // stopped or out of packets, then drains the decoder and sets ended_ so that PictureAt and
  // EndedAt stop waiting.
  void Run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (!Stopped() && av_read_frame(format_, packet) >= 0) {
      if (packet->stream_index == videoStream_) Decode(video_, packet, frame, true);
      av_packet_unref(packet);
    }
    // A null packet puts the decoder into drain mode, giving back the pictures it still holds.
    Decode(video_, nullptr, frame, true);
    av_frame_free(&frame);
    av_packet_free(&packet);
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  bool Stopped() {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  // One packet may give zero or several frames; each is handed on, then unreferenced so that the
  // frame can be reused. A packet the decoder refuses is skipped.
  void Decode(AVCodecContext* context, const AVPacket* packet, AVFrame* frame, bool picture) {
    if (avcodec_send_packet(context, packet) < 0) return;
    while (avcodec_receive_frame(context, frame) >= 0) {
      if (picture) AddPicture(frame);
      else AddSound(frame);
      av_frame_unref(frame);
    }
  }

  void AddPicture(const AVFrame* frame) {
    const AVRational base = format_->streams[videoStream_]->time_base;
    const int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp;
    const int64_t start = format_->streams[videoStream_]->start_time == AV_NOPTS_VALUE
                              ? 0 : format_->streams[videoStream_]->start_time;
    // Takes the time relative to the stream start and rescales it to ms, e.g. a 1/90000 time base
    // with pts 99000 and start 9000 gives 1000 ms.
    const int64_t ms = av_rescale_q(pts - start, base, AVRational{1, 1000});
    // The cached context is reused while the source size and pixel format stay the same, and
    // rebuilt when they change.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   scaledW_, scaledH_, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) return;
    QueuedPicture out;
    out.ms = std::max<int64_t>(ms, 0);
    out.bitmap.Resize(boxW_, boxH_);
    // Starts writing at the row and byte column that centre the scaled picture, 3 bytes per pixel;
    // for a 320x240 picture in a 320x320 box that is row 40, column 0.
    uint8_t* rows[1] = {out.bitmap.Row((boxH_ - scaledH_) / 2) + 3 * ((boxW_ - scaledW_) / 2)};
    const int strides[1] = {out.bitmap.Stride()};
    sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, rows, strides);
    std::unique_lock lock(mutex_);
    // Keeps decoding at most kQueued pictures ahead of playback; stop_ breaks the wait and the
    // picture is dropped.
    changed_.wait(lock, [this] { return queue_.size() < kQueued || stop_; });
    if (stop_) return;
    // frameMs_ follows the gap between rising timestamps, clamped to 1..1000 ms, and is the length
    // EndedAt gives the last picture; lastMs_ only grows, so an out-of-order time cannot move it
    // back.
    if (out.ms > lastMs_) frameMs_ = std::clamp<int64_t>(out.ms - lastMs_, 1, 1000);
    lastMs_ = std::max(lastMs_, out.ms);
    queue_.push_back(std::move(out));
    changed_.notify_all();
  }

  // swr_get_out_samples gives an upper bound that includes what the resampler still buffers, and
  // only the samples actually made are appended.
  void AddSound(const AVFrame* frame) {
    const int most = swr_get_out_samples(resampler_, frame->nb_samples);
    if (most <= 0) return;
    std::vector<int16_t> samples(static_cast<size_t>(most) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    const int made = swr_convert(resampler_, out, most, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    if (made <= 0) return;
    std::lock_guard lock(mutex_);
    // made counts samples per channel, so there are 2*made interleaved values.
    sound_.insert(sound_.end(), samples.begin(), samples.begin() + 2 * made);
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  // -1 means no such stream; HasSound tests audioStream_ against it.
  int videoStream_ = -1, audioStream_ = -1;
  int boxW_ = 0, boxH_ = 0, scaledW_ = 0, scaledH_ = 0;
  int64_t durationMs_ = 0;

  // Guards every field below; changed_ is signalled on every queue change and when ended_ or stop_
  // is set.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<QueuedPicture> queue_;
  // The picture last handed out; PictureAt keeps returning it until a later one is due.
  QueuedPicture current_;
  bool hasCurrent_ = false;
  int64_t lastMs_ = 0, frameMs_ = 40;
  std::vector<int16_t> sound_;
  bool ended_ = false, stop_ = false;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<MovieSource> MovieSource::Open(const std::string& path, int boxWidth, int boxHeight,
                                               std::string& error) {
  // Turns FFmpeg's own log output off; failures reach the caller only through error.
  av_log_set_level(AV_LOG_QUIET);
  auto movie = std::make_unique<FfmpegMovie>();
  if (!movie->Open(path, boxWidth, boxHeight, error)) return nullptr;
  return movie;
}

}  // namespace kv
