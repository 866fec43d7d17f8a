// Decoding images on the kit's worker threads. Only the image store (image.cpp) uses this.
//
// A load reads the file and its header on the main thread, so that a file that cannot be read
// or is no PNG or JPEG fails at once; the pixels are decoded by a small pool of workers. The
// first use that needs them waits for that one image, or decodes it itself when no worker has
// begun it yet, so an image needed now never waits behind the ones queued before it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace kit {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// What the first bytes of an image file say: PNG or JPEG, and its size in pixels.
enum class ImageKind { Png, Jpeg };
struct ImageHeader {
  ImageKind kind = ImageKind::Png;
  int width = 0;
  int height = 0;
};
// False when the bytes do not begin as a PNG or a JPEG of a positive size.
bool ReadImageHeader(const std::vector<unsigned char>& bytes, ImageHeader* header);

bool AllOpaque(const SDL_Surface* surface);  // ARGB8888: every pixel has full alpha

// One image on its way to pixels.
struct DecodeJob {
  enum class Stage { Queued, Decoding, Done };

  ImageHeader header;
  std::vector<unsigned char> bytes;  // the file; dropped once decoded
  // Set when nobody wants the pixels any more: a decode under way stops at its next read.
  std::atomic<bool> abandoned{false};
  // The result, ARGB8888, written by the thread that decodes before the stage becomes Done:
  // nullptr when the bytes did not decode to the header's size.
  Surface pixels;
  bool opaque = false;  // every pixel of the result has full alpha

  Stage stage = Stage::Queued;  // under the pool's lock
  int users = 0;                // the images waiting for it; main thread only
};

// On a single core the workers rest until this is called: a picture is then decoded only when it
// is first needed. Start-up loads many pictures that the first frame does not show, and decoding
// them on the main thread's one core would only delay that frame; once it is shown, the workers
// take on whatever is queued. With cores to spare they decode from the start.
void AllowBackgroundDecoding();
// Queues the decode of a file whose header was read; starts the workers at the first call.
std::shared_ptr<DecodeJob> StartDecode(std::vector<unsigned char> bytes, const ImageHeader& header);
// Returns once the job is done: at once when it is, after decoding it on this thread when it
// was still queued, else after waiting for the worker that has it.
void FinishDecode(DecodeJob& job);
// Whether no thread has begun the job yet (a worker may begin it at any moment).
bool NotBegun(const DecodeJob& job);
// A job no thread has begun is decoded on this one into the picture given, which has the
// header's size and stays the caller's (the job's pixels stay empty); NotQueued, with nothing
// done, when a worker has it or it is done.
enum class DecodedHere { NotQueued, Decoded, Failed };
DecodedHere DecodeHere(DecodeJob& job, SDL_Surface* picture);
// The bytes of pixels the workers decoded ahead that no image has used yet; the workers stop
// taking jobs ahead while these would pass a budget.
std::size_t UnclaimedDecodedBytes();
// Nobody wants the pixels: a queued job is dropped, a running one stops early.
void AbandonDecode(DecodeJob& job);
// Drops every queued job, stops the running ones and joins the workers. Later decodes start a
// new pool.
void StopDecoders();

}  // namespace kit
