// Drawing shared by the image, text and movie modules (draw.cpp). Never included outside
// platform/.
#pragma once

#include "platform/rects.h"

struct SDL_Texture;

namespace kit {

// Draws a texture region with the sticky blend state, colour scale and clip of the kit, onto the
// selected target, and writes the journal line when a draw journal is on.
void DrawTexture(SDL_Texture* texture, const IRect* source, const FRect& destination,
                 double angleDegrees = 0.0, const FRect* pivot = nullptr, bool flip = false);

}  // namespace kit
