// Decoding images on the kit's worker threads: the header read at load, the decode itself (libpng
// and libjpeg from memory), and the pool of workers that runs the decodes queued by the image
// store.
//
// Headers read here, from the start of the file:
//   PNG   8-byte signature 89 50 4E 47 0D 0A 1A 0A, then the IHDR chunk: u32 length 13,
//         "IHDR", u32 width, u32 height (big-endian)
//   JPEG  FF D8, then marker segments FF xx with a u16 length (counting itself) up to the first
//         frame header SOFn (C0..CF but C4, C8, CC): length, u8 precision, u16 height, u16 width
#include "platform/image_decode.h"

#include <png.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <jpeglib.h>  // after <cstdio>, whose FILE and size_t it uses

namespace kit {
namespace {

// ---- Headers ----

std::uint32_t BigEndian(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

bool ReadPngSize(const std::vector<unsigned char>& bytes, int* width, int* height) {
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr std::size_t kHeaderEnd = 8 + 8 + 8;  // signature, chunk length and type, two sizes
  if (bytes.size() < kHeaderEnd || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      BigEndian(&bytes[8], 4) != 13 || std::memcmp(&bytes[12], "IHDR", 4) != 0)
    return false;
  const std::uint32_t w = BigEndian(&bytes[16], 4), h = BigEndian(&bytes[20], 4);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool IsFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ReadJpegSize(const std::vector<unsigned char>& bytes, int* width, int* height) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  std::size_t at = 2;
  while (at + 2 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;    // no length follows
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false;  // no frame before
    if (at + 2 > bytes.size()) return false;
    const std::size_t length = BigEndian(&bytes[at], 2);
    if (length < 2) return false;
    if (IsFrameHeader(marker)) {
      if (length < 7 || at + 7 > bytes.size()) return false;
      *height = static_cast<int>(BigEndian(&bytes[at + 3], 2));
      *width = static_cast<int>(BigEndian(&bytes[at + 5], 2));
      return *width > 0 && *height > 0;
    }
    at += length;
  }
  return false;
}

// ---- Decoding ----
//
// The decoders write ARGB8888 (bytes B, G, R, A in memory) straight into the picture, row after
// row, with the same conversions the image library of the kit applies (palettes, greys, 16-bit
// channels and transparency expanded; no gamma), and look between rows whether the picture is
// still wanted. Their faults end the decode with no pixels: the picture then draws nothing, and
// AwaitImageDecode answers -1 for it.

Surface NewPicture(const ImageHeader& header) {
  return Surface(
      SDL_CreateRGBSurfaceWithFormat(0, header.width, header.height, 32, SDL_PIXELFORMAT_ARGB8888));
}

unsigned char* PictureRow(SDL_Surface* picture, int y) {
  const std::size_t offset = static_cast<std::size_t>(y) * picture->pitch;
  return static_cast<unsigned char*>(picture->pixels) + offset;
}

struct PngInput {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
};

void ReadPngInput(png_structp png, png_bytep destination, std::size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > input->size - input->position) png_error(png, "truncated");
  std::memcpy(destination, input->data + input->position, length);
  input->position += length;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Only values that stay unchanged live across the jump back from a fault.
bool ReadPngRows(png_structp png, png_infop info, SDL_Surface* picture,
                 const std::atomic<bool>& abandoned) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (png_get_image_width(png, info) != static_cast<png_uint_32>(picture->w) ||
      png_get_image_height(png, info) != static_cast<png_uint_32>(picture->h))
    return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(picture->w) * 4) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < picture->h; ++y) {
      if (abandoned.load(std::memory_order_relaxed)) return false;
      png_read_row(png, PictureRow(picture, y), nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

bool DecodePng(const std::vector<unsigned char>& bytes, SDL_Surface* picture,
               const std::atomic<bool>& abandoned) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  PngInput input{bytes.data(), bytes.size(), 0};
  bool decoded = false;
  if (info != nullptr) {
    png_set_read_fn(png, &input, ReadPngInput);
    decoded = ReadPngRows(png, info, picture, abandoned);
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return decoded;
}

struct JpegFaults {
  jpeg_error_mgr manager;  // first, so that the library's pointer to it is a pointer to this
  std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFaults*>(info->err)->jump, 1);
}
void OnJpegMessage(j_common_ptr) {}

// A row of CMYK samples into BGRA in place. Adobe's files store every ink inverted (255 is no
// ink); others store the ink itself.
void InksToBgra(unsigned char* row, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    unsigned char* pixel = row + 4 * x;
    const auto light = [&](int ink) { return inverted ? pixel[ink] : 255 - pixel[ink]; };
    const int k = light(3);
    const int r = light(0) * k / 255, g = light(1) * k / 255, b = light(2) * k / 255;
    pixel[0] = static_cast<unsigned char>(b);
    pixel[1] = static_cast<unsigned char>(g);
    pixel[2] = static_cast<unsigned char>(r);
    pixel[3] = 0xFF;
  }
}

bool ReadJpegRows(jpeg_decompress_struct* info, JpegFaults* faults,
                  const std::vector<unsigned char>* bytes, SDL_Surface* picture,
                  const std::atomic<bool>* abandoned) {
  if (setjmp(faults->jump)) return false;
  jpeg_mem_src(info, bytes->data(), static_cast<unsigned long>(bytes->size()));
  jpeg_read_header(info, TRUE);
  // The library makes no RGB of four-ink pictures: they come out as CMYK and are converted here.
  const bool inks = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(info);
  if (info->output_width != static_cast<JDIMENSION>(picture->w) ||
      info->output_height != static_cast<JDIMENSION>(picture->h) || info->output_components != 4)
    return false;
  const bool inverted = info->saw_Adobe_marker;
  while (info->output_scanline < info->output_height) {
    if (abandoned->load(std::memory_order_relaxed)) return false;
    JSAMPROW row = PictureRow(picture, static_cast<int>(info->output_scanline));
    jpeg_read_scanlines(info, &row, 1);
    if (inks) InksToBgra(row, picture->w, inverted);
  }
  jpeg_finish_decompress(info);
  return true;
}

bool DecodeJpeg(const std::vector<unsigned char>& bytes, SDL_Surface* picture,
                const std::atomic<bool>& abandoned) {
  jpeg_decompress_struct info{};
  JpegFaults faults{};
  info.err = jpeg_std_error(&faults.manager);
  faults.manager.error_exit = OnJpegError;
  faults.manager.output_message = OnJpegMessage;
  jpeg_create_decompress(&info);
  const bool decoded = ReadJpegRows(&info, &faults, &bytes, picture, &abandoned);
  jpeg_destroy_decompress(&info);
  return decoded;
}

bool DecodeInto(const std::vector<unsigned char>& bytes, const ImageHeader& header,
                SDL_Surface* picture, const std::atomic<bool>& abandoned) {
  return header.kind == ImageKind::Png ? DecodePng(bytes, picture, abandoned)
                                       : DecodeJpeg(bytes, picture, abandoned);
}

// Turns the job's bytes into its result, on whichever thread took it: into the picture given,
// which stays the caller's, or else into the job's own pixels. False when they did not decode.
bool Decode(DecodeJob& job, SDL_Surface* into = nullptr) {
  Surface own;
  if (into == nullptr) own = NewPicture(job.header);
  SDL_Surface* picture = into != nullptr ? into : own.get();
  const bool decoded = picture != nullptr && !job.abandoned.load() &&
                       DecodeInto(job.bytes, job.header, picture, job.abandoned) &&
                       !job.abandoned.load();
  job.opaque = decoded && AllOpaque(picture);
  if (decoded && into == nullptr) job.pixels = std::move(own);
  std::vector<unsigned char>().swap(job.bytes);
  return decoded;
}

// ---- The pool ----

struct Pool {
  std::mutex mutex;
  std::condition_variable workAvailable;
  std::condition_variable jobDone;
  std::deque<std::shared_ptr<DecodeJob>> queue;  // jobs the main thread took stay until popped
  std::vector<DecodeJob*> decoding;              // the jobs the workers have now
  bool resting = true;                           // the workers leave the queue alone
  bool stopping = false;
  std::size_t unclaimedBytes = 0;     // decoded by the workers, not yet first used
  std::vector<DecodeJob*> unclaimed;  // those jobs
  std::vector<std::thread> workers;
};

// Made at the first decode, on the main thread; ShutdownKit ends it. Should a process end
// without ending the kit, the workers stay parked on the pool, which stays reachable.
Pool* pool = nullptr;

std::size_t PixelBytes(const DecodeJob& job) {
  return static_cast<std::size_t>(job.header.width) * static_cast<std::size_t>(job.header.height) *
         4;
}

// Pictures loaded ahead of their use are decoded ahead only while their pixels, waiting for
// that use, stay within this; the rest decode when they are first needed. Without it every
// picture a game loads at start (full-screen effect layers it may never show) would be held
// decoded for the whole run.
constexpr std::size_t kUnclaimedBudget = 48u << 20;

bool WorkerMayTake(const Pool& shared) {
  if (shared.resting || shared.queue.empty()) return false;
  const DecodeJob& next = *shared.queue.front();
  if (next.stage != DecodeJob::Stage::Queued) return true;  // only passed by
  return shared.unclaimedBytes == 0 || shared.unclaimedBytes + PixelBytes(next) <= kUnclaimedBudget;
}

// The main thread has come for a job a worker decoded (or nobody wants it): its pixels no
// longer count against the budget. Under the pool's lock.
void Claim(Pool& shared, DecodeJob& job) {
  const auto found = std::find(shared.unclaimed.begin(), shared.unclaimed.end(), &job);
  if (found == shared.unclaimed.end()) return;
  shared.unclaimed.erase(found);
  shared.unclaimedBytes -= PixelBytes(job);
  shared.workAvailable.notify_all();
}

void WorkerLoop(Pool& shared) {
  std::unique_lock lock(shared.mutex);
  for (;;) {
    shared.workAvailable.wait(lock, [&] { return shared.stopping || WorkerMayTake(shared); });
    if (shared.stopping) return;
    const std::shared_ptr<DecodeJob> job = std::move(shared.queue.front());
    shared.queue.pop_front();
    if (job->stage != DecodeJob::Stage::Queued) continue;  // decoded on the main thread
    job->stage = DecodeJob::Stage::Decoding;
    shared.decoding.push_back(job.get());
    lock.unlock();
    Decode(*job);
    lock.lock();
    std::erase(shared.decoding, job.get());
    job->stage = DecodeJob::Stage::Done;
    if (job->pixels != nullptr && !job->abandoned.load()) {
      shared.unclaimed.push_back(job.get());
      shared.unclaimedBytes += PixelBytes(*job);
    }
    shared.jobDone.notify_all();
  }
}

int WorkerCount() {
  // One core stays with the main thread; a few workers are enough for a screen's images, and
  // more would only take the main thread's share on a busy machine.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, 3);
}

bool backgroundAllowed = false;  // main thread only

// With a core for each worker beside the main thread's, the workers decode from the start, so
// the first frame's pictures are decoded side by side (the main thread still decodes itself one
// it needs that no worker has taken). On a single core the one core is the main thread's, and
// the workers rest until the first frame is shown.
bool CoresToSpare() {
  return static_cast<int>(std::thread::hardware_concurrency()) > WorkerCount();
}

Pool& RunningPool() {
  if (pool != nullptr) return *pool;
  pool = new Pool;
  pool->resting = !backgroundAllowed && !CoresToSpare();
  for (int i = WorkerCount(); i > 0; --i) pool->workers.emplace_back(WorkerLoop, std::ref(*pool));
  return *pool;
}

// Decodes a job that no worker has begun on this thread, as a worker would; false, with nothing
// done, when one has it or it is done. Under the lock given, which it leaves held.
bool DecodeQueuedHere(std::unique_lock<std::mutex>& lock, DecodeJob& job, bool* decoded,
                      SDL_Surface* into = nullptr) {
  if (job.stage != DecodeJob::Stage::Queued) return false;
  job.stage = DecodeJob::Stage::Decoding;
  lock.unlock();
  *decoded = Decode(job, into);
  lock.lock();
  job.stage = DecodeJob::Stage::Done;
  return true;
}

}  // namespace

