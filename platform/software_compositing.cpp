// Software compositing: what a renderer cannot do, or the software renderer does slowly,
// composed here. Subtractive draws without the renderer's blend equation are drawn into a scratch
// texture and taken away from the target pixel by pixel. For the software renderer, copies are
// prepared at their size, cut to the part that shows, magnified by hand, and alpha blends are
// composed on the CPU: the software renderer blends an image with its own alpha at two to five
// nanoseconds a pixel, and several times that when a whole-image alpha is added on top (the
// pulsing full-screen alert). Loaded images and prepared copies are read in place and the back
// screen is written in place, a few rows at a time on several threads, for a fraction of that; a
// render image as target is read out and written back, which pays only for large blends. A
// pulsing layer is blended as its copy prepared at that alpha would be, without making the copy.
// Every blend here goes through the renderer's own formulas (row_blend.cpp), so its bytes are
// those the renderer would have made. A loaded image fading below full alpha, tinted or not, is
// always blended from its one copy prepared at full alpha, so a fade prepares no copy per step.
#include "platform/software_compositing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/capture.h"
#include "platform/draw_state.h"
#include "platform/row_blend.h"
#include "platform/row_bands.h"
#include "platform/scratch_texture.h"
#include "platform/image.h"
#include "platform/window.h"

