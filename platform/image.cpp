// The image store: images loaded from assets, render images, sub-images and movie images, each
// behind a handle.
//
// Every image is read through the stream table (kit::ReadWholeAsset) and decoded from memory
// on the kit's decoding workers (image_decode.cpp): a load answers its handle as soon as the file
// is read and its header known, and the first use that needs the pixels waits for them and makes
// the texture. The size comes from the header, so asking it waits for nothing. A picture that
// turns out not to decode keeps its handle and size and draws nothing; a caller that must know
// asks AwaitImageDecode, which waits for that one picture.
// An image keeps no decoded pixels beside its texture, which would hold every picture twice:
// when a cut or a blur needs them, they are read back from the renderer. Textures outlive
// changes of the back buffer, so nothing needs reloading then.
// Sub-images are copies, so they stay valid when their source is released.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/asset_read.h"
#include "platform/automation.h"
#include "platform/capture.h"
#include "platform/handles.h"
#include "platform/image.h"
#include "platform/image_decode.h"
#include "platform/movie.h"
#include "platform/scratch_texture.h"
#include "platform/software_compositing.h"
#include "platform/still_frame.h"
#include "platform/window.h"
#include "platform/kit.h"

namespace kit {
namespace {

constexpr int kLargestSide = 16384;

struct Image {
  SDL_Texture* texture = nullptr;  // owned; none for a movie image or before the pixels came
  int width = 0;
  int height = 0;
  bool renderTarget = false;
  bool withAlpha = true;
  Movie* movie = nullptr;
  // A loaded image whose pixels are still on their way; a split load's cells share one decode
  // of the whole picture, each cutting its own rectangle from it.
  std::shared_ptr<DecodeJob> decoding;
  std::optional<SDL_Rect> cell;
};

std::unordered_map<int, Image> images;

// What is known of the texture of a loaded image (render and movie images are not here): whether
// it is opaque, and a prepared copy for the software renderer (see PreparedImageTexture).
struct StaticTexture {
  bool opaque = false;
  int width = 0, height = 0, alpha = -1;  // the last draw asked for this size and alpha
  bool bilinear = false;
  SDL_Texture* copy = nullptr;  // made at that size, the alpha in its pixels
  long lastDrawn = 0;           // the composed frame that last asked for the copy
};
std::unordered_map<SDL_Texture*, StaticTexture> staticTextures;

void DropCopy(StaticTexture& known) {
  ForgetDrawnAlpha(known.copy);  // a copy made later may come at the same address
  if (known.copy != nullptr) SDL_DestroyTexture(known.copy);
  known.copy = nullptr;
}

Image* Find(int handle) {
  if (!Running()) return nullptr;
  const auto found = images.find(handle);
  return found == images.end() ? nullptr : &found->second;
}

// The image no longer waits for its pixels; the last user of a decode gives it up.
void LeaveDecode(Image& image) {
  if (image.decoding == nullptr) return;
  if (--image.decoding->users == 0) AbandonDecode(*image.decoding);
  image.decoding.reset();
}

void Destroy(Image& image) {
  LeaveDecode(image);
  if (const auto known = staticTextures.find(image.texture); known != staticTextures.end()) {
    DropCopy(known->second);
    staticTextures.erase(known);
  }
  ForgetDrawnAlpha(image.texture);
  BeforeTextureChanges(image.texture);
  if (image.texture != nullptr) SDL_DestroyTexture(image.texture);
  if (image.movie != nullptr) CloseMovie(image.movie);
  image.texture = nullptr;
  image.movie = nullptr;
}

bool ReleaseImage(int handle) {
  const auto found = images.find(handle);
  if (found == images.end()) return false;
  Destroy(found->second);
  images.erase(found);
  return true;
}

void ReleaseAllImages() {
  StopDecoders();
  for (auto& [handle, image] : images) Destroy(image);
  images.clear();
}

const bool registered =
    (RegisterReleaser(&ReleaseImage), RegisterShutdownStep(&ReleaseAllImages), true);

int Store(Image image) {
  const int handle = NewHandle();
  images.emplace(handle, std::move(image));
  return handle;
}

Surface NewSurface(int width, int height) {
  return Surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
}

// A loaded image's texture got new pixels: what was known of the old ones is gone.
void NoteTexture(SDL_Texture* texture, bool opaque) {
  ForgetDrawnAlpha(texture);
  StaticTexture& known = staticTextures[texture];
  DropCopy(known);
  known = StaticTexture{};
  known.opaque = opaque;
}

void NotePixels(SDL_Texture* texture, const SDL_Surface* pixels) {
  NoteTexture(texture, AllOpaque(pixels));
}

// The texture of a loaded image. On the software renderer it is a streaming texture, which the
// blends composed on the CPU read in place; it draws exactly as a static one.
SDL_Texture* NewImageTexture(int width, int height) {
  const int access = SoftwareRenderer() ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
  SDL_Texture* texture =
      SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, access, width, height);
  if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

SDL_Texture* TextureOf(SDL_Surface* surface) {
  SDL_Texture* texture = NewImageTexture(surface->w, surface->h);
  if (texture != nullptr) SDL_UpdateTexture(texture, nullptr, surface->pixels, surface->pitch);
  return texture;
}

// An image made from decoded pixels; -1 when the texture cannot be made.
int StorePixels(Surface pixels) {
  if (pixels == nullptr || pixels->w > kLargestSide || pixels->h > kLargestSide) return -1;
  Image image;
  image.texture = TextureOf(pixels.get());
  if (image.texture == nullptr) return -1;
  image.width = pixels->w;
  image.height = pixels->h;
  NotePixels(image.texture, pixels.get());
  return Store(std::move(image));
}

bool IsMovieName(const char* path) {
  const std::size_t length = std::strlen(path);
  return length >= 4 && SDL_strcasecmp(path + length - 4, ".mp4") == 0;
}

int OpenMovieImage(std::vector<unsigned char> bytes) {
  Movie* movie = OpenMovie(std::move(bytes));
  if (movie == nullptr) return -1;
  Image image;
  image.movie = movie;
  MovieSize(movie, &image.width, &image.height);
  image.withAlpha = false;
  return Store(std::move(image));
}

Surface CopySurfaceRect(const SDL_Surface* from, const SDL_Rect& rect) {
  Surface copy = NewSurface(rect.w, rect.h);
  if (copy == nullptr) return nullptr;
  const auto* source = static_cast<const unsigned char*>(from->pixels);
  auto* target = static_cast<unsigned char*>(copy->pixels);
  for (int row = 0; row < rect.h; ++row)
    std::memcpy(target + row * copy->pitch, source + (rect.y + row) * from->pitch + rect.x * 4,
                static_cast<std::size_t>(rect.w) * 4);
  return copy;
}

// A copy of a rectangle of an image's pixels, read back from the renderer.
Surface CopyPixels(const Image& image, const SDL_Rect& rect) {
  if (image.texture == nullptr) return nullptr;
  Surface copy = NewSurface(rect.w, rect.h);
  if (copy == nullptr) return nullptr;
  const bool read =
      ReadTexturePixels(image.texture, {rect.x, rect.y, rect.w, rect.h}, copy->pixels, copy->pitch);
  return read ? std::move(copy) : nullptr;
}

// A whole picture that no worker has begun, for the software renderer, is decoded straight into
// its streaming texture's pixels: a picture of its own would be as much memory again, made and
// copied while the frame that needs it waits. False when the texture could not take it that way.
bool DecodeIntoTexture(Image& image) {
  DecodeJob& job = *image.decoding;
  if (!SoftwareRenderer() || image.cell || job.users != 1 || !NotBegun(job)) return false;
  SDL_Texture* texture = NewImageTexture(image.width, image.height);
  void* pixels = nullptr;
  int pitch = 0;
  if (texture == nullptr || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    return false;
  }
  Surface picture(SDL_CreateRGBSurfaceWithFormatFrom(pixels, image.width, image.height, 32, pitch,
                                                     SDL_PIXELFORMAT_ARGB8888));
  const DecodedHere decoded =
      picture == nullptr ? DecodedHere::NotQueued : DecodeHere(job, picture.get());
  SDL_UnlockTexture(texture);
  if (decoded != DecodedHere::Decoded) SDL_DestroyTexture(texture);
  if (decoded == DecodedHere::NotQueued) return false;
  const bool opaque = job.opaque;
  LeaveDecode(image);
  if (decoded == DecodedHere::Failed) return true;  // it did not decode: the image draws nothing
  image.texture = texture;
  NoteTexture(texture, opaque);
  return true;
}

// The first use that needs a loaded image's pixels: waits for its decode and makes the texture,
// here on the main thread, which alone may touch the renderer.
void Settle(Image& image) {
  if (image.decoding == nullptr || DecodeIntoTexture(image)) return;
  DecodeJob& job = *image.decoding;
  FinishDecode(job);
  Surface pixels;
  bool opaque = job.opaque;
  if (job.pixels != nullptr && image.cell) {
    pixels = CopySurfaceRect(job.pixels.get(), *image.cell);
    opaque = pixels != nullptr && AllOpaque(pixels.get());
  } else if (job.pixels != nullptr && job.users == 1) {
    pixels = std::move(job.pixels);
  }
  LeaveDecode(image);
  if (pixels == nullptr) return;  // it did not decode: the image draws nothing
  image.texture = TextureOf(pixels.get());
  if (image.texture == nullptr) return;
  NoteTexture(image.texture, opaque);
}

// The first frame comes first: on a single core, until one has been presented, pictures are
// decoded only as they are needed (see AllowBackgroundDecoding and RunningPool).
void WakeDecodersOnceShown() {
  if (FramesPresented() > 0) AllowBackgroundDecoding();
}

// A loaded image to be drawn, cut or filtered, its pixels settled; nullptr for a bad handle.
Image* Ready(int handle) {
  WakeDecodersOnceShown();
  Image* image = Find(handle);
  if (image != nullptr) Settle(*image);
  return image;
}

// An image whose pixels are decoded by the workers: the whole picture, or one cell of it.
int StoreDecoding(const std::shared_ptr<DecodeJob>& job, int width, int height,
                  std::optional<SDL_Rect> cell = std::nullopt) {
  Image image;
  image.width = width;
  image.height = height;
  image.decoding = job;
  image.cell = cell;
  ++job->users;
  return Store(std::move(image));
}

// The file read and its header checked: what can be known at once fails the load at once.
bool ReadPicture(const char* path, std::vector<unsigned char>& bytes, ImageHeader& header) {
  return ReadWholeAsset(path, bytes) && ReadImageHeader(bytes, &header) &&
         header.width <= kLargestSide && header.height <= kLargestSide;
}

// ---- Gaussian blur ----

// Weights in 1/256 for offsets 0..radius, summing to 256 over -radius..radius: a weighted sum
// of bytes then fits 16 bits, which the vector units add eight or sixteen at a time.
constexpr int kWeightTotal = 256;

std::vector<int> GaussianWeights(int radius, double sigma) {
  std::vector<double> raw(static_cast<std::size_t>(radius) + 1);
  double total = 0;
  for (int i = 0; i <= radius; ++i) {
    raw[i] = std::exp(-(i * i) / (2.0 * sigma * sigma));
    total += i == 0 ? raw[i] : 2 * raw[i];
  }
  std::vector<int> weights(raw.size());
  int sum = 0;
  for (int i = 0; i <= radius; ++i) {
    weights[i] = static_cast<int>(std::lround(raw[i] / total * kWeightTotal));
    sum += i == 0 ? weights[i] : 2 * weights[i];
  }
  weights[0] += kWeightTotal - sum;  // rounding left over goes to the centre
  return weights;
}

// The blur works on premultiplied channels, four bytes a pixel, a row after another; each pass
// adds whole rows weighted, so the inner loops run straight along memory.
using Channels = std::vector<Uint8>;

void BlurAlongRows(Channels& data, int width, int height, const std::vector<int>& weights) {
  const int radius = static_cast<int>(weights.size()) - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  Channels padded((static_cast<std::size_t>(width) + 2 * radius) * 4);  // edges repeated
  std::vector<Uint16> sums(rowBytes);
  for (int y = 0; y < height; ++y) {
    Uint8* row = data.data() + y * rowBytes;
    for (int i = 0; i < radius; ++i) {
      std::memcpy(&padded[i * 4], row, 4);
      std::memcpy(&padded[(radius + width + i) * 4], row + rowBytes - 4, 4);
    }
    std::memcpy(&padded[radius * 4], row, rowBytes);
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = 0; k <= 2 * radius; ++k) {
      const Uint16 weight = static_cast<Uint16>(weights[std::abs(k - radius)]);
      const Uint8* from = &padded[k * 4];
      for (std::size_t i = 0; i < rowBytes; ++i)
        sums[i] = static_cast<Uint16>(sums[i] + weight * from[i]);
    }
    for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<Uint8>((sums[i] + 128u) >> 8);
  }
}

void BlurAlongColumns(Channels& data, int width, int height, const std::vector<int>& weights) {
  const int radius = static_cast<int>(weights.size()) - 1;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  Channels out(data.size());
  std::vector<Uint16> sums(rowBytes);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = -radius; k <= radius; ++k) {
      const Uint16 weight = static_cast<Uint16>(weights[std::abs(k)]);
      const Uint8* from = data.data() + std::clamp(y + k, 0, height - 1) * rowBytes;
      for (std::size_t i = 0; i < rowBytes; ++i)
        sums[i] = static_cast<Uint16>(sums[i] + weight * from[i]);
    }
    Uint8* row = out.data() + y * rowBytes;
    for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<Uint8>((sums[i] + 128u) >> 8);
  }
  data.swap(out);
}

