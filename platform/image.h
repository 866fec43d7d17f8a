// Images (image.cpp) as the drawing module sees them. Never included outside platform/.
#pragma once

struct SDL_Texture;

namespace kit {

struct Movie;

SDL_Texture* ImageTexture(int handle);  // nullptr for a bad handle; a movie image's current frame
Movie* MovieOfImage(int handle);        // nullptr unless the image is a movie
bool IsRenderImage(int handle, bool* withAlpha = nullptr);  // made by CreateRenderImage
// True for the texture of a loaded image whose every pixel is opaque: an alpha blend of it at
// full alpha is a plain copy, which the software renderer does far faster.
bool IsOpaqueTexture(SDL_Texture* texture);
// Whether PreparedImageTexture makes copies of the texture at that size: a loaded image's, not
// too large.
bool PreparesCopies(SDL_Texture* texture, int width, int height);
// For the software renderer, which scales and modulates pixel by pixel on every draw: a copy of a
// loaded image's texture at the given size with the alpha in its pixels, made at the first draw
// at that size and alpha and kept while the image is drawn so; nullptr means draw the texture
// itself.
// opaque: the copy is opaque, so a copy of its pixels is the same as blending it.
SDL_Texture* PreparedImageTexture(SDL_Texture* texture, int width, int height, int alpha,
                                  bool* opaque);

}  // namespace kit
