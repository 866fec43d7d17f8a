// Still frames (still_frame.cpp): a frame whose draws are those of the frame shown is neither
// composed nor presented again. Never included outside platform/.
#pragma once

#include <functional>
#include <string>

struct SDL_Texture;

namespace kit {

// A draw onto the back screen: its journal text, the texture it reads (or nullptr) and the work.
// The work runs now, or waits while the frame so far is the same as the one shown.
// wholeClear: the draw overwrites every pixel of the back screen.
void SubmitBackScreenDraw(const std::string& text, SDL_Texture* reads, bool wholeClear,
                          std::function<void()> draw);
// Before a texture's pixels change or it is destroyed: the draws waiting on it run first.
void BeforeTextureChanges(SDL_Texture* texture);
// The window or the back screen changed under the shown frame: the next frame is presented.
void PresentWholeFrameNext();
// At the present: true when the frame is the one shown, so nothing was drawn; otherwise the
// waiting draws have run and the back screen holds the frame.
bool FrameAsShown();
void ForgetFrames();    // at the kit's start and end
long FramesComposed();  // since the kit started; the frames found as shown are not counted

}  // namespace kit
