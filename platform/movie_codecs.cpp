// Loading the movie libraries by their version's file names, as the headers the kit was built
// with name them, and finding the functions the movie module calls.
#include "platform/movie_codecs.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/kit.h"

namespace kit {
namespace {

#define VELQUOR_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

struct Library {
  const char* file;
  void* handle = nullptr;
};

// In the order they depend on each other.
Library codec{VELQUOR_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)};
Library format{VELQUOR_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
Library scale{VELQUOR_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};

MovieCodecs codecs;
bool loaded = false;

bool Open(Library& library) {
  library.handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL);
  if (library.handle != nullptr) return true;
  KitLogText(("the movie library " + std::string(library.file) + " could not be loaded").c_str());
  return false;
}

template <typename Pointer>
bool Find(Library& library, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(dlsym(library.handle, name));
  if (pointer != nullptr) return true;
  KitLogText(("the movie library " + std::string(library.file) + " lacks " + name).c_str());
  return false;
}

void Load() {
  if (!Open(codec) || !Open(format) || !Open(scale)) return;
  bool found = true;
#define VELQUOR_MOVIE_CODEC_FIND(library, name) found = Find(library, #name, codecs.name) && found;
  VELQUOR_MOVIE_CODEC_FUNCTIONS(VELQUOR_MOVIE_CODEC_FIND)
#undef VELQUOR_MOVIE_CODEC_FIND
  loaded = found;
}

}  // namespace

const MovieCodecs* LoadMovieCodecs() {
  static std::once_flag once;
  std::call_once(once, Load);
  return loaded ? &codecs : nullptr;
}

}  // namespace kit
