/*
 * Keeps one ARGB8888 texture of the renderer that only grows: a larger request remakes it at the
 * larger of each side asked and held.
 */
#include "platform/scratch_texture.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window.h"

namespace kit {

SDL_Texture* ScratchTexture::AtLeast(int width, int height) {
  if (texture_ != nullptr && width <= width_ && height <= height_) return texture_;
  // A scratch made for one shape fits the next too.
  width = std::max(width, width_);
  height = std::max(height, height_);
  Release();
  texture_ = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, access_, width, height);
  // On failure, Release has left the size at zero, so the next call tries again.
  if (texture_ != nullptr) {
    width_ = width;
    height_ = height;
  }
  return texture_;
}

void ScratchTexture::Release() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  width_ = height_ = 0;
}

}  // namespace kit