Uint32 Premultiplied(Uint32 pixel) {
  const Uint32 alpha = pixel >> 24;
  Uint32 result = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8)
    result |= (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift;
  return result;
}

Uint32 Straight(Uint32 pixel) {
  const Uint32 alpha = pixel >> 24;
  if (alpha == 0) return 0;
  Uint32 result = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8)
    result |= std::min<Uint32>(255, (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha) << shift;
  return result;
}

Uint32* SurfaceRow(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<unsigned char*>(surface->pixels) +
                                   y * surface->pitch);
}

// Blurs ARGB8888 pixels in place: sigma in pixels, the kernel reaching radius pixels each way.
void GaussianBlur(SDL_Surface* surface, int radius, double sigma) {
  const int width = surface->w, height = surface->h;
  Channels data(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const Uint32* line = SurfaceRow(surface, y);
    for (int x = 0; x < width; ++x) {
      const Uint32 pixel = Premultiplied(line[x]);
      std::memcpy(&data[(static_cast<std::size_t>(y) * width + x) * 4], &pixel, 4);
    }
  }
  const std::vector<int> weights = GaussianWeights(radius, sigma);
  BlurAlongRows(data, width, height, weights);
  BlurAlongColumns(data, width, height, weights);
  for (int y = 0; y < height; ++y) {
    Uint32* line = SurfaceRow(surface, y);
    for (int x = 0; x < width; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, &data[(static_cast<std::size_t>(y) * width + x) * 4], 4);
      line[x] = Straight(pixel);
    }
  }
}

