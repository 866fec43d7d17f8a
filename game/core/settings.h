// The player's settings: the row of t_parameter in "Description" and what follows from it (the
// back-buffer size, the volumes, the frame wait, the window opacity and the fonts). This module
// owns the values: others read them through the const views below and change them only through
// the verbs that follow.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// ---- The values ----
extern const std::uint8_t& FullScreenFlag;
extern const std::int32_t& ScreenWidth;  // back-buffer size: 1280x720 at start
extern const std::int32_t& ScreenHeight;
extern const double& ScaleX;            // ScreenWidth / 1920
extern const double& ScaleY;            // ScreenHeight / 1080
extern const std::int32_t& FrameDelay;  // ms per pass

extern const std::int32_t& BgmLevel;
extern const std::int32_t& BgmVolume;
extern const std::int32_t& SeLevel;
extern const std::int32_t& SeVolume;
extern const std::int32_t& MasterLevel;
extern const std::int32_t& WindowSizeLevel;
extern const std::int32_t& OpacityLevel;
extern const std::int32_t& WindowAlpha;
extern const std::uint8_t& CustomCursor;
extern const std::uint8_t& CursorAutoHide;
extern const std::int32_t& TextSpeed;
extern const char (&FontName)[64];  // CP932
extern const std::uint8_t& SkipReadOnly;
extern const float& BgmFadeStep;

extern const KitHandle& MessageFont;
extern const KitHandle& MessageEdgeFont;
extern const KitHandle& RubyFont;
extern const KitHandle& RubyEdgeFont;

// ---- The row ----

// Reads the settings row and applies it: the back-buffer size for a stored window size, the
// volumes, the frame wait and the four fonts. 0 when the row was read. When "Description" cannot
// be read every setting keeps its value.
int LoadSettings();
// The row callback of the settings query; answers 0 so the query goes on.
int OnSettingsRow(void* context, int columnCount, char** values, char** columnNames);
// Writes the settings to the row in one transaction, tracing the step and a failed commit;
// false when they were not stored.
bool StoreSettings();
// Puts back the default settings (nothing is stored).
void ResetSettings();

// ---- Fonts ----

// Makes the message and ruby fonts (plain and edged) of FontName again.
void MakeFonts();
inline constexpr int kRubyFontSize = 14;
// Takes a face (CP932) for the message text and makes the two message fonts of it; a face whose
// sample glyph is wider than 30 px at size 28 is made smaller, to about 30 px a glyph. The ruby
// fonts follow when the row is next read.
void ChooseMessageFace(const char* face);

// ---- Volumes ----

enum SoundLevelKind { kMusicLevel, kEffectLevel, kMasterLevel };
// Sets a level and applies it to what sounds now: music to the playing music (with its trace),
// effects to the effect sounds, master to both.
void SetSoundLevel(SoundLevelKind kind, int level);
// One step (-1 or +1) of a level within 0..10, tracing a refusal at either end; false when the
// level did not move. A stored level outside 0..10 still moves towards the range.
bool StepSoundLevel(SoundLevelKind kind, int step);
// Sets SeVolume from a level (held within 0..255) and applies it to the effect sounds; the
// caller stores SeLevel itself.
void SetSeLevel(int level);
// Applies a master level to the music and the effect sounds; the caller stores MasterLevel.
void ApplyMasterVolume(int level);
// The level of a kind, as SetSoundLevel last set it.
int SoundLevel(SoundLevelKind kind);
// The music volume of the music level again, once a fade has taken it down.
void RestoreMusicVolume();

// ---- Text speed, frame wait and the music fade's step ----

// A text speed 1..3 chosen on the settings screen: its frame wait and the fade step of the
// music volume over 150, 15 and 5 passes.
void SetTextSpeed(int speed);
// The frame wait and fade step while skipping, and those of the text speed once it ends.
void ApplySkipPace();
void RestoreTextSpeedPace();
// The fade step at start-up: the whole volume over 1.5 seconds of passes.
void ApplyStartupFadeStep();
// A frame wait that no text speed gives (the end movie's).
void SetFrameDelay(int delay);

// ---- Window ----

// Records a window size level without touching the back buffer (before the kit starts): level 3
// sets FullScreenFlag, 1 and 2 clear it; a positive width and height become the size.
void RecordWindowSize(int level, int width, int height);
// Records the level and size, sets the back buffer to it and the scale factors from it.
void ApplyWindowSize(int level, int width, int height);
// The back buffer was given this size by the caller (a fixture of a test or a benchmark): the
// size and the scale factors follow it, the window size level and the mode stay.
void NoteBackBufferSize(int width, int height);
// Sets the message window's opacity level; a level outside 0..10 gives level 5 at alpha 127.
void SetOpacityLevel(int level);

// ---- Switches: the custom cursor, the cursor's auto-hide, skipping read lines only ----

enum SettingSwitch { kCustomCursorSwitch, kAutoHideSwitch, kSkipReadOnlySwitch };
void SetSwitch(SettingSwitch which, bool on);
bool SwitchIsOn(SettingSwitch which);

// trunc(level x 25.5): the 0..255 value of a 0..10 level (volumes and the window opacity).
int VolumeOfLevel(int level);
// trunc((masterLevel x 0.1) x volume): the loudness a sound is played at.
int AppliedVolume(int masterLevel, int volume);
// The frame wait of a text speed (1, 2, 3 give 5, 10, 30 ms); otherwise for any other speed.
int FrameDelayOfSpeed(int speed, int otherwise);
// ScaleX and ScaleY from the back-buffer size.
void UpdateScaleFactors();
