// What the kit's own modules share with each other. Never included outside platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

namespace kit {

// ---- Drawing shared by the image, text and movie modules (draw.cpp) ----
// Draws a texture region with the sticky blend state, colour scale and clip of the kit, onto the
// selected target, and writes the journal line when a draw journal is on.
struct FRect { float x, y, w, h; };
struct IRect { int x, y, w, h; };
void DrawTexture(SDL_Texture* texture, const IRect* source, const FRect& destination,
                 double angleDegrees = 0.0, const FRect* pivot = nullptr, bool flip = false);
void JournalLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Images (image.cpp) ----
SDL_Texture* ImageTexture(int handle);  // nullptr for a bad handle; a movie image's current frame
Movie* MovieOfImage(int handle);        // nullptr unless the image is a movie
bool IsRenderImage(int handle, bool* withAlpha = nullptr);  // made by CreateRenderImage
// True for the texture of a loaded image whose every pixel is opaque: an alpha blend of it at
// full alpha is a plain copy, which the software renderer does far faster.
bool IsOpaqueTexture(SDL_Texture* texture);
// For the software renderer, which scales and modulates pixel by pixel on every draw: a copy of a
// loaded image's texture at the given size with the alpha in its pixels, made when the image is
// drawn a second time in a row at that size and alpha; nullptr means draw the texture itself.
// opaque: the copy is opaque, so a copy of its pixels is the same as blending it.
SDL_Texture* PreparedImageTexture(SDL_Texture* texture, int width, int height, int alpha,
                                  bool* opaque);

// ---- Sound system (sound.cpp), started and ended with the kit (window.cpp calls them) ----
bool StartSoundSystem();
void StopSoundSystem();

}  // namespace kit

namespace kit {

// ---- Code pages and traces (codepage.cpp, trace.cpp) ----
// Converts between 932, 65001 and 1200. False (out holds the text converted before the fault)
// on an invalid sequence or an unknown code page; when lenient, invalid bytes become '?'.
bool ConvertText(std::string_view source, int fromCodePage, int toCodePage, std::string& out,
                 bool lenient = false);
std::string Cp932ToUtf8(std::string_view text);  // lenient, for text that is only shown

// ---- File-system paths (os.cpp) ----
// A CP932 path as the file system takes it: UTF-8, '\' separators turned into '/'.
// False when the path is not valid CP932.
bool FileSystemPath(const char* cp932Path, std::string& utf8Path);

// ---- Font faces (font_faces.cpp) ----
struct FontFile {
  std::string path;
  int index = 0;                  // the face within a collection
  bool synthesiseBold = false;    // bold was asked for and the face has no bold of its own
  bool synthesiseItalic = false;
};
// The installed face of that name (UTF-8), else the best Japanese sans-serif face.
bool ResolveFontFace(std::string_view utf8Face, bool bold, bool italic, FontFile& file);

}  // namespace kit

union SDL_Event;

namespace kit {

// ---- The window and the back screen (window.cpp) ----
SDL_Texture* BackScreen();  // the render target of the back-buffer size; nullptr unless running
void BackBufferSize(int* width, int* height);
// The drawing module calls this before it changes the back screen, so that the frame last
// presented stays available to CaptureTargetToPng. wholeClear: the change overwrites every pixel.
void KeepPresentedFrame(bool wholeClear);
SDL_Texture* PresentedScreen();  // the back screen as it was last presented
// Window coordinates and back-buffer pixels through the letterbox; not clamped.
void WindowToBackBuffer(double windowX, double windowY, double* x, double* y);
void BackBufferToWindow(double x, double y, double* windowX, double* windowY);
bool BilinearSampling();
// The one handler of window, key and pointer events, real or scripted.
void DispatchEvent(const SDL_Event& event);
// Steps run by ShutdownKit, last registered first, while the renderer still exists: modules
// free their textures there.
void RegisterShutdownStep(void (*step)());

// ---- Input (input.cpp) ----
void HandleInputEvent(const SDL_Event& event);
void ResetInput();
bool AltKeyDown();
void SetPointerWindowPosition(double windowX, double windowY);
// DirectInput scan code of an SDL key (scancode and layout keycode); 0 when it has none.
int ScanCodeOfKey(int sdlScancode, int sdlKeycode);
bool KeyOfScanCode(int scanCode, int* sdlScancode, int* sdlKeycode);  // for scripted keys

// ---- Clock (clock.cpp) ----
void WaitMilliseconds(int milliseconds);  // a real wait, or the virtual clock moved on
void WaitForVerticalBlank();              // virtual clock: on to the next 1/60 s

// ---- Headless runs (automation.cpp) ----
struct HeadlessRun {
  bool headless = false;
  bool virtualClock = false;
  long frameLimit = 0;       // 0: no limit
  std::string frameDumpDirectory;
  long frameDumpEvery = 1;
  std::string drawJournalPath;
  std::string inputScriptPath;
};
const HeadlessRun& Headless();  // read from the environment at first use and at each start
void ReadHeadlessSettings();
void StartHeadlessRun();        // loads the input script; called by StartupKit
void DeliverScriptedInput();    // the script lines whose time has come; called by PumpMessages
void NoteFramePresented();      // counts the frame and dumps it when asked
long FramesPresented();
bool FrameLimitReached();

// ---- The image arc's shape (arc_geometry.cpp) ----
// Angles in radians clockwise from twelve o'clock, start < end <= start + 2 pi.
struct FPoint { float x, y; };
struct Span { int y, x1, x2; };  // pixels x1 .. x2 - 1 of row y
// The sector within a rectangle centred on the apex, as offsets from the apex: the exits of the
// two bounding rays and the corners between them, clockwise (a fan of triangles with the apex).
std::vector<FPoint> SectorOutline(double start, double end, double halfWidth, double halfHeight);
// The pixels of the rectangle whose centres lie in the sector about (apexX, apexY), row by row.
std::vector<Span> SectorSpans(int apexX, int apexY, double start, double end, const IRect& within);

// ---- Capture (capture.cpp) ----
// Writes a rectangle of a render-target texture as an 8-bit RGB PNG, to a temporary name renamed
// into place.
bool SaveTexturePng(SDL_Texture* texture, const IRect& rectangle, const std::string& utf8Path);

}  // namespace kit
