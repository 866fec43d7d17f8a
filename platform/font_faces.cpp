// Font faces: fontconfig turns a face name into a font file, and lists the installed faces.
//
// A name that no installed face carries falls back to fontconfig's best Japanese sans-serif face,
// so game text is always drawn in a face that has its characters.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/codepage.h"
#include "platform/font_faces.h"

namespace {

// fontconfig's start, from StartFontSearch on a thread of its own; none before it is called.
std::shared_future<bool>& Loading() {
  static std::shared_future<bool> loading;
  return loading;
}

// Main thread only: the first face asked for waits for a search started early, else starts it.
FcConfig* Config() {
  static const bool started = Loading().valid() ? Loading().get() : FcInit() == FcTrue;
  return started ? FcConfigGetCurrent() : nullptr;
}

bool SameFaceName(const char* a, std::string_view b) {
  return std::strlen(a) == b.size() &&
         std::equal(b.begin(), b.end(), a, [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// True when one of the font's family or full names is the wanted name (ASCII case ignored).
bool CarriesName(FcPattern* font, std::string_view wanted) {
  for (const char* object : {FC_FAMILY, FC_FULLNAME}) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, object, i, &name) == FcResultMatch; ++i)
      if (SameFaceName(reinterpret_cast<const char*>(name), wanted)) return true;
  }
  return false;
}

// Fills file from the best match of pattern (which this function destroys); false if none.
bool MatchFont(FcPattern* pattern, bool bold, bool italic, std::string_view mustCarry,
               kit::FontFile& file) {
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(Config(), pattern, &result);
  FcPatternDestroy(pattern);
  if (font == nullptr) return false;
  FcChar8* path = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  const bool found = FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch &&
                     (mustCarry.empty() || CarriesName(font, mustCarry));
  if (found) {
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    file.path = reinterpret_cast<const char*>(path);
    file.index = index;
    // What the face itself lacks is drawn by the renderer (emboldened or slanted). fontconfig
    // reports such a match with the asked-for style plus an embolden flag or a shear matrix.
    FcBool embolden = FcFalse;
    FcMatrix* shear = nullptr;
    FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden);
    const bool sheared = FcPatternGetMatrix(font, FC_MATRIX, 0, &shear) == FcResultMatch;
    file.synthesiseBold = bold && (weight < FC_WEIGHT_DEMIBOLD || embolden == FcTrue);
    file.synthesiseItalic = italic && (slant == FC_SLANT_ROMAN || sheared);
  }
  FcPatternDestroy(font);
  return found;
}

// The name a face is listed under: its Japanese family name when it has one, else its first.
std::string ListedName(FcPattern* font) {
  FcChar8* name = nullptr;
  FcChar8* language = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &language) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(language), "ja") == 0)
      return reinterpret_cast<const char*>(name);
  }
  if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(name);
}

}  // namespace

// fontconfig loses one small block while it parses its configuration files, once per process;
// leak checks of sanitized builds are told so rather than failing every program that shows text.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks this name up
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kit {

void StartFontSearch() {
  if (Loading().valid()) return;
  Loading() = std::async(std::launch::async, [] { return FcInit() == FcTrue; }).share();
}

void AwaitFontSearch() {
  if (Loading().valid()) Loading().wait();
}

bool ResolveFontFace(std::string_view utf8Face, bool bold, bool italic, FontFile& file) {
  if (Config() == nullptr) return false;
  if (!utf8Face.empty()) {
    FcPattern* named = FcPatternCreate();
    const std::string face(utf8Face);
    FcPatternAddString(named, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    if (MatchFont(named, bold, italic, utf8Face, file)) return true;
  }
  FcPattern* japanese = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  return japanese != nullptr && MatchFont(japanese, bold, italic, {}, file);
}

}  // namespace kit

int ListFontFaces(char (*names)[64], int maximum, int japaneseOnly) {
  if (names == nullptr || maximum <= 0 || Config() == nullptr) return 0;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(
      japaneseOnly != 0 ? ":scalable=true:lang=ja" : ":scalable=true"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* fonts = FcFontList(Config(), pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (fonts == nullptr) return 0;

  // CP932 names that fit a 64-byte row; vertical-writing "@" faces are not offered.
  std::vector<std::string> listed;
  for (int i = 0; i < fonts->nfont; ++i) {
    std::string name;
    if (!kit::ConvertText(ListedName(fonts->fonts[i]), kCodePageUtf8, kCodePageShiftJis, name))
      continue;
    if (name.empty() || name.front() == '@' || name.size() > 63) continue;
    listed.push_back(name);
  }
  FcFontSetDestroy(fonts);
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  const int count = std::min(maximum, static_cast<int>(listed.size()));
  for (int i = 0; i < count; ++i) {
    std::memset(names[i], 0, sizeof names[i]);
    std::memcpy(names[i], listed[i].data(), listed[i].size());
  }
  return count;
}
