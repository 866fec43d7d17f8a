// Still frames and frames composed in part (still_frame.cpp): a frame whose draws are those of the
// frame shown is neither composed nor presented again, and one that differs from it in a few draws
// is composed only where those draws reach. Never included outside platform/.
#pragma once

#include <SDL_rect.h>

#include <functional>
#include <string>

struct SDL_Texture;

namespace kit {

// Where a draw may change the back screen: bounds holds every pixel it can touch. exact: its
// bytes inside any part of bounds are those of the whole draw, so it may be drawn cut to a part.
struct Footprint {
  SDL_Rect bounds{0, 0, 0, 0};
  bool exact = false;
};

// A draw onto the back screen: its journal text, the texture it reads (or nullptr), where it
// reaches and the work. The work runs now, or waits for the present while the frame may be the
// one shown or be composed in part. wholeClear: the draw overwrites every pixel of the back
// screen.
void SubmitBackScreenDraw(const std::string& text, SDL_Texture* reads, bool wholeClear,
                          const Footprint& footprint, std::function<void()> draw);
// Before a texture's pixels change or it is destroyed: the draws waiting on it run first.
void BeforeTextureChanges(SDL_Texture* texture);
// The window or the back screen changed under the shown frame: the next frame is presented.
void PresentWholeFrameNext();
// At the present: true when the frame is the one shown, so nothing was drawn; otherwise the
// waiting draws have run and the back screen holds the frame, changed only within
// ComposedArea().
bool FrameAsShown();
// The part of the back screen the frame last composed may have changed.
SDL_Rect ComposedArea();
// A draw composed in part was cut where its bytes are not those of the whole draw: the frame is
// composed again whole.
void NoteInexactCut();
void ForgetFrames();    // at the kit's start and end
long FramesComposed();  // since the kit started; the frames found as shown are not counted
long FramesComposedInPart();

}  // namespace kit
