// The picture a window shows (shown_picture.cpp): the frame last sent to the window, kept at the
// back-buffer size, and what a new frame changes in it, so that the software renderer's present
// scales and sends the window only the rows and columns that changed. Never included outside
// platform/.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kit {

// Compares the frame row by row with the picture shown, within the part that may have changed
// (outside it the two are the same), and brings the picture up to date: the answer holds
// rectangles (back-buffer pixels, top to bottom, not overlapping) outside which the two were
// already the same. A picture of another size (or none yet) is taken whole.
std::vector<SDL_Rect> TakeChanges(const SDL_Surface& frame, const SDL_Rect& part,
                                  std::vector<Uint32>& shown);

// Whether the picture shown has the frame's size, so that TakeChanges compares the two.
bool ShowsFrameSize(const SDL_Surface& frame, const std::vector<Uint32>& shown);

// Black over the output (width x height) around the picture's place in it, through the renderer.
void FillLetterboxBars(SDL_Renderer* renderer, const SDL_FRect& picture, int width, int height);

// Whether a window surface takes the back screen's pixels as they are: 32 bits, the same red,
// green and blue bytes (the fourth byte is the back screen's alpha or ignored).
bool TakesScreenPixels(const SDL_Surface& window);

// The letterboxed scale of the back screen into a window, each window pixel taking the nearest
// back-buffer pixel. The same window pixel always takes the same back-buffer pixel, so scaling
// only the rectangles that changed leaves the window as a scale of the whole frame would.
class WindowScale {
 public:
  // Sets the mapping of a back buffer of this size onto the picture's place in the window.
  void Place(int sourceWidth, int sourceHeight, const SDL_Rect& picture);
  // Scales the back-buffer rectangle changed of source (ARGB pixels, pitch in bytes) into the
  // window surface, and answers the window rectangle it wrote (empty when no window pixel takes
  // a pixel of it).
  SDL_Rect Draw(const Uint32* source, int sourcePitch, const SDL_Rect& changed,
                SDL_Surface& window) const;

 private:
  SDL_Rect picture_{0, 0, 0, 0};
  int sourceWidth_ = 0, sourceHeight_ = 0;
  std::vector<int> sourceColumn_;  // per picture column, the back-buffer column it takes
  std::vector<int> sourceRow_;     // per picture row, the back-buffer row it takes
  bool doubledColumns_ = false;    // each back-buffer column taken by two picture columns in turn
};

}  // namespace kit
