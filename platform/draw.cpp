// Drawing: every draw operation, onto the selected target (the back screen or a render image),
// under the sticky state of draw_state.cpp.
//
// Blend modes: 0 opaque (the parameter is not used; a transparent draw still keeps the image's
// own alpha), 1 alpha, 2 additive, 3 subtractive, each with a parameter 0..255 that scales the
// source. Subtractive takes colour and alpha away from the target, so a white shape drawn onto a
// render image with alpha cuts a hole in it. Renderers without that blend equation (the software
// renderer) get it composed on the CPU (software_compositing.cpp).
#include "platform/draw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/arc_geometry.h"
#include "platform/draw_journal.h"
#include "platform/draw_state.h"
#include "platform/image.h"
#include "platform/kit.h"
#include "platform/software_compositing.h"
#include "platform/still_frame.h"
#include "platform/window.h"

namespace kit {
namespace {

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

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// The part of the target the copy touches, whatever the back screen's limit: the ways a copy is
// drawn are chosen by it, so that they are those of the whole frame in a part of it too.
SDL_Rect WholeReach(const TextureDraw& copy) {
  SDL_Rect area;
  if (!ClippedArea(&area)) return {0, 0, 0, 0};
  return Touched(area, copy.destination, copy.angleDegrees != 0.0);
}

// Whether the back screen's limit cuts the copy (its reach crosses the limit).
bool CutByLimit(const TextureDraw& copy) {
  const SDL_Rect* limit = BackScreenLimit();
  if (limit == nullptr || StickyState().target != kBackScreen) return false;
  const SDL_Rect reach = WholeReach(copy);
  return !SDL_RectEmpty(&reach) && !Inside(reach, *limit);
}

// The caller's modulation, read first and put back last, brackets every way the copy can go,
// each of which is a function of its own.
// NOLINTNEXTLINE(readability-function-size): the bracket stays in one function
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
  const DrawState& state = StickyState();
  DrawBlended(touched, copy.useAlpha, [&](SDL_BlendMode mode, Uint8 alpha) {
    Uint8 effectiveAlpha = Scaled(baseAlpha, alpha);
    bool opaque = false;
    TextureDraw drawn = copy;
    const Uint32 tint = static_cast<Uint32>(Scaled(baseRed, state.red)) << 16 |
                        static_cast<Uint32>(Scaled(baseGreen, state.green)) << 8 |
                        Scaled(baseBlue, state.blue);
    const bool white = tint == 0xFFFFFFu;
    // Chosen by the copy's whole reach, as in a whole frame: a part composed around a typed
    // character would otherwise take the other way and prepare the image again at another alpha.
    const bool onCpu = mode == SDL_BLENDMODE_BLEND && CpuBlendable(copy, WholeReach(copy));
    const bool pulsing = onCpu && white && AlphaChanged(copy.texture, effectiveAlpha);
    if ((pulsing || (onCpu && FadesFromFullCopy(copy, effectiveAlpha))) &&
        BlendPreparedOnCpu(copy, touched, effectiveAlpha, tint))
      return;
    if (pulsing) {
      // Left to the renderer as it is, so that the preparation at this size is not undone.
      opaque = IsOpaqueTexture(copy.texture);
    } else {
      drawn.texture = TextureToDraw(copy, &effectiveAlpha, &opaque);
    }
    const bool inexactWhenCut = CutIsInexact(drawn);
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
    if (mode == SDL_BLENDMODE_BLEND && white && BlendExactlyOnCpu(drawn, touched, effectiveAlpha))
      return;
    if (inexactWhenCut && CutByLimit(copy)) NoteInexactCut();
    if (SoftwareRenderer() && drawn.angleDegrees == 0.0 &&
        FarTooLarge(drawn.destination, WholeReach(copy))) {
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

// ---- Primitives ----

struct Colour {
  Uint8 r, g, b;
};

Colour ScaledColour(ColourValue colour) {
  const DrawState& state = StickyState();
  const auto channel = [colour](int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
  return {Scaled(channel(16), state.red), Scaled(channel(8), state.green),
          Scaled(channel(0), state.blue)};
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
  return static_cast<int>(
      std::floor(std::sqrt(static_cast<double>(radius) * radius - static_cast<double>(dy) * dy)));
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

// Runs a draw onto the selected target: a draw onto the back screen goes through the still-frame
// keeper with the state it was asked with; a render image drawn on first lets the draws that read
// it run, and reads as new afterwards.
template <typename DrawCall>
void Perform(const std::string& text, SDL_Texture* reads, bool wholeClear,
             const Footprint& footprint, DrawCall draw) {
  SDL_Texture* target = TargetTexture();
  if (StickyState().target != kBackScreen) {
    BeforeTextureChanges(target);
    draw();
    return;
  }
  SubmitBackScreenDraw(text, reads, wholeClear, footprint, [asked = StickyState(), draw] {
    const DrawState now = StickyState();
    RestoreStickyState(asked);
    draw();
    RestoreStickyState(now);
  });
}

// Where a draw within the rectangle may reach on the selected target under its clip.
Footprint FootprintOf(const SDL_FRect& rectangle, bool rotated, bool exact) {
  SDL_Rect area;
  if (!ClippedArea(&area)) return {};
  return {Touched(area, rectangle, rotated), exact};
}

SDL_FRect AsFRect(const SDL_Rect& rect) {
  return {static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
          static_cast<float>(rect.h)};
}

// A texture copy that holds its own source rectangle and pivot, so that it can wait its turn.
struct OwnedCopy {
  SDL_Texture* texture;
  std::optional<SDL_Rect> source;
  SDL_FRect destination;
  double angleDegrees = 0.0;
  std::optional<SDL_FPoint> centre;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  bool useAlpha = true;
};

// A copy's footprint, asked before it waits: exact when its bytes do not depend on a cut.
Footprint CopyFootprint(const OwnedCopy& copy) {
  if (StickyState().target != kBackScreen) return {};
  const Blend blend = CurrentBlend(copy.useAlpha);
  Uint8 baseAlpha = 255;
  SDL_GetTextureAlphaMod(copy.texture, &baseAlpha);
  const TextureDraw asked{copy.texture,     copy.source ? &*copy.source : nullptr,
                          copy.destination, copy.angleDegrees,
                          nullptr,          copy.flip,
                          copy.useAlpha};
  return FootprintOf(copy.destination, copy.angleDegrees != 0.0,
                     !blend.subtract && CutsExactly(asked, Scaled(baseAlpha, blend.alpha)));
}

void PerformCopy(const std::string& text, const OwnedCopy& copy) {
  Perform(text, copy.texture, false, CopyFootprint(copy), [copy] {
    CopyTexture({copy.texture, copy.source ? &*copy.source : nullptr, copy.destination,
                 copy.angleDegrees, copy.centre ? &*copy.centre : nullptr, copy.flip,
                 copy.useAlpha});
  });
}

// The image arc with the current blend, colour scale and clip.
void DrawImageArc(SDL_Texture* texture, int cx, int cy, int width, int height, double start,
                  double end) {
  SDL_Rect area;
  if (!BeginDraw(&area)) return;
  cx = Near(cx);
  cy = Near(cy);
  const IRect placed{cx - width / 2, cy - height / 2, width, height};  // centred on the apex
  const DrawState& state = StickyState();
  DrawBlended(area, true, [&](SDL_BlendMode mode, Uint8 alpha) {
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureScaleMode(texture,
                            BilinearSampling() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (SoftwareRenderer()) {
      SDL_SetTextureAlphaMod(texture, alpha);
      SDL_SetTextureColorMod(texture, static_cast<Uint8>(state.red),
                             static_cast<Uint8>(state.green), static_cast<Uint8>(state.blue));
      DrawArcSpans(texture, cx, cy, placed, start, end, area);
    } else {  // triangles take their colour and alpha from their corners
      const SDL_Color colour{static_cast<Uint8>(state.red), static_cast<Uint8>(state.green),
                             static_cast<Uint8>(state.blue), alpha};
      DrawArcGeometry(texture, cx, cy, placed, start, end, colour);
    }
  });
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
}

}  // namespace

// ---- Shared with the text and movie modules ----

void DrawTexture(SDL_Texture* texture, const IRect* source, const FRect& destination,
                 double angleDegrees, const FRect* pivot, bool flip) {
  if (!Running() || texture == nullptr) return;
  const std::string text =
      NoteDraw("DrawTexture %.1f %.1f %.1f %.1f angle=%.2f %s", destination.x, destination.y,
               destination.w, destination.h, angleDegrees, StateText().c_str());
  OwnedCopy copy{
      texture,      std::nullopt, {destination.x, destination.y, destination.w, destination.h},
      angleDegrees, std::nullopt, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE,
      true};
  if (source != nullptr) copy.source = SDL_Rect{source->x, source->y, source->w, source->h};
  if (pivot != nullptr) copy.centre = SDL_FPoint{pivot->x, pivot->y};
  PerformCopy(text, copy);
}

}  // namespace kit

namespace {

bool ImageSize(SDL_Texture* texture, int* width, int* height) {
  kit::TextureSize(texture, width, height);
  return *width > 0 && *height > 0;
}

}  // namespace

int ClearTarget(int) {
  SDL_Renderer* renderer = kit::Renderer();
  if (renderer == nullptr) return -1;
  const std::string text = kit::NoteDraw("ClearTarget %s", kit::StateText().c_str());
  int width = 0, height = 0;
  kit::BackBufferSize(&width, &height);
  kit::Perform(text, nullptr, true, {{0, 0, width, height}, true}, [renderer] {
    bool withAlpha = false;
    const kit::DrawState& state = kit::StickyState();
    if (state.target == kBackScreen) kit::KeepPresentedFrame(true);
    else kit::IsRenderImage(state.target, &withAlpha);
    SDL_SetRenderTarget(renderer, kit::TargetTexture());
    if (SDL_Surface* screen = kit::TargetInMemory()) {  // filled faster than the renderer fills
      SDL_Rect part{0, 0, screen->w, screen->h};
      if (const SDL_Rect* limit = kit::BackScreenLimit())
        if (!SDL_IntersectRect(&part, limit, &part)) return;
      for (int y = part.y; y < part.y + part.h; ++y)
        std::fill_n(static_cast<Uint32*>(screen->pixels) + y * screen->pitch / 4 + part.x, part.w,
                    0xFF000000u);
      return;
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, withAlpha ? 0 : 255);
    SDL_RenderClear(renderer);
  });
  return 0;
}

// ---- Images ----

int BlitImage(int x, int y, KitHandle image, int transparent) {
  SDL_Texture* texture = kit::ImageTexture(image);
  int width = 0, height = 0;
  if (!kit::Running() || !ImageSize(texture, &width, &height)) return -1;
  const std::string text = kit::NoteDraw("BlitImage %d %d image=%d transparent=%d %s", x, y, image,
                                         transparent, kit::StateText().c_str());
  kit::PerformCopy(text, {texture,
                          std::nullopt,
                          {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                           static_cast<float>(height)},
                          0.0,
                          std::nullopt,
                          SDL_FLIP_NONE,
                          transparent != 0});
  return 0;
}

int BlitImageStretched(int x1, int y1, int x2, int y2, KitHandle image, int transparent) {
  SDL_Texture* texture = kit::ImageTexture(image);
  if (!kit::Running() || texture == nullptr) return -1;
  const std::string text =
      kit::NoteDraw("BlitImageStretched %d %d %d %d image=%d transparent=%d %s", x1, y1, x2, y2,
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
  kit::PerformCopy(text, {texture,
                          std::nullopt,
                          {static_cast<float>(x1), static_cast<float>(y1),
                           static_cast<float>(x2 - x1), static_cast<float>(y2 - y1)},
                          0.0,
                          std::nullopt,
                          static_cast<SDL_RendererFlip>(flip),
                          transparent != 0});
  return 0;
}

int BlitImagePivoted(int x, int y, int px, int py, double scale, double angle, KitHandle image,
                     int transparent, int mirrored) {
  SDL_Texture* texture = kit::ImageTexture(image);
  int width = 0, height = 0;
  if (!kit::Running() || !ImageSize(texture, &width, &height)) return -1;
  const std::string text = kit::NoteDraw(
      "BlitImagePivoted %d %d pivot=%d,%d scale=%.4f angle=%.4f image=%d "
      "transparent=%d mirrored=%d %s",
      x, y, px, py, scale, angle, image, transparent, mirrored, kit::StateText().c_str());
  if (!(scale > 0.0) || !std::isfinite(angle)) return 0;
  // Mirrored, the pivot pixel sits as far from the right edge as it sat from the left.
  const double pivotX = (mirrored != 0 ? width - px : px) * scale;
  const double pivotY = py * scale;
  const SDL_FPoint centre{static_cast<float>(pivotX), static_cast<float>(pivotY)};
  kit::PerformCopy(text, {texture,
                          std::nullopt,
                          {static_cast<float>(x - pivotX), static_cast<float>(y - pivotY),
                           static_cast<float>(width * scale), static_cast<float>(height * scale)},
                          angle * 180.0 / M_PI,
                          centre,
                          mirrored != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE,
                          transparent != 0});
  return 0;
}

// ---- Primitives ----

int PaintBox(int x1, int y1, int x2, int y2, ColourValue colour, int fill) {
  if (!kit::Running()) return -1;
  const std::string text = kit::NoteDraw("PaintBox %d %d %d %d colour=%06X fill=%d %s", x1, y1, x2,
                                         y2, colour & 0xFFFFFFu, fill, kit::StateText().c_str());
  x1 = kit::Near(x1), y1 = kit::Near(y1), x2 = kit::Near(x2), y2 = kit::Near(y2);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return 0;
  const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
  kit::Perform(text, nullptr, false, kit::FootprintOf(kit::AsFRect(box), false, true),
               [box, colour, fill] { kit::PaintRects({box}, box, colour, fill != 0); });
  return 0;
}

int PaintCircle(int cx, int cy, int radius, ColourValue colour, int fill, int thickness) {
  if (!kit::Running()) return -1;
  const std::string text =
      kit::NoteDraw("PaintCircle %d %d r=%d colour=%06X fill=%d thickness=%d %s", cx, cy, radius,
                    colour & 0xFFFFFFu, fill, thickness, kit::StateText().c_str());
  if (radius < 0 || radius > 65536) return 0;
  cx = kit::Near(cx);
  cy = kit::Near(cy);
  const SDL_Rect bounds{cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1};
  kit::Perform(text, nullptr, false, kit::FootprintOf(kit::AsFRect(bounds), false, true), [=] {
    kit::PaintRects(kit::CircleSpans(cx, cy, radius, fill != 0, thickness), bounds, colour, true);
  });
  return 0;
}

int PaintImageArc(int cx, int cy, double startPercent, double endPercent, KitHandle image) {
  SDL_Texture* texture = kit::ImageTexture(image);
  int width = 0, height = 0;
  if (!kit::Running() || !ImageSize(texture, &width, &height)) return -1;
  const std::string text = kit::NoteDraw("PaintImageArc %d %d %.2f %.2f image=%d %s", cx, cy,
                                         startPercent, endPercent, image, kit::StateText().c_str());
  const double start = std::clamp(startPercent, 0.0, 100.0) / 100.0 * kit::kTwoPi;
  const double end = std::clamp(endPercent, 0.0, 100.0) / 100.0 * kit::kTwoPi;
  if (!(end > start)) return 0;
  const SDL_Rect placed{kit::Near(cx) - width / 2, kit::Near(cy) - height / 2, width, height};
  kit::Perform(text, texture, false, kit::FootprintOf(kit::AsFRect(placed), false, true),
               [=] { kit::DrawImageArc(texture, cx, cy, width, height, start, end); });
  return 0;
}

ColourValue PackColour(int red, int green, int blue) {
  const auto channel = [](int value) {
    return static_cast<ColourValue>(std::clamp(value, 0, 255));
  };
  return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}
