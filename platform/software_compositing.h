// Software compositing (software_compositing.cpp): subtractive draws composed on the CPU where
// the renderer has no such blend, and the software renderer's faster paths for copies.
// Never included outside platform/.
#pragma once

#include <SDL.h>

#include <functional>

namespace kit {

// ---- Subtractive draws ----

// A draw that blends with the mode and alpha it is given.
using BlendedDraw = std::function<void(SDL_BlendMode mode, Uint8 alpha)>;
// Runs a draw whose blend is subtractive: through the renderer when it can subtract, else
// composed on the CPU within the area of the current render target.
void DrawSubtracting(const SDL_Rect& area, Uint8 alpha, const BlendedDraw& draw);

// ---- Copies on the software renderer ----

struct TextureDraw {
  SDL_Texture* texture;
  const SDL_Rect* source;
  SDL_FRect destination;
  double angleDegrees = 0.0;
  const SDL_FPoint* centre = nullptr;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  bool useAlpha = true;
};

bool SoftwareRenderer();
// The texture to draw for a plain copy: for the software renderer, a loaded image drawn again at
// the same size and alpha comes prepared at that size with the alpha in its pixels.
SDL_Texture* TextureToDraw(const TextureDraw& copy, Uint8* alpha, bool* opaque);
// An alpha blend that the CPU composes faster than the software renderer: a plain copy of
// whole pixels, not turned or mirrored, over enough of the target.
bool CpuBlendable(const TextureDraw& copy, const SDL_Rect& visible);
// Blends the copy on the CPU, the image prepared at the copy's size when it is scaled and the
// alpha applied as it is blended, with the bytes the same draw has at a steady alpha. False when
// it was not drawn; an opaque image at full alpha is left to the renderer's plain copy. A tint
// (0xRRGGBB) other than white scales the colours as the renderer's tinted copy does; only a
// copy that fades from its full-alpha copy (FadesFromFullCopy) is drawn tinted here.
bool BlendPreparedOnCpu(const TextureDraw& copy, const SDL_Rect& visible, Uint8 alpha,
                        Uint32 tint = 0xFFFFFFu);
// Whether BlendPreparedOnCpu draws the copy at that alpha from the image prepared at full alpha,
// at a steady alpha as at a changing one: a loaded image below full alpha onto an ARGB target.
// A fade (a background coming in from dark is also tinted) then shares that one copy among all
// its alphas, where a copy made at each alpha costs a scaled picture's preparation, and a tinted
// one the renderer's slow tinted blend, in every step.
bool FadesFromFullCopy(const TextureDraw& copy, Uint8 alpha);
// Whether the copy, drawn at that alpha, gives inside any part of the target the bytes it gives
// there drawn whole: a copy of whole pixels, not turned or mirrored, drawn unscaled or from an
// image prepared at its size. A guess made before the draw; the draw itself tells
// (CutIsInexact) when it went another way.
bool CutsExactly(const TextureDraw& copy, Uint8 alpha);
// Whether the copy, as it is about to go to the renderer, samples otherwise when cut: scaled,
// turned, mirrored or placed between pixels.
bool CutIsInexact(const TextureDraw& copy);
// Cuts a copy down to the source pixels that reach the visible rectangle, so that the software
// renderer never scales a picture of the copy's whole size. False when nothing shows.
bool CutToVisible(TextureDraw& copy, const SDL_Rect& visible, SDL_Rect* sourceStorage);
// A copy magnified so far that even one source pixel reaches well past the target.
bool FarTooLarge(const SDL_FRect& to, const SDL_Rect& visible);
// Draws the visible part of such a copy, each target pixel taking the nearest source pixel.
void DrawMagnified(SDL_Texture* texture, const TextureDraw& copy, const SDL_Rect& visible,
                   SDL_BlendMode mode, Uint8 alpha, SDL_Color colour);

// ---- Alpha blends on the CPU ----

// Blends a plain unscaled copy of an ARGB image on the CPU with the software renderer's own
// formulas, so that the target's bytes are those the renderer would have made. False when the
// copy is not such a copy, too small for it to pay, the formulas were found not to hold, or it
// could not be done; the caller then draws it the usual way.
bool BlendExactlyOnCpu(const TextureDraw& copy, const SDL_Rect& visible, Uint8 alpha);

// The pixels of a texture are about to change or the texture to go: the alpha it was last drawn
// at is no longer theirs.
void ForgetDrawnAlpha(SDL_Texture* texture);

// Whether an image comes at another alpha than the last time it was drawn (a pulsing
// layer), which is then blended as its copy prepared at that alpha would be, without making the
// copy; at a steady alpha the prepared copy is made once and drawn again, unless the image
// fades from its copy at full alpha (FadesFromFullCopy). An image not seen before counts as
// unchanged.
bool AlphaChanged(SDL_Texture* texture, Uint8 alpha);

}  // namespace kit
