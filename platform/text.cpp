// Text: fonts by handle, strings rendered once into textures and drawn through the kit's drawing
// path (so blend state, colour scale and clip apply to text as to images).
//
// A string is laid out glyph by glyph (advance plus the font's letter spacing), its coverage
// composed into a mask, the edge grown from that mask, and the two coloured into one texture.
// Rendered strings are kept in a least-recently-used cache keyed by font, size, colours and
// text; a frame of text that was already shown costs only the texture copies.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kit.h"
#include "platform/codepage.h"
#include "platform/draw.h"
#include "platform/font_faces.h"
#include "platform/format_text.h"
#include "platform/handles.h"
#include "platform/software_compositing.h"
#include "platform/still_frame.h"
#include "platform/window.h"

namespace {

constexpr int kMaximumFonts = 40;
constexpr int kDefaultSize = 16;
constexpr int kDefaultThickness = 6;
constexpr int kBoldThickness = 7;  // thickness from which a font is bold
constexpr int kLargestSize = 400;  // font and render sizes are clamped to this
constexpr int kLargestEdge = 16;
constexpr std::size_t kSizesPerFont = 8;  // faces kept open per font, one per pixel size
constexpr int kWidestTexture = 8192;      // glyphs past this width are not drawn
constexpr int kDefaultFontId = 0;         // the kit's own font, which has no handle
// The kit's own font is as large as the game's message text, whose font is 28 pixels on a
// 1280x720 back buffer and is drawn scaled with the back buffer.
constexpr double kOwnFontSize = 28.0;
constexpr double kOwnFontWidth = 1280.0, kOwnFontHeight = 720.0;
constexpr std::size_t kCacheEntries = 512;
constexpr long long kCachePixels = 16LL << 20;  // 64 MB of rendered text at most

// ---- Fonts ---------------------------------------------------------------------------------

// One glyph of a face: its metrics, and once drawn its coverage. Kept so that a string differing
// from one already rendered by a character (a message as it types) looks up and rasterises only
// that character anew.
struct Glyph {
  bool found = false;  // the face has metrics for it
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  bool rasterised = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;  // width x height, one coverage byte a pixel
};

constexpr std::size_t kGlyphsPerSize = 4096;  // a table past this is begun again
constexpr std::size_t kRecentFaces = 4;       // faces kept open after their last font went

// An open face at one pixel size with its glyphs. Fonts of the same file, size and style share
// one (the game makes its message and ruby fonts in pairs, with and without an edge, and makes
// them all again when the settings are read), so each face is opened and its glyphs drawn once.
struct OpenFace {
  TTF_Font* font = nullptr;
  bool antialiased = true;
  std::unordered_map<char32_t, Glyph> glyphs;
  OpenFace() = default;
  OpenFace(const OpenFace&) = delete;
  OpenFace& operator=(const OpenFace&) = delete;
  ~OpenFace() {
    if (font != nullptr) TTF_CloseFont(font);
  }
};

struct FaceKey {
  std::string path;
  int index = 0, pixelSize = 0, style = 0;
  bool antialiased = true;
  auto operator<=>(const FaceKey&) const = default;
};

struct FacePool {
  std::map<FaceKey, std::weak_ptr<OpenFace>> open;
  std::deque<std::shared_ptr<OpenFace>> recent;  // the last faces opened, kept through a remake
};

// Never destroyed, as the module's state below; emptied when the text stops.
FacePool& Faces() {
  static auto* pool = new FacePool;
  return *pool;
}

std::shared_ptr<OpenFace> SharedFace(const FaceKey& key) {
  FacePool& pool = Faces();
  if (std::shared_ptr<OpenFace> known = pool.open[key].lock()) return known;
  std::erase_if(pool.open, [](const auto& entry) { return entry.second.expired(); });
  auto face = std::make_shared<OpenFace>();
  face->font = TTF_OpenFontIndex(key.path.c_str(), key.pixelSize, key.index);
  if (face->font == nullptr) return nullptr;
  face->antialiased = key.antialiased;
  TTF_SetFontStyle(face->font, key.style);
  TTF_SetFontHinting(face->font, key.antialiased ? TTF_HINTING_LIGHT : TTF_HINTING_MONO);
  pool.open[key] = face;
  pool.recent.push_back(face);
  if (pool.recent.size() > kRecentFaces) pool.recent.pop_front();
  return face;
}

void CloseFaces() {
  Faces().recent.clear();
  Faces().open.clear();
}

// The glyph's metrics; found is false when the face has none.
Glyph& Metrics(OpenFace& face, char32_t code) {
  if (face.glyphs.size() >= kGlyphsPerSize && face.glyphs.find(code) == face.glyphs.end())
    face.glyphs.clear();
  auto [at, added] = face.glyphs.try_emplace(code);
  Glyph& glyph = at->second;
  if (added)
    glyph.found = TTF_GlyphMetrics32(face.font, code, &glyph.minX, &glyph.maxX, &glyph.minY,
                                     &glyph.maxY, &glyph.advance) == 0;
  return glyph;
}

// The glyph with its coverage: white rendered, its alpha (or, unsmoothed, its set pixels) kept.
const Glyph& Rasterised(OpenFace& face, char32_t code) {
  Glyph& glyph = Metrics(face, code);
  if (glyph.rasterised) return glyph;
  glyph.rasterised = true;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* drawn = face.antialiased ? TTF_RenderGlyph32_Blended(face.font, code, white)
                                        : TTF_RenderGlyph32_Solid(face.font, code, white);
  if (drawn == nullptr) return glyph;
  glyph.width = drawn->w;
  glyph.height = drawn->h;
  glyph.coverage.resize(static_cast<std::size_t>(drawn->w) * drawn->h);
  for (int y = 0; y < drawn->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(drawn->pixels) + y * drawn->pitch;
    for (int x = 0; x < drawn->w; ++x)
      glyph.coverage[static_cast<std::size_t>(y) * drawn->w + x] =
          face.antialiased
              ? static_cast<std::uint8_t>(reinterpret_cast<const Uint32*>(row)[x] >> 24)
              : (row[x] != 0 ? 255 : 0);
  }
  SDL_FreeSurface(drawn);
  return glyph;
}

struct Font {
  kit::FontFile file;
  int size = kDefaultSize;
  int edge = 0;  // edge width in pixels at the font's size, 0 without an edge
  bool antialiased = true;
  int spacing = 0;
  std::map<int, std::shared_ptr<OpenFace>> faces;  // the face at each pixel size in use

