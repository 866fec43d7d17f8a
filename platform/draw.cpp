// Drawing: the draw target, the sticky blend state, colour scale and clip rectangle, and every
// draw operation, all onto the selected target (the back screen or a render image).
//
// Blend modes: 0 opaque (the parameter is not used; a transparent draw still keeps the image's
// own alpha), 1 alpha, 2 additive, 3 subtractive, each with a parameter 0..255 that scales the
// source. Subtractive takes colour and alpha away from the target, so a white shape drawn onto a
// render image with alpha cuts a hole in it. Renderers without that blend equation (the software
// renderer) get it composed on the CPU: the operation is drawn into a scratch texture and taken
// away from the target pixel by pixel.
//
// An empty clip rectangle draws nothing at all; that is decided here, because the renderer takes
// an empty clip rectangle for no clipping.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cpu_blend.h"
#include "platform/kit.h"
#include "platform/kit_internal.h"

namespace kit {
namespace {

struct DrawState {
  KitHandle target = kBackScreen;
  int blendMode = 0;
  int blendParameter = 255;
  int red = 255, green = 255, blue = 255;
  bool clipSet = false;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
};

DrawState state;
SDL_Texture* scratch = nullptr;  // for subtractive draws composed on the CPU
int subtractSupport = -1;        // -1 not probed yet, 0 composed on the CPU, 1 by the renderer
std::FILE* journal = nullptr;

// How the sticky state turns into the renderer's terms for one draw.
struct Blend {
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 alpha = 255;
  bool subtract = false;
  bool invisible = false;  // a blending draw at parameter 0 leaves the target as it is
};

SDL_BlendMode SubtractMode() {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT);
}

Blend CurrentBlend(bool useAlpha) {
  Blend blend;
  const Uint8 parameter = static_cast<Uint8>(state.blendParameter);
  switch (state.blendMode) {
    case 0: blend.mode = useAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE; break;
    case 1: blend.alpha = parameter; break;
    case 2: blend.mode = SDL_BLENDMODE_ADD; blend.alpha = parameter; break;
    default: blend.mode = SubtractMode(); blend.alpha = parameter; blend.subtract = true; break;
  }
  blend.invisible = state.blendMode != 0 && parameter == 0;
  return blend;
}

Uint8 Scaled(int channel, int scale) { return static_cast<Uint8>(channel * scale / 255); }

// Coordinates far outside any target are brought nearer first, so that no sum or difference of
// two of them can overflow.
int Near(long long value) {
  constexpr long long kFar = 1LL << 24;
  return static_cast<int>(std::clamp(value, -kFar, kFar));
}

// ---- Target and clip ----

SDL_Texture* TargetTexture() {
  if (state.target != kBackScreen) {
    if (IsRenderImage(state.target)) return ImageTexture(state.target);
    state.target = kBackScreen;  // the render image was released: back to the back screen
  }
  return BackScreen();
}

void TextureSize(SDL_Texture* texture, int* width, int* height) {
  *width = *height = 0;
  if (texture != nullptr) SDL_QueryTexture(texture, nullptr, nullptr, width, height);
}

// The part of the target that draws may touch; false when nothing may be drawn.
bool DrawableArea(SDL_Texture* target, SDL_Rect* area) {
  int width = 0, height = 0;
  TextureSize(target, &width, &height);
  *area = SDL_Rect{0, 0, width, height};
  if (state.clipSet) {
    const int x1 = Near(state.clipX1), y1 = Near(state.clipY1);
    const SDL_Rect clip{x1, y1, Near(state.clipX2) - x1, Near(state.clipY2) - y1};
    if (clip.w <= 0 || clip.h <= 0) return false;
    if (!SDL_IntersectRect(area, &clip, area)) return false;
  }
  return area->w > 0 && area->h > 0;
}

// Makes the selected target current with the clip applied. False when nothing may be drawn.
bool BeginDraw(SDL_Rect* area) {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return false;
  if (SDL_Texture* target = TargetTexture(); target == nullptr || !DrawableArea(target, area))
    return false;
  if (state.target == kBackScreen) KeepPresentedFrame(false);
  SDL_Texture* target = TargetTexture();
  if (SDL_GetRenderTarget(renderer) != target) SDL_SetRenderTarget(renderer, target);
  SDL_RenderSetClipRect(renderer, area);
  return true;
}

// ---- Subtractive draws ----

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

// Runs a draw whose blend is subtractive. The draw callback draws with the blend it is given.
template <typename DrawCall>
void DrawSubtracting(const SDL_Rect& area, Uint8 alpha, DrawCall draw) {
  SDL_Renderer* renderer = Renderer();
  if (RendererSubtracts()) {
    draw(SubtractMode(), alpha);
    return;
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer);
  int width = 0, height = 0;
  TextureSize(target, &width, &height);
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

// Runs a draw with the current blend: directly, or composed when it subtracts.
template <typename DrawCall>
void DrawBlended(const SDL_Rect& area, bool useAlpha, DrawCall draw) {
  const Blend blend = CurrentBlend(useAlpha);
  if (blend.invisible) return;
  if (blend.subtract) {
    DrawSubtracting(area, blend.alpha, draw);
    return;
  }
  draw(blend.mode, blend.alpha);
}

// The part of the drawable area that a rectangle covers; the whole area when it is rotated.
SDL_Rect Touched(const SDL_Rect& area, const SDL_FRect& rectangle, bool rotated) {
  if (rotated) return area;
  const SDL_Rect bounds{static_cast<int>(std::floor(std::max(rectangle.x, -1e8f))),
                        static_cast<int>(std::floor(std::max(rectangle.y, -1e8f))),
                        static_cast<int>(std::ceil(std::min(rectangle.w, 2e8f))) + 1,
                        static_cast<int>(std::ceil(std::min(rectangle.h, 2e8f))) + 1};
  SDL_Rect touched;
  return SDL_IntersectRect(&area, &bounds, &touched) ? touched : SDL_Rect{0, 0, 0, 0};
}

// ---- Textures ----

struct TextureDraw {
  SDL_Texture* texture;
  const SDL_Rect* source;
  SDL_FRect destination;
  double angleDegrees = 0.0;
  const SDL_FPoint* centre = nullptr;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  bool useAlpha = true;
};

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

bool Whole(float value) { return std::floor(value) == value; }

// The texture to draw for a plain copy: for the software renderer, a loaded image drawn again at
// the same size and alpha comes prepared at that size with the alpha in its pixels.
SDL_Texture* TextureToDraw(const TextureDraw& copy, Uint8* alpha, bool* opaque) {
  const SDL_FRect& to = copy.destination;
  *opaque = IsOpaqueTexture(copy.texture);
  if (!SoftwareRenderer() || copy.source != nullptr || copy.angleDegrees != 0.0 ||
      copy.flip != SDL_FLIP_NONE || !Whole(to.x) || !Whole(to.y) || !Whole(to.w) || !Whole(to.h))
    return copy.texture;
  int width = 0, height = 0;
  TextureSize(copy.texture, &width, &height);
  if (width == static_cast<int>(to.w) && height == static_cast<int>(to.h) && *alpha == 255)
    return copy.texture;  // nothing to prepare
  bool preparedOpaque = false;
  SDL_Texture* prepared = PreparedImageTexture(copy.texture, static_cast<int>(to.w),
                                               static_cast<int>(to.h), *alpha, &preparedOpaque);
  if (prepared == nullptr) return copy.texture;
  *alpha = 255;
  *opaque = preparedOpaque;
  return prepared;
}

// A large alpha blend that the CPU composes faster than the software renderer: a plain copy of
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

// Blends the copy on the CPU: the image, prepared at the copy's size when it is scaled, with the
// alpha applied as it is blended, so that a new alpha in every pass costs no new preparation.
// False when it was not drawn; an opaque image at full alpha is left to the renderer's own
// plain copy, which is quicker still.
bool BlendPreparedOnCpu(const TextureDraw& copy, const SDL_Rect& visible, Uint8 alpha) {
  Uint8 preparedAlpha = 255;
  bool opaque = false;
  SDL_Texture* texture = TextureToDraw(copy, &preparedAlpha, &opaque);
  if (opaque && alpha == 255) return false;
  const SDL_FRect& to = copy.destination;
  const SDL_Rect placed{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w),
                        static_cast<int>(to.h)};
  SDL_Rect source{0, 0, 0, 0};
  if (texture == copy.texture && copy.source != nullptr) source = *copy.source;
  else TextureSize(texture, &source.w, &source.h);
  return BlendOnCpu(texture, source, placed, visible, alpha);
}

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
  if (mirrored) std::tie(first, last) = std::pair{axis.sourceLength - last, axis.sourceLength - first};
  const int begin = std::max(0, static_cast<int>(std::floor(first)));
  const int end = std::min(axis.sourceLength, static_cast<int>(std::ceil(last)));
  if (end <= begin) return false;
  const int kept = mirrored ? axis.sourceLength - end : begin;
  axis = {axis.start + kept / perPixel, (end - begin) / perPixel, axis.source + begin, end - begin};
  return true;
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

// A copy magnified so far that even one source pixel reaches well past the target. The renderer
// would scale it through a picture of its whole size, so the visible part is made here instead,
// each target pixel taking the nearest source pixel.
bool FarTooLarge(const SDL_FRect& to, const SDL_Rect& visible) {
  return to.w > 2.0f * visible.w + 64 || to.h > 2.0f * visible.h + 64;
}

// The source pixels of a (small) rectangle of any texture, read back through a render target.
bool ReadSource(SDL_Texture* texture, const SDL_Rect& source, std::vector<Uint32>& pixels) {
  SDL_Renderer* renderer = Renderer();
  SDL_Texture* small = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, source.w, source.h);
  if (small == nullptr) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, small);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_RenderCopy(renderer, texture, &source, nullptr);
  const bool read = ReadArea({0, 0, source.w, source.h}, pixels);
  SDL_SetRenderTarget(renderer, previous);
  SDL_DestroyTexture(small);
  return read;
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

