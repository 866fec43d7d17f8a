// Movies: an MP4 opened as an image. A decoder thread reads ahead, converting a few frames to
// pixels and handing the soundtrack to the mixer; the main thread shows the frame that the kit's
// clock has reached since the movie started.
//
// Under the virtual clock the main thread waits (briefly) for the decoder to catch up with the
// clock, so what is shown depends on the clock alone and never on the machine's speed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kit.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/movie.h"
#include "platform/window.h"
#include "platform/mixer.h"
#include "platform/movie_codecs.h"
#include "platform/software_compositing.h"
#include "platform/still_frame.h"

namespace kit {
namespace {

constexpr std::size_t kReadyFrames = 4;  // converted frames decoded ahead of the clock
constexpr std::size_t kMaxSoundAheadFrames = 2 * mixer::kRate;
constexpr int kIoBufferBytes = 32 * 1024;
constexpr int kMaxSide = 8192;
constexpr int kMaxPrimingPackets = 10000;  // packets read to find the first picture
constexpr int kPixelBytes = 4;             // BGRA in memory, SDL's ARGB8888
constexpr auto kDecoderPoll = std::chrono::milliseconds(20);
constexpr auto kVirtualClockPatience = std::chrono::seconds(2);

// The movie libraries, loaded by the first OpenMovie, which opens nothing without them.
const MovieCodecs& Codecs() { return *LoadMovieCodecs(); }

struct VideoFrame {
  std::int64_t ms = 0;  // since the first frame
  std::vector<std::uint8_t> pixels;
};

// The soundtrack: stereo frames at the mixer's rate, queued by the decoder thread. Its own lock is
// taken inside the mixer's, never the other way round.
class Soundtrack final : public mixer::Voice {
 public:
  int Render(float* out, int frames) override {
    std::lock_guard guard(lock_);
    std::size_t wanted = static_cast<std::size_t>(frames) * mixer::kChannels;
    std::size_t n = std::min(wanted, samples_.size() - readPosition_);
    std::copy_n(samples_.data() + readPosition_, n, out);
    readPosition_ += n;
    if (readPosition_ >= 65536 && readPosition_ * 2 >= samples_.size()) {
      auto consumed = static_cast<std::ptrdiff_t>(readPosition_);
      samples_.erase(samples_.begin(), samples_.begin() + consumed);
      readPosition_ = 0;
    }
    if (n == wanted) return frames;
    if (ended_) return static_cast<int>(n / mixer::kChannels);
    std::fill(out + n, out + wanted, 0.0f);  // the decoder is behind: a moment of silence
    return frames;
  }

  void Push(const float* data, int frames) {
    std::lock_guard guard(lock_);
    samples_.insert(samples_.end(), data,
                    data + static_cast<std::size_t>(frames) * mixer::kChannels);
  }
  void End() {
    std::lock_guard guard(lock_);
    ended_ = true;
  }
  void Clear() {
    std::lock_guard guard(lock_);
    samples_.clear();
    readPosition_ = 0;
    ended_ = false;
  }
  std::size_t BufferedFrames() {
    std::lock_guard guard(lock_);
    return (samples_.size() - readPosition_) / mixer::kChannels;
  }

 private:
  std::mutex lock_;
  std::vector<float> samples_;
  std::size_t readPosition_ = 0;
  bool ended_ = false;
};

}  // namespace

struct Movie {
  ~Movie();

  // The file and the decoding state; the decoder thread owns these while it runs.
  std::vector<unsigned char> bytes;
  std::int64_t position = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoIndex = -1;
  int audioIndex = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  bool audioBroken = false;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<float> converted;
  int width = 0;
  int height = 0;
  std::int64_t frameMs = 40;
  std::int64_t firstPts = AV_NOPTS_VALUE;
  std::int64_t lastMs = 0;
  Soundtrack soundtrack;
  bool hasSound = false;

  // Shared between the decoder thread and the main thread.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<VideoFrame> ready;
  std::vector<std::vector<std::uint8_t>> spare;  // pixel buffers to reuse
  bool decodeEnded = false;
  bool quit = false;
  std::thread decoder;

