// Row blends done on the CPU, eight pixels at a time with AVX2 where the processor has it, else
// four with SSE2, so that large copies can be blended in one pass over memory.
//
// Exact blends: the software renderer blends an image with its own alpha by a per-pixel loop that
// multiplies each channel by the alpha and by its complement and drops the low byte of each
// product, and an image drawn at a whole-image alpha by a loop that divides by 255 at every step.
// Both are done here the same way. The formulas are the renderer's, not ours: before they are
// used, test pictures covering every whole-image alpha, every source alpha and odd widths are
// drawn both through the renderer and here, and any byte that differs keeps the renderer's own
// blend.
//
// A faded blend gives the bytes of an image first copied at a whole-image alpha (the kit prepares
// such copies for the software renderer) and then blended with its own alpha, in one pass, so a
// layer whose alpha changes in every pass needs no new copy and shows exactly what the copy
// would. A tinted blend gives the bytes of such a copy drawn with its colours scaled, the
// renderer's slower tinted copy (a background fading in from dark). The check covers both.
#include "platform/row_blend.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KIT_ROW_BLEND_AVX2 1
#endif

#include "platform/kit_phase.h"
#include "platform/software_compositing.h"
#include "platform/window.h"

namespace kit {
namespace {

// value / 255 rounded down, for value up to 255 * 255.
inline Uint32 FloorDivide255(Uint32 value) {
  ++value;
  return (value + (value >> 8)) >> 8;
}

// Own alpha: colour s*a/256 + d*(255-a)/256, each product rounded down; the alpha channel
// takes 255 in place of the source channel.
inline Uint32 OwnAlphaPixel(Uint32 s, Uint32 d) {
  const Uint32 a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const Uint32 keep = 255 - a, solid = s | 0xFF000000u;
  Uint32 result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= ((((solid >> shift) & 0xFF) * a >> 8) + (((d >> shift) & 0xFF) * keep >> 8)) << shift;
  return result;
}

// Whole-image alpha m: a = A*m/255, colour c*a/255 + d*(255-a)/255 and alpha a + dA*(255-a)/255,
// each quotient rounded down. A colour times 255 over 255 is itself, so the alpha channel is the
// colour formula with 255 in place of the source channel.
inline Uint32 ScaledAlphaPixel(Uint32 s, Uint32 d, Uint32 m) {
  const Uint32 a = FloorDivide255((s >> 24) * m), keep = 255 - a, solid = s | 0xFF000000u;
  Uint32 result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= (FloorDivide255(((solid >> shift) & 0xFF) * a) +
               FloorDivide255(((d >> shift) & 0xFF) * keep))
              << shift;
  return result;
}

// The pixel as the renderer's plain copy at whole-image alpha m leaves it: its alpha A*m/255
// rounded down, its colour as it was.
inline Uint32 FadedPixel(Uint32 s, Uint32 m) {
  return (s & 0x00FFFFFFu) | FloorDivide255((s >> 24) * m) << 24;
}

// A tinted copy: each colour scaled by its tint, then by the alpha a, added to the target scaled
// by 255-a; the alpha channel a + dA*(255-a)/255. Every quotient rounded down.
inline Uint32 TintedPixel(Uint32 s, Uint32 d, Uint32 tint) {
  const Uint32 a = s >> 24, keep = 255 - a;
  Uint32 result = (a + FloorDivide255((d >> 24) * keep)) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const Uint32 colour = FloorDivide255(((s >> shift) & 0xFF) * ((tint >> shift) & 0xFF));
    result |= (FloorDivide255(colour * a) + FloorDivide255(((d >> shift) & 0xFF) * keep)) << shift;
  }
  return result;
}

#ifdef __SSE2__
// Sixteen-bit lanes of two pixels; alphaLane has 255 in each pixel's alpha lane.
inline __m128i AlphaLane() { return _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0); }