void DrawMagnified(SDL_Texture* texture, const TextureDraw& copy, const SDL_Rect& visible,
                   SDL_BlendMode mode, Uint8 alpha, SDL_Color colour) {
  SDL_Rect source{0, 0, 0, 0};
  if (copy.source != nullptr) source = *copy.source;
  else TextureSize(texture, &source.w, &source.h);
  std::vector<Uint32> pixels;
  if (source.w <= 0 || source.h <= 0 || !ReadSource(texture, source, pixels)) return;
  const SDL_FRect& to = copy.destination;
  const std::vector<int> columns = NearestAlong(to.x, to.w, source.w, visible.x, visible.w,
                                                copy.flip & SDL_FLIP_HORIZONTAL);
  const std::vector<int> rows = NearestAlong(to.y, to.h, source.h, visible.y, visible.h,
                                             copy.flip & SDL_FLIP_VERTICAL);
  std::vector<Uint32> shown(static_cast<std::size_t>(visible.w) * visible.h);
  for (int y = 0; y < visible.h; ++y)
    for (int x = 0; x < visible.w; ++x)
      shown[static_cast<std::size_t>(y) * visible.w + x] = pixels[rows[y] * source.w + columns[x]];
  SDL_Texture* picture = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, visible.w, visible.h);
  if (picture == nullptr) return;
  SDL_UpdateTexture(picture, nullptr, shown.data(), visible.w * 4);
  SDL_SetTextureBlendMode(picture, mode);
  SDL_SetTextureAlphaMod(picture, alpha);
  SDL_SetTextureColorMod(picture, colour.r, colour.g, colour.b);
  SDL_RenderCopy(Renderer(), picture, nullptr, &visible);
  SDL_DestroyTexture(picture);
}