  // The main thread's.
  VideoFrame shown;
  bool shownChanged = false;
  bool started = false;
  bool ended = false;
  std::uint32_t startMs = 0;
  SDL_Texture* texture = nullptr;
  SDL_Renderer* textureRenderer = nullptr;
};

namespace {

// ---- Input over the bytes --------------------------------------------------------------------

int ReadInput(void* opaque, std::uint8_t* destination, int size) {
  Movie& m = *static_cast<Movie*>(opaque);
  std::int64_t left = static_cast<std::int64_t>(m.bytes.size()) - m.position;
  if (left <= 0 || size <= 0) return AVERROR_EOF;
  int n = static_cast<int>(std::min<std::int64_t>(left, size));
  std::memcpy(destination, m.bytes.data() + m.position, static_cast<std::size_t>(n));
  m.position += n;
  return n;
}

std::int64_t SeekInput(void* opaque, std::int64_t offset, int whence) {
  Movie& m = *static_cast<Movie*>(opaque);
  std::int64_t size = static_cast<std::int64_t>(m.bytes.size());
  if ((whence & AVSEEK_SIZE) != 0) return size;
  whence &= ~AVSEEK_FORCE;
  std::int64_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? m.position
                      : whence == SEEK_END ? size
                                           : -1;
  std::int64_t target = 0;
  if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0 || target > size)
    return AVERROR(EINVAL);
  m.position = target;
  return target;
}

bool OpenInput(Movie& m) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return false;
  m.io =
      Codecs().avio_alloc_context(buffer, kIoBufferBytes, 0, &m, &ReadInput, nullptr, &SeekInput);
  if (m.io == nullptr) {
    av_free(buffer);
    return false;
  }
  m.format = Codecs().avformat_alloc_context();
  if (m.format == nullptr) return false;
  m.format->pb = m.io;
  m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Only the MP4 family is read: the bytes come from outside, and nothing else is a movie here.
  const AVInputFormat* mp4 = Codecs().av_find_input_format("mp4");
  if (Codecs().avformat_open_input(&m.format, nullptr, mp4, nullptr) < 0)
    return false;  // the context has been freed
  return Codecs().avformat_find_stream_info(m.format, nullptr) >= 0;
}

// The index of the best stream of a type with its decoder opened, or -1.
int OpenStream(Movie& m, AVMediaType type, int related, int threads, AVCodecContext** context) {
  const AVCodec* codec = nullptr;
  int index = Codecs().av_find_best_stream(m.format, type, -1, related, &codec, 0);
  if (index < 0 || codec == nullptr) return -1;
  AVCodecContext* c = Codecs().avcodec_alloc_context3(codec);
  if (c == nullptr) return -1;
  c->thread_count = threads;
  if (Codecs().avcodec_parameters_to_context(c, m.format->streams[index]->codecpar) < 0 ||
      Codecs().avcodec_open2(c, codec, nullptr) < 0) {
    Codecs().avcodec_free_context(&c);
    return -1;
  }
  *context = c;
  return index;
}

bool OpenVideo(Movie& m) {
  // One decoding thread: the movie has its own already, and a 1080p picture decodes well ahead
  // of its frame rate on one core.
  m.videoIndex = OpenStream(m, AVMEDIA_TYPE_VIDEO, -1, 1, &m.video);
  if (m.videoIndex < 0) return false;
  AVStream* stream = m.format->streams[m.videoIndex];
  m.width = stream->codecpar->width;
  m.height = stream->codecpar->height;
  if (m.width < 1 || m.height < 1 || m.width > kMaxSide || m.height > kMaxSide) return false;
  AVRational rate = Codecs().av_guess_frame_rate(m.format, stream, nullptr);
  if (rate.num > 0 && rate.den > 0)
    m.frameMs = std::max<std::int64_t>(1, av_rescale(1000, rate.den, rate.num));
  return true;
}

// A soundtrack that cannot be decoded leaves a silent movie.
void OpenAudio(Movie& m) {
  m.audioIndex = OpenStream(m, AVMEDIA_TYPE_AUDIO, m.videoIndex, 1, &m.audio);
}

// ---- Decoding --------------------------------------------------------------------------------