inline __m128i SpreadAlpha(__m128i pixels16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

// value * 0x8081 >> 23 is value / 255 rounded down for every sixteen-bit value.
inline __m128i FloorDivide255(__m128i value) {
  return _mm_srli_epi16(_mm_mulhi_epu16(value, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

inline __m128i OwnAlphaTwo(__m128i s, __m128i d) {
  const __m128i a = SpreadAlpha(s);
  const __m128i keep = _mm_xor_si128(a, _mm_set1_epi16(255));
  const __m128i sourcePart = _mm_srli_epi16(_mm_mullo_epi16(s, _mm_or_si128(a, AlphaLane())), 8);
  return _mm_add_epi16(sourcePart, _mm_srli_epi16(_mm_mullo_epi16(d, keep), 8));
}

inline __m128i ScaledAlphaTwo(__m128i s, __m128i d, __m128i m) {
  const __m128i a = FloorDivide255(_mm_mullo_epi16(SpreadAlpha(s), m));
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
  const __m128i solid = _mm_or_si128(s, AlphaLane());
  return _mm_add_epi16(FloorDivide255(_mm_mullo_epi16(solid, a)),
                       FloorDivide255(_mm_mullo_epi16(d, keep)));
}

// Four pixels as the plain copy at whole-image alpha m leaves them. Each alpha goes into the low
// half of its 32-bit lane, whose high half stays zero through the product.
inline __m128i FadedFour(__m128i s, __m128i m) {
  const __m128i faded = FloorDivide255(_mm_mullo_epi16(_mm_srli_epi32(s, 24), m));
  return _mm_or_si128(_mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(faded, 24));
}

// Two pixels of a tinted copy; tint has each pixel's tint in its colour lanes and 255 in its
// alpha lane, so that the alpha lane takes a + dA*(255-a)/255 by the colour formula.
inline __m128i TintedTwo(__m128i s, __m128i d, __m128i tint) {
  const __m128i a = SpreadAlpha(s);
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
  const __m128i colour = FloorDivide255(_mm_mullo_epi16(_mm_or_si128(s, AlphaLane()), tint));
  return _mm_add_epi16(FloorDivide255(_mm_mullo_epi16(colour, a)),
                       FloorDivide255(_mm_mullo_epi16(d, keep)));
}

inline __m128i TintLanes(Uint32 tint) {
  const short r = static_cast<short>(tint >> 16 & 0xFF), g = static_cast<short>(tint >> 8 & 0xFF),
              b = static_cast<short>(tint & 0xFF);
  return _mm_set_epi16(255, r, g, b, 255, r, g, b);
}

// Runs a two-pixel blend over four pixels at a time, then lets finish settle the four packed
// results against the source and target pixels; returns how many pixels it did.
template <typename BlendTwo, typename Finish>
int BlendFours(const Uint32* source, Uint32* target, int count, BlendTwo blend, Finish finish) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
    const __m128i low = blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i high = blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                     finish(s, d, _mm_packus_epi16(low, high)));
  }
  return i;
}

// A transparent source pixel leaves the target and an opaque one replaces it, exactly.
inline __m128i KeepClearAndOpaque(__m128i s, __m128i d, __m128i blended) {
  const __m128i alpha = _mm_srli_epi32(s, 24);
  const __m128i opaque = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
  const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
  const __m128i mixed = _mm_andnot_si128(_mm_or_si128(opaque, clear), blended);
  return _mm_or_si128(mixed, _mm_or_si128(_mm_and_si128(opaque, s), _mm_and_si128(clear, d)));
}
#endif

#ifdef KIT_ROW_BLEND_AVX2
// The same eight pixels at a time where the processor has AVX2; each 128-bit half works as the
// SSE2 code does. Return how many pixels they did.
#define KIT_AVX2 __attribute__((target("avx2")))

KIT_AVX2 inline __m256i AlphaLane8() {
  return _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
}

KIT_AVX2 inline __m256i SpreadAlpha8(__m256i pixels16) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

KIT_AVX2 inline __m256i FloorDivide255(__m256i value) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(value, _mm256_set1_epi16(static_cast<short>(0x8081))),
                           7);
}

KIT_AVX2 inline __m256i OwnAlphaHalf(__m256i s, __m256i d) {
  const __m256i a = SpreadAlpha8(s);
  const __m256i keep = _mm256_xor_si256(a, _mm256_set1_epi16(255));
  const __m256i sourcePart =
      _mm256_srli_epi16(_mm256_mullo_epi16(s, _mm256_or_si256(a, AlphaLane8())), 8);
  return _mm256_add_epi16(sourcePart, _mm256_srli_epi16(_mm256_mullo_epi16(d, keep), 8));
}

KIT_AVX2 inline __m256i ScaledAlphaHalf(__m256i s, __m256i d, __m256i m) {
  const __m256i a = FloorDivide255(_mm256_mullo_epi16(SpreadAlpha8(s), m));
  const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  const __m256i solid = _mm256_or_si256(s, AlphaLane8());
  return _mm256_add_epi16(FloorDivide255(_mm256_mullo_epi16(solid, a)),
                          FloorDivide255(_mm256_mullo_epi16(d, keep)));
}