  OpenFace* FaceAt(int pixelSize) {
    auto found = faces.find(pixelSize);
    if (found != faces.end()) return found->second.get();
    if (faces.size() >= kSizesPerFont) ForgetOtherSizes();
    int style = TTF_STYLE_NORMAL;
    if (file.synthesiseBold) style |= TTF_STYLE_BOLD;
    if (file.synthesiseItalic) style |= TTF_STYLE_ITALIC;
    std::shared_ptr<OpenFace> face =
        SharedFace({file.path, file.index, pixelSize, style, antialiased});
    if (face == nullptr) return nullptr;
    return faces.emplace(pixelSize, std::move(face)).first->second.get();
  }
  // Text drawn at ever new rates would otherwise keep a face open for each.
  void ForgetOtherSizes() {
    std::erase_if(faces, [this](const auto& entry) { return entry.first != size; });
  }
};

// ---- Layout and rasterising ----------------------------------------------------------------

struct PlacedGlyph {
  char32_t code;
  int pen;  // x of the glyph's origin, relative to the text's left
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  int inkLeft = 0;  // leftmost pixel any glyph reaches (<= 0)
  int advance = 0;  // the pen after the last glyph: the text's measured width
  int right = 0;    // rightmost pixel reached, by ink or pen
  int height = 0;   // the face's line height
  int CanvasWidth(int edge) const { return right - inkLeft + 2 * edge; }
  int CanvasHeight(int edge) const { return height + 2 * edge; }
};

std::u32string DecodeCp932(std::string_view cp932) {
  const std::string utf8 = kit::Cp932ToUtf8(cp932);
  std::u32string codes;
  for (std::size_t at = 0; at < utf8.size();) {
    int count = 0;
    const unsigned code = ReadCharCode(utf8.c_str() + at, kCodePageUtf8, &count);
    if (count <= 0) break;
    codes.push_back(static_cast<char32_t>(code));
    at += static_cast<std::size_t>(count);
  }
  return codes;
}

Layout LayOut(OpenFace& face, const std::u32string& codes, int spacing) {
  Layout layout;
  layout.height = TTF_FontHeight(face.font);
  int pen = 0;
  for (char32_t code : codes) {
    if (code < 0x20 || code == 0x7F) continue;  // a line end read with a title takes no room
    const Glyph& glyph = Metrics(face, code);
    if (!glyph.found) continue;
    if (pen + std::max(glyph.maxX, glyph.advance) > kWidestTexture) break;
    layout.glyphs.push_back({code, pen});
    layout.inkLeft = std::min(layout.inkLeft, pen + glyph.minX);
    layout.right = std::max(layout.right, pen + glyph.maxX);
    pen += glyph.advance + spacing;
  }
  layout.advance = pen;
  layout.right = std::max(layout.right, pen);
  return layout;
}

struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
  std::uint8_t& At(int x, int y) { return alpha[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t At(int x, int y) const { return alpha[static_cast<std::size_t>(y) * width + x]; }
};

// Adds one glyph's coverage at (left, top) of the mask, keeping the larger coverage where glyphs
// overlap.
void AddCoverage(Mask& mask, const Glyph& glyph, int left, int top) {
  for (int y = 0; y < glyph.height; ++y) {
    const int maskY = top + y;
    if (maskY < 0 || maskY >= mask.height) continue;
    const std::uint8_t* row = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
    for (int x = 0; x < glyph.width; ++x) {
      const int maskX = left + x;
      if (maskX < 0 || maskX >= mask.width) continue;
      std::uint8_t& cell = mask.At(maskX, maskY);
      cell = std::max(cell, row[x]);
    }
  }
}

Mask RasteriseFill(OpenFace& face, const Layout& layout, int edge) {
  Mask mask;
  mask.width = layout.CanvasWidth(edge);
  mask.height = layout.CanvasHeight(edge);
  mask.alpha.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  for (const PlacedGlyph& placed : layout.glyphs) {
    const Glyph& glyph = Rasterised(face, placed.code);
    if (glyph.coverage.empty()) continue;
    // A glyph reaching left of its origin is rendered shifted right by that much.
    const int left = edge - layout.inkLeft + placed.pen + std::min(glyph.minX, 0);
    AddCoverage(mask, glyph, left, edge);
  }
  return mask;
}

// The edge: the fill's coverage grown by a disc of the edge's radius. The disc is taken row by row:
// each source row is first widened horizontally by every reach 0..radius, then the output takes,
// for each row offset, the row widened by the disc's half-width at that offset.
Mask GrowEdge(const Mask& fill, int radius) {
  const int width = fill.width, height = fill.height;
  std::vector<std::vector<std::uint8_t>> widened(static_cast<std::size_t>(radius) + 1);
  widened[0] = fill.alpha;
  for (int reach = 1; reach <= radius; ++reach) {
    const std::vector<std::uint8_t>& narrower = widened[reach - 1];
    std::vector<std::uint8_t>& wider = widened[reach];
    wider.resize(narrower.size());
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = narrower.data() + static_cast<std::size_t>(y) * width;
      std::uint8_t* out = wider.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        std::uint8_t strongest = in[x];
        if (x > 0) strongest = std::max(strongest, in[x - 1]);
        if (x + 1 < width) strongest = std::max(strongest, in[x + 1]);
        out[x] = strongest;
      }
    }
  }
  Mask edge;
  edge.width = width;
  edge.height = height;
  edge.alpha.assign(fill.alpha.size(), 0);
  for (int dy = -radius; dy <= radius; ++dy) {
    const int reach =
        static_cast<int>(std::sqrt(static_cast<double>(radius * radius + radius - dy * dy)));
    const std::vector<std::uint8_t>& source = widened[std::min(reach, radius)];
    for (int y = std::max(0, -dy); y < height && y + dy < height; ++y) {
      const std::uint8_t* in = source.data() + static_cast<std::size_t>(y + dy) * width;
      std::uint8_t* out = edge.alpha.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) out[x] = std::max(out[x], in[x]);
    }
  }
  return edge;
}