void CopyTexture(const TextureDraw& copy) {
  SDL_Rect area;
  if (copy.texture == nullptr || !BeginDraw(&area)) return;
  const SDL_Rect touched = Touched(area, copy.destination, copy.angleDegrees != 0.0);
  if (touched.w <= 0 || touched.h <= 0) return;
  SDL_Renderer* renderer = Renderer();
  // The caller's own modulation (a text colour, say) is kept and multiplied by the kit's.
  SDL_Texture* original = copy.texture;
  Uint8 baseRed = 255, baseGreen = 255, baseBlue = 255, baseAlpha = 255;
  SDL_GetTextureColorMod(original, &baseRed, &baseGreen, &baseBlue);
  SDL_GetTextureAlphaMod(original, &baseAlpha);
  SDL_BlendMode baseMode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(original, &baseMode);
  DrawBlended(touched, copy.useAlpha, [&](SDL_BlendMode mode, Uint8 alpha) {
    Uint8 effectiveAlpha = Scaled(baseAlpha, alpha);
    bool opaque = false;
    TextureDraw drawn = copy;
    const bool white = Scaled(baseRed, state.red) == 255 && Scaled(baseGreen, state.green) == 255 &&
                       Scaled(baseBlue, state.blue) == 255;
    if (mode == SDL_BLENDMODE_BLEND && white && CpuBlendable(copy, touched) &&
        AlphaChanged(copy.texture, effectiveAlpha)) {
      if (BlendPreparedOnCpu(copy, touched, effectiveAlpha)) return;
      // Left to the renderer as it is, so that the preparation at this size is not undone.
      opaque = IsOpaqueTexture(copy.texture);
    } else {
      drawn.texture = TextureToDraw(copy, &effectiveAlpha, &opaque);
    }
    SDL_Rect visibleSource;
    if (SoftwareRenderer() && !CutToVisible(drawn, touched, &visibleSource)) return;
    SDL_Texture* texture = drawn.texture;
    if (mode == SDL_BLENDMODE_BLEND && effectiveAlpha == 255 && opaque)
      mode = SDL_BLENDMODE_NONE;  // the same pixels, copied instead of blended
    SDL_SetTextureColorMod(texture, Scaled(baseRed, state.red), Scaled(baseGreen, state.green),
                           Scaled(baseBlue, state.blue));
    SDL_SetTextureScaleMode(texture,
                            BilinearSampling() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, effectiveAlpha);
    if (SoftwareRenderer() && drawn.angleDegrees == 0.0 && FarTooLarge(drawn.destination, touched)) {
      const SDL_Color colour{Scaled(baseRed, state.red), Scaled(baseGreen, state.green),
                             Scaled(baseBlue, state.blue), 255};
      DrawMagnified(texture, drawn, touched, mode, effectiveAlpha, colour);
      return;
    }
    SDL_RenderCopyExF(renderer, texture, drawn.source, &drawn.destination, drawn.angleDegrees,
                      drawn.centre, drawn.flip);
  });
  SDL_SetTextureColorMod(original, baseRed, baseGreen, baseBlue);
  SDL_SetTextureAlphaMod(original, baseAlpha);
  SDL_SetTextureBlendMode(original, baseMode);
}