// Puts new pixels into an image: its kept pixels (when it keeps them) and its texture.
void ReplacePixels(Image& image, Surface pixels) {
  BeforeTextureChanges(image.texture);
  SDL_UpdateTexture(image.texture, nullptr, pixels->pixels, pixels->pitch);
  if (!image.renderTarget) NotePixels(image.texture, pixels.get());
}

// Copies are drawn here first and read out of it, so that a copy costs its own texture alone.
ScratchTexture drawingScratch{SDL_TEXTUREACCESS_TARGET};

void ReleaseDrawingScratch() { drawingScratch.Release(); }

const bool scratchRegistered = (RegisterShutdownStep(&ReleaseDrawingScratch), true);

// The copy drawn in the scratch, read into a streaming texture of its own, which the blends
// composed on the CPU read in place; nullptr when it cannot be made.
SDL_Texture* StreamingCopyOf(SDL_Texture* scratch, int width, int height) {
  SDL_Texture* kept = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
  void* pixels = nullptr;
  int pitch = 0;
  if (kept == nullptr || SDL_LockTexture(kept, nullptr, &pixels, &pitch) != 0) {
    if (kept != nullptr) SDL_DestroyTexture(kept);
    return nullptr;
  }
  bool read = false;
  {
    const TargetForAMoment from(scratch);
    const SDL_Rect drawn{0, 0, width, height};
    read = SDL_RenderReadPixels(Renderer(), &drawn, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
  }
  SDL_UnlockTexture(kept);
  if (read) return kept;
  SDL_DestroyTexture(kept);
  return nullptr;
}

// The texture drawn once, at the size and with the alpha, into a texture of its own. It is made
// in the middle of a draw, whose target and clip are put back for the draw to use.
SDL_Texture* ScaledCopy(SDL_Texture* texture, int width, int height, int alpha, bool bilinear) {
  SDL_Renderer* renderer = Renderer();
  SDL_Texture* scratch = drawingScratch.AtLeast(width, height);
  if (scratch == nullptr) return nullptr;
  {
    const TargetForAMoment into(scratch);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(alpha));
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureScaleMode(texture, bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect drawn{0, 0, width, height};
    SDL_RenderCopy(renderer, texture, nullptr, &drawn);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(texture, 255);
  }
  SDL_Texture* copy = StreamingCopyOf(scratch, width, height);
  if (copy != nullptr) SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
  return copy;
}

}  // namespace

