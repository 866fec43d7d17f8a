// Installed font faces (font_faces.cpp). Never included outside platform/.
#pragma once

#include <string>
#include <string_view>

namespace kit {

struct FontFile {
  std::string path;
  int index = 0;                // the face within a collection
  bool synthesiseBold = false;  // bold was asked for and the face has no bold of its own
  bool synthesiseItalic = false;
};
// fontconfig reads its configuration and the font caches, some milliseconds, on a thread of its
// own, while the kit opens the window; once a process. The thread reads the environment: nothing
// may set it until AwaitFontSearch, which returns once the search is over (at once without one).
void StartFontSearch();
void AwaitFontSearch();
// The installed face of that name (UTF-8), else the best Japanese sans-serif face.
bool ResolveFontFace(std::string_view utf8Face, bool bold, bool italic, FontFile& file);

}  // namespace kit