KIT_AVX2 inline __m256i FadedEight(__m256i s, __m256i m) {
  const __m256i faded = FloorDivide255(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), m));
  return _mm256_or_si256(_mm256_and_si256(s, _mm256_set1_epi32(0x00FFFFFF)),
                         _mm256_slli_epi32(faded, 24));
}

// Faded: each source pixel first as the plain copy at whole-image alpha m leaves it.
template <bool kFaded>
KIT_AVX2 int OwnAlphaEights(const Uint32* source, Uint32* target, int count, Uint8 alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i m = _mm256_set1_epi32(alpha);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    if constexpr (kFaded) s = FadedEight(s, m);
    const __m256i sourceAlpha = _mm256_and_si256(s, opaqueAlpha);
    const __m256i opaque = _mm256_cmpeq_epi32(sourceAlpha, opaqueAlpha);
    const __m256i clear = _mm256_cmpeq_epi32(sourceAlpha, zero);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), s);
      continue;
    }
    if (_mm256_movemask_epi8(clear) == -1) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    const __m256i blended = _mm256_packus_epi16(
        OwnAlphaHalf(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
        OwnAlphaHalf(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
    const __m256i mixed = _mm256_andnot_si256(_mm256_or_si256(opaque, clear), blended);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                        _mm256_or_si256(mixed, _mm256_or_si256(_mm256_and_si256(opaque, s),
                                                               _mm256_and_si256(clear, d))));
  }
  return i;
}

KIT_AVX2 inline __m256i TintedHalf(__m256i s, __m256i d, __m256i tint) {
  const __m256i a = SpreadAlpha8(s);
  const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  const __m256i colour = FloorDivide255(_mm256_mullo_epi16(_mm256_or_si256(s, AlphaLane8()), tint));
  return _mm256_add_epi16(FloorDivide255(_mm256_mullo_epi16(colour, a)),
                          FloorDivide255(_mm256_mullo_epi16(d, keep)));
}

// Eight pixels of a tinted copy at a time: each as the plain copy at whole-image alpha m leaves
// it, then blended as TintedTwo does.
KIT_AVX2 int TintedEights(const Uint32* source, Uint32* target, int count, Uint8 alpha,
                          Uint32 tint) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i m = _mm256_set1_epi32(alpha);
  const __m256i tintLanes = _mm256_broadcastsi128_si256(TintLanes(tint));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s =
        FadedEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)), m);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(target + i),
        _mm256_packus_epi16(
            TintedHalf(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), tintLanes),
            TintedHalf(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), tintLanes)));
  }
  return i;
}

KIT_AVX2 int ScaledAlphaEights(const Uint32* source, Uint32* target, int count, Uint8 alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i m = _mm256_set1_epi16(alpha);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(target + i),
        _mm256_packus_epi16(
            ScaledAlphaHalf(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), m),
            ScaledAlphaHalf(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), m)));
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The check's pictures: every source alpha on its own row, colours and target pixels spread.
constexpr int kCheckWidth = 13, kCheckHeight = 256, kCheckLeft = 3;
constexpr int kTargetWidth = kCheckWidth + kCheckLeft + 2;

std::vector<Uint32> CheckSource() {
  std::vector<Uint32> pixels(static_cast<std::size_t>(kCheckWidth) * kCheckHeight);
  for (Uint32 y = 0; y < kCheckHeight; ++y)
    for (Uint32 x = 0; x < kCheckWidth; ++x)
      pixels[y * kCheckWidth + x] = y << 24 | ((x * 7 + y * 13) & 0xFF) << 16 |
                                    ((x * 29 + y * 3 + 85) & 0xFF) << 8 |
                                    ((x * 101 + y * 57 + 170) & 0xFF);
  return pixels;
}

std::vector<Uint32> CheckTarget() {
  std::vector<Uint32> pixels(static_cast<std::size_t>(kTargetWidth) * kCheckHeight);
  Uint32 state = 0x9E3779B9u;
  for (Uint32& pixel : pixels) {
    state = state * 1664525u + 1013904223u;
    pixel = state;
  }
  return pixels;
}

// Whether the renderer drew the check's target as the blend here gives it, the source at
// (kCheckLeft, 0). blend(source row, target row, count) blends one row.
template <typename Blend>
bool DrawnAsHere(const std::vector<Uint32>& drawn, const std::vector<Uint32>& source,
                 std::vector<Uint32> expected, Blend blend) {
  for (int y = 0; y < kCheckHeight; ++y)
    blend(source.data() + y * kCheckWidth, expected.data() + y * kTargetWidth + kCheckLeft,
          kCheckWidth);
  return std::memcmp(drawn.data(), expected.data(), drawn.size() * 4) == 0;
}