// Colours the fill over its edge into an ARGB surface (straight alpha).
SDL_Surface* Colour(const Mask& fill, const Mask* edge, ColourValue colour,
                    ColourValue edgeColour) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, fill.width, fill.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  const int channels[3] = {16, 8, 0};
  for (int y = 0; y < fill.height; ++y) {
    auto* row =
        reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < fill.width; ++x) {
      const int f = fill.At(x, y);
      const int e = edge != nullptr ? edge->At(x, y) : 0;
      // The mix below gives the fill's own colour where the fill covers wholly, and the edge's
      // where only the edge covers: most pixels, taken without its divisions.
      if (f == 255) {
        row[x] = 0xFF000000u | (colour & 0xFFFFFFu);
        continue;
      }
      if (f == 0) {
        row[x] = static_cast<Uint32>(e) << 24 | (e == 0 ? 0u : edgeColour & 0xFFFFFFu);
        continue;
      }
      const int behind = e * (255 - f);  // edge coverage not hidden by the fill, x255
      const int alpha255 = f * 255 + behind;
      Uint32 pixel = static_cast<Uint32>((alpha255 + 127) / 255) << 24;
      for (int shift : channels) {
        const int front = static_cast<int>((colour >> shift) & 0xFF);
        const int back = static_cast<int>((edgeColour >> shift) & 0xFF);
        pixel |= static_cast<Uint32>((front * f * 255 + back * behind) / alpha255) << shift;
      }
      row[x] = pixel;
    }
  }
  return surface;
}