std::vector<std::uint8_t> TakeSpareBuffer(Movie& m) {
  std::lock_guard guard(m.lock);
  if (m.spare.empty()) return {};
  std::vector<std::uint8_t> buffer = std::move(m.spare.back());
  m.spare.pop_back();
  return buffer;
}

std::int64_t FrameMilliseconds(Movie& m, const AVFrame& f) {
  std::int64_t pts = f.best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return m.lastMs + m.frameMs;
  if (m.firstPts == AV_NOPTS_VALUE) m.firstPts = pts;
  AVRational timeBase = m.format->streams[m.videoIndex]->time_base;
  return std::max<std::int64_t>(0, av_rescale_q(pts - m.firstPts, timeBase, AVRational{1, 1000}));
}

void EmitVideo(Movie& m, const AVFrame& f) {
  m.scaler = Codecs().sws_getCachedContext(
      m.scaler, f.width, f.height, static_cast<AVPixelFormat>(f.format), m.width, m.height,
      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (m.scaler == nullptr) return;
  VideoFrame out;
  out.ms = FrameMilliseconds(m, f);
  m.lastMs = out.ms;
  out.pixels = TakeSpareBuffer(m);
  out.pixels.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height) *
                    kPixelBytes);
  std::uint8_t* planes[1] = {out.pixels.data()};
  int strides[1] = {m.width * kPixelBytes};
  if (Codecs().sws_scale(m.scaler, f.data, f.linesize, 0, f.height, planes, strides) <= 0) return;
  std::lock_guard guard(m.lock);
  m.ready.push_back(std::move(out));
  m.changed.notify_all();
}

bool MakeResampler(Movie& m, const AVFrame& f) {
  AVChannelLayout in{};
  if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f.ch_layout) == 0)
    av_channel_layout_default(&in, f.ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in, &f.ch_layout) < 0) return false;
  AVChannelLayout out{};
  av_channel_layout_default(&out, mixer::kChannels);
  int result =
      swr_alloc_set_opts2(&m.resampler, &out, AV_SAMPLE_FMT_FLT, mixer::kRate, &in,
                          static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr);
  // Mono goes to both sides at its full level, as a mono sound file does (the library's own mix
  // would lower it by 3 dB).
  const double monoToStereo[2] = {1.0, 1.0};
  if (result >= 0 && in.nb_channels == 1) result = swr_set_matrix(m.resampler, monoToStereo, 1);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (result >= 0 && swr_init(m.resampler) >= 0) return true;
  swr_free(&m.resampler);
  return false;
}

// Converts a decoded soundtrack frame (or, with nullptr, what the resampler still holds) into the
// soundtrack's queue.
void EmitAudio(Movie& m, const AVFrame* f) {
  if (m.resampler == nullptr && (f == nullptr || !MakeResampler(m, *f))) {
    m.audioBroken = f != nullptr;
    return;
  }
  int inFrames = f != nullptr ? f->nb_samples : 0;
  int capacity = swr_get_out_samples(m.resampler, inFrames);
  if (capacity <= 0) return;
  m.converted.resize(static_cast<std::size_t>(capacity) * mixer::kChannels);
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(m.converted.data())};
  const std::uint8_t** in =
      f != nullptr ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr;
  int n = swr_convert(m.resampler, out, capacity, in, inFrames);
  if (n > 0) m.soundtrack.Push(m.converted.data(), n);
}

void ReceiveFrames(Movie& m, AVCodecContext* context) {
  while (Codecs().avcodec_receive_frame(context, m.frame) == 0) {
    if (context == m.video) EmitVideo(m, *m.frame);
    else if (!m.audioBroken) EmitAudio(m, m.frame);
    av_frame_unref(m.frame);
  }
}

void Decode(Movie& m, AVCodecContext* context, const AVPacket* packet) {
  if (context == nullptr || (context == m.audio && m.audioBroken)) return;
  // A packet the decoder refuses is skipped; the next key frame recovers.
  if (Codecs().avcodec_send_packet(context, packet) >= 0) ReceiveFrames(m, context);
}

