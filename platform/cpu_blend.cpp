// The software renderer blends an image with its own alpha at two to five nanoseconds a pixel,
// and several times that when a whole-image alpha is added on top (the pulsing full-screen
// alert). Reading both rectangles out, blending them in one tight loop and writing the result
// back costs a fraction of that at full-screen sizes.
#include "platform/cpu_blend.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/kit_internal.h"

namespace kit {
namespace {

// Kept between draws so that a pass allocates nothing; released with the kit.
std::vector<Uint32> sourcePixels, targetPixels;
SDL_Texture* sourceScratch = nullptr;  // a loaded image is drawn here to read its pixels

void ReleaseBuffers() {
  if (sourceScratch != nullptr) SDL_DestroyTexture(sourceScratch);
  sourceScratch = nullptr;
  std::vector<Uint32>().swap(sourcePixels);
  std::vector<Uint32>().swap(targetPixels);
}

const bool registered = (RegisterShutdownStep(&ReleaseBuffers), true);

bool Read(const SDL_Rect& rect, std::vector<Uint32>& pixels) {
  pixels.resize(static_cast<std::size_t>(rect.w) * rect.h);
  return SDL_RenderReadPixels(Renderer(), &rect, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              rect.w * 4) == 0;
}

bool EnsureSourceScratch(int width, int height) {
  int haveWidth = 0, haveHeight = 0;
  if (sourceScratch != nullptr)
    SDL_QueryTexture(sourceScratch, nullptr, nullptr, &haveWidth, &haveHeight);
  if (sourceScratch != nullptr && haveWidth >= width && haveHeight >= height) return true;
  if (sourceScratch != nullptr) SDL_DestroyTexture(sourceScratch);
  sourceScratch = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_TARGET, std::max(width, haveWidth),
                                    std::max(height, haveHeight));
  return sourceScratch != nullptr;
}

// The pixels of a rectangle of the texture. A render target is read as it is; any other
// texture is first copied, unblended, into a scratch target. Leaves the render target and its
// clip rectangle as they were.
bool ReadSourcePixels(SDL_Texture* texture, const SDL_Rect& rect) {
  SDL_Renderer* renderer = Renderer();
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_Rect clip;
  SDL_RenderGetClipRect(renderer, &clip);
  int access = SDL_TEXTUREACCESS_STATIC;
  SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr);
  bool read = false;
  if (access == SDL_TEXTUREACCESS_TARGET) {
    SDL_SetRenderTarget(renderer, texture);
    SDL_RenderSetClipRect(renderer, nullptr);
    read = Read(rect, sourcePixels);
  } else if (EnsureSourceScratch(rect.w, rect.h)) {
    SDL_SetRenderTarget(renderer, sourceScratch);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    const SDL_Rect placed{0, 0, rect.w, rect.h};
    read = SDL_RenderCopy(renderer, texture, &rect, &placed) == 0 && Read(placed, sourcePixels);
  }
  SDL_SetRenderTarget(renderer, previous);
  SDL_RenderSetClipRect(renderer, SDL_RectEmpty(&clip) ? nullptr : &clip);
  return read;
}

// value * 255 / 255 rounded, for value up to 255 * 255.
inline Uint32 DivideBy255(Uint32 value) {
  value += 128;
  return (value + (value >> 8)) >> 8;
}

// source over target, the source alpha first scaled by alpha; each channel rounded. The target's
// alpha becomes a + t(255 - a), which is the colour formula with 255 in place of the source
// alpha, so all four channels go through the same sum.
inline Uint32 BlendPixel(Uint32 s, Uint32 t, Uint32 alpha) {
  const Uint32 a = DivideBy255((s >> 24) * alpha), keep = 255 - a;
  s |= 0xFF000000u;
  Uint32 result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= DivideBy255(((s >> shift) & 0xFF) * a + ((t >> shift) & 0xFF) * keep) << shift;
  return result;
}

#ifdef __SSE2__
// The same in sixteen-bit lanes, two pixels at a time; every product stays below 65536.
inline __m128i DivideBy255(__m128i value) {
  value = _mm_add_epi16(value, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(value, _mm_srli_epi16(value, 8)), 8);
}

inline __m128i BlendTwo(__m128i s, __m128i t, __m128i alpha) {
  const __m128i sourceAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m128i a = DivideBy255(_mm_mullo_epi16(sourceAlpha, alpha));
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
  const __m128i solid = _mm_or_si128(s, _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
  return DivideBy255(_mm_add_epi16(_mm_mullo_epi16(solid, a), _mm_mullo_epi16(t, keep)));
}
#endif

void BlendRow(const Uint32* source, Uint32* target, int count, Uint32 alpha) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphas = _mm_set1_epi16(static_cast<short>(alpha));
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
    const __m128i low = BlendTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero), alphas);
    const __m128i high = BlendTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero), alphas);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) target[i] = BlendPixel(source[i], target[i], alpha);
}

}  // namespace

bool AlphaChanged(SDL_Texture* texture, Uint8 alpha) {
  struct Seen {
    SDL_Texture* texture = nullptr;
    Uint8 alpha = 0;
  };
  static Seen seen[8];
  static int next = 0;
  for (Seen& one : seen) {
    if (one.texture != texture) continue;
    const bool changed = one.alpha != alpha;
    one.alpha = alpha;
    return changed;
  }
  seen[next] = {texture, alpha};
  next = (next + 1) % 8;
  return false;
}

bool WorthBlendingOnCpu(const SDL_Rect& visible) {
  constexpr long long kSmallest = 128 * 1024;  // below this the renderer's own blend is as quick
  return static_cast<long long>(visible.w) * visible.h >= kSmallest;
}

bool BlendOnCpu(SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination,
                const SDL_Rect& visible, Uint8 alpha) {
  SDL_Renderer* renderer = Renderer();
  SDL_Texture* target = renderer == nullptr ? nullptr : SDL_GetRenderTarget(renderer);
  SDL_Rect shown;
  if (target == nullptr || texture == target || source.w != destination.w ||
      source.h != destination.h || !SDL_IntersectRect(&destination, &visible, &shown))
    return false;
  const SDL_Rect from{source.x + shown.x - destination.x, source.y + shown.y - destination.y,
                      shown.w, shown.h};
  if (!ReadSourcePixels(texture, from)) return false;
  if (!Read(shown, targetPixels)) return false;
  for (int y = 0; y < shown.h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * shown.w;
    BlendRow(sourcePixels.data() + row, targetPixels.data() + row, shown.w, alpha);
  }
  return SDL_UpdateTexture(target, &shown, targetPixels.data(), shown.w * 4) == 0;
}

}  // namespace kit