// ---- The cache of rendered strings ---------------------------------------------------------

struct TextKey {
  int font;
  int pixelSize;
  ColourValue colour;
  ColourValue edgeColour;
  std::string text;
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& key) const {
    std::size_t hash = std::hash<std::string>()(key.text);
    for (std::size_t part : {std::size_t(key.font), std::size_t(key.pixelSize),
                             std::size_t(key.colour), std::size_t(key.edgeColour)})
      hash = hash * 1000003u ^ part;
    return hash;
  }
};

struct RenderedText {
  SDL_Texture* texture = nullptr;  // nullptr: the text has nothing to draw
  int width = 0, height = 0;       // the texture's size
  // The size of the picture at the font's own size: a text rendered larger is drawn into this
  // times the rates, so it keeps the proportions of the font's size.
  int logicalWidth = 0, logicalHeight = 0;
};

class TextCache {
 public:
  const RenderedText* Find(const TextKey& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second.second);
    return &found->second.first;
  }
  const RenderedText* Insert(const TextKey& key, RenderedText text) {
    while (!order_.empty() &&
           (entries_.size() >= kCacheEntries || pixels_ + Pixels(text) > kCachePixels))
      Erase(entries_.find(order_.back()));
    order_.push_front(key);
    pixels_ += Pixels(text);
    return &entries_.emplace(key, std::make_pair(text, order_.begin())).first->second.first;
  }
  void DropFont(int font) {
    for (auto at = entries_.begin(); at != entries_.end();)
      at = at->first.font == font ? Erase(at) : std::next(at);
  }
  void Clear() {
    while (!entries_.empty()) Erase(entries_.begin());
  }

 private:
  using Entries = std::unordered_map<TextKey, std::pair<RenderedText, std::list<TextKey>::iterator>,
                                     TextKeyHash>;
  static long long Pixels(const RenderedText& text) {
    return static_cast<long long>(text.width) * text.height;
  }
  Entries::iterator Erase(Entries::iterator at) {
    RenderedText& text = at->second.first;
    kit::BeforeTextureChanges(text.texture);
    kit::ForgetDrawnAlpha(text.texture);  // a texture made later may come at the same address
    if (text.texture != nullptr) SDL_DestroyTexture(text.texture);
    pixels_ -= Pixels(text);
    order_.erase(at->second.second);
    return entries_.erase(at);
  }
  Entries entries_;
  std::list<TextKey> order_;  // most recently used first
  long long pixels_ = 0;
};

// ---- The module's state --------------------------------------------------------------------

struct TextState {
  bool started = false;  // the glyph renderer is up and the hooks are registered
  std::map<int, std::unique_ptr<Font>> fonts;
  std::unique_ptr<Font> defaultFont;
  TextCache cache;
};

// Never destroyed: at process exit nothing may touch textures of a renderer already gone.
TextState& State() {
  static auto* state = new TextState;
  return *state;
}

void StopText() {
  TextState& state = State();
  state.cache.Clear();
  state.fonts.clear();
  state.defaultFont.reset();
  CloseFaces();
  if (state.started) TTF_Quit();
  state.started = false;
}