// The tint the check draws a prepared copy with at each whole-image alpha: over the check every
// channel takes every value, and never are all three 255.
Uint32 CheckTint(int alpha) {
  return static_cast<Uint32>(alpha) << 16 | static_cast<Uint32>((alpha * 37 + 11) & 0xFF) << 8 |
         static_cast<Uint32>(255 - alpha);
}

// Draws the source through the renderer at each whole-image alpha and compares the target's
// bytes with the same blend done here.
bool RendererMatches(SDL_Renderer* renderer, SDL_Texture* source, SDL_Texture* target) {
  const std::vector<Uint32> sourcePixels = CheckSource(), under = CheckTarget();
  std::vector<Uint32> drawn(under.size());
  const SDL_Rect placed{kCheckLeft, 0, kCheckWidth, kCheckHeight};
  if (SDL_UpdateTexture(source, nullptr, sourcePixels.data(), kCheckWidth * 4) != 0 ||
      SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND) != 0 ||
      SDL_GetRenderTarget(renderer) != target)
    return false;
  for (int alpha = 0; alpha <= 255; ++alpha) {
    if (SDL_UpdateTexture(target, nullptr, under.data(), kTargetWidth * 4) != 0 ||
        SDL_SetTextureAlphaMod(source, static_cast<Uint8>(alpha)) != 0 ||
        SDL_RenderCopy(renderer, source, nullptr, &placed) != 0 ||
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, drawn.data(),
                             kTargetWidth * 4) != 0)
      return false;
    const auto blend = [alpha](const Uint32* from, Uint32* into, int count) {
      BlendLikeRendererRow(from, into, count, static_cast<Uint8>(alpha));
    };
    if (!DrawnAsHere(drawn, sourcePixels, under, blend)) return false;
  }
  return true;
}

// Copies the source at each whole-image alpha into a picture of its own, as a prepared copy is
// made, draws that with its own alpha (tinted or not) and compares the target's bytes with the
// faded blend.
bool PreparedMatches(SDL_Renderer* renderer, SDL_Texture* source, SDL_Texture* prepared,
                     SDL_Texture* target, bool tinted) {
  const std::vector<Uint32> sourcePixels = CheckSource(), under = CheckTarget();
  std::vector<Uint32> drawn(under.size());
  const SDL_Rect placed{kCheckLeft, 0, kCheckWidth, kCheckHeight};
  if (SDL_UpdateTexture(source, nullptr, sourcePixels.data(), kCheckWidth * 4) != 0 ||
      SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE) != 0 ||
      SDL_SetTextureBlendMode(prepared, SDL_BLENDMODE_BLEND) != 0)
    return false;
  for (int alpha = 0; alpha <= 255; ++alpha) {
    const Uint32 tint = tinted ? CheckTint(alpha) : 0xFFFFFFu;
    if (SDL_SetTextureColorMod(prepared, tint >> 16 & 0xFF, tint >> 8 & 0xFF, tint & 0xFF) != 0 ||
        SDL_SetRenderTarget(renderer, prepared) != 0 ||
        SDL_SetTextureAlphaMod(source, static_cast<Uint8>(alpha)) != 0 ||
        SDL_RenderCopy(renderer, source, nullptr, nullptr) != 0 ||
        SDL_SetRenderTarget(renderer, target) != 0 ||
        SDL_UpdateTexture(target, nullptr, under.data(), kTargetWidth * 4) != 0 ||
        SDL_RenderCopy(renderer, prepared, nullptr, &placed) != 0 ||
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, drawn.data(),
                             kTargetWidth * 4) != 0)
      return false;
    const auto blend = [alpha, tint, tinted](const Uint32* from, Uint32* into, int count) {
      if (tinted) BlendTintedFadedRow(from, into, count, static_cast<Uint8>(alpha), tint);
      else BlendFadedRow(from, into, count, static_cast<Uint8>(alpha));
    };
    if (!DrawnAsHere(drawn, sourcePixels, under, blend)) return false;
  }
  return true;
}

SDL_Texture* CheckTexture(SDL_Renderer* renderer, int access, int width) {
  return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, width, kCheckHeight);
}

