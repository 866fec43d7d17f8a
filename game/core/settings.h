// The settings row of "Description" (t_parameter) and what follows from it: the back-buffer size,
// the volumes, the frame wait and the fonts. The values themselves are game state.
#pragma once


// Reads the settings row and applies it: the back-buffer size for a stored window size, the
// volumes, the frame wait and the four fonts. 0 when the row was read. When "Description" cannot
// be read every setting keeps its value.
int LoadSettings();
// Makes the message and ruby fonts (plain and edged) of FontName again.
void MakeFonts();
inline constexpr int kRubyFontSize = 14;
// The row callback of the settings query; answers 0 so the query goes on.
int OnSettingsRow(void* context, int columnCount, char** values, char** columnNames);
// Writes the settings to the row in one transaction, tracing the step and a failed commit;
// false when they were not stored.
bool StoreSettings();
// Sets SeVolume from a level (held within 0..255) and applies it to the effect sounds; the
// caller stores SeLevel itself.
void SetSeLevel(int level);
// Applies a master level to the music and the effect sounds; the caller stores MasterLevel.
void ApplyMasterVolume(int level);
// Puts back the default settings (nothing is stored).
void ResetSettings();

// trunc(level x 25.5): the 0..255 value of a 0..10 level (volumes and the window opacity).
int VolumeOfLevel(int level);
// trunc((masterLevel x 0.1) x volume): the loudness a sound is played at.
int AppliedVolume(int masterLevel, int volume);
// The frame wait of a text speed (1, 2, 3 give 5, 10, 30 ms); otherwise for any other speed.
int FrameDelayOfSpeed(int speed, int otherwise);
// ScaleX and ScaleY from the back-buffer size.
void UpdateScaleFactors();
