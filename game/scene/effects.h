// Screen effects, the battle overlay, the slide transition and the circle wipe: what is drawn over
// the stage while the story runs. Every animation here is counted in passes of the main loop;
// only the speed lines and the pauses between shots read the millisecond clock.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// ---- Screen effects ---------------------------------------------------------------------------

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
extern std::int32_t ScreenEffect;

// The lasting effects. A tint or the speed lines are drawn while their flag is set or while
// ScreenEffect holds their value.
extern std::uint8_t PastActive;
extern std::uint8_t BlueActive;
extern std::uint8_t RunActive;
extern std::uint8_t CircleWipeActive;
extern std::uint8_t OverlayActive;

// The speed lines: the frame shown (0 or 1) and the clock of its last change.
extern std::int32_t SpeedLineFrame;
extern std::int32_t SpeedLineTime;

// The flash shared by shooting and blood: its alpha and signed step per pass, the colours, and
// the blood image's alpha.
extern std::int32_t FlashAlpha;
extern std::int32_t FlashStep;
extern ColourValue FlashColour;
extern ColourValue BloodColour;
extern std::int32_t BloodAlpha;

// Shooting: pauses still to come, their lengths in ms (used from entry ShotsLeft - 1 down to 0,
// so the shoot command stores them reversed), the clock at the start of the pause, whether a
// pause runs, and the shot sound (-1 for none).
inline constexpr int kShotWaitCount = 7;
extern std::int32_t ShotsLeft;
extern std::int32_t ShotWaits[kShotWaitCount];
extern std::int32_t ShotTime;
extern std::uint8_t ShotPause;
extern KitHandle ShotSound;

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

// ---- Battle overlay ---------------------------------------------------------------------------

// The overlay's state, saved per slot (t_usa).
struct BattleOverlay {
  std::int32_t CircleGrowX;        // how far the white circle reaches beyond the edges (px)
  std::int32_t CircleGrowY;
  std::int32_t BootAlpha;          // alpha of the start-up layer
  std::int32_t MonitorReveal;      // revealed height of the main monitor (px)
  std::int32_t BodyGaugeReveal;    // revealed widths (design px)
  std::int32_t WeaponGaugeReveal;
  std::int32_t RadarReveal;
  std::int32_t ModePanelReveal;    // (px)
  std::int32_t AlertAlpha;
  std::int32_t CommWidth;          // half widths of the windows (design px)
  std::int32_t ZoomWidth;
  std::int32_t FrameReveal;        // half width of the revealed battle frame (px)
  std::int32_t EnemyCount;         // carried from a loaded save to the next save
  std::int32_t Tags[5];
  std::int32_t EnemyRotation;
  struct {
    std::int32_t x, y, w, h;
  } ZoomRect;                      // the stage rectangle of the last OpenZoomWindow (design px)
  std::int32_t CentreReveal;       // revealed width of the centre message (design px)
  std::int32_t LoadStage;          // half turns of the start-up ring, 0..3
  KitHandle WhiteCircle, BootCanvas, BootCutIn, BattleFrame, MonitorImage, BodyGauge,
      WeaponGauge, StandbyLamp, SuppressionLamp, HighFrationLamp, RadarPanel, EcmLamp, CommFrame,
      CommImage, ZoomFrame, ZoomImage, AlertImage, EnemyImage, RingImage, CentreMessage,
      StandbyOffImage, StandbyOnImage, SuppressionOffImage, SuppressionOnImage,
      HighFrationOffImage, HighFrationOnImage, RadarOffImage, RadarOnImage, EcmOffImage,
      EcmOnImage;
  char ZoomTag[300];               // the zoom image's name, or "pointed,x,y,w,h"
  char CommImageName[300];
  std::uint8_t BootDone;           // the first start-up phase is over
  std::uint8_t MonitorEnabled;
  std::uint8_t MonitorStarted;     // the monitor is open; the mode lamps are drawn
  std::uint8_t BodyPowerReady;     // the cartridge gauge is drawn
  std::uint8_t WeaponPowerReady;   // all gauges are open
  std::uint8_t RadarStarted;       // the body gauge is drawn
  std::uint8_t ModesReady;         // the radar panel is drawn
  std::uint8_t StartupComplete;
  std::uint8_t EcmOn;
  std::uint8_t SuppressionOn;
  std::uint8_t HighFrationOn;
  std::uint8_t CommOpen;
  std::uint8_t ZoomOpen;
  std::uint8_t AlertOn;
  std::uint8_t EnemyFlag;          // carried from a loaded save; nothing draws it
  double RingAngle;                // rotation of the start-up ring (radians)
};
extern BattleOverlay usaArmer;
extern std::int32_t AlertStep;     // the alert's signed alpha step per pass
extern KitHandle BlackFilter;      // the start-up darkening

