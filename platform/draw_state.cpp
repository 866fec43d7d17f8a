// The sticky drawing state: the selected target, the blend state, the colour scale and the clip
// rectangle, kept until changed, and the part of the target a draw may touch.
//
// An empty clip rectangle draws nothing at all; that is decided here, because the renderer takes
// an empty clip rectangle for no clipping. Selecting a target drops the clip: a clip set for one
// target must not hide what is later drawn on another.
#include "platform/draw_state.h"

#include <algorithm>
#include <cstdio>

#include "platform/image.h"
#include "platform/window.h"

namespace kit {
namespace {

DrawState state;
bool limited = false;
SDL_Rect limit{0, 0, 0, 0};

// The part of the target that draws may touch; false when nothing may be drawn.
bool DrawableArea(SDL_Texture* target, SDL_Rect* area) {
  int width = 0, height = 0;
  TargetSize(target, &width, &height);
  *area = SDL_Rect{0, 0, width, height};
  if (state.clipSet) {
    const int x1 = Near(state.clipX1), y1 = Near(state.clipY1);
    const SDL_Rect clip{x1, y1, Near(state.clipX2) - x1, Near(state.clipY2) - y1};
    if (clip.w <= 0 || clip.h <= 0) return false;
    if (!SDL_IntersectRect(area, &clip, area)) return false;
  }
  return area->w > 0 && area->h > 0;
}

}  // namespace

const DrawState& StickyState() { return state; }
void RestoreStickyState(const DrawState& kept) { state = kept; }

SDL_BlendMode SubtractMode() {
  return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_ONE,
                                    SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT);
}

Blend CurrentBlend(bool useAlpha) {
  Blend blend;
  const Uint8 parameter = static_cast<Uint8>(state.blendParameter);
  switch (state.blendMode) {
    case 0:
      blend.mode = useAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
      break;
    case 1:
      blend.alpha = parameter;
      break;
    case 2:
      blend.mode = SDL_BLENDMODE_ADD;
      blend.alpha = parameter;
      break;
    default:
      blend.mode = SubtractMode();
      blend.alpha = parameter;
      blend.subtract = true;
      break;
  }
  blend.invisible = state.blendMode != 0 && parameter == 0;
  return blend;
}

int Near(long long value) {
  constexpr long long kFar = 1LL << 24;
  return static_cast<int>(std::clamp(value, -kFar, kFar));
}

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

// Makes the selected target current with the clip applied. False when nothing may be drawn.
bool BeginDraw(SDL_Rect* area) {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return false;
  if (!DrawableArea(TargetTexture(), area)) return false;
  if (limited && state.target == kBackScreen && !SDL_IntersectRect(area, &limit, area))
    return false;
  if (state.target == kBackScreen) KeepPresentedFrame(false);
  SDL_Texture* target = TargetTexture();
  if (SDL_GetRenderTarget(renderer) != target) SDL_SetRenderTarget(renderer, target);
  SDL_RenderSetClipRect(renderer, area);
  return true;
}

bool ClippedArea(SDL_Rect* area) { return DrawableArea(TargetTexture(), area); }

void LimitBackScreen(const SDL_Rect* newLimit) {
  limited = newLimit != nullptr;
  if (limited) limit = *newLimit;
}

const SDL_Rect* BackScreenLimit() { return limited ? &limit : nullptr; }

std::string StateText() {
  char text[160];
  std::snprintf(text, sizeof text, "blend=%d,%d scale=%d,%d,%d clip=%s%d,%d,%d,%d target=%d",
                state.blendMode, state.blendParameter, state.red, state.green, state.blue,
                state.clipSet ? "" : "none:", state.clipX1, state.clipY1, state.clipX2,
                state.clipY2, state.target);
  return text;
}

}  // namespace kit

using kit::state;

// ---- Target ----

int SelectTarget(KitHandle target) {
  if (kit::CurrentPhase() == kit::Phase::Ended) return -1;
  if (target != kBackScreen && !kit::IsRenderImage(target)) return -1;
  state.target = target;
  state.clipSet = false;  // a clip belongs to the target it was set on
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