// ---- Journal ----

std::string StateText() {
  char text[160];
  std::snprintf(text, sizeof text, "blend=%d,%d scale=%d,%d,%d clip=%s%d,%d,%d,%d target=%d",
                state.blendMode, state.blendParameter, state.red, state.green, state.blue,
                state.clipSet ? "" : "none:", state.clipX1, state.clipY1, state.clipX2,
                state.clipY2, state.target);
  return text;
}

void CloseJournal() {
  if (journal != nullptr) std::fclose(journal);
  journal = nullptr;
}

// ---- Primitives ----

struct Colour {
  Uint8 r, g, b;
};

Colour ScaledColour(ColourValue colour) {
  return {Scaled((colour >> 16) & 0xFF, state.red), Scaled((colour >> 8) & 0xFF, state.green),
          Scaled(colour & 0xFF, state.blue)};
}

// Fills the rectangles (or outlines them) with a colour under the current blend.
void PaintRects(const std::vector<SDL_Rect>& rects, const SDL_Rect& bounds, ColourValue colour,
                bool fill) {
  SDL_Rect area;
  if (rects.empty() || !BeginDraw(&area)) return;
  SDL_Rect touched;
  if (!SDL_IntersectRect(&area, &bounds, &touched)) return;
  SDL_Renderer* renderer = Renderer();
  const Colour c = ScaledColour(colour);
  DrawBlended(touched, true, [&](SDL_BlendMode mode, Uint8 alpha) {
    SDL_SetRenderDrawBlendMode(renderer, mode);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, mode == SDL_BLENDMODE_NONE ? 255 : alpha);
    if (fill) SDL_RenderFillRects(renderer, rects.data(), static_cast<int>(rects.size()));
    else SDL_RenderDrawRects(renderer, rects.data(), static_cast<int>(rects.size()));
  });
}

int HalfWidth(int radius, int dy) {
  return static_cast<int>(std::floor(std::sqrt(static_cast<double>(radius) * radius -
                                               static_cast<double>(dy) * dy)));
}