// Loads the overlay's images (each once; later calls reuse them), shows the five lamps' off
// images and enables the main monitor.
void LoadBattleOverlayImages();
// Switches the overlay on (start-up with ScreenEffect 2, the story waiting) or off.
void SetBattleOverlay(bool on);
// Opens the zoom window on a rectangle of the stage (design px) as the stage stands now.
void OpenZoomWindow(int x, int y, int w, int h);
// Opens the zoom window on an image file; a file that fails leaves the window empty.
void ShowZoomImage(const char* fileName);
// Opens the communication window on an image file ("./back/NoData.jpg" when it fails).
void ShowCommImage(const char* fileName);
// Closes the zoom window; a wait it still held for its opening ends with it.
void CloseZoomWindow();
// Puts the record back to its start state and releases the overlay's images.
void ResetBattleOverlay();
// Puts the overlay straight into its started state (a loaded save); WaitFlag and ScreenEffect
// are the caller's.
void FinishOverlayBoot();
// True once the overlay's main monitor has opened (the window buttons show from then on).
bool IsBattleMonitorStarted();
// The overlay's part of DrawScreenEffects (while OverlayActive is set).
void DrawBattleOverlay();

// ---- The story's wait as the effects hold it --------------------------------------------------
// Blood, shooting, the circle wipe, the overlay's start-up and the zoom window's opening set
// WaitFlag and clear it when they end. One that can no longer end gives its wait up instead.

bool FlashHoldsWait();    // a blood or shooting sequence has still to end
bool OverlayHoldsWait();  // the overlay's start-up or the zoom window has still to open
// Clears WaitFlag for an effect that gave its wait up, unless another effect still holds it.
void GiveUpEffectWait();
// WaitFlag was just cleared for everything (a reset): no flash holds it any more.
void ForgetFlashWait();

// ---- Slide transition and circle wipe ---------------------------------------------------------

// 1 none, 2 the curtain slides left, 3 right, 4 up, 5 down.
extern std::int32_t SlideDirection;
extern KitHandle SlideImage;
extern KitHandle CurtainImage;
extern double SlidePasses;        // passes in which the curtain travels a screen; 0: no curtain
extern std::int32_t SlideCount;
extern double SlideOffsetX;       // the curtain's offset (px)
extern double SlideOffsetY;
extern std::int32_t SlideStartTime;
extern std::uint8_t SlideFinished;
inline constexpr int kEffectImageSize = 52;
extern char EffectImage[kEffectImageSize];  // the slide's picture; "null" while a tint shows

// Shows the picture under a black curtain that slides off in the direction within time tenths
// of a second (0 or less: the picture at once). An empty name and direction 1 end the slide.
void StartSlideTransition(const char* fileName, int direction, int time);
// One pass of the slide (while SlideDirection is not 1), right after the stage.
void DrawSlideTransition();

inline constexpr int kCircleNextBackgroundSize = 200;
extern std::uint8_t CircleOpening;
extern double CircleStart;        // the covered sector, in percent clockwise from twelve
extern double CircleEnd;
extern KitHandle CircleImage;
extern char CircleNextBackground[kCircleNextBackgroundSize];

// A dark disc sweeps over the screen in 100 passes, the next background ("null": none) is put
// in place under it, and it sweeps off in 100 more. The story waits meanwhile.
void StartCircleWipe(const char* fileName);
// One pass of the wipe (part of DrawScreenEffects while CircleWipeActive is set).
void StepCircleWipe();
