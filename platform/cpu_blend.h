// Large alpha blends composed on the CPU for the software renderer.
#pragma once

#include <SDL.h>

namespace kit {

// Blends the source rectangle of a texture, unscaled, onto the render target's pixels at the
// destination (the same size), only where it meets the visible rectangle, with every source
// alpha scaled by alpha: the renderer's alpha blend, done in one pass over the pixels. The
// texture is drawn as it is: no colour modulation, no flip. False when it could not be done
// (no render target, a read or write refused); the caller then draws it the usual way.
bool BlendOnCpu(SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination,
                const SDL_Rect& visible, Uint8 alpha);

// Whether a blend of that many visible pixels goes faster through BlendOnCpu than through the
// renderer's own blitter.
bool WorthBlendingOnCpu(const SDL_Rect& visible);

// Whether a large image comes at another alpha than the last time it was drawn (a pulsing
// layer). At a steady alpha the renderer blends a copy prepared with the alpha in it faster
// than the CPU can. A few recent images are remembered; one not among them counts as unchanged.
bool AlphaChanged(SDL_Texture* texture, Uint8 alpha);

}  // namespace kit