bool ReleaseFont(int handle) {
  TextState& state = State();
  auto found = state.fonts.find(handle);
  if (found == state.fonts.end()) return false;
  state.cache.DropFont(handle);
  state.fonts.erase(found);
  return true;
}

bool StartText() {
  TextState& state = State();
  if (state.started) return true;
  if (TTF_Init() != 0) return false;
  state.started = true;
  kit::RegisterReleaser(ReleaseFont);
  kit::RegisterShutdownStep(StopText);
  return true;
}

// A font ready to draw: the face resolved (or its fallback) and opened at the font's size.
std::unique_ptr<Font> MakeFont(const char* cp932Face, int size, int thickness, int type,
                               int edgeSize, bool italic) {
  auto font = std::make_unique<Font>();
  font->size = size <= 0 ? kDefaultSize : std::min(size, kLargestSize);
  font->antialiased = (type & 2) != 0;
  if ((type & 1) != 0) font->edge = edgeSize <= 0 ? 1 : std::min(edgeSize, kLargestEdge);
  const bool bold = (thickness < 0 ? kDefaultThickness : thickness) >= kBoldThickness;
  std::string face;
  if (cp932Face != nullptr && !kit::ConvertText(cp932Face, kCodePageShiftJis, kCodePageUtf8, face))
    face.clear();
  if (kit::ResolveFontFace(face, bold, italic, font->file) && font->FaceAt(font->size) != nullptr)
    return font;
  // The named face is installed but could not be opened: the fallback face.
  if (!face.empty() && kit::ResolveFontFace({}, bold, italic, font->file) &&
      font->FaceAt(font->size) != nullptr)
    return font;
  return nullptr;
}

Font* FindFont(int handle) {
  auto found = State().fonts.find(handle);
  return found == State().fonts.end() ? nullptr : found->second.get();
}

// The kit's own font at the size of the message text for the back buffer as it is now (its
// rendered strings are kept by pixel size, so a new size finds none of the old ones).
Font* DefaultFont() {
  TextState& state = State();
  int width = 0, height = 0;
  kit::BackBufferSize(&width, &height);
  const double rate = std::min(width / kOwnFontWidth, height / kOwnFontHeight);
  const int size = std::clamp(static_cast<int>(std::lround(kOwnFontSize * rate)), 1, kLargestSize);
  if (!state.defaultFont || state.defaultFont->size != size) {
    const int edge = std::max(1, static_cast<int>(std::lround(rate)));
    state.defaultFont = MakeFont("", size, -1, 3, edge, false);
  }
  return state.defaultFont.get();
}

// Equal rates: the string is rendered at the scaled size and copied pixel for pixel, which is both
// the sharpest and the cheapest picture. Unequal rates: rendered at the font's size (or enlarged
// by the larger rate) and stretched to the rates.
bool EqualRates(double rateX, double rateY) { return std::fabs(rateX - rateY) < 1e-9; }

int RenderSize(const Font& font, double rateX, double rateY) {
  const double rate = EqualRates(rateX, rateY) ? rateX : std::max({rateX, rateY, 1.0});
  return std::clamp(static_cast<int>(std::lround(font.size * rate)), 1, kLargestSize);
}