// A disc, or a ring of the given thickness, as one span rectangle per row (two for a ring row).
std::vector<SDL_Rect> CircleSpans(int cx, int cy, int radius, bool fill, int thickness) {
  std::vector<SDL_Rect> spans;
  const int inner = fill ? -1 : radius - std::max(thickness, 1);
  for (int dy = -radius; dy <= radius; ++dy) {
    const int outer = HalfWidth(radius, dy);
    if (inner < 0 || std::abs(dy) > inner) {
      spans.push_back({cx - outer, cy + dy, 2 * outer + 1, 1});
      continue;
    }
    const int hole = HalfWidth(inner, dy);
    if (outer > hole) {
      spans.push_back({cx - outer, cy + dy, outer - hole, 1});
      spans.push_back({cx + hole + 1, cy + dy, outer - hole, 1});
    }
  }
  return spans;
}

// ---- The image arc ----

constexpr double kTwoPi = 6.283185307179586;

// The arc as a fan of textured triangles about the apex.
void DrawArcGeometry(SDL_Texture* texture, int cx, int cy, const IRect& image, double start,
                     double end, SDL_Color colour) {
  const auto vertex = [&](float dx, float dy) {
    const float x = static_cast<float>(cx) + dx, y = static_cast<float>(cy) + dy;
    return SDL_Vertex{{x, y}, colour, {(x - image.x) / image.w, (y - image.y) / image.h}};
  };
  std::vector<SDL_Vertex> vertices{vertex(0, 0)};
  for (const FPoint& point : SectorOutline(start, end, image.w / 2.0, image.h / 2.0))
    vertices.push_back(vertex(point.x, point.y));
  std::vector<int> indices;
  for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i)
    indices.insert(indices.end(), {0, i, i + 1});
  SDL_RenderGeometry(Renderer(), texture, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

// The arc as unscaled copies of row pieces, for the software renderer, whose triangle filler
// cannot take large textures.
void DrawArcSpans(SDL_Texture* texture, int cx, int cy, const IRect& image, double start,
                  double end, const SDL_Rect& visible) {
  SDL_Rect shown;
  const SDL_Rect bounds{image.x, image.y, image.w, image.h};
  if (!SDL_IntersectRect(&bounds, &visible, &shown)) return;
  for (const Span& span : SectorSpans(cx, cy, start, end, {shown.x, shown.y, shown.w, shown.h})) {
    const SDL_Rect from{span.x1 - image.x, span.y - image.y, span.x2 - span.x1, 1};
    const SDL_Rect to{span.x1, span.y, span.x2 - span.x1, 1};
    SDL_RenderCopy(Renderer(), texture, &from, &to);
  }
}

}  // namespace

// ---- Shared with the text and movie modules ----

void DrawTexture(SDL_Texture* texture, const IRect* source, const FRect& destination,
                 double angleDegrees, const FRect* pivot, bool flip) {
  if (!Running() || texture == nullptr) return;
  JournalLine("DrawTexture %.1f %.1f %.1f %.1f angle=%.2f %s", destination.x, destination.y,
              destination.w, destination.h, angleDegrees, StateText().c_str());
  SDL_Rect sourceRect;
  if (source != nullptr) sourceRect = {source->x, source->y, source->w, source->h};
  SDL_FPoint centre;
  if (pivot != nullptr) centre = {pivot->x, pivot->y};
  CopyTexture({texture, source != nullptr ? &sourceRect : nullptr,
               {destination.x, destination.y, destination.w, destination.h}, angleDegrees,
               pivot != nullptr ? &centre : nullptr, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE,
               true});
}

void JournalLine(const char* format, ...) {
  const std::string& path = Headless().drawJournalPath;
  if (path.empty() || format == nullptr) return;
  if (journal == nullptr) {
    journal = std::fopen(path.c_str(), "a");
    if (journal == nullptr) return;
    RegisterShutdownStep(&CloseJournal);
  }
  std::fprintf(journal, "%ld ", FramesPresented());
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(journal, format, arguments);
  va_end(arguments);
  std::fputc('\n', journal);
  std::fflush(journal);
}

}  // namespace kit

using kit::state;

namespace {

void ReleaseScratch() {
  if (kit::scratch != nullptr) SDL_DestroyTexture(kit::scratch);
  kit::scratch = nullptr;
  kit::subtractSupport = -1;
}

const bool scratchStepRegistered = (kit::RegisterShutdownStep(&ReleaseScratch), true);

bool ImageSize(SDL_Texture* texture, int* width, int* height) {
  kit::TextureSize(texture, width, height);
  return *width > 0 && *height > 0;
}

}  // namespace

