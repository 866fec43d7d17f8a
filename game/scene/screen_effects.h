// The screen effects drawn over the stage while the story runs: the past and blue tints, the
// speed lines, shooting, blood and the circle wipe's place among them. Every animation is counted
// in passes of the main loop; only the speed lines and the pauses between shots read the
// millisecond clock.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// The effect in progress (saved with a slot).
enum ScreenEffectValue : std::int32_t {
  kEffectNone = 0,
  kEffectPast = 1,         // until the past filter is switched off
  kEffectOverlayBoot = 2,  // until the battle overlay has started up
  kEffectCircleWipe = 4,   // until the first pass after the wipe
  kEffectBlood = 5,        // ends by itself (110 passes)
  kEffectRun = 6,          // until the run is switched off
  kEffectShooting = 7,     // ends by itself after the last flash
  kEffectBlue = 8,         // until the blue filter is switched off
};
extern const std::int32_t& ScreenEffect;

// The lasting effects. A tint or the speed lines are drawn while their flag is set or while
// ScreenEffect holds their value. (The circle wipe's and the overlay's flags are their modules'.)
extern const std::uint8_t& PastActive;
extern const std::uint8_t& BlueActive;
extern const std::uint8_t& RunActive;

// An effect takes ScreenEffect over (whatever held it stops where it is), or none is in progress.
void StartScreenEffect(std::int32_t effect);
void ClearScreenEffect();
// The past, blue and run effects switch on with their flag and take ScreenEffect over. Stopping
// the past or the run ends whatever effect is in progress with it; the blue stops only while its
// flag is set, and then does the same.
void StartPastEffect();
void StopPastEffect();
void StartBlueEffect();
void StopBlueEffect();
void StartRunEffect();  // the speed lines start with their first frame
void StopRunEffect();
// The blue tint of a background line: its flag is set, and it takes ScreenEffect only where no
// effect is in progress.
void AddBlueTint();
// No effect in progress and no past, blue or run left on.
void StopScreenEffects();
// A loaded save's effect in progress; a value no effect has (outside 0..8) reads as none.
void RestoreScreenEffect(std::int32_t saved);
// A loaded save's lasting effects, run, past and blue in that order, each taking ScreenEffect
// over when it is on. With the blue off, ScreenEffect is cleared unless an effect still has to be
// stepped (IsEffectActive).
void RestoreEffectsFromSave(bool run, bool past, bool blue);

// The effect pictures. Each is held only while its effect is on (0 while it is not, -1 while it
// is on but its file failed), so full-screen pictures nobody draws take no memory.
extern const KitHandle& PastImage;
extern const KitHandle (&SpeedLineImages)[2];
extern const KitHandle& BloodImage;
extern const KitHandle& BlueImage;
// Opens the pictures of the effects now on and lets the others go. Run every pass before the
// effects are drawn, and where an effect starts ahead of its first draw so its picture decodes
// in the meantime; a picture that cannot be read is traced once and the effect draws without it.
void HoldEffectImages();

// The speed lines: the frame shown (0 or 1) and the clock of its last change.
extern const std::int32_t& SpeedLineFrame;
extern const std::int32_t& SpeedLineTime;

// The flash shared by shooting and blood: its alpha and signed step per pass, the colours, and
// the blood image's alpha.
extern const std::int32_t& FlashAlpha;
extern const std::int32_t& FlashStep;
extern const ColourValue& FlashColour;
extern const ColourValue& BloodColour;
extern const std::int32_t& BloodAlpha;

// Shooting: pauses still to come, their lengths in ms (used from entry ShotsLeft - 1 down to 0,
// so the shoot command stores them reversed), the clock at the start of the pause, whether a
// pause runs, and the shot sound (-1 for none).
inline constexpr int kShotWaitCount = 7;
extern const std::int32_t& ShotsLeft;
extern const std::int32_t (&ShotWaits)[kShotWaitCount];
extern const std::int32_t& ShotTime;
extern const std::uint8_t& ShotPause;
extern const KitHandle& ShotSound;

// Starts count + 1 white flashes with count pauses between them (waits: at least count lengths
// in ms); the sound plays at the start of each flash ("null": silent). The story waits until the
// last flash. A count outside 0..7 is refused with a trace.
void StartShooting(int count, const int* waits, const char* soundName);
// Starts the blood flash; the story waits until it has faded (110 passes).
void StartBlood();
// True while an effect has to be stepped even with ScreenEffect 0: the past, blue, run and
// overlay flags, a running circle wipe, or a flash cut off with the story still waiting for it.
bool IsEffectActive();
// The effects of this pass in their fixed order: past, blue, speed lines, shooting, blood, the
// circle wipe, then the battle overlay.
void DrawScreenEffects();

// Blood and shooting hold the flash's wait (core/story_wait.h) and release it when they end, or
// when another effect took their place and they can no longer end.
bool FlashHoldsWait();  // a blood or shooting sequence has still to end
// Ends a blood or shooting sequence at once, as its last pass would, without drawing.
void SettleScreenEffects();