RenderedText Render(Font& font, int pixelSize, const std::u32string& codes, ColourValue colour,
                    ColourValue edgeColour) {
  RenderedText rendered;
  // The font's own size first: opening another size keeps that one open.
  OpenFace* baseFace = font.FaceAt(font.size);
  OpenFace* face = baseFace == nullptr ? nullptr : font.FaceAt(pixelSize);
  if (face == nullptr) return rendered;
  const double scale = static_cast<double>(pixelSize) / font.size;
  const int edge =
      font.edge == 0 ? 0 : std::max(1, static_cast<int>(std::lround(font.edge * scale)));
  const Layout layout = LayOut(*face, codes, static_cast<int>(std::lround(font.spacing * scale)));
  if (layout.glyphs.empty() || layout.CanvasWidth(edge) <= 0) return rendered;
  Mask fill = RasteriseFill(*face, layout, edge);
  Mask grown;
  if (edge > 0) grown = GrowEdge(fill, edge);
  SDL_Surface* surface = Colour(fill, edge > 0 ? &grown : nullptr, colour, edgeColour);
  if (surface == nullptr) return rendered;
  rendered.texture = SDL_CreateTextureFromSurface(kit::Renderer(), surface);
  SDL_FreeSurface(surface);
  if (rendered.texture == nullptr) return rendered;
  SDL_SetTextureBlendMode(rendered.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(rendered.texture, SDL_ScaleModeLinear);
  SDL_QueryTexture(rendered.texture, nullptr, nullptr, &rendered.width, &rendered.height);
  rendered.logicalWidth = rendered.width;
  rendered.logicalHeight = rendered.height;
  if (pixelSize != font.size) {
    const Layout base = LayOut(*baseFace, codes, font.spacing);
    rendered.logicalWidth = base.CanvasWidth(font.edge);
    rendered.logicalHeight = base.CanvasHeight(font.edge);
  }
  return rendered;
}

int DrawText(int fontId, Font& font, int x, int y, double rateX, double rateY, const char* text,
             ColourValue colour, ColourValue edgeColour) {
  if (text == nullptr) return -1;
  if (!(rateX > 0.0) || !(rateY > 0.0) || !std::isfinite(rateX) || !std::isfinite(rateY) ||
      text[0] == 0)
    return 0;
  const int pixelSize = RenderSize(font, rateX, rateY);
  // Only the font's colours matter: without an edge the edge colour does not change the picture.
  const TextKey key{fontId, pixelSize, colour & 0xFFFFFF, font.edge > 0 ? edgeColour & 0xFFFFFF : 0,
                    text};
  TextCache& cache = State().cache;
  const RenderedText* rendered = cache.Find(key);
  if (rendered == nullptr)
    rendered =
        cache.Insert(key, Render(font, pixelSize, DecodeCp932(text), key.colour, key.edgeColour));
  if (rendered->texture == nullptr) return 0;
  const bool asRendered = EqualRates(rateX, rateY);
  const kit::FRect destination{
      static_cast<float>(x), static_cast<float>(y),
      static_cast<float>(asRendered ? rendered->width : rendered->logicalWidth * rateX),
      static_cast<float>(asRendered ? rendered->height : rendered->logicalHeight * rateY)};
  kit::DrawTexture(rendered->texture, nullptr, destination);
  return 0;
}

}  // namespace

KitHandle CreateFontToHandle(const char* face, int size, int thickness, int type, int /*charSet*/,
                             int edgeSize, int italic, KitHandle reuse) {
  if (!kit::Running() || !StartText()) return -1;
  TextState& state = State();
  const bool reusing = reuse > 0 && state.fonts.count(reuse) != 0;
  if (!reusing && static_cast<int>(state.fonts.size()) >= kMaximumFonts) return -1;
  std::unique_ptr<Font> font = MakeFont(face, size, thickness, type, edgeSize, italic != 0);
  if (!font) return -1;
  const KitHandle handle = reusing ? reuse : kit::NewHandle();
  state.cache.DropFont(handle);
  state.fonts[handle] = std::move(font);
  return handle;
}

int DrawTextScaled(int x, int y, double rateX, double rateY, const char* text, ColourValue colour,
                   KitHandle font, ColourValue edgeColour) {
  if (!kit::Running()) return -1;
  Font* found = FindFont(font);
  if (found == nullptr) return -1;
  return DrawText(font, *found, x, y, rateX, rateY, text, colour, edgeColour);
}

int DrawTextDefaultFont(int x, int y, const char* text, ColourValue colour,
                        ColourValue edgeColour) {
  if (!kit::Running() || !StartText()) return -1;
  Font* font = DefaultFont();
  if (font == nullptr) return -1;
  return DrawText(kDefaultFontId, *font, x, y, 1.0, 1.0, text, colour, edgeColour);
}

int MeasureFormattedText(KitHandle font, const char* format, ...) {
  if (!kit::Running() || format == nullptr) return -1;
  Font* found = FindFont(font);
  if (found == nullptr) return -1;
  OpenFace* face = found->FaceAt(found->size);
  if (face == nullptr) return -1;
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = kit::FormatText(format, arguments);
  va_end(arguments);
  return std::max(0, LayOut(*face, DecodeCp932(text), found->spacing).advance);
}

int SetFontLetterSpacing(int spacing, KitHandle font) {
  if (!kit::Running()) return -1;
  Font* found = FindFont(font);
  if (found == nullptr) return -1;
  found->spacing = std::clamp(spacing, -kLargestSize, kLargestSize);
  State().cache.DropFont(font);
  return 0;
}
