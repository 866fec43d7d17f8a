// What changed is found by comparing rows, not by following the draws: the draws of a frame are
// many (text glyph by glyph, clipped wipes, CPU blends, movie frames) and a comparison is exact
// whatever drew. A row that is the same costs one read of it and of its shown copy; a row that
// differs stops the comparison at its first and last changed pixels, so a frame that changes
// everything costs about one copy of it. The rows are shared among the kit's row-band helpers.
#include "platform/shown_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/row_bands.h"

namespace kit {
namespace {

// Unchanged rows between two changed runs that are sent anyway, so that a line of text whose
// glyphs leave a gap between them is one rectangle, not several.
constexpr int kJoinedGapRows = 8;
constexpr int kChunkPixels = 64;  // compared with memcmp before a pixel-by-pixel look

struct RowChange {
  int left = 0, right = 0;  // changed columns [left, right); empty when the row is the same
};

int FirstDifference(const Uint32* a, const Uint32* b, int width) {
  int x = 0;
  while (x + kChunkPixels <= width && std::memcmp(a + x, b + x, kChunkPixels * 4) == 0)
    x += kChunkPixels;
  while (x < width && a[x] == b[x]) ++x;
  return x;
}

// Past the last difference, given that there is one at or after left.
int EndOfDifference(const Uint32* a, const Uint32* b, int left, int width) {
  int end = width;
  while (end - kChunkPixels > left &&
         std::memcmp(a + end - kChunkPixels, b + end - kChunkPixels, kChunkPixels * 4) == 0)
    end -= kChunkPixels;
  while (end > left + 1 && a[end - 1] == b[end - 1]) --end;
  return end;
}

// Each row's changed columns within the part, copied into the shown picture as they are found.
std::vector<RowChange> CompareRows(const SDL_Surface& frame, const SDL_Rect& part,
                                   std::vector<Uint32>& shown) {
  const int width = part.w;
  std::vector<RowChange> rows(static_cast<std::size_t>(frame.h));
  ForEachRowBand(part.h, width, [&](int first, int end) {
    for (int y = part.y + first; y < part.y + end; ++y) {
      const auto* now =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(frame.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * frame.pitch) +
          part.x;
      Uint32* before = shown.data() + static_cast<std::size_t>(y) * frame.w + part.x;
      const int left = FirstDifference(now, before, width);
      if (left == width) continue;
      const int right = EndOfDifference(now, before, left, width);
      std::memcpy(before + left, now + left, static_cast<std::size_t>(right - left) * 4);
      rows[static_cast<std::size_t>(y)] = {part.x + left, part.x + right};
    }
  });
  return rows;
}

// Runs of changed rows, joined across short gaps, as rectangles spanning their changed columns.
std::vector<SDL_Rect> JoinRows(const std::vector<RowChange>& rows) {
  std::vector<SDL_Rect> rects;
  int lastChangedRow = -kJoinedGapRows - 2;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    const RowChange& row = rows[static_cast<std::size_t>(y)];
    if (row.right <= row.left) continue;
    if (!rects.empty() && y - lastChangedRow <= kJoinedGapRows + 1) {
      SDL_Rect& rect = rects.back();
      const int right = std::max(rect.x + rect.w, row.right);
      rect.x = std::min(rect.x, row.left);
      rect.w = right - rect.x;
      rect.h = y + 1 - rect.y;
    } else {
      rects.push_back({row.left, y, row.right - row.left, 1});
    }
    lastChangedRow = y;
  }
  return rects;
}

// The first index whose value is at least value in a non-decreasing table.
int FirstTaking(const std::vector<int>& table, int value) {
  return static_cast<int>(std::lower_bound(table.begin(), table.end(), value) - table.begin());
}

}  // namespace

bool ShowsFrameSize(const SDL_Surface& frame, const std::vector<Uint32>& shown) {
  return shown.size() == static_cast<std::size_t>(frame.w) * frame.h;
}

std::vector<SDL_Rect> TakeChanges(const SDL_Surface& frame, const SDL_Rect& part,
                                  std::vector<Uint32>& shown) {
  if (!ShowsFrameSize(frame, shown)) {
    shown.assign(static_cast<std::size_t>(frame.w) * frame.h, 0);
    for (int y = 0; y < frame.h; ++y)
      std::memcpy(
          shown.data() + static_cast<std::size_t>(y) * frame.w,
          static_cast<const Uint8*>(frame.pixels) + static_cast<std::ptrdiff_t>(y) * frame.pitch,
          static_cast<std::size_t>(frame.w) * 4);
    return {SDL_Rect{0, 0, frame.w, frame.h}};
  }
  const SDL_Rect whole{0, 0, frame.w, frame.h};
  SDL_Rect inside;
  if (!SDL_IntersectRect(&part, &whole, &inside)) return {};
  return JoinRows(CompareRows(frame, inside, shown));
}