// ---- Target ----

int SelectTarget(KitHandle target) {
  if (kit::CurrentPhase() == kit::Phase::Ended) return -1;
  if (target != kBackScreen && !kit::IsRenderImage(target)) return -1;
  state.target = target;
  return 0;
}

int ClearTarget(int) {
  SDL_Renderer* renderer = kit::Renderer();
  if (renderer == nullptr) return -1;
  bool withAlpha = false;
  if (state.target == kBackScreen) kit::KeepPresentedFrame(true);
  else kit::IsRenderImage(state.target, &withAlpha);
  SDL_Texture* target = kit::TargetTexture();
  if (target == nullptr) return -1;
  kit::JournalLine("ClearTarget %s", kit::StateText().c_str());
  SDL_SetRenderTarget(renderer, target);
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, withAlpha ? 0 : 255);
  SDL_RenderClear(renderer);
  return 0;
}

// ---- Images ----

int BlitImage(int x, int y, KitHandle image, int transparent) {
  SDL_Texture* texture = kit::ImageTexture(image);
  int width = 0, height = 0;
  if (!kit::Running() || !ImageSize(texture, &width, &height)) return -1;
  kit::JournalLine("BlitImage %d %d image=%d transparent=%d %s", x, y, image, transparent,
                   kit::StateText().c_str());
  kit::CopyTexture({texture, nullptr,
                    {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                     static_cast<float>(height)},
                    0.0, nullptr, SDL_FLIP_NONE, transparent != 0});
  return 0;
}

int BlitImageStretched(int x1, int y1, int x2, int y2, KitHandle image, int transparent) {
  SDL_Texture* texture = kit::ImageTexture(image);
  if (!kit::Running() || texture == nullptr) return -1;
  kit::JournalLine("BlitImageStretched %d %d %d %d image=%d transparent=%d %s", x1, y1, x2, y2,
                   image, transparent, kit::StateText().c_str());
  x1 = kit::Near(x1), y1 = kit::Near(y1), x2 = kit::Near(x2), y2 = kit::Near(y2);
  if (x1 == x2 || y1 == y2) return 0;
  // Reversed corners draw the image mirrored.
  int flip = SDL_FLIP_NONE;
  if (x2 < x1) {
    std::swap(x1, x2);
    flip |= SDL_FLIP_HORIZONTAL;
  }
  if (y2 < y1) {
    std::swap(y1, y2);
    flip |= SDL_FLIP_VERTICAL;
  }
  kit::CopyTexture({texture, nullptr,
                    {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                     static_cast<float>(y2 - y1)},
                    0.0, nullptr, static_cast<SDL_RendererFlip>(flip), transparent != 0});
  return 0;
}

int BlitImagePivoted(int x, int y, int px, int py, double scale, double angle, KitHandle image,
                     int transparent, int mirrored) {
  SDL_Texture* texture = kit::ImageTexture(image);
  int width = 0, height = 0;
  if (!kit::Running() || !ImageSize(texture, &width, &height)) return -1;
  kit::JournalLine("BlitImagePivoted %d %d pivot=%d,%d scale=%.4f angle=%.4f image=%d "
                   "transparent=%d mirrored=%d %s",
                   x, y, px, py, scale, angle, image, transparent, mirrored,
                   kit::StateText().c_str());
  if (!(scale > 0.0) || !std::isfinite(angle)) return 0;
  // Mirrored, the pivot pixel sits as far from the right edge as it sat from the left.
  const double pivotX = (mirrored != 0 ? width - px : px) * scale;
  const double pivotY = py * scale;
  const SDL_FPoint centre{static_cast<float>(pivotX), static_cast<float>(pivotY)};
  kit::CopyTexture({texture, nullptr,
                    {static_cast<float>(x - pivotX), static_cast<float>(y - pivotY),
                     static_cast<float>(width * scale), static_cast<float>(height * scale)},
                    angle * 180.0 / M_PI, &centre,
                    mirrored != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE, transparent != 0});
  return 0;
}

// ---- Primitives ----