// ---- Shared with the other modules ----

SDL_Texture* ImageTexture(int handle) {
  Image* image = Ready(handle);
  if (image == nullptr) return nullptr;
  return image->movie != nullptr ? MovieFrame(image->movie) : image->texture;
}

Movie* MovieOfImage(int handle) {
  Image* image = Find(handle);
  return image == nullptr ? nullptr : image->movie;
}

bool IsOpaqueTexture(SDL_Texture* texture) {
  const auto known = staticTextures.find(texture);
  return known != staticTextures.end() && known->second.opaque;
}

namespace {

// Composed frames: frames left on screen as they were do not count, so a long still screen
// keeps the copies of what it shows.
long composedFrames = 0;

// A copy is as large as the image drawn: one of a picture no frame has drawn for a while (a
// closed menu, an ended effect) is dropped, and made again if the picture comes back.
void DropCopiesNotDrawnLately() {
  static long lastFramePresented = -1;
  if (FramesPresented() == lastFramePresented) return;
  lastFramePresented = FramesPresented();
  ++composedFrames;
  constexpr long kKeptFrames = 30;
  for (auto& [texture, known] : staticTextures)
    if (known.copy != nullptr && composedFrames - known.lastDrawn > kKeptFrames) DropCopy(known);
}

}  // namespace

