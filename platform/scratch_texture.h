// A texture of the renderer kept between uses (scratch_texture.cpp), for the helpers that draw
// or read a picture in a texture of their own in the middle of a draw. Never included outside
// platform/.
#pragma once

struct SDL_Texture;

namespace kit {

// Made larger when asked for more than it holds, never smaller, so that a helper's work costs no
// new texture once the largest has been made; the helper uses its top-left corner.
class ScratchTexture {
 public:
  constexpr explicit ScratchTexture(int access) : access_(access) {}
  ScratchTexture(const ScratchTexture&) = delete;
  ScratchTexture& operator=(const ScratchTexture&) = delete;

  // The texture (ARGB8888, of the access given), at least width x height; nullptr when it cannot
  // be made.
  SDL_Texture* AtLeast(int width, int height);
  // Destroys the texture, before the renderer goes.
  void Release();

 private:
  int access_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace kit