void FillLetterboxBars(SDL_Renderer* renderer, const SDL_FRect& picture, int width, int height) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const SDL_FRect bars[] = {
      {0, 0, w, picture.y},                                      // above
      {0, picture.y + picture.h, w, h - picture.y - picture.h},  // below
      {0, 0, picture.x, h},                                      // left
      {picture.x + picture.w, 0, w - picture.x - picture.w, h},  // right
  };
  for (const SDL_FRect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRectF(renderer, &bar);
}

bool TakesScreenPixels(const SDL_Surface& window) {
  const SDL_PixelFormat& format = *window.format;
  return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000u && format.Gmask == 0x0000FF00u &&
         format.Bmask == 0x000000FFu;
}

// Nearest sampling in 16.16 fixed point from the middle of the first step, as SDL's own stretch
// samples.
void WindowScale::Place(int sourceWidth, int sourceHeight, const SDL_Rect& picture) {
  if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && picture.x == picture_.x &&
      picture.y == picture_.y && picture.w == picture_.w && picture.h == picture_.h)
    return;
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  picture_ = picture;
  const auto table = [](int source, int target) {
    std::vector<int> taken(static_cast<std::size_t>(std::max(target, 0)));
    if (target <= 0 || source <= 0) return taken;
    const std::uint64_t step = (static_cast<std::uint64_t>(source) << 16) / target;
    std::uint64_t at = step / 2;
    for (int& index : taken) {
      index = std::min(static_cast<int>(at >> 16), source - 1);
      at += step;
    }
    return taken;
  };
  sourceColumn_ = table(sourceWidth, picture.w);
  sourceRow_ = table(sourceHeight, picture.h);
  doubledColumns_ = picture.w == 2 * sourceWidth;
  for (int column = 0; doubledColumns_ && column < picture.w; ++column)
    doubledColumns_ = sourceColumn_[column] == column / 2;
}

namespace {

// A row of a picture twice as wide as the back buffer (a 1920x1080 back buffer in a 3840x2160
// full screen): each pixel written twice, with no look in the column table.
void DoubleRow(const Uint32* from, Uint32* to, int fromX, int toX) {
  int column = fromX;
  if (column % 2 != 0 && column < toX) {
    to[column] = from[column / 2];
    ++column;
  }
  for (; column + 1 < toX; column += 2) {
    const Uint32 pixel = from[column / 2];
    to[column] = pixel;
    to[column + 1] = pixel;
  }
  if (column < toX) to[column] = from[column / 2];
}

}  // namespace

SDL_Rect WindowScale::Draw(const Uint32* source, int sourcePitch, const SDL_Rect& changed,
                           SDL_Surface& window) const {
  // The picture's columns and rows that take a pixel of the change.
  const int left = FirstTaking(sourceColumn_, changed.x);
  const int right = FirstTaking(sourceColumn_, changed.x + changed.w);
  const int top = FirstTaking(sourceRow_, changed.y);
  const int bottom = FirstTaking(sourceRow_, changed.y + changed.h);
  // Only what lies inside the window (a picture larger than its window is cut).
  const int fromX = std::max(left, -picture_.x), toX = std::min(right, window.w - picture_.x);
  const int fromY = std::max(top, -picture_.y), toY = std::min(bottom, window.h - picture_.y);
  if (fromX >= toX || fromY >= toY) return {0, 0, 0, 0};
  const bool sameWidth = sourceWidth_ == picture_.w;
  ForEachRowBand(toY - fromY, toX - fromX, [&](int first, int end) {
    for (int row = fromY + first; row < fromY + end; ++row) {
      auto* to =
          reinterpret_cast<Uint32*>(static_cast<Uint8*>(window.pixels) +
                                    static_cast<std::ptrdiff_t>(picture_.y + row) * window.pitch) +
          picture_.x;
      if (row > fromY + first && sourceRow_[row] == sourceRow_[row - 1]) {  // a repeated row
        std::memcpy(to + fromX, reinterpret_cast<Uint8*>(to + fromX) - window.pitch,
                    static_cast<std::size_t>(toX - fromX) * 4);
        continue;
      }
      const auto* from = reinterpret_cast<const Uint32*>(
          reinterpret_cast<const Uint8*>(source) +
          static_cast<std::ptrdiff_t>(sourceRow_[row]) * sourcePitch);
      if (sameWidth) {
        std::memcpy(to + fromX, from + fromX, static_cast<std::size_t>(toX - fromX) * 4);
        continue;
      }
      if (doubledColumns_) {
        DoubleRow(from, to, fromX, toX);
        continue;
      }
      for (int column = fromX; column < toX; ++column) to[column] = from[sourceColumn_[column]];
    }
  });
  return {picture_.x + fromX, picture_.y + fromY, toX - fromX, toY - fromY};
}

}  // namespace kit
