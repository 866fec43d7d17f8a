// The kit: every operation the game and the archive reader need of the machine.
//
// Nothing in game/ or archive/ includes an SDL, FFmpeg or iconv header; they call what is here.
// Rules every caller relies on:
//   - Handles are positive ints, never reused within a run. -1 and 0 are invalid; using or
//     releasing an invalid or released handle does nothing and answers -1.
//   - Loads before StartupKit answer -1. After ShutdownKit every call does nothing and
//     PumpMessages answers -1.
//   - Every text the game passes is CP932 bytes; the kit converts to UTF-8 for files and fonts.
//   - Blend state and colour scale are global and sticky until changed; the clip is sticky on its
//     target until changed or another target (even the same one) is selected.
#pragma once

#include <cstddef>
#include <cstdint>

using KitHandle = int;
using ColourValue = std::uint32_t;  // 0xFFRRGGBB

inline constexpr KitHandle kBackScreen = -2;  // SelectTarget's back screen

// ---- Life cycle and kit settings -------------------------------------------------------------
int EnableKitLog(int enable);        // 0: the kit writes no log file
int AllowSecondInstance(int allow);  // 0: the kit refuses to start while another instance runs
int RunWhileInactive(int enable);    // 1: the loop keeps running while the window is inactive
int EnableWindowResize(int enable, int scalePicture);  // resizable window, picture scaled to it
int EnableModeToggleKey(int enable, int unused1, int unused2);  // Alt+Enter switches modes
int ResetDeviceOnModeChange(int reset);  // 0: handles survive back-buffer changes
int KeepImageSources(int keep);          // 1: images can be rebuilt after a mode change
int SetSamplingMode(int mode);           // 1: scaled images are sampled bilinearly, 0 nearest
int SetSoundLoadKind(int kind);  // 2: sounds stay compressed in memory, decoded while playing

int StartupKit();    // 0, or -1 on failure
int ShutdownKit();   // 0; ending twice is harmless
int PumpMessages();  // 0, or -1 once the window was closed, quit was asked or the kit ended

// ---- Window and back buffer ------------------------------------------------------------------
// The back-buffer size; allowed before and after start. Images, sounds and fonts survive it.
int SetBackBufferMode(int width, int height, int colourBits, int refreshRate);
int ChangeWindowMode(int windowed);  // 1 window, 0 full screen (desktop size, aspect kept)
// The window's size when it leaves full screen and the player had no window of their own before
// it (the window size level of the game's settings); until set, the back buffer's size.
int SetWindowedSize(int width, int height);
int SetWindowTitle(const char* title);  // CP932
int IsWindowActive();                   // non-zero while the window has input focus
int ShowSystemCursor(int show);

// ---- Drawing ---------------------------------------------------------------------------------
int SelectTarget(KitHandle target);  // kBackScreen or a render image; drops the clip
int ClearTarget(int rectOrZero);     // clears the selected target to black (0: all of it)
int PresentFrame();                  // shows the back screen (after the vertical blank)

// transparent: 1 uses the image's alpha, 0 draws it opaque. A handle of -1 or 0 draws nothing.
int BlitImage(int x, int y, KitHandle image, int transparent);
int BlitImageStretched(int x1, int y1, int x2, int y2, KitHandle image, int transparent);
// The image's pivot (px, py) lands on (x, y); scaled, then rotated clockwise by angle radians.
int BlitImagePivoted(int x, int y, int px, int py, double scale, double angle, KitHandle image,
                     int transparent, int mirrored);

int PaintBox(int x1, int y1, int x2, int y2, ColourValue colour, int fill);
int PaintCircle(int cx, int cy, int radius, ColourValue colour, int fill, int thickness);
// The image centred on (cx, cy), shown only in the sector from startPercent to endPercent,
// clockwise from twelve o'clock (0..100).
int PaintImageArc(int cx, int cy, double startPercent, double endPercent, KitHandle image);

// mode 0 opaque, 1 alpha, 2 additive, 3 subtractive; parameter clamped to 0..255.
int SetBlendState(int mode, int parameter);
int SetColourScale(int red, int green, int blue);  // per-channel brightness 0..255
int SetClipRect(int x1, int y1, int x2, int y2);   // an empty rectangle draws nothing
int ResetClipRect();                               // the whole target again

// The rectangle of the back screen as last presented, as an 8-bit RGB PNG. compression -1: default.
int CaptureTargetToPng(int x1, int y1, int x2, int y2, const char* path, int compression);