// One packet through its decoder; false once the file has no more (or cannot be read further),
// after the decoders have given up what they held.
bool DecodeStep(Movie& m) {
  if (Codecs().av_read_frame(m.format, m.packet) < 0) {
    Decode(m, m.video, nullptr);
    Decode(m, m.audio, nullptr);
    if (m.resampler != nullptr) EmitAudio(m, nullptr);
    m.soundtrack.End();
    return false;
  }
  if (m.packet->stream_index == m.videoIndex) Decode(m, m.video, m.packet);
  else if (m.packet->stream_index == m.audioIndex) Decode(m, m.audio, m.packet);
  Codecs().av_packet_unref(m.packet);
  return true;
}

// With m.lock held: the decoder may read on while few frames wait and the soundtrack is not far
// ahead of the picture.
bool RoomToDecode(Movie& m) {
  if (m.ready.size() >= kReadyFrames) return false;
  return m.ready.empty() || m.soundtrack.BufferedFrames() < kMaxSoundAheadFrames;
}

void DecodeLoop(Movie& m) {
  for (;;) {
    {
      std::unique_lock guard(m.lock);
      while (!m.quit && !RoomToDecode(m)) m.changed.wait_for(guard, kDecoderPoll);
      if (m.quit) return;
    }
    if (!DecodeStep(m)) {
      std::lock_guard guard(m.lock);
      m.decodeEnded = true;
      m.changed.notify_all();
      return;
    }
  }
}

// Decodes on the calling thread until the first picture is ready; false when there is none.
bool Prime(Movie& m) {
  for (int i = 0; i < kMaxPrimingPackets; ++i) {
    {
      std::lock_guard guard(m.lock);
      if (!m.ready.empty()) return true;
    }
    if (!DecodeStep(m)) break;
  }
  std::lock_guard guard(m.lock);
  m.decodeEnded = true;
  return !m.ready.empty();
}

void StartDecoder(Movie& m) {
  m.quit = false;
  if (!m.decodeEnded) m.decoder = std::thread(DecodeLoop, std::ref(m));
}

void StopDecoder(Movie& m) {
  {
    std::lock_guard guard(m.lock);
    m.quit = true;
  }
  m.changed.notify_all();
  if (m.decoder.joinable()) m.decoder.join();
}

// Back to the first frame, for a movie played again after its end.
void Rewind(Movie& m) {
  StopDecoder(m);
  Codecs().av_seek_frame(m.format, -1, 0, AVSEEK_FLAG_BACKWARD);
  Codecs().avcodec_flush_buffers(m.video);
  if (m.audio != nullptr) Codecs().avcodec_flush_buffers(m.audio);
  swr_free(&m.resampler);
  m.audioBroken = false;
  m.soundtrack.Clear();
  {
    std::lock_guard guard(m.lock);
    for (VideoFrame& frame : m.ready) m.spare.push_back(std::move(frame.pixels));
    m.ready.clear();
    m.decodeEnded = false;
  }
  m.lastMs = 0;
  m.shown.ms = 0;
  m.started = false;
  m.ended = false;
  Prime(m);
  StartDecoder(m);
}

// ---- Presentation ----------------------------------------------------------------------------

// Moves the shown frame on to the one the clock has reached, and notices the end.
void Advance(Movie& m) {
  mixer::CatchUp();  // a clock-driven mixer plays the soundtrack up to now as well
  if (m.ended) return;
  std::int64_t now = m.started ? static_cast<std::uint32_t>(NowMilliseconds() - m.startMs) : 0;
  bool patient = mixer::VirtualClock();
  bool finished = false;
  {
    std::unique_lock guard(m.lock);
    auto deadline = std::chrono::steady_clock::now() + kVirtualClockPatience;
    for (;;) {
      bool moved = false;
      while (!m.ready.empty() && m.ready.front().ms <= now) {
        if (!m.shown.pixels.empty()) m.spare.push_back(std::move(m.shown.pixels));
        m.shown = std::move(m.ready.front());
        m.ready.pop_front();
        m.shownChanged = moved = true;
      }
      if (moved) m.changed.notify_all();
      // The next frame is known to lie ahead, or there is none: the shown one is right.
      if (!m.ready.empty() || m.decodeEnded || !patient) break;
      if (m.changed.wait_until(guard, deadline) == std::cv_status::timeout) break;
    }
    finished = m.started && m.decodeEnded && m.ready.empty() && now >= m.shown.ms + m.frameMs;
  }
  if (!finished) return;
  m.ended = true;
  auto mixing = mixer::Lock();
  m.soundtrack.playing = false;
}