int PaintBox(int x1, int y1, int x2, int y2, ColourValue colour, int fill) {
  if (!kit::Running()) return -1;
  kit::JournalLine("PaintBox %d %d %d %d colour=%06X fill=%d %s", x1, y1, x2, y2,
                   colour & 0xFFFFFFu, fill, kit::StateText().c_str());
  x1 = kit::Near(x1), y1 = kit::Near(y1), x2 = kit::Near(x2), y2 = kit::Near(y2);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return 0;
  const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
  kit::PaintRects({box}, box, colour, fill != 0);
  return 0;
}

int PaintCircle(int cx, int cy, int radius, ColourValue colour, int fill, int thickness) {
  if (!kit::Running()) return -1;
  kit::JournalLine("PaintCircle %d %d r=%d colour=%06X fill=%d thickness=%d %s", cx, cy, radius,
                   colour & 0xFFFFFFu, fill, thickness, kit::StateText().c_str());
  if (radius < 0 || radius > 65536) return 0;
  cx = kit::Near(cx);
  cy = kit::Near(cy);
  const SDL_Rect bounds{cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1};
  kit::PaintRects(kit::CircleSpans(cx, cy, radius, fill != 0, thickness), bounds, colour, true);
  return 0;
}

int PaintImageArc(int cx, int cy, double startPercent, double endPercent, KitHandle image) {
  SDL_Texture* texture = kit::ImageTexture(image);
  int width = 0, height = 0;
  if (!kit::Running() || !ImageSize(texture, &width, &height)) return -1;
  kit::JournalLine("PaintImageArc %d %d %.2f %.2f image=%d %s", cx, cy, startPercent, endPercent,
                   image, kit::StateText().c_str());
  const double start = std::clamp(startPercent, 0.0, 100.0) / 100.0 * kit::kTwoPi;
  const double end = std::clamp(endPercent, 0.0, 100.0) / 100.0 * kit::kTwoPi;
  SDL_Rect area;
  if (!(end > start) || !kit::BeginDraw(&area)) return 0;
  cx = kit::Near(cx);
  cy = kit::Near(cy);
  const kit::IRect placed{cx - width / 2, cy - height / 2, width, height};  // centred on the apex
  kit::DrawBlended(area, true, [&](SDL_BlendMode mode, Uint8 alpha) {
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureScaleMode(texture, kit::BilinearSampling() ? SDL_ScaleModeLinear
                                                             : SDL_ScaleModeNearest);
    if (kit::SoftwareRenderer()) {
      SDL_SetTextureAlphaMod(texture, alpha);
      SDL_SetTextureColorMod(texture, static_cast<Uint8>(state.red),
                             static_cast<Uint8>(state.green), static_cast<Uint8>(state.blue));
      kit::DrawArcSpans(texture, cx, cy, placed, start, end, area);
    } else {  // triangles take their colour and alpha from their corners
      const SDL_Color colour{static_cast<Uint8>(state.red), static_cast<Uint8>(state.green),
                             static_cast<Uint8>(state.blue), alpha};
      kit::DrawArcGeometry(texture, cx, cy, placed, start, end, colour);
    }
  });
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  return 0;
}

// ---- Sticky state ----

int SetBlendState(int mode, int parameter) {
  if (kit::CurrentPhase() == kit::Phase::Ended || mode < 0 || mode > 3) return -1;
  state.blendMode = mode;
  state.blendParameter = std::clamp(parameter, 0, 255);
  return 0;
}

int SetColourScale(int red, int green, int blue) {
  if (kit::CurrentPhase() == kit::Phase::Ended) return -1;
  state.red = std::clamp(red, 0, 255);
  state.green = std::clamp(green, 0, 255);
  state.blue = std::clamp(blue, 0, 255);
  return 0;
}

int SetClipRect(int x1, int y1, int x2, int y2) {
  if (kit::CurrentPhase() == kit::Phase::Ended) return -1;
  state.clipSet = true;
  state.clipX1 = x1;
  state.clipY1 = y1;
  state.clipX2 = x2;
  state.clipY2 = y2;
  return 0;
}

int ResetClipRect() {
  if (kit::CurrentPhase() == kit::Phase::Ended) return -1;
  state.clipSet = false;
  return 0;
}

ColourValue PackColour(int red, int green, int blue) {
  const auto channel = [](int value) { return static_cast<ColourValue>(std::clamp(value, 0, 255)); };
  return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}
