// The sticky drawing state (draw_state.cpp): the selected target, the blend state, the colour
// scale and the clip rectangle, and how they turn into the renderer's terms for one draw.
// Never included outside platform/.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/kit.h"

namespace kit {

struct DrawState {
  KitHandle target = kBackScreen;
  int blendMode = 0;
  int blendParameter = 255;
  int red = 255, green = 255, blue = 255;
  bool clipSet = false;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
};

const DrawState& StickyState();
// Puts back a state kept earlier: a draw that waited runs under the state it was asked with.
void RestoreStickyState(const DrawState& kept);

// How the sticky state turns into the renderer's terms for one draw.
struct Blend {
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  Uint8 alpha = 255;
  bool subtract = false;
  bool invisible = false;  // a blending draw at parameter 0 leaves the target as it is
};

SDL_BlendMode SubtractMode();
Blend CurrentBlend(bool useAlpha);

inline Uint8 Scaled(int channel, int scale) { return static_cast<Uint8>(channel * scale / 255); }

// Coordinates far outside any target are brought nearer first, so that no sum or difference of
// two of them can overflow.
int Near(long long value);

void TextureSize(SDL_Texture* texture, int* width, int* height);
// The selected target's texture (BackScreen() for the back screen); a released render image
// falls back to the back screen.
SDL_Texture* TargetTexture();
// Makes the selected target current with the clip applied. False when nothing may be drawn.
bool BeginDraw(SDL_Rect* area);
// The part of the selected target that draws may touch under the clip, whatever the limit below.
bool ClippedArea(SDL_Rect* area);

// While a frame is composed only where it changed, draws onto the back screen touch no pixel
// outside the limit (BeginDraw's area lies within it); nullptr lifts it.
void LimitBackScreen(const SDL_Rect* limit);
const SDL_Rect* BackScreenLimit();  // nullptr unless limited

// The state as one journal field.
std::string StateText();

}  // namespace kit
