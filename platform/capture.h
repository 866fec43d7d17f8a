// Writing render targets to PNG files (capture.cpp). Never included outside platform/.
#pragma once

#include <string>

#include "platform/rects.h"

struct SDL_Texture;

namespace kit {

// Writes a rectangle of a render-target texture as an 8-bit RGB PNG, to a temporary name renamed
// into place.
bool SaveTexturePng(SDL_Texture* texture, const IRect& rectangle, const std::string& utf8Path);

}  // namespace kit
