// Screen capture: a rectangle of the back screen, as it was last presented, written as an 8-bit
// RGB PNG file; the frame dumps of headless runs are written the same way.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_write.h"
#include "platform/kit.h"
#include "platform/capture.h"
#include "platform/os.h"
#include "platform/window.h"

namespace kit {

namespace {

// The PNG library writes through a stream that cannot report a failed close, so the picture is
// made in memory and written out by a writer that checks every step.
std::vector<unsigned char>& BufferOf(SDL_RWops* stream) {
  return *static_cast<std::vector<unsigned char>*>(stream->hidden.unknown.data1);
}

size_t AppendToBuffer(SDL_RWops* stream, const void* bytes, size_t size, size_t count) {
  const auto* first = static_cast<const unsigned char*>(bytes);
  BufferOf(stream).insert(BufferOf(stream).end(), first, first + size * count);
  return count;
}

Sint64 BufferSize(SDL_RWops* stream) { return static_cast<Sint64>(BufferOf(stream).size()); }
Sint64 BufferEnd(SDL_RWops* stream, Sint64, int) { return BufferSize(stream); }
int FreeStream(SDL_RWops* stream) {
  SDL_FreeRW(stream);
  return 0;
}

bool EncodePng(SDL_Surface* surface, std::vector<unsigned char>& png) {
  SDL_RWops* stream = SDL_AllocRW();
  if (stream == nullptr) return false;
  stream->type = SDL_RWOPS_UNKNOWN;
  stream->hidden.unknown.data1 = &png;
  stream->size = BufferSize;
  stream->seek = BufferEnd;
  stream->read = nullptr;
  stream->write = AppendToBuffer;
  stream->close = FreeStream;
  return IMG_SavePNG_RW(surface, stream, 1) == 0 && !png.empty();
}

}  // namespace

bool SaveTexturePng(SDL_Texture* texture, const IRect& rectangle, const std::string& utf8Path) {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr || texture == nullptr || rectangle.w <= 0 || rectangle.h <= 0)
    return false;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, rectangle.w, rectangle.h, 24, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, texture);
  const SDL_Rect area{rectangle.x, rectangle.y, rectangle.w, rectangle.h};
  bool saved = SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGB24, surface->pixels,
                                    surface->pitch) == 0;
  SDL_SetRenderTarget(renderer, previous);
  // A reader never finds half a file: written beside the target and renamed into place. The
  // temporary is there before the picture is encoded, as a frame dump's mark of its present.
  saved = saved && WriteFileReplacing(utf8Path, [surface](std::vector<unsigned char>& png) {
            return EncodePng(surface, png);
          });
  SDL_FreeSurface(surface);
  return saved;
}

bool ReadTexturePixels(SDL_Texture* texture, const IRect& rect, void* pixels, int pitch) {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr || texture == nullptr) return false;
  int access = SDL_TEXTUREACCESS_STATIC;
  SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr);
  SDL_Texture* read = texture;
  SDL_Rect area{rect.x, rect.y, rect.w, rect.h};
  if (access != SDL_TEXTUREACCESS_TARGET) {  // copied unblended into a target of its own
    read = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, rect.w,
                             rect.h);
    if (read == nullptr) return false;
  }
  bool done = false;
  {
    const TargetForAMoment from(read);
    if (read != texture) {
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
      SDL_SetTextureAlphaMod(texture, 255);
      SDL_SetTextureColorMod(texture, 255, 255, 255);
      SDL_RenderCopy(renderer, texture, &area, nullptr);
      area = {0, 0, rect.w, rect.h};
    }
    done = SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
  }
  if (read != texture) SDL_DestroyTexture(read);
  return done;
}

}  // namespace kit

// The compression level is the PNG library's own; the game only ever asks for the default.
int CaptureTargetToPng(int x1, int y1, int x2, int y2, const char* path, int) {
  std::string file;
  if (!kit::Running() || !kit::FileSystemPath(path, file) || file.empty()) return -1;
  int width = 0, height = 0;
  kit::BackBufferSize(&width, &height);
  // In 64 bits, so that corners far outside cannot wrap round into the screen.
  const long long left = std::max<long long>(std::min(x1, x2), 0);
  const long long top = std::max<long long>(std::min(y1, y2), 0);
  const long long right = std::min<long long>(std::max(x1, x2), width);
  const long long bottom = std::min<long long>(std::max(y1, y2), height);
  if (right <= left || bottom <= top) return -1;
  const kit::IRect area{static_cast<int>(left), static_cast<int>(top),
                        static_cast<int>(right - left), static_cast<int>(bottom - top)};
  return kit::SaveTexturePng(kit::PresentedScreen(), area, file) ? 0 : -1;
}