// The check's three pictures on one renderer.
struct CheckPictures {
  SDL_Texture* source = nullptr;
  SDL_Texture* prepared = nullptr;
  SDL_Texture* target = nullptr;
  bool Made() const { return source != nullptr && prepared != nullptr && target != nullptr; }
};

CheckPictures MakeCheckPictures(SDL_Renderer* renderer) {
  return {CheckTexture(renderer, SDL_TEXTUREACCESS_STATIC, kCheckWidth),
          CheckTexture(renderer, SDL_TEXTUREACCESS_TARGET, kCheckWidth),
          CheckTexture(renderer, SDL_TEXTUREACCESS_TARGET, kTargetWidth)};
}

void DestroyCheckPictures(const CheckPictures& pictures) {
  for (SDL_Texture* texture : {pictures.source, pictures.prepared, pictures.target})
    if (texture != nullptr) SDL_DestroyTexture(texture);
}

// Runs the check (for the tinted blend, or the others) with the pictures' target as the
// renderer's target.
bool RunCheck(SDL_Renderer* renderer, const CheckPictures& pictures, bool tinted) {
  return tinted
             ? PreparedMatches(renderer, pictures.source, pictures.prepared, pictures.target, true)
             : RendererMatches(renderer, pictures.source, pictures.target) &&
                   PreparedMatches(renderer, pictures.source, pictures.prepared, pictures.target,
                                   false);
}

// Makes the check's textures, runs it on the renderer in use and puts the render target and clip
// back.
bool CheckRenderer(SDL_Renderer* renderer, bool tinted) {
  const CheckPictures pictures = MakeCheckPictures(renderer);
  bool matches = false;
  if (pictures.Made()) {
    const TargetForAMoment into(pictures.target);
    matches = RunCheck(renderer, pictures, tinted);
  }
  DestroyCheckPictures(pictures);
  return matches;
}

}  // namespace

namespace {

// Images are mostly wholly opaque or wholly clear: such runs are copied or skipped.
template <bool kFaded>
void OwnAlphaRow(const Uint32* source, Uint32* target, int count, Uint8 alpha) {
  int i = 0;
#ifdef KIT_ROW_BLEND_AVX2
  if (HasAvx2()) i = OwnAlphaEights<kFaded>(source, target, count, alpha);
#endif
#ifdef __SSE2__
  const __m128i opaqueAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set1_epi32(alpha);
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const Uint32* four = source + i;
    alignas(16) Uint32 faded[4];
    if constexpr (kFaded) {
      s = FadedFour(s, m);
      _mm_store_si128(reinterpret_cast<__m128i*>(faded), s);
      four = faded;
    }
    const __m128i sourceAlpha = _mm_and_si128(s, opaqueAlpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, opaqueAlpha)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), s);
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(sourceAlpha, zero)) != 0xFFFF) {
      BlendFours(
          four, target + i, 4, [](__m128i s16, __m128i d16) { return OwnAlphaTwo(s16, d16); },
          [](__m128i s4, __m128i d4, __m128i blended) {
            return KeepClearAndOpaque(s4, d4, blended);
          });
    }
  }
#endif
  for (; i < count; ++i)
    target[i] = OwnAlphaPixel(kFaded ? FadedPixel(source[i], alpha) : source[i], target[i]);
}

void BlendOwnAlphaRow(const Uint32* source, Uint32* target, int count) {
  OwnAlphaRow<false>(source, target, count, 255);
}

void BlendScaledAlphaRow(const Uint32* source, Uint32* target, int count, Uint8 alpha) {
  int i = 0;
#ifdef KIT_ROW_BLEND_AVX2
  if (HasAvx2()) i = ScaledAlphaEights(source, target, count, alpha);
#endif
#ifdef __SSE2__
  const __m128i m = _mm_set1_epi16(alpha);
  i += BlendFours(
      source + i, target + i, count - i,
      [m](__m128i s16, __m128i d16) { return ScaledAlphaTwo(s16, d16, m); },
      [](__m128i, __m128i, __m128i blended) { return blended; });
#endif
  for (; i < count; ++i) target[i] = ScaledAlphaPixel(source[i], target[i], alpha);
}

}  // namespace

void BlendFadedRow(const Uint32* source, Uint32* target, int count, Uint8 alpha) {
  OwnAlphaRow<true>(source, target, count, alpha);
}

void BlendLikeRendererRow(const Uint32* source, Uint32* target, int count, Uint8 alpha) {
  if (alpha == 255) BlendOwnAlphaRow(source, target, count);
  else BlendScaledAlphaRow(source, target, count, alpha);
}