bool ReadImageHeader(const std::vector<unsigned char>& bytes, ImageHeader* header) {
  if (ReadPngSize(bytes, &header->width, &header->height)) {
    header->kind = ImageKind::Png;
    return true;
  }
  if (ReadJpegSize(bytes, &header->width, &header->height)) {
    header->kind = ImageKind::Jpeg;
    return true;
  }
  return false;
}

bool AllOpaque(const SDL_Surface* surface) {
  for (int row = 0; row < surface->h; ++row) {
    const auto* line = reinterpret_cast<const Uint32*>(
        static_cast<const unsigned char*>(surface->pixels) + row * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if ((line[x] >> 24) != 0xFF) return false;
  }
  return true;
}

std::shared_ptr<DecodeJob> StartDecode(std::vector<unsigned char> bytes,
                                       const ImageHeader& header) {
  auto job = std::make_shared<DecodeJob>();
  job->header = header;
  job->bytes = std::move(bytes);
  Pool& shared = RunningPool();
  {
    std::lock_guard lock(shared.mutex);
    shared.queue.push_back(job);
  }
  shared.workAvailable.notify_one();
  return job;
}

void AllowBackgroundDecoding() {
  if (backgroundAllowed) return;
  backgroundAllowed = true;
  if (pool == nullptr) return;
  {
    std::lock_guard lock(pool->mutex);
    pool->resting = false;
  }
  pool->workAvailable.notify_all();
}

void FinishDecode(DecodeJob& job) {
  if (pool == nullptr) return;  // every job was settled when the pool stopped
  std::unique_lock lock(pool->mutex);
  bool decoded = false;
  if (DecodeQueuedHere(lock, job, &decoded)) return;
  pool->jobDone.wait(lock, [&] { return job.stage == DecodeJob::Stage::Done; });
  Claim(*pool, job);
}

bool NotBegun(const DecodeJob& job) {
  if (pool == nullptr) return false;
  std::lock_guard lock(pool->mutex);
  return job.stage == DecodeJob::Stage::Queued;
}

DecodedHere DecodeHere(DecodeJob& job, SDL_Surface* picture) {
  if (pool == nullptr) return DecodedHere::NotQueued;
  std::unique_lock lock(pool->mutex);
  bool decoded = false;
  if (!DecodeQueuedHere(lock, job, &decoded, picture)) return DecodedHere::NotQueued;
  return decoded ? DecodedHere::Decoded : DecodedHere::Failed;
}

std::size_t UnclaimedDecodedBytes() {
  if (pool == nullptr) return 0;
  std::lock_guard lock(pool->mutex);
  return pool->unclaimedBytes;
}

void AbandonDecode(DecodeJob& job) {
  job.abandoned.store(true);
  if (pool == nullptr) return;
  std::lock_guard lock(pool->mutex);
  Claim(*pool, job);
  if (job.stage != DecodeJob::Stage::Queued) return;
  // No worker has it: it is settled here, and the worker that pops it passes it by.
  job.stage = DecodeJob::Stage::Done;
  std::vector<unsigned char>().swap(job.bytes);
}

void StopDecoders() {
  if (pool == nullptr) return;
  {
    std::lock_guard lock(pool->mutex);
    pool->stopping = true;
    for (const std::shared_ptr<DecodeJob>& job : pool->queue) {
      if (job->stage != DecodeJob::Stage::Queued) continue;
      job->abandoned.store(true);
      job->stage = DecodeJob::Stage::Done;
      std::vector<unsigned char>().swap(job->bytes);
    }
    pool->queue.clear();
    for (DecodeJob* job : pool->decoding) job->abandoned.store(true);
  }
  pool->workAvailable.notify_all();
  for (std::thread& worker : pool->workers) worker.join();
  delete pool;
  pool = nullptr;
}

}  // namespace kit