// ---- Images ----------------------------------------------------------------------------------
KitHandle OpenImage(const char* path);       // PNG or JPEG; an .mp4 opens as a movie image
KitHandle OpenBlendImage(const char* path);  // an image used with blend mode 3
// Splits the image into count cells of cellW x cellH, xCount across; fills handles[count].
int OpenSplitImage(const char* path, int count, int xCount, int yCount, int cellW, int cellH,
                   KitHandle* handles);
KitHandle CreateRenderImage(int width, int height, int withAlpha);  // usable by SelectTarget
KitHandle CutSubImage(int x, int y, int width, int height, KitHandle source);  // outlives source
int QueryImageSize(KitHandle image, int* width, int* height);
// A load answers once the header reads and the pixels decode later; this waits for them: 0 when
// the image can be drawn, -1 when its picture turned out damaged (the handle stays, drawing
// nothing) or the handle is bad.
int AwaitImageDecode(KitHandle image);
// filter 1: Gaussian blur with sample width (8, 16 or 32) and strength (100 = 1 pixel).
int FilterImageInto(KitHandle source, KitHandle destination, int filter, int sampleWidth,
                    int strength);

int ReleaseHandle(KitHandle handle);  // an image, movie, sound or font

// ---- Movie -----------------------------------------------------------------------------------
int StartMovieGraph(KitHandle movie);
int QueryMovieGraphPlaying(KitHandle movie);             // 1 playing, 0 stopped, -1 bad handle
int SetMovieGraphLoudness(int volume, KitHandle movie);  // 0..255

// ---- Sound -----------------------------------------------------------------------------------
inline constexpr int kPlayOnce = 1;
inline constexpr int kPlayLoop = 3;
KitHandle OpenSound(const char* path, int bufferCount, int unused);  // MP3 or Ogg
int StartSound(KitHandle sound, int playType, int fromStart);  // fromStart 0 resumes after a halt
int HaltSound(KitHandle sound);                                // keeps the position
int IsSoundPlaying(KitHandle sound);                           // 1, 0, -1 for a bad handle
// 0..255: attenuation trunc(5000 x log10(v/255)) hundredths of a dB, clamped at -10000, v<=0
// silent.
int SetSoundLoudness(int volume, KitHandle sound);

// ---- Text ------------------------------------------------------------------------------------
// size -1 is 16, thickness -1 is 6; type bit 0 edge, bit 1 anti-aliased. At most 40 fonts.
// A face that cannot be made falls back to a Japanese face.
KitHandle CreateFontToHandle(const char* face, int size, int thickness, int type, int charSet,
                             int edgeSize, int italic, KitHandle reuse);
int DrawTextScaled(int x, int y, double rateX, double rateY, const char* text, ColourValue colour,
                   KitHandle font, ColourValue edgeColour);
// The kit's own font, as large as the message text: 28 pixels at 1280x720, with the back buffer.
int DrawTextDefaultFont(int x, int y, const char* text, ColourValue colour, ColourValue edgeColour);
int MeasureFormattedText(KitHandle font, const char* format, ...);  // width in pixels
int SetFontLetterSpacing(int spacing, KitHandle font);
// Installed Japanese faces as CP932 names in 64-byte rows; "@" names and duplicates skipped.
int ListFontFaces(char (*names)[64], int maximum, int japaneseOnly);
ColourValue PackColour(int red, int green, int blue);

// ---- Input -----------------------------------------------------------------------------------
// DirectInput scan codes: 0x1C Enter, 0x01 Escape, 0x1D/0x9D Ctrl, 0x91 '@', 0xC8 Up, 0xD0 Down.
int ReadAllKeys(unsigned char keys[256]);  // 1 for each key down
int IsKeyDown(int scanCode);
int ReadMouseButtons();                 // 1 left, 2 right, 4 middle
int ReadMousePosition(int* x, int* y);  // back-buffer pixels, unclamped, through the letterbox
int ReadWheelNotches(int consume);      // notches since the last read, away from the player > 0
int MoveMouseTo(int x, int y);          // back-buffer pixels

// ---- Time ------------------------------------------------------------------------------------
int MillisecondClock();    // masked to 31 bits; the virtual clock in headless runs
int SleepPumping(int ms);  // waits while pumping window messages
void Sleep(int ms);        // a plain wait (frame pacing)