namespace kit {
namespace {

SDL_Texture* scratch = nullptr;  // for subtractive draws composed on the CPU
int subtractSupport = -1;        // -1 not probed yet, 0 composed on the CPU, 1 by the renderer

void ReleaseScratch() {
  if (scratch != nullptr) SDL_DestroyTexture(scratch);
  scratch = nullptr;
  subtractSupport = -1;
}

const bool scratchStepRegistered = (RegisterShutdownStep(&ReleaseScratch), true);

bool RendererSubtracts() {
  if (subtractSupport < 0) {
    SDL_Renderer* renderer = Renderer();
    subtractSupport = SDL_SetRenderDrawBlendMode(renderer, SubtractMode()) == 0 ? 1 : 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  }
  return subtractSupport == 1;
}

bool EnsureScratch(int width, int height) {
  int haveWidth = 0, haveHeight = 0;
  TextureSize(scratch, &haveWidth, &haveHeight);
  if (scratch != nullptr && haveWidth >= width && haveHeight >= height) return true;
  if (scratch != nullptr) SDL_DestroyTexture(scratch);
  scratch = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              std::max(width, haveWidth), std::max(height, haveHeight));
  return scratch != nullptr;
}

bool ReadArea(const SDL_Rect& area, std::vector<Uint32>& pixels) {
  pixels.resize(static_cast<std::size_t>(area.w) * area.h);
  return SDL_RenderReadPixels(Renderer(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              area.w * 4) == 0;
}

Uint32 SubtractPixel(Uint32 target, Uint32 amount) {
  Uint32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int t = static_cast<int>((target >> shift) & 0xFF);
    const int a = static_cast<int>((amount >> shift) & 0xFF);
    result |= static_cast<Uint32>(std::max(0, t - a)) << shift;
  }
  return result;
}

bool Whole(float value) { return std::floor(value) == value; }

// One axis of a copy: the source span [source, source + sourceLength) drawn over the destination
// span [start, start + length), mirrored or not.
struct Axis {
  double start, length;
  int source, sourceLength;
};

// Keeps only the whole source pixels that reach [from, to) and the exact place they land on.
bool CutAxis(Axis& axis, double from, double to, bool mirrored) {
  const double perPixel = axis.sourceLength / axis.length;  // source pixels per target pixel
  double first = (from - axis.start) * perPixel, last = (to - axis.start) * perPixel;
  if (mirrored)
    std::tie(first, last) = std::pair{axis.sourceLength - last, axis.sourceLength - first};
  const int begin = std::max(0, static_cast<int>(std::floor(first)));
  const int end = std::min(axis.sourceLength, static_cast<int>(std::ceil(last)));
  if (end <= begin) return false;
  const int kept = mirrored ? axis.sourceLength - end : begin;
  axis = {axis.start + kept / perPixel, (end - begin) / perPixel, axis.source + begin, end - begin};
  return true;
}

// Which source pixel each target pixel of one axis shows.
std::vector<int> NearestAlong(double start, double length, int sourceLength, int from, int count,
                              bool mirrored) {
  std::vector<int> nearest(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double along = (from + i + 0.5 - start) * sourceLength / length;
    const int pixel = std::clamp(static_cast<int>(std::floor(along)), 0, sourceLength - 1);
    nearest[i] = mirrored ? sourceLength - 1 - pixel : pixel;
  }
  return nearest;
}

// Kept between draws so that a pass allocates nothing; released with the kit.
std::vector<Uint32> sourcePixels, targetPixels;
ScratchTexture sourceScratch{SDL_TEXTUREACCESS_TARGET};  // a static texture is read out here
// A magnified copy's part: the source pixels it takes, the part made of them, and the texture
// the part is drawn from.
std::vector<Uint32> magnifiedSource, magnifiedPart;
ScratchTexture magnifiedScratch{SDL_TEXTUREACCESS_STATIC};

void ReleaseBuffers() {
  sourceScratch.Release();
  magnifiedScratch.Release();
  for (std::vector<Uint32>* buffer :
       {&sourcePixels, &targetPixels, &magnifiedSource, &magnifiedPart})
    std::vector<Uint32>().swap(*buffer);
}

const bool registered = (RegisterShutdownStep(&ReleaseBuffers), true);

// The rows of a rectangle of a texture, for a blend on the CPU to read. A streaming texture (on
// the software renderer, every loaded image and prepared copy) is read in place; a render target
// is read out as it is, and any other texture is first copied, unblended, into a scratch target
// and read out from there. Leaves the render target and its clip rectangle as they were.
class SourceRows {
 public:
  SourceRows(SDL_Texture* texture, const SDL_Rect& rect) {
    int access = SDL_TEXTUREACCESS_STATIC;
    SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr);
    if (access == SDL_TEXTUREACCESS_STREAMING) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture, &rect, &pixels, &pitch) != 0) return;
      locked_ = texture;
      first_ = static_cast<const Uint32*>(pixels);
      stride_ = static_cast<std::size_t>(pitch) / 4;
      return;
    }
    if (ReadOut(texture, access, rect)) {
      first_ = sourcePixels.data();
      stride_ = static_cast<std::size_t>(rect.w);
    }
  }
  ~SourceRows() {
    if (locked_ != nullptr) SDL_UnlockTexture(locked_);
  }
  SourceRows(const SourceRows&) = delete;
  SourceRows& operator=(const SourceRows&) = delete;

  bool Read() const { return first_ != nullptr; }
  const Uint32* Row(int y) const { return first_ + static_cast<std::size_t>(y) * stride_; }

 private:
  static bool ReadOut(SDL_Texture* texture, int access, const SDL_Rect& rect) {
    if (access == SDL_TEXTUREACCESS_TARGET) {
      const TargetForAMoment from(texture);
      return ReadArea(rect, sourcePixels);
    }
    SDL_Texture* readOut = sourceScratch.AtLeast(rect.w, rect.h);
    if (readOut == nullptr) return false;
    const TargetForAMoment into(readOut);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    const SDL_Rect placed{0, 0, rect.w, rect.h};
    return SDL_RenderCopy(Renderer(), texture, &rect, &placed) == 0 &&
           ReadArea(placed, sourcePixels);
  }

  SDL_Texture* locked_ = nullptr;
  const Uint32* first_ = nullptr;
  std::size_t stride_ = 0;
};

}  // namespace

// ---- Subtractive draws ----

// Runs a draw whose blend is subtractive. The draw callback draws with the blend it is given.
void DrawSubtracting(const SDL_Rect& area, Uint8 alpha, const BlendedDraw& draw) {
  SDL_Renderer* renderer = Renderer();
  if (RendererSubtracts()) {
    draw(SubtractMode(), alpha);
    return;
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer);
  int width = 0, height = 0;
  TargetSize(target, &width, &height);
  if (!EnsureScratch(width, height)) return;
  // The amount to take away: the operation drawn over transparent black, so the scratch holds
  // colour times alpha in its colour and the alpha in its alpha.
  SDL_SetRenderTarget(renderer, scratch);
  SDL_RenderSetClipRect(renderer, &area);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderFillRect(renderer, &area);
  draw(SDL_BLENDMODE_BLEND, alpha);
  std::vector<Uint32> amount, pixels;
  const bool haveAmount = ReadArea(area, amount);
  SDL_SetRenderTarget(renderer, target);
  SDL_RenderSetClipRect(renderer, &area);
  if (!haveAmount || !ReadArea(area, pixels)) return;
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = SubtractPixel(pixels[i], amount[i]);
  SDL_Texture* result = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, area.w, area.h);
  if (result == nullptr) return;
  SDL_UpdateTexture(result, nullptr, pixels.data(), area.w * 4);
  SDL_SetTextureBlendMode(result, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer, result, nullptr, &area);
  SDL_DestroyTexture(result);
}