bool PreparesCopies(SDL_Texture* texture, int width, int height) {
  constexpr long long kLargestCopy = 16LL << 20;  // pixels
  return staticTextures.find(texture) != staticTextures.end() && width > 0 && height > 0 &&
         static_cast<long long>(width) * height <= kLargestCopy;
}

SDL_Texture* PreparedImageTexture(SDL_Texture* texture, int width, int height, int alpha,
                                  bool* opaque) {
  DropCopiesNotDrawnLately();
  if (!PreparesCopies(texture, width, height)) return nullptr;
  StaticTexture& known = staticTextures[texture];
  const bool bilinear = BilinearSampling();
  if (known.width != width || known.height != height || known.alpha != alpha ||
      known.bilinear != bilinear) {
    // Even a first draw at this size and alpha comes from the copy: the renderer scales and
    // blends a direct draw with other roundings and samples, so a picture drawn the same way in
    // two frames would differ between its first draw and the next.
    DropCopy(known);
    known.width = width;
    known.height = height;
    known.alpha = alpha;
    known.bilinear = bilinear;
  }
  if (known.copy == nullptr) known.copy = ScaledCopy(texture, width, height, alpha, bilinear);
  known.lastDrawn = composedFrames;
  *opaque = known.opaque && alpha == 255;
  return known.copy;
}

bool IsRenderImage(int handle, bool* withAlpha) {
  Image* image = Find(handle);
  if (image == nullptr || !image->renderTarget) return false;
  if (withAlpha != nullptr) *withAlpha = image->withAlpha;
  return true;
}

}  // namespace kit

// ---- Loading ----

KitHandle OpenImage(const char* path) {
  // Before the start there is no store to put an image in; nothing is read.
  if (!kit::Running() || path == nullptr) return -1;
  std::vector<unsigned char> bytes;
  if (kit::IsMovieName(path)) {
    if (!kit::ReadWholeAsset(path, bytes) || bytes.empty()) return -1;
    return kit::OpenMovieImage(std::move(bytes));
  }
  kit::ImageHeader header;
  if (!kit::ReadPicture(path, bytes, header)) return -1;
  kit::WakeDecodersOnceShown();
  return kit::StoreDecoding(kit::StartDecode(std::move(bytes), header), header.width,
                            header.height);
}