// ---- Code pages ------------------------------------------------------------------------------
inline constexpr int kCodePageShiftJis = 932;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageUtf16 = 1200;
inline constexpr int NarrowCodePage = kCodePageShiftJis;
// Converts a NUL-terminated text (UTF-16 texts end with a 16-bit 0). Answers the bytes written
// without the terminator, or -1; the destination is always terminated when its size allows.
int ConvertCodePage(const void* source, int sourceCodePage, void* destination,
                    std::size_t destinationSize, int destinationCodePage);
// One character of a text in a code page: its code and how many bytes it took (0 at the end).
unsigned ReadCharCode(const void* text, int codePage, int* byteCount);
int WriteCharCode(void* destination, unsigned code, int codePage);  // bytes written
unsigned UpperCaseAscii(unsigned code);                             // only 'a'..'z' change

// ---- Windows and runtime stand-ins -----------------------------------------------------------
// A named single-instance lock; 0 when another process holds it. Released when the process dies.
std::intptr_t CreateNamedMutex(const char* name, int* alreadyExists);
void ReleaseNamedMutex(std::intptr_t mutex);  // releasing twice is harmless
inline constexpr int kMessageBoxYes = 6;
inline constexpr int kMessageBoxNo = 7;
inline constexpr int kMessageBoxCancel = 2;
// One of kMessageBox*, asked in a box the kit draws; closing the box is Cancel.
// VELQUOR_WINDOW_ANSWER=yes|no|cancel answers without asking; a headless run without it draws
// the box once (question.png in the frame-dump folder) and answers the queued events, or Yes.
int AskYesNoCancel(const char* text, const char* caption);
// A notice in the same drawn box, with one OK button that Enter, Escape and closing the box take;
// the texts are UTF-8 (the notice program's, not the game's) and the text is wrapped into lines.
// 0 once it was read, -1 when nothing could be shown (no display, no face). A headless run draws
// it once (notice.png in the frame-dump folder) and answers at once.
int ShowNotice(const char* utf8Text, const char* utf8Caption);
int VirtualScreenWidth();
int VirtualScreenHeight();
int PrimaryScreenWidth();
int PrimaryScreenHeight();
void WaitWhileEnterHeld();         // before start: waits until Enter is released
int FileExists(const char* path);  // CP932 path
// Copies through a synced temporary file renamed into place; 1 done, 0 failed.
int CopyFileTo(const char* from, const char* to, int failIfExists);
// Writes a whole file the same way (CP932 path): the target is the old file or all the bytes,
// also after a power cut. 1 done, 0 failed (the old file then stays).
int WriteWholeFile(const char* path, const void* bytes, std::size_t size);
int RemoveFile(const char* path);                  // 0 done, -1 failed
int MakeDirectory(const char* path);               // 0 done, -1 failed (also when it exists)
int RenameFile(const char* from, const char* to);  // replaces the target atomically; 0 or -1
// Removes what killed or failed writes of an earlier run left in the folder (CP932 path):
// the kit's "<name>.tmp<pid>" files. Answers how many were removed.
int RemoveStaleTemporaries(const char* folder);
// Profile values are not kept (nothing reads them): 1 for a complete call, 0 for a missing text.
int WriteProfileValue(const char* section, const char* key, const char* value);
// A buffered read-only file for the game's direct reads (scripts, the track list).
struct KitFile;
KitFile* OpenKitFile(const char* path);  // binary; nullptr on failure or not a regular file
std::size_t ReadKitFileBlock(KitFile* file, void* destination, std::size_t size);  // as fread
int KitFileFailed(KitFile* file);                                 // 1 after a read error (ferror)
int ReadKitFileLine(KitFile* file, char* destination, int size);  // fgets: 0 at the end
int ReadKitFileByte(KitFile* file);                               // -1 at the end
void CloseKitFile(KitFile* file);
// A CP932 path as an absolute UTF-8 path, relative ones taken from the working directory (for
// SQLite file names). Answers the bytes written, or -1 (invalid text, or no room).
int ToFileSystemPath(const char* cp932Path, char* utf8Destination, std::size_t size);

// ---- Trace -----------------------------------------------------------------------------------
// The game's status lines: CP932 printf text, written to standard output as UTF-8.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KitLogText(const char* text);  // the kit log; off after EnableKitLog(0)

// ---- Kit heap and lock (used by the archive reader) ------------------------------------------
void* KitAlloc(std::size_t size, const char* file, int line);
void KitFree(void* memory);
void* KitLockCreate();
void KitLockEnter(void* lock);
void KitLockLeave(void* lock);
void KitLockDelete(void* lock);
int KitGetCurrentDir(char16_t* destination, std::size_t sizeInBytes);  // UTF-16
int KitSetCurrentDir(const char16_t* path);