// ---- Copies on the software renderer ----

bool SoftwareRenderer() {
  static SDL_Renderer* known = nullptr;
  static bool software = false;
  SDL_Renderer* renderer = Renderer();
  if (renderer != known) {
    SDL_RendererInfo info{};
    software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    known = renderer;
  }
  return software;
}

namespace {

// Whether a blend of that many visible pixels onto the current target goes faster on the CPU
// than through the renderer's own blitter.
bool WorthBlendingOnCpu(const SDL_Rect& visible) {
  // Below these the renderer's own blend is as quick: a target read out and written back costs
  // far more than one whose pixels are in memory.
  constexpr long long kSmallestReadOut = 128 * 1024, kSmallestInPlace = 4 * 1024;
  const long long smallest = TargetInMemory() != nullptr ? kSmallestInPlace : kSmallestReadOut;
  return static_cast<long long>(visible.w) * visible.h >= smallest;
}

// Whether TextureToDraw gives the copy at that alpha a prepared copy. It depends on the draw
// alone, never on the draws before it, so that the same draw gives the same bytes in every
// frame. A copy larger than its target (a zoom, a growing circle) would be made anew at every
// size it passes through: such a draw is always drawn directly.
bool DrawnPrepared(const TextureDraw& copy, Uint8 alpha) {
  const SDL_FRect& to = copy.destination;
  if (!SoftwareRenderer() || copy.source != nullptr || copy.angleDegrees != 0.0 ||
      copy.flip != SDL_FLIP_NONE || !Whole(to.x) || !Whole(to.y) || !Whole(to.w) || !Whole(to.h))
    return false;
  int width = 0, height = 0;
  TextureSize(copy.texture, &width, &height);
  if (width == static_cast<int>(to.w) && height == static_cast<int>(to.h) && alpha == 255)
    return false;  // nothing to prepare
  int targetWidth = 0, targetHeight = 0;
  TargetSize(SDL_GetRenderTarget(Renderer()), &targetWidth, &targetHeight);
  return static_cast<double>(to.w) * to.h <= static_cast<double>(targetWidth) * targetHeight &&
         PreparesCopies(copy.texture, static_cast<int>(to.w), static_cast<int>(to.h));
}

}  // namespace

namespace {

bool PlacedOnWholePixels(const TextureDraw& copy) {
  const SDL_FRect& to = copy.destination;
  return copy.angleDegrees == 0.0 && copy.flip == SDL_FLIP_NONE && Whole(to.x) && Whole(to.y) &&
         Whole(to.w) && Whole(to.h);
}

bool Unscaled(const TextureDraw& copy) {
  SDL_Rect source{0, 0, 0, 0};
  if (copy.source != nullptr) source = *copy.source;
  else TextureSize(copy.texture, &source.w, &source.h);
  return static_cast<float>(source.w) == copy.destination.w &&
         static_cast<float>(source.h) == copy.destination.h;
}

}  // namespace

bool CutsExactly(const TextureDraw& copy, Uint8 alpha) {
  return PlacedOnWholePixels(copy) && (Unscaled(copy) || DrawnPrepared(copy, alpha));
}

bool CutIsInexact(const TextureDraw& copy) { return !PlacedOnWholePixels(copy) || !Unscaled(copy); }

// The texture to draw for a plain copy: for the software renderer, a loaded image drawn again at
// the same size and alpha comes prepared at that size with the alpha in its pixels.
SDL_Texture* TextureToDraw(const TextureDraw& copy, Uint8* alpha, bool* opaque) {
  *opaque = IsOpaqueTexture(copy.texture);
  if (!DrawnPrepared(copy, *alpha)) return copy.texture;
  const SDL_FRect& to = copy.destination;
  bool preparedOpaque = false;
  SDL_Texture* prepared = PreparedImageTexture(copy.texture, static_cast<int>(to.w),
                                               static_cast<int>(to.h), *alpha, &preparedOpaque);
  if (prepared == nullptr) return copy.texture;
  *alpha = 255;
  *opaque = preparedOpaque;
  return prepared;
}