// Blend images need nothing of their own here: the subtractive blend mode works on any image.
KitHandle OpenBlendImage(const char* path) { return OpenImage(path); }

int OpenSplitImage(const char* path, int count, int xCount, int yCount, int cellW, int cellH,
                   KitHandle* handles) {
  if (handles == nullptr || count <= 0) return -1;
  std::fill(handles, handles + count, -1);
  if (!kit::Running() || path == nullptr || xCount <= 0 || yCount <= 0 || cellW <= 0 ||
      cellH <= 0 || count > static_cast<long long>(xCount) * yCount)
    return -1;
  std::vector<unsigned char> bytes;
  kit::ImageHeader header;
  if (!kit::ReadPicture(path, bytes, header)) return -1;
  const long long columns = std::min(count, xCount);
  const long long rows = (count + static_cast<long long>(xCount) - 1) / xCount;
  if (columns * cellW > header.width || rows * cellH > header.height) return -1;
  kit::WakeDecodersOnceShown();
  const auto job = kit::StartDecode(std::move(bytes), header);
  for (int i = 0; i < count; ++i) {
    const SDL_Rect cell{(i % xCount) * cellW, (i / xCount) * cellH, cellW, cellH};
    handles[i] = kit::StoreDecoding(job, cellW, cellH, cell);
  }
  return 0;
}

KitHandle CreateRenderImage(int width, int height, int withAlpha) {
  SDL_Renderer* renderer = kit::Renderer();
  if (renderer == nullptr || width <= 0 || height <= 0 || width > kit::kLargestSide ||
      height > kit::kLargestSide)
    return -1;
  kit::Image image;
  image.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    width, height);
  if (image.texture == nullptr) return -1;
  image.width = width;
  image.height = height;
  image.renderTarget = true;
  image.withAlpha = withAlpha != 0;
  SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
  // A new render image is transparent (or, without alpha, black).
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, image.texture);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, image.withAlpha ? 0 : 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderTarget(renderer, previous);
  return kit::Store(std::move(image));
}

KitHandle CutSubImage(int x, int y, int width, int height, KitHandle source) {
  kit::Image* image = kit::Ready(source);
  if (image == nullptr || image->movie != nullptr || width <= 0 || height <= 0) return -1;
  // In 64 bits, so that a rectangle far outside cannot wrap round into the image.
  const long long left = std::max<long long>(x, 0), top = std::max<long long>(y, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + width, image->width);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + height, image->height);
  if (right <= left || bottom <= top) return -1;
  const SDL_Rect rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top)};
  return kit::StorePixels(kit::CopyPixels(*image, rect));
}

int QueryImageSize(KitHandle handle, int* width, int* height) {
  kit::Image* image = kit::Find(handle);
  if (image == nullptr) return -1;
  if (width != nullptr) *width = image->width;
  if (height != nullptr) *height = image->height;
  return 0;
}

int AwaitImageDecode(KitHandle handle) {
  const kit::Image* image = kit::Ready(handle);
  if (image == nullptr) return -1;
  return image->texture != nullptr || image->movie != nullptr ? 0 : -1;
}

int FilterImageInto(KitHandle source, KitHandle destination, int filter, int sampleWidth,
                    int strength) {
  constexpr int kGaussian = 1;
  kit::Image* from = kit::Ready(source);
  kit::Image* to = kit::Ready(destination);
  if (from == nullptr || to == nullptr || to->texture == nullptr || from->movie != nullptr ||
      to->movie != nullptr || filter != kGaussian || from->width != to->width ||
      from->height != to->height)
    return -1;
  kit::Surface pixels = kit::CopyPixels(*from, SDL_Rect{0, 0, from->width, from->height});
  if (pixels == nullptr) return -1;
  // The sample width is the kernel's span (8, 16 or 32 pixels); strength 100 blurs by a pixel.
  const int radius = std::clamp(sampleWidth / 2, 1, 32);
  const double sigma = strength / 100.0;
  if (sigma > 0.0) kit::GaussianBlur(pixels.get(), radius, sigma);
  kit::ReplacePixels(*to, std::move(pixels));
  return 0;
}
