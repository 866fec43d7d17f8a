// Writing render targets to PNG files (capture.cpp). Never included outside platform/.
#pragma once

#include <string>

#include "platform/rects.h"

struct SDL_Texture;

namespace kit {

// Writes a rectangle of a render-target texture as an 8-bit RGB PNG, to a temporary name renamed
// into place.
bool SaveTexturePng(SDL_Texture* texture, const IRect& rectangle, const std::string& utf8Path);
// Reads a rectangle of any texture's pixels as ARGB8888 (a render target directly, any other
// texture through a scratch target). Leaves the renderer's target and clip as they were.
bool ReadTexturePixels(SDL_Texture* texture, const IRect& rect, void* pixels, int pitch);

}  // namespace kit