// An alpha blend that the CPU composes faster than the software renderer: a plain copy of
// whole pixels, not turned or mirrored, over enough of the target.
bool CpuBlendable(const TextureDraw& copy, const SDL_Rect& visible) {
  const SDL_FRect& to = copy.destination;
  if (!SoftwareRenderer() || copy.angleDegrees != 0.0 || copy.flip != SDL_FLIP_NONE ||
      !Whole(to.x) || !Whole(to.y) || !Whole(to.w) || !Whole(to.h) || to.w > 1e8f || to.h > 1e8f)
    return false;
  const SDL_Rect placed{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w),
                        static_cast<int>(to.h)};
  SDL_Rect shown;
  return SDL_IntersectRect(&placed, &visible, &shown) && WorthBlendingOnCpu(shown);
}

// The software renderer scales a copy that reaches past the target into a temporary picture of
// the copy's whole size (the battle overlay's growing circle is twenty screens wide): so only the
// part that shows is handed to it. False when nothing shows.
bool CutToVisible(TextureDraw& copy, const SDL_Rect& visible, SDL_Rect* sourceStorage) {
  const SDL_FRect& to = copy.destination;
  if (copy.angleDegrees != 0.0) {
    constexpr double kLargestRotated = 16.0 * 1024 * 1024;  // pixels
    return static_cast<double>(to.w) * to.h <= kLargestRotated;
  }
  if (to.x >= visible.x && to.y >= visible.y && to.x + to.w <= visible.x + visible.w &&
      to.y + to.h <= visible.y + visible.h)
    return true;
  SDL_Rect source{0, 0, 0, 0};
  if (copy.source != nullptr) source = *copy.source;
  else TextureSize(copy.texture, &source.w, &source.h);
  if (copy.flip == SDL_FLIP_NONE && source.w == to.w && source.h == to.h)
    return true;  // an unscaled copy is cut to the target as it is drawn
  Axis across{to.x, to.w, source.x, source.w}, down{to.y, to.h, source.y, source.h};
  if (!CutAxis(across, visible.x, visible.x + visible.w, copy.flip & SDL_FLIP_HORIZONTAL) ||
      !CutAxis(down, visible.y, visible.y + visible.h, copy.flip & SDL_FLIP_VERTICAL))
    return false;
  *sourceStorage = {across.source, down.source, across.sourceLength, down.sourceLength};
  copy.source = sourceStorage;
  copy.destination = {static_cast<float>(across.start), static_cast<float>(down.start),
                      static_cast<float>(across.length), static_cast<float>(down.length)};
  return true;
}

namespace {

bool ArgbTexture(SDL_Texture* texture);

}  // namespace

// A copy magnified so far that even one source pixel reaches well past the target. The renderer
// would scale it through a picture of its whole size, so the visible part is made here instead,
// each target pixel taking the nearest source pixel.
bool FarTooLarge(const SDL_FRect& to, const SDL_Rect& visible) {
  return to.w > 2.0f * visible.w + 64 || to.h > 2.0f * visible.h + 64;
}

