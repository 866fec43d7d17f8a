// The battle overlay: its start-up, the monitor, gauges, radar and mode lamps, the zoom and
// communication windows and the alert, drawn as the last of the screen effects.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// The overlay's state, saved per slot (t_usa).
struct BattleOverlay {
  std::int32_t CircleGrowX;  // how far the white circle reaches beyond the edges (px)
  std::int32_t CircleGrowY;
  std::int32_t BootAlpha;        // alpha of the start-up layer
  std::int32_t MonitorReveal;    // revealed height of the main monitor (px)
  std::int32_t BodyGaugeReveal;  // revealed widths (design px)
  std::int32_t WeaponGaugeReveal;
  std::int32_t RadarReveal;
  std::int32_t ModePanelReveal;  // (px)
  std::int32_t AlertAlpha;
  std::int32_t CommWidth;  // half widths of the windows (design px)
  std::int32_t ZoomWidth;
  std::int32_t FrameReveal;  // half width of the revealed battle frame (px)
  std::int32_t EnemyCount;   // carried from a loaded save to the next save
  std::int32_t Tags[5];
  std::int32_t EnemyRotation;
  struct {
    std::int32_t x, y, w, h;
  } ZoomRect;                 // the stage rectangle of the last OpenZoomWindow (design px)
  std::int32_t CentreReveal;  // revealed width of the centre message (design px)
  std::int32_t LoadStage;     // half turns of the start-up ring, 0..3
  KitHandle WhiteCircle, BootCanvas, BootCutIn, BattleFrame, MonitorImage, BodyGauge, WeaponGauge,
      StandbyLamp, SuppressionLamp, HighFrationLamp, RadarPanel, EcmLamp, CommFrame, CommImage,
      ZoomFrame, ZoomImage, AlertImage, EnemyImage, RingImage, CentreMessage, StandbyOffImage,
      StandbyOnImage, SuppressionOffImage, SuppressionOnImage, HighFrationOffImage,
      HighFrationOnImage, RadarOffImage, RadarOnImage, EcmOffImage, EcmOnImage;
  char ZoomTag[300];  // the zoom image's name, or "pointed,x,y,w,h"
  char CommImageName[300];
  std::uint8_t BootDone;  // the first start-up phase is over
  std::uint8_t MonitorEnabled;
  std::uint8_t MonitorStarted;    // the monitor is open; the mode lamps are drawn
  std::uint8_t BodyPowerReady;    // the cartridge gauge is drawn
  std::uint8_t WeaponPowerReady;  // all gauges are open
  std::uint8_t RadarStarted;      // the body gauge is drawn
  std::uint8_t ModesReady;        // the radar panel is drawn
  std::uint8_t StartupComplete;
  std::uint8_t EcmOn;
  std::uint8_t SuppressionOn;
  std::uint8_t HighFrationOn;
  std::uint8_t CommOpen;
  std::uint8_t ZoomOpen;
  std::uint8_t AlertOn;
  std::uint8_t EnemyFlag;  // carried from a loaded save; nothing draws it
  double RingAngle;        // rotation of the start-up ring (radians)
};
// Read-only: the overlay's verbs below change them.
extern const BattleOverlay& usaArmer;
// The overlay is switched on.
extern const std::uint8_t& OverlayActive;
extern const std::int32_t& AlertStep;  // the alert's signed alpha step per pass
extern const KitHandle& BlackFilter;   // the start-up darkening, held while the start-up runs

// Loads the overlay's images (each once; later calls reuse them), the start-up's own only while
// its first phase is still to run, shows the five lamps' off images and enables the main monitor.
void LoadBattleOverlayImages();
// Switches the overlay on (start-up with ScreenEffect 2, the story waiting) or off; off lets its
// images go but for the windows' pictures, and the next switch on starts up again.
void SetBattleOverlay(bool on);
// The modes the lamps show. A mode switched on or off shows its lamp's on or off image (the ECM
// its radar panel's as well) and sets its flag; the standby mode has its lamp alone.
enum class OverlayMode { kStandby, kHighFration, kSuppression, kEcm };
void SwitchOverlayMode(OverlayMode mode, bool on);
void SetOverlayAlert(bool on);  // the alert pulses while it is on
void CloseCommWindow();
// A loaded save's overlay, switched on already started, with its images loaded and its lamps
// off. It takes ScreenEffect (2) as a start-up does; the load then puts the saved effect back.
void RestoreStartedOverlay();
// A loaded save's enemies on the radar: their rotation, count and tags (carried to the next save).
void RestoreOverlayEnemies(std::int32_t rotation, std::int32_t count, const std::int32_t* tags);
// Opens the zoom window on a rectangle of the stage (design px) as the stage stands now.
void OpenZoomWindow(int x, int y, int w, int h);
// Reopens the zoom window of a save on that rectangle without a wait. Its picture is taken in
// the first overlay pass, from the stage that pass has just drawn: taken straight after a load,
// from images not yet drawn, it would come out a little different from what was saved.
void ReopenZoomWindow(int x, int y, int w, int h);
// Opens the zoom window on an image file; a file that fails leaves the window empty.
void ShowZoomImage(const char* fileName);
// Opens the communication window on an image file ("./back/NoData.jpg" when it fails).
void ShowCommImage(const char* fileName);
// Closes the zoom window; a wait it still held for its opening ends with it.
void CloseZoomWindow();
// Puts the record back to its start state and releases the overlay's images.
void ResetBattleOverlay();
// Puts the overlay straight into its started state (a loaded save) and lets the start-up's
// images go; WaitFlag and ScreenEffect are the caller's.
void FinishOverlayBoot();
// A start-up under way finished and the zoom and communication windows standing open, at once and
// without drawing; the overlay's waits end.
void SettleBattleOverlay();
// True once the overlay's main monitor has opened (the window buttons show from then on).
bool IsBattleMonitorStarted();
// The overlay's part of DrawScreenEffects (while OverlayActive is set).
void DrawBattleOverlay();
bool OverlayHoldsWait();  // the overlay's start-up or the zoom window has still to open