Movie* PlayableMovie(KitHandle image) { return Running() ? MovieOfImage(image) : nullptr; }

}  // namespace

Movie::~Movie() {
  StopDecoder(*this);
  if (hasSound) mixer::Detach(&soundtrack);
  // A texture of a renderer that is gone went with it.
  if (texture != nullptr && textureRenderer == Renderer()) {
    BeforeTextureChanges(texture);
    ForgetDrawnAlpha(texture);  // a texture made later may come at the same address
    SDL_DestroyTexture(texture);
  }
  Codecs().sws_freeContext(scaler);
  swr_free(&resampler);
  av_frame_free(&frame);
  Codecs().av_packet_free(&packet);
  Codecs().avcodec_free_context(&video);
  Codecs().avcodec_free_context(&audio);
  Codecs().avformat_close_input(&format);
  if (io != nullptr) {
    av_freep(&io->buffer);
    Codecs().avio_context_free(&io);
  }
}

Movie* OpenMovie(std::vector<unsigned char> bytes) {
  if (LoadMovieCodecs() == nullptr) return nullptr;
  av_log_set_level(AV_LOG_QUIET);  // a damaged file is answered by the result, not by stderr
  auto movie = std::make_unique<Movie>();
  Movie& m = *movie;
  m.bytes = std::move(bytes);
  m.packet = Codecs().av_packet_alloc();
  m.frame = av_frame_alloc();
  if (m.packet == nullptr || m.frame == nullptr || !OpenInput(m) || !OpenVideo(m)) return nullptr;
  OpenAudio(m);
  if (!Prime(m)) return nullptr;
  m.hasSound = m.audio != nullptr;
  if (m.hasSound) mixer::Attach(&m.soundtrack);
  StartDecoder(m);
  return movie.release();
}

void CloseMovie(Movie* movie) { delete movie; }

SDL_Texture* MovieFrame(Movie* movie) {
  if (movie == nullptr) return nullptr;
  Movie& m = *movie;
  Advance(m);
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return nullptr;
  if (m.textureRenderer != renderer) m.texture = nullptr;
  if (m.texture == nullptr) {
    m.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  m.width, m.height);
    if (m.texture == nullptr) return nullptr;
    m.textureRenderer = renderer;
    m.shownChanged = true;
  }
  if (m.shownChanged && !m.shown.pixels.empty()) {
    BeforeTextureChanges(m.texture);
    SDL_UpdateTexture(m.texture, nullptr, m.shown.pixels.data(), m.width * kPixelBytes);
    m.shownChanged = false;
  }
  return m.texture;
}

void MovieSize(const Movie* movie, int* width, int* height) {
  if (width != nullptr) *width = movie != nullptr ? movie->width : 0;
  if (height != nullptr) *height = movie != nullptr ? movie->height : 0;
}

}  // namespace kit

int StartMovieGraph(KitHandle image) {
  kit::Movie* m = kit::PlayableMovie(image);
  if (m == nullptr) return -1;
  kit::Advance(*m);
  if (m->ended) kit::Rewind(*m);
  if (m->started) return 0;
  m->started = true;
  m->startMs = kit::NowMilliseconds();
  auto mixing = kit::mixer::Lock();
  m->soundtrack.appliedGain = -1.0f;
  m->soundtrack.playing = m->hasSound;
  return 0;
}

int QueryMovieGraphPlaying(KitHandle image) {
  kit::Movie* m = kit::PlayableMovie(image);
  if (m == nullptr) return -1;
  kit::Advance(*m);
  return m->started && !m->ended ? 1 : 0;
}

int SetMovieGraphLoudness(int volume, KitHandle image) {
  kit::Movie* m = kit::PlayableMovie(image);
  if (m == nullptr) return -1;
  float gain = kit::mixer::GainOfLoudness(volume);
  auto mixing = kit::mixer::Lock();
  m->soundtrack.gain = gain;
  return 0;
}