void DrawMagnified(SDL_Texture* texture, const TextureDraw& copy, const SDL_Rect& visible,
                   SDL_BlendMode mode, Uint8 alpha, SDL_Color colour) {
  SDL_Rect source{0, 0, 0, 0};
  if (copy.source != nullptr) source = *copy.source;
  else TextureSize(texture, &source.w, &source.h);
  if (source.w <= 0 || source.h <= 0 || visible.w <= 0 || visible.h <= 0) return;
  const SDL_FRect& to = copy.destination;
  const std::vector<int> columns =
      NearestAlong(to.x, to.w, source.w, visible.x, visible.w, copy.flip & SDL_FLIP_HORIZONTAL);
  const std::vector<int> rows =
      NearestAlong(to.y, to.h, source.h, visible.y, visible.h, copy.flip & SDL_FLIP_VERTICAL);
  // Only the source pixels the visible part takes are read: a wipe that shows a strip of a whole
  // screen reads that strip.
  const auto [left, right] = std::minmax_element(columns.begin(), columns.end());
  const auto [top, bottom] = std::minmax_element(rows.begin(), rows.end());
  const SDL_Rect taken{source.x + *left, source.y + *top, *right - *left + 1, *bottom - *top + 1};
  // An ARGB texture's rows are read as a CPU blend reads them (a loaded image in place); any
  // other is read out converted to ARGB.
  std::optional<SourceRows> argbRows;
  if (ArgbTexture(texture)) {
    argbRows.emplace(texture, taken);
    if (!argbRows->Read()) return;
  } else {
    magnifiedSource.resize(static_cast<std::size_t>(taken.w) * taken.h);
    if (!ReadTexturePixels(texture, {taken.x, taken.y, taken.w, taken.h}, magnifiedSource.data(),
                           taken.w * 4))
      return;
  }
  const auto sourceRow = [&](int y) {
    return argbRows ? argbRows->Row(y)
                    : magnifiedSource.data() + static_cast<std::size_t>(y) * taken.w;
  };
  std::vector<Uint32>& shown = magnifiedPart;
  shown.resize(static_cast<std::size_t>(visible.w) * visible.h);
  for (int y = 0; y < visible.h; ++y) {
    const Uint32* row = sourceRow(rows[y] - *top);
    for (int x = 0; x < visible.w; ++x)
      shown[static_cast<std::size_t>(y) * visible.w + x] = row[columns[x] - *left];
  }
  SDL_Texture* picture = magnifiedScratch.AtLeast(visible.w, visible.h);
  if (picture == nullptr) return;
  const SDL_Rect part{0, 0, visible.w, visible.h};
  SDL_UpdateTexture(picture, &part, shown.data(), visible.w * 4);
  SDL_SetTextureBlendMode(picture, mode);
  SDL_SetTextureAlphaMod(picture, alpha);
  SDL_SetTextureColorMod(picture, colour.r, colour.g, colour.b);
  SDL_RenderCopy(Renderer(), picture, &part, &visible);
}

namespace {

// The alpha each image was last blended at. Every image drawn is remembered, however many a
// frame draws, so that a pulsing layer is never taken for a new one; a texture that goes is
// forgotten, and another made later at the same address is a new image.
std::unordered_map<SDL_Texture*, Uint8> seen;

void ForgetAllAlphas() { std::unordered_map<SDL_Texture*, Uint8>().swap(seen); }

const bool seenStepRegistered = (RegisterShutdownStep(&ForgetAllAlphas), true);

}  // namespace

bool AlphaChanged(SDL_Texture* texture, Uint8 alpha) {
  const auto [at, added] = seen.try_emplace(texture, alpha);
  const bool changed = !added && at->second != alpha;
  at->second = alpha;
  return changed;
}

void ForgetDrawnAlpha(SDL_Texture* texture) { seen.erase(texture); }

namespace {

using RowWork = std::function<void(const Uint32* source, Uint32* target, int count)>;

// Reads the source rectangle and blends it a row at a time into the target: in place where the
// target's pixels are in memory, else read out and written back.
bool BlendRowsOnCpu(SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination,
                    const SDL_Rect& visible, const RowWork& blend) {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return false;
  SDL_Texture* target = SDL_GetRenderTarget(renderer);
  SDL_Rect shown;
  if ((target == nullptr && TargetInMemory() == nullptr) || texture == target ||
      source.w != destination.w || source.h != destination.h ||
      !SDL_IntersectRect(&destination, &visible, &shown))
    return false;
  const SDL_Rect from{source.x + shown.x - destination.x, source.y + shown.y - destination.y,
                      shown.w, shown.h};
  const SourceRows rows(texture, from);
  if (!rows.Read()) return false;
  // The target's rows: in place, or read out here and written back below.
  Uint32* into = nullptr;
  std::size_t stride = static_cast<std::size_t>(shown.w);
  SDL_Surface* screen = TargetInMemory();
  if (screen != nullptr) {
    stride = static_cast<std::size_t>(screen->pitch) / 4;
    into = static_cast<Uint32*>(screen->pixels) + shown.y * stride + shown.x;
  } else if (ReadArea(shown, targetPixels)) {
    into = targetPixels.data();
  } else {
    return false;
  }
  ForEachRowBand(shown.h, shown.w, [&](int first, int end) {
    for (int y = first; y < end; ++y) blend(rows.Row(y), into + y * stride, shown.w);
  });
  if (screen != nullptr) return true;
  return SDL_UpdateTexture(target, &shown, targetPixels.data(), shown.w * 4) == 0;
}

bool ArgbTexture(SDL_Texture* texture) {
  Uint32 format = 0;
  return texture != nullptr && SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) == 0 &&
         format == SDL_PIXELFORMAT_ARGB8888;
}

