// What the kit's own modules share with each other. Never included outside platform/.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace kit {

// ---- Life cycle (window.cpp) ----
enum class Phase { NotStarted, Running, Ended };
Phase CurrentPhase();
inline bool Running() { return CurrentPhase() == Phase::Running; }
SDL_Renderer* Renderer();   // nullptr unless running
SDL_Window* Window();

// ---- Handles (handles.cpp) ----
// One counter for every kind, so a handle is never reused within a run.
enum class HandleKind { Image, Sound, Font };
int NewHandle();

// Each kind's module registers how it releases its handles; ReleaseHandle asks each in turn.
using Releaser = bool (*)(int handle);  // true when the handle belonged to this kind
void RegisterReleaser(Releaser releaser);

// ---- Assets (asset_read.cpp) ----
// Reads a whole asset through the stream table (archive first, then the plain file).
// The path is CP932 as the game wrote it. False when it cannot be opened or read.
bool ReadWholeAsset(const char* cp932Path, std::vector<unsigned char>& bytes);

// ---- Movies (movie.cpp), drawn by the image module ----
struct Movie;
Movie* OpenMovie(std::vector<unsigned char> bytes);   // nullptr when not a playable MP4
void CloseMovie(Movie* movie);
SDL_Texture* MovieFrame(Movie* movie);  // the current frame, updated to the kit clock
void MovieSize(const Movie* movie, int* width, int* height);

// ---- Clock (clock.cpp) ----
std::uint32_t NowMilliseconds();  // real or virtual, unmasked

}  // namespace kit
