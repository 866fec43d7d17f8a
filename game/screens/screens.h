// screens/: the screens that run their own loops: title, settings, save, load, CG gallery, music
// room, and the screenshot. This header holds their entry points; menu_input.h and
// modal_screen.h what their loops share; settings_screen.h the settings screen's controls.
#pragma once

#include <cstdint>

#include "game/screens/menu_input.h"
#include "platform/kit.h"

// Each answers the next ScreenState.
int RunTitleScreen();
int RunSettingsScreen();
// A chosen slot is loaded before the load screen answers: the story, or the title when it could
// not be loaded. Left without a choice it answers ReturnScreen.
int RunLoadScreen();
int RunCgGallery();
int RunMusicRoom();
int RunSaveScreen();  // always the story

// The screens' records below are read-only here: each screen's own operations change them.

// Writes the back screen as just presented to the next free "./saved_screen/SS_0<n>.png".
void TakeScreenshot();

// ---- Title screen ----
inline constexpr int kTitleButtonCount = 5;  // Start, Load, Settings, Extras, Exit
inline constexpr int kTitleNoFocus = 5;
// The button last hovered or reached with the keys, 0..4; kTitleNoFocus when the title opens.
extern const std::int32_t& TitleFocus;
// Where the focus keys put the pointer for button index: its centre, in back-buffer pixels.
void TitleFocusPoint(int index, int* x, int* y);
// The title button whose rectangle holds the back-buffer point, or -1 (between the rows too).
int TitleButtonAt(int x, int y);

// ---- Save and load screens ----
extern const std::int32_t& CurrentSavePage;  // 1..10; page 1 whenever a screen opens
extern const std::uint8_t& LoadSlotChosen;   // the load screen ended by a choice
// The images of the screen ScreenState names (4 save, 5 load), each loaded once; page 1.
void LoadSaveLoadImages();
// What a tab press does: the page 1..10 shows, its tab lit, and its slots are queried.
void ShowSavePage(int page);
// The whole screen but the cursor.
void DrawSaveSlots();
// Hover and click of one pass (only while InputLock is clear), at MenuMouseX, MenuMouseY: the
// ScreenState the pass asks for, the screen's own while it stays. The save screen's exit leaves
// for the story; on the load screen a chosen slot leaves for the story (the screen loads it
// once the pass is over) and the exit for ReturnScreen.
int HandleSaveInput();
int HandleLoadInput();
// After the frame: the control named by MenuHoverId shows its off image again.
void AnimateSaveLoadButtons();

// ---- Settings screen (its controls and their state: game/settings_screen.h) ----
// The screen as it opens: its images (loaded once per run), the general page, no leaving yet,
// and every control shown as the settings stand.
void LoadSettingsImages();
void DrawSettingsScreen();
// After the frame: the hovered control shows its state image again.
void AnimateSettingsButtons();
// The mouse on the screen's controls for one pass: a control acts on the left button, or shows
// its over image.
void HandleSettingsInput();

// ---- Music room ----
inline constexpr int kMusicTitleCapacity = 40;  // entries read from the list
inline constexpr int kMusicTitleSize = 40;
inline constexpr int kMusicTitleRead =
    34;                                   // bytes one entry takes from the list, line end included
inline constexpr int kMusicRows = 20;     // rows shown; the first ten can be chosen
inline constexpr int kNoMusicTrack = 21;  // CurrentTrack when no row is chosen
inline constexpr int kMusicNoHover = 30;
extern const char (&MusicTitles)[kMusicTitleCapacity][kMusicTitleSize];  // line ends kept
extern const std::int32_t& MusicTitleCount;
extern const char (&TrackPath)[64];
extern const KitHandle& MusicTrack;
extern const std::uint8_t& MusicPlaying;
extern const std::uint8_t& MusicLoop;
extern const std::int32_t& CurrentTrack;  // the chosen row 0..9, or kNoMusicTrack
extern const std::int32_t& MusicHoverId;  // 0 play, 1 stop, 2 loop, 3 exit, 6 + row, kMusicNoHover
extern const std::uint8_t& MusicHoverPending;
// The images shown: play, stop, loop, exit, then the rows (element 6 + r is entry 4 + r).
extern const KitHandle (&MusicButtonImages)[4 + kMusicRows];
// The room as it opens (menu music loaded but silent, nothing lit) and as it closes (the track
// stopped and released, the images released).
void OpenMusicRoom();
void CloseMusicRoom();
// Reads the track list into MusicTitles; false when it cannot be opened.
bool ReadMusicTitles(const char* path);
// The off, on or over image of an element (a hover id: 0 play ... 3 exit, 6 + row).
KitHandle MusicRoomImage(int element, int image);
void LoadMusicRoomImages();
void ReleaseMusicRoomImages();
void DrawMusicRoom();
// The pointer (back-buffer pixels) and the left button on the music room's buttons and rows;
// true when the exit was pressed, which ends the room after this pass.
bool HandleMusicRoomMouse(int x, int y);
void RestoreMusicRoomHover();

// ---- CG gallery ----
inline constexpr int kCgCellCount = 12;  // four across, three down
void DrawCgGrid(const KitHandle (&cells)[kCgCellCount]);