bool ArgbTarget() {
  if (SDL_Surface* screen = TargetInMemory())
    return screen->format->format == SDL_PIXELFORMAT_ARGB8888;
  return ArgbTexture(SDL_GetRenderTarget(Renderer()));
}

// Whether reading the source and blending here beats the renderer's own blend. With the image's
// own alpha alone the renderer is quick enough that only a source read at most once pays: a
// streaming texture read in place or a render target read out, not a static texture drawn out
// into a scratch first. A whole-image alpha makes the renderer several times slower, and then
// any source pays.
bool PaysToBlendHere(SDL_Texture* texture, Uint8 alpha) {
  int access = SDL_TEXTUREACCESS_STATIC;
  SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr);
  return alpha < 255 || access != SDL_TEXTUREACCESS_STATIC;
}

}  // namespace

bool FadesFromFullCopy(const TextureDraw& copy, Uint8 alpha) {
  return alpha < 255 && DrawnPrepared(copy, alpha) && ArgbTarget();
}

// Blends the copy on the CPU: the image, prepared at the copy's size when it is scaled, with the
// alpha applied as it is blended, so that a new alpha in every pass costs no new preparation. The
// bytes are those of the same draw at a steady alpha: from a copy prepared at that alpha where
// such a copy is made, else straight from the texture. False when it was not drawn; an opaque
// image at full alpha is left to the renderer's own plain copy, which is quicker still.
bool BlendPreparedOnCpu(const TextureDraw& copy, const SDL_Rect& visible, Uint8 alpha,
                        Uint32 tint) {
  const bool tinted = tint != 0xFFFFFFu;
  if (tinted && (!FadesFromFullCopy(copy, alpha) || !TintedBlendsHold())) return false;
  const RowBlend blend = DrawnPrepared(copy, alpha) ? BlendFadedRow : BlendLikeRendererRow;
  Uint8 preparedAlpha = 255;
  bool opaque = false;
  SDL_Texture* texture = TextureToDraw(copy, &preparedAlpha, &opaque);
  if ((opaque && alpha == 255) || !ExactBlendsHold()) return false;
  const SDL_FRect& to = copy.destination;
  const SDL_Rect placed{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w),
                        static_cast<int>(to.h)};
  SDL_Rect source{0, 0, 0, 0};
  if (texture == copy.texture && copy.source != nullptr) source = *copy.source;
  else TextureSize(texture, &source.w, &source.h);
  return BlendRowsOnCpu(texture, source, placed, visible,
                        [&](const Uint32* from, Uint32* into, int count) {
                          if (tinted) BlendTintedFadedRow(from, into, count, alpha, tint);
                          else blend(from, into, count, alpha);
                        });
}

bool BlendExactlyOnCpu(const TextureDraw& copy, const SDL_Rect& visible, Uint8 alpha) {
  const SDL_FRect& to = copy.destination;
  if (!SoftwareRenderer() || copy.angleDegrees != 0.0 || copy.flip != SDL_FLIP_NONE ||
      !Whole(to.x) || !Whole(to.y) || !Whole(to.w) || !Whole(to.h) || to.w > 1e8f || to.h > 1e8f)
    return false;
  SDL_Rect source{0, 0, 0, 0};
  if (copy.source != nullptr) source = *copy.source;
  else TextureSize(copy.texture, &source.w, &source.h);
  const SDL_Rect placed{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w),
                        static_cast<int>(to.h)};
  SDL_Rect shown;
  if (source.w != placed.w || source.h != placed.h ||
      !SDL_IntersectRect(&placed, &visible, &shown) || !WorthBlendingOnCpu(shown) ||
      !PaysToBlendHere(copy.texture, alpha) || !ArgbTexture(copy.texture) || !ArgbTarget() ||
      !ExactBlendsHold())
    return false;
  return BlendRowsOnCpu(copy.texture, source, placed, visible,
                        [alpha](const Uint32* from, Uint32* into, int count) {
                          BlendLikeRendererRow(from, into, count, alpha);
                        });
}

}  // namespace kit