void BlendTintedFadedRow(const Uint32* source, Uint32* target, int count, Uint8 alpha,
                         Uint32 tint) {
  int i = 0;
#ifdef KIT_ROW_BLEND_AVX2
  if (HasAvx2()) i = TintedEights(source, target, count, alpha, tint);
#endif
#ifdef __SSE2__
  const __m128i m = _mm_set1_epi32(alpha), tintLanes = TintLanes(tint);
  for (; i + 4 <= count; i += 4) {
    alignas(16) Uint32 faded[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(faded),
                    FadedFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), m));
    BlendFours(
        faded, target + i, 4,
        [tintLanes](__m128i s16, __m128i d16) { return TintedTwo(s16, d16, tintLanes); },
        [](__m128i, __m128i, __m128i blended) { return blended; });
  }
#endif
  for (; i < count; ++i) {
    const Uint32 faded = FadedPixel(source[i], alpha);
    if (faded >> 24 != 0) target[i] = TintedPixel(faded, target[i], tint);
  }
}

namespace {

// The check for the software renderer, run on a thread of its own while start-up loads, so that
// the first frame does not wait for it. Every software renderer blends by the same code, so it
// draws through a software renderer of its own, on a surface of its own: nothing it touches is
// shared with the kit's renderer. Its objects are made and freed on the kit's thread; the thread
// only draws and reads back.
struct SoftwareCheck {
  SDL_Surface* surface = nullptr;  // the private renderer's screen, never drawn
  SDL_Renderer* renderer = nullptr;
  CheckPictures pictures;
  std::future<std::array<bool, 2>> holds;  // the plain blends, the tinted one
};

SoftwareCheck* softwareCheck = nullptr;  // while the thread may still run
bool softwareChecked = false;
std::array<bool, 2> softwareHolds{false, false};

void FreeSoftwareCheck() {
  DestroyCheckPictures(softwareCheck->pictures);
  if (softwareCheck->renderer != nullptr) SDL_DestroyRenderer(softwareCheck->renderer);
  if (softwareCheck->surface != nullptr) SDL_FreeSurface(softwareCheck->surface);
  delete softwareCheck;
  softwareCheck = nullptr;
}

// The answer of the check started at the kit's start, waited for if it still runs; false when no
// such check ran (the renderer in use is then checked itself).
bool SoftwareCheckAnswered() {
  if (softwareCheck != nullptr) {
    softwareHolds = softwareCheck->holds.get();
    softwareChecked = true;
    FreeSoftwareCheck();
  }
  return softwareChecked;
}

void EndSoftwareCheck() {
  SoftwareCheckAnswered();
  softwareChecked = false;  // a kit started again checks again
}

const bool registered = (RegisterShutdownStep(&EndSoftwareCheck), true);

bool BlendsHold(bool tinted) {
  static SDL_Renderer* checked[2] = {nullptr, nullptr};
  static bool holds[2] = {false, false};
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return false;
  if (SoftwareRenderer() && SoftwareCheckAnswered()) return softwareHolds[tinted];
  if (renderer != checked[tinted]) {
    holds[tinted] = CheckRenderer(renderer, tinted);
    checked[tinted] = renderer;
  }
  return holds[tinted];
}

}  // namespace

void StartBlendCheck() {
  if (softwareCheck != nullptr || softwareChecked || !SoftwareRenderer()) return;
  softwareCheck = new SoftwareCheck;
  SoftwareCheck& check = *softwareCheck;
  check.surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  if (check.surface != nullptr) check.renderer = SDL_CreateSoftwareRenderer(check.surface);
  if (check.renderer != nullptr) check.pictures = MakeCheckPictures(check.renderer);
  if (!check.pictures.Made() || SDL_SetRenderTarget(check.renderer, check.pictures.target) != 0) {
    FreeSoftwareCheck();  // the renderer in use is checked when a blend first asks
    return;
  }
  try {
    check.holds = std::async(std::launch::async, [&check] {
      return std::array<bool, 2>{RunCheck(check.renderer, check.pictures, false),
                                 RunCheck(check.renderer, check.pictures, true)};
    });
  } catch (const std::system_error&) {
    FreeSoftwareCheck();  // no thread: the check runs when a blend first asks
  }
}

bool ExactBlendsHold() { return BlendsHold(false); }

bool TintedBlendsHold() { return ExactBlendsHold() && BlendsHold(true); }

}  // namespace kit
