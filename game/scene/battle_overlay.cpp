// The battle overlay: a heads-up display over the stage in the story's battle scenes.
//
// Switched on, it starts up in two phases. First a black filter with a turning ring counts three
// load stages, a centre message is revealed from the left, a white circle grows out of a cut-in
// picture (subtracted from it on an off-screen canvas) while the start-up layer fades, and the
// battle frame opens from the centre. Then the panels open one after another, each started by a
// flag the one before sets: main monitor, mode lamps, radar with its ECM lamp, body gauge and
// cartridge gauge; the start-up completes with the standby lamp lit. Scripts switch the lamps,
// open the communication and zoom windows and make the alert pulse while it is on.
//
// The pictures are opened when the overlay switches on (the alert's when it first shows) and let
// go when it switches off or is reset; the start-up's own pictures (the black filter, ring,
// centre message, cut-in, circle and its canvas) go as soon as the first phase is over. A replaced
// window picture is released at once.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "game/core/core.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/battle_overlay_images.h"
#include "game/scene/scene_fixture.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"

namespace {
BattleOverlay overlay = {};
std::uint8_t overlayActive = 0;
std::int32_t alertStep = 5;
KitHandle blackFilter = 0;
}  // namespace

const BattleOverlay& usaArmer = overlay;
const std::uint8_t& OverlayActive = overlayActive;
const std::int32_t& AlertStep = alertStep;
const KitHandle& BlackFilter = blackFilter;

namespace {

using namespace battle_overlay_images;

constexpr double kRingStep = 0.17452777777777778;  // a half turn in 18 steps
constexpr double kRingHalfTurn = 3.1415;
constexpr int kLoadStages = 3;
constexpr int kCentreStep = 120;
constexpr int kFrameAlpha = 200;
constexpr int kWindowAlpha = 180;
constexpr int kZoomOpenWidth = 258;
constexpr int kZoomStep = 25;
constexpr int kCommOpenWidth = 169;
constexpr int kCommStep = 16;
const char* const kMissingCommImage = "./back/NoData.jpg";

// A loaded zoom window takes its picture of ZoomRect in the first overlay pass after the load.
bool ZoomCapturePending = false;
// The alert picture was opened (or tried) since the overlay's set was last let go.
bool AlertOpened = false;
// The start-up's second cut-in: opened with the start-up's set and let go with it, though
// nothing draws it.
KitHandle BootCutInAlt = -1;
// The size the start-up canvas was made for.
int CanvasWidth = 0;
int CanvasHeight = 0;

// A step that is never 0, so every reveal reaches its end at any screen size.
int AtLeastOne(int step) { return step > 0 ? step : 1; }

void BlitDesign(double x1, double y1, double x2, double y2, KitHandle image) {
  BlitImageStretched(DesignX(x1), DesignY(y1), DesignX(x2), DesignY(y2), image, 1);
}
void BlitScreen(KitHandle image) { BlitImageStretched(0, 0, ScreenWidth, ScreenHeight, image, 1); }
void FullClip() { SetClipRect(0, 0, ScreenWidth, ScreenHeight); }

// ---- Images ----

// The start-up canvas, made for the current screen size and cleared, as a fresh one would be.
void PrepareBootCanvas() {
  KitHandle& canvas = overlay.BootCanvas;
  if (canvas > 0 && (CanvasWidth != ScreenWidth || CanvasHeight != ScreenHeight)) {
    ReleaseHandle(canvas);
    canvas = -1;
  }
  if (canvas <= 0) {
    canvas = CreateRenderImage(ScreenWidth, ScreenHeight, 1);
    CanvasWidth = ScreenWidth;
    CanvasHeight = ScreenHeight;
    return;
  }
  SelectTarget(canvas);
  ClearTarget(0);
  SelectTarget(kBackScreen);
}

// The lamps show one of the off and on images, so a handle may stand in several fields; it is
// released once and every field that held it is set to -1.
void ReleaseImages(ImageFields fields) {
  for (KitHandle BattleOverlay::*field : fields) {
    const KitHandle image = overlay.*field;
    if (image <= 0) continue;
    ReleaseHandle(image);
    for (KitHandle BattleOverlay::*other : fields) {
      if (overlay.*other == image) overlay.*other = -1;
    }
  }
}

void ReleaseShownSet() {
  ReleaseImages(kShownSetFields);
  AlertOpened = false;
}

void ReleaseBootImages() {
  ReleaseImages(kBootFields);
  if (BootCutInAlt > 0) ReleaseHandle(BootCutInAlt);
  BootCutInAlt = -1;
  if (blackFilter > 0) ReleaseHandle(blackFilter);
  blackFilter = -1;
}

void LoadImages(const OverlayImageFile* files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) LoadImageOnce(overlay.*files[i].field, files[i].path);
}

void ReplaceImage(KitHandle& field, KitHandle image) {
  if (field > 0 && field != image) ReleaseHandle(field);
  field = image;
}

// ---- The story's wait ----

void ReleaseBootWait() { ReleaseOwnWait(WaitHolder::kOverlayBoot); }

// The overlay gives up what it holds and leaves the other waits held.
void GiveUpOverlayWaits() {
  ReleaseOwnWait(WaitHolder::kOverlayBoot);
  ReleaseOwnWait(WaitHolder::kZoom);
}

// Not drawn, the overlay can neither finish starting nor open its zoom window.
void GiveUpHiddenOverlayWaits() {
  if (!OverlayHoldsWait()) return;
  GiveUpOverlayWaits();
  Trace("ウサちゃんが見えないから、起動を待つのはやめておくね\n");
}

// ---- First phase ----

void StepRing() {
  BattleOverlay& u = overlay;
  u.RingAngle += kRingStep;
  if (u.RingAngle > kRingHalfTurn) {
    u.RingAngle = 0;
    if (u.LoadStage < kLoadStages) {
      u.LoadStage += 1;
      Trace("OSロード中……第%d段階クリア\n", u.LoadStage);
    }
  }
  BlitImagePivoted(ScreenWidth / 2, ScreenHeight / 2, 250, 250, ScaleX, u.RingAngle, u.RingImage, 1,
                   0);
}

void RevealCentreMessage() {
  BattleOverlay& u = overlay;
  if (u.LoadStage < kLoadStages) return;
  if (u.CentreReveal < kDesignWidth) {
    u.CentreReveal += kCentreStep;
    if (u.CentreReveal >= kDesignWidth) {
      Trace("……OS起動準備完了\n");
      u.CentreReveal = kDesignWidth;
    }
  }
  SetClipRect(0, 0, DesignX(u.CentreReveal), ScreenHeight);
  BlitScreen(u.CentreMessage);
  FullClip();
}

void GrowCircleOrFade() {
  BattleOverlay& u = overlay;
  if (u.CircleGrowX < 10 * ScreenWidth) {
    u.CircleGrowX += AtLeastOne(ScreenWidth / 10);
    u.CircleGrowY += AtLeastOne(ScreenHeight / 10);
  } else if (u.BootAlpha > 0) {
    u.BootAlpha -= 10;
  } else {
    u.BootAlpha = 0;
    SetColourScale(255, 255, 255);
  }
}

void OpenFrameOrEndFirstPhase() {
  BattleOverlay& u = overlay;
  if (u.BootAlpha > 100) return;
  if (u.FrameReveal <= ScreenWidth) {
    u.FrameReveal += AtLeastOne(ScreenWidth / 15);
    return;
  }
  u.BootDone = 1;
  u.MonitorEnabled = 1;
  Trace("Uniteral Sapression Armer Operation System 起動を確認\n起動フェーズに移行\n");
}

// The cut-in with the white circle taken out of it, composed off screen and laid over the
// screen at the start-up layer's alpha. The canvas keeps what earlier passes left in it.
void ComposeCutIn() {
  BattleOverlay& u = overlay;
  if (SelectTarget(u.BootCanvas) != 0) return;  // no canvas: nothing to compose
  BlitScreen(u.BootCutIn);
  SetBlendState(3, 255);
  BlitImageStretched(-u.CircleGrowX, -u.CircleGrowY, ScreenWidth + u.CircleGrowX,
                     ScreenHeight + u.CircleGrowY, u.WhiteCircle, 1);
  SelectTarget(kBackScreen);
  SetBlendState(1, u.BootAlpha);
  BlitImage(0, 0, u.BootCanvas, 1);
}

void DrawBattleFrame() {
  const int half = ScreenWidth / 2;
  SetClipRect(half - overlay.FrameReveal, 0, half + overlay.FrameReveal, ScreenHeight);
  SetBlendState(1, kFrameAlpha);
  BlitScreen(overlay.BattleFrame);
  FullClip();
}

void DrawFirstPhase() {
  BattleOverlay& u = overlay;
  SetBlendState(1, u.BootAlpha);
  BlitScreen(blackFilter);
  StepRing();
  RevealCentreMessage();
  if (u.CentreReveal >= kDesignWidth) {
    GrowCircleOrFade();
    OpenFrameOrEndFirstPhase();
    ComposeCutIn();
  }
  DrawBattleFrame();
}

// ---- Second phase: the panels ----

// The panels open one after another, each once the one before is ready: the main monitor, the
// mode lamps, the radar with its ECM lamp, the body gauge and the cartridge gauge. A reveal grows
// by its step while it is at most its width, and the panel is ready (with its trace) in the pass
// the reveal stands at readyAt before the step; the monitor, with readyAt kOnceOpen, is ready in
// the first pass after it opened.
//
// The gauges' reveals count design px; the monitor's and the mode lamps' count screen px, their
// widths and steps scaled from design px, and their clip edges are rounded from screen px.
enum class RevealUnit { kDesign, kScreenX, kScreenY };

// A length of design px in the reveal's unit.
int InRevealUnit(RevealUnit unit, int designPx) {
  if (unit == RevealUnit::kScreenX) return DesignX(designPx);
  if (unit == RevealUnit::kScreenY) return DesignY(designPx);
  return designPx;
}

// The clip's moving edge (px): the reveal from start (design px) on.
int RevealEdge(RevealUnit unit, int reveal, int start) {
  if (unit == RevealUnit::kScreenX) return TruncToInt(reveal + start * ScaleX);
  if (unit == RevealUnit::kScreenY) return TruncToInt(reveal + start * ScaleY);
  return DesignX(reveal + static_cast<double>(start));
}

constexpr int kOnceOpen = -1;
constexpr std::int32_t kOpaque = 255;

struct PanelReveal {
  std::uint8_t BattleOverlay::*after;  // opens once this is set
  std::int32_t BattleOverlay::*reveal;
  RevealUnit unit;
  int width;
  int step;
  int readyAt;
  std::uint8_t BattleOverlay::*ready;
  const char* readyTrace;
  const std::int32_t* alpha;  // nullptr: drawn with the blend the panel before set
  bool hiddenWithWindow;      // the monitor is the message window's ground
  // The clip runs from left to left + reveal, between top and bottom; one that opens downward
  // (the monitor) spans the screen's width from top to top + reveal, and so do its pictures.
  int left, top, bottom;
  struct Picture {
    DesignRect rect;
    KitHandle BattleOverlay::*image;
  };
  Picture pictures[3];  // an unused one has no image
};

const PanelReveal kPanelReveals[] = {
    {&BattleOverlay::MonitorEnabled,
     &BattleOverlay::MonitorReveal,
     RevealUnit::kScreenY,
     320,
     16,
     kOnceOpen,
     &BattleOverlay::MonitorStarted,
     "メインモニター正常起動\n",
     &WindowAlpha,
     true,
     0,
     770,
     1090,
     {{{0, 770, kDesignWidth, 1090}, &BattleOverlay::MonitorImage}}},
    {&BattleOverlay::MonitorStarted,
     &BattleOverlay::ModePanelReveal,
     RevealUnit::kScreenX,
     406,
     20,
     140,
     &BattleOverlay::ModesReady,
     "……各種モード設定確認\n",
     &kOpaque,
     false,
     757,
     59,
     87,
     {{{757, 59, 879, 87}, &BattleOverlay::StandbyLamp},
      {{899, 59, 1021, 87}, &BattleOverlay::SuppressionLamp},
      {{1041, 59, 1163, 87}, &BattleOverlay::HighFrationLamp}}},
    {&BattleOverlay::ModesReady,
     &BattleOverlay::RadarReveal,
     RevealUnit::kDesign,
     402,
     26,
     182,
     &BattleOverlay::RadarStarted,
     "……全方位電探起動\n",
     nullptr,
     false,
     28,
     212,
     776,
     {{{190, 212, 358, 369}, &BattleOverlay::EcmLamp},
      {{28, 282, 430, 564}, &BattleOverlay::RadarPanel}}},
    {&BattleOverlay::RadarStarted,
     &BattleOverlay::BodyGaugeReveal,
     RevealUnit::kDesign,
     330,
     16,
     112,
     &BattleOverlay::BodyPowerReady,
     "……本体電源チェック\n",
     nullptr,
     false,
     60,
     80,
     136,
     {{{60, 80, 390, 136}, &BattleOverlay::BodyGauge}}},
    // Ready with the step that opens it whole.
    {&BattleOverlay::BodyPowerReady,
     &BattleOverlay::WeaponGaugeReveal,
     RevealUnit::kDesign,
     330,
     16,
     330 - 16,
     &BattleOverlay::WeaponPowerReady,
     "……武装電源チェック\n",
     nullptr,
     false,
     60,
     136,
     192,
     {{{60, 136, 390, 192}, &BattleOverlay::WeaponGauge}}},
};

void MarkPanelReady(const PanelReveal& panel) {
  BattleOverlay& u = overlay;
  if (u.*panel.ready) return;
  u.*panel.ready = 1;
  Trace("%s", panel.readyTrace);
}

void StepPanelReveal(const PanelReveal& panel) {
  std::int32_t& reveal = overlay.*panel.reveal;
  if (reveal <= InRevealUnit(panel.unit, panel.width)) {
    if (panel.readyAt != kOnceOpen && reveal >= InRevealUnit(panel.unit, panel.readyAt)) {
      MarkPanelReady(panel);
    }
    reveal += AtLeastOne(InRevealUnit(panel.unit, panel.step));
  } else if (panel.readyAt == kOnceOpen) {
    MarkPanelReady(panel);
  }
}

void OpenPanel(const PanelReveal& panel) {
  const BattleOverlay& u = overlay;
  if (!(u.*panel.after)) return;
  StepPanelReveal(panel);
  if (panel.alpha) SetBlendState(1, *panel.alpha);
  const std::int32_t reveal = u.*panel.reveal;
  const bool downward = panel.unit == RevealUnit::kScreenY;
  if (downward) {
    SetClipRect(0, DesignY(panel.top), ScreenWidth, RevealEdge(panel.unit, reveal, panel.top));
  } else {
    SetClipRect(DesignX(panel.left), DesignY(panel.top), RevealEdge(panel.unit, reveal, panel.left),
                DesignY(panel.bottom));
  }
  if (panel.hiddenWithWindow && WindowHidden) return;
  for (const PanelReveal::Picture& picture : panel.pictures) {
    if (picture.image == nullptr) continue;
    const DesignRect& r = picture.rect;
    if (downward) {
      BlitImageStretched(0, DesignY(r.top), ScreenWidth, DesignY(r.bottom), u.*picture.image, 1);
    } else {
      BlitDesign(r.left, r.top, r.right, r.bottom, u.*picture.image);
    }
  }
}

void CaptureZoomImage();

// The zoom window ends the wait of its opening once, in the first pass it stands fully open.
void DrawZoomWindow() {
  BattleOverlay& u = overlay;
  if (!u.ZoomOpen) return;
  if (ZoomCapturePending) CaptureZoomImage();
  SetBlendState(1, kWindowAlpha);
  if (u.ZoomWidth < kZoomOpenWidth) {
    u.ZoomWidth += kZoomStep;
  } else {
    ReleaseOwnWait(WaitHolder::kZoom);
  }
  BlitDesign(1631 - u.ZoomWidth, 245, 1631 + u.ZoomWidth, 722, u.ZoomImage);
  BlitDesign(1667 - u.ZoomWidth, 245, 1595 + u.ZoomWidth, 722, u.ZoomFrame);
}

// The communication window never holds the story, so it has no wait to end.
void DrawCommWindow() {
  BattleOverlay& u = overlay;
  if (!u.CommOpen) return;
  SetBlendState(1, kWindowAlpha);
  if (u.CommWidth < kCommOpenWidth) {
    u.CommWidth += kCommStep;
  } else {
    u.CommWidth = kCommOpenWidth;
  }
  BlitDesign(1693 - u.CommWidth, 183, 1693 + u.CommWidth, 497, u.CommImage);
  BlitDesign(1693 - u.CommWidth, 183, 1693 + u.CommWidth, 497, u.CommFrame);
}

void DrawAlert() {
  BattleOverlay& u = overlay;
  if (!u.AlertOn) return;
  if (!AlertOpened) {
    AlertOpened = true;
    u.AlertImage = OpenImage(kAlertFile);
  }
  u.AlertAlpha += alertStep;
  if (u.AlertAlpha >= 255 || u.AlertAlpha <= 0) alertStep = -alertStep;
  SetBlendState(1, u.AlertAlpha);
  BlitScreen(u.AlertImage);
}

void DrawPanels() {
  for (const PanelReveal& panel : kPanelReveals) OpenPanel(panel);
  FullClip();
  DrawZoomWindow();
  DrawCommWindow();
  DrawAlert();
}

void CompleteStartupWhenReady() {
  BattleOverlay& u = overlay;
  if (!u.WeaponPowerReady || u.StartupComplete) return;
  u.StartupComplete = 1;
  Trace("……各部駆動系及び、伝送系異常なし\n");
  Trace("スタンバイモード起動確認......これでいけるね\n");
  u.StandbyLamp = u.StandbyOnImage;
  ReleaseEveryWait();  // the start-up's end clears the one wait flag, whoever set it
  ClearScreenEffect();
}

// ---- Zoom capture ----

void OpenZoomWindowIfClosed() {
  BattleOverlay& u = overlay;
  if (u.ZoomOpen) return;
  Trace("遠くを見たいのかい\n仕方ないね、ズームするよ\n");
  u.ZoomOpen = 1;
  u.ZoomWidth = 0;
}

void AimZoomWindow(int x, int y, int w, int h) {
  BattleOverlay& u = overlay;
  OpenZoomWindowIfClosed();
  std::snprintf(u.ZoomTag, sizeof u.ZoomTag, "pointed,%d,%d,%d,%d", x, y, w, h);
  u.ZoomRect = {x, y, w, h};
}

// The zoom window's picture: ZoomRect of the stage, drawn as it stands into a canvas of its own.
void CaptureZoomImage() {
  BattleOverlay& u = overlay;
  ZoomCapturePending = false;
  const auto& [x, y, w, h] = u.ZoomRect;
  const int left = DesignX(x);
  const int top = DesignY(y);
  const KitHandle canvas = CreateRenderImage(ScreenWidth, ScreenHeight, 1);
  if (SelectTarget(canvas) == 0) {
    SetClipRect(left, top, DesignX(static_cast<double>(x) + w),
                DesignY(static_cast<double>(y) + h));
    DrawStageAsItStands();
  }
  ReplaceImage(u.ZoomImage, CutSubImage(left, top, DesignX(w), DesignY(h), canvas));
  ReleaseHandle(canvas);
  SelectTarget(kBackScreen);
  FullClip();
}

}  // namespace

void LoadBattleOverlayImages() {
  BattleOverlay& u = overlay;
  const bool booting = !u.BootDone;
  if (booting) {
    LoadImageOnce(u.BootCutIn, "./06/cutIn_boot.png");
    if (u.WhiteCircle <= 0) u.WhiteCircle = OpenBlendImage("./back/whiteCircle2.png");
    LoadImageOnce(BootCutInAlt, "./06/cutIn_boot_alt.png");
    LoadImages(kBootImageFiles, std::size(kBootImageFiles));
  }
  LoadImages(kImageFiles, std::size(kImageFiles));
  u.MonitorEnabled = 1;
  u.StandbyLamp = u.StandbyOffImage;
  u.SuppressionLamp = u.SuppressionOffImage;
  u.HighFrationLamp = u.HighFrationOffImage;
  u.RadarPanel = u.RadarOffImage;
  u.EcmLamp = u.EcmOffImage;
  if (!booting) return;
  PrepareBootCanvas();
  LoadImageOnce(blackFilter, "./back/blasckFilter.png");
}

void SetBattleOverlay(bool on) {
  overlayActive = on ? 1 : 0;
  overlay.CircleGrowX = 0;
  overlay.CircleGrowY = 0;
  if (on) HoldWait(WaitHolder::kOverlayBoot);
  if (!on) {
    ReleaseEveryWait();  // switched off, the overlay clears the wait flag
    // Switching on again opens a fresh set; the windows' pictures stay, as the windows do.
    ReleaseBootImages();
    ReleaseShownSet();
    overlay.StartupComplete = 0;
    return;
  }
  // A start-up that already completed completes again, so the wait just set always ends.
  overlay.StartupComplete = 0;
  LoadBattleOverlayImages();
  StartScreenEffect(kEffectOverlayBoot);
}

namespace {

struct ModeLamp {
  KitHandle BattleOverlay::*lamp;  // nullptr in an unused one
  KitHandle BattleOverlay::*offImage;
  KitHandle BattleOverlay::*onImage;
};

struct ModeLamps {
  std::uint8_t BattleOverlay::*flag;  // nullptr: the lamp alone shows the mode
  ModeLamp lamps[2];
};

// By OverlayMode.
const ModeLamps kModeLamps[] = {
    {nullptr,
     {{&BattleOverlay::StandbyLamp, &BattleOverlay::StandbyOffImage,
       &BattleOverlay::StandbyOnImage}}},
    {&BattleOverlay::HighFrationOn,
     {{&BattleOverlay::HighFrationLamp, &BattleOverlay::HighFrationOffImage,
       &BattleOverlay::HighFrationOnImage}}},
    {&BattleOverlay::SuppressionOn,
     {{&BattleOverlay::SuppressionLamp, &BattleOverlay::SuppressionOffImage,
       &BattleOverlay::SuppressionOnImage}}},
    {&BattleOverlay::EcmOn,
     {{&BattleOverlay::EcmLamp, &BattleOverlay::EcmOffImage, &BattleOverlay::EcmOnImage},
      {&BattleOverlay::RadarPanel, &BattleOverlay::RadarOffImage, &BattleOverlay::RadarOnImage}}},
};

}  // namespace

void SwitchOverlayMode(OverlayMode mode, bool on) {
  BattleOverlay& u = overlay;
  const ModeLamps& lamps = kModeLamps[static_cast<int>(mode)];
  if (lamps.flag) u.*lamps.flag = on ? 1 : 0;
  for (const ModeLamp& lamp : lamps.lamps) {
    if (lamp.lamp) u.*lamp.lamp = u.*(on ? lamp.onImage : lamp.offImage);
  }
}

void SetOverlayAlert(bool on) { overlay.AlertOn = on ? 1 : 0; }

void CloseCommWindow() { overlay.CommOpen = 0; }

void RestoreStartedOverlay() {
  overlayActive = 1;
  StartScreenEffect(kEffectOverlayBoot);
  FinishOverlayBoot();
  LoadBattleOverlayImages();  // started: the start-up's own pictures are not needed
}

void RestoreOverlayEnemies(std::int32_t rotation, std::int32_t count, const std::int32_t* tags) {
  BattleOverlay& u = overlay;
  u.EnemyRotation = rotation;
  u.EnemyCount = count;
  u.EnemyFlag = 1;
  if (u.EnemyImage > 0) ReleaseHandle(u.EnemyImage);
  u.EnemyImage = OpenImage("./06/rader1enemy.png");
  std::copy(tags, tags + std::size(u.Tags), u.Tags);
}

void OpenZoomWindow(int x, int y, int w, int h) {
  AimZoomWindow(x, y, w, h);
  CaptureZoomImage();
  // The window opens only where the overlay is drawn; elsewhere nothing would end the wait.
  if (overlayActive && Viewpoint == kBattleViewpoint) HoldWait(WaitHolder::kZoom);
}

void ReopenZoomWindow(int x, int y, int w, int h) {
  AimZoomWindow(x, y, w, h);
  ZoomCapturePending = true;
}

void ShowZoomImage(const char* fileName) {
  BattleOverlay& u = overlay;
  OpenZoomWindowIfClosed();
  CopyTextField(u.ZoomTag, fileName);
  ReplaceImage(u.ZoomImage, OpenImage(fileName));
}

void ShowCommImage(const char* fileName) {
  BattleOverlay& u = overlay;
  if (!u.CommOpen) {
    Trace("通信が入ったね\n\t回線を開くよ......無駄話だったら承知しないよ？\n");
    u.CommOpen = 1;
    u.CommWidth = 0;
  }
  CopyTextField(u.CommImageName, fileName);
  KitHandle image = OpenWholeImage(fileName);
  if (image == -1) {
    Trace("知らない人からの通信だね、少し用心したほうがいいかもしれない\n");
    image = OpenImage(kMissingCommImage);
  }
  ReplaceImage(u.CommImage, image);
}

void CloseZoomWindow() {
  overlay.ZoomOpen = 0;
  ZoomCapturePending = false;
  ReleaseOwnWait(WaitHolder::kZoom);
}

void ResetBattleOverlay() {
  BattleOverlay& u = overlay;
  u.CircleGrowX = u.CircleGrowY = 0;
  u.BootAlpha = 255;
  u.MonitorReveal = 0;
  u.ModePanelReveal = u.RadarReveal = u.BodyGaugeReveal = u.WeaponGaugeReveal = 0;
  u.FrameReveal = u.CommWidth = u.ZoomWidth = u.AlertAlpha = u.LoadStage = 0;
  u.RingAngle = 0;
  u.CentreReveal = 0;
  alertStep = 5;
  ReleaseBootImages();
  ReleaseShownSet();
  ReleaseImages(kWindowFields);
  u.BootDone = u.MonitorEnabled = u.MonitorStarted = u.BodyPowerReady = 0;
  u.WeaponPowerReady = u.RadarStarted = u.ModesReady = u.StartupComplete = 0;
  u.EcmOn = u.SuppressionOn = u.HighFrationOn = 0;
  u.CommOpen = u.ZoomOpen = u.AlertOn = 0;
  overlayActive = 0;
  ReleaseEveryWait();
  ZoomCapturePending = false;
}

void FinishOverlayBoot() {
  BattleOverlay& u = overlay;
  u.BootDone = u.MonitorEnabled = u.MonitorStarted = u.BodyPowerReady = 1;
  u.RadarStarted = u.ModesReady = u.WeaponPowerReady = u.StartupComplete = 1;
  u.BootAlpha = 0;
  u.LoadStage = 0;
  u.CentreReveal = 384;
  u.MonitorReveal = 320;
  u.RadarReveal = 402;
  u.BodyGaugeReveal = 330;
  u.WeaponGaugeReveal = 330;
  u.CircleGrowX = DesignX(kDesignWidth);
  u.CircleGrowY = DesignY(kDesignHeight);
  u.FrameReveal = ScreenWidth;
  u.RingAngle = 0;
  u.ModePanelReveal = DesignX(406);
  ReleaseBootImages();
  ReleaseBootWait();  // the start-up is over: it has no wait left to end
}

void SettleBattleOverlay() {
  BattleOverlay& u = overlay;
  if (!overlayActive) return;
  if (Viewpoint != kBattleViewpoint) {
    GiveUpOverlayWaits();  // not drawn, it would give them up at its next pass
    return;
  }
  if (!u.StartupComplete) {
    FinishOverlayBoot();
    u.StandbyLamp = u.StandbyOnImage;
    ClearScreenEffect();
  }
  if (u.ZoomOpen) {
    while (u.ZoomWidth < kZoomOpenWidth) u.ZoomWidth += kZoomStep;
  }
  ReleaseOwnWait(WaitHolder::kZoom);
  if (u.CommOpen && u.CommWidth < kCommOpenWidth) u.CommWidth = kCommOpenWidth;
}

bool IsBattleMonitorStarted() { return overlay.MonitorStarted != 0; }

bool OverlayHoldsWait() {
  return WaitIsHeld(WaitHolder::kOverlayBoot) || WaitIsHeld(WaitHolder::kZoom);
}

void DrawBattleOverlay() {
  if (!overlayActive) return;
  if (Viewpoint != kBattleViewpoint) {
    GiveUpHiddenOverlayWaits();
    return;
  }
  if (!overlay.BootDone) {
    DrawFirstPhase();
    if (overlay.BootDone) ReleaseBootImages();  // never drawn again until a reset
  }
  if (overlay.FrameReveal != 0) DrawBattleFrame();
  if (overlay.BootDone) DrawPanels();
  CompleteStartupWhenReady();
}

void fixture::PutOverlay(const BattleOverlay& standing, bool active) {
  overlay = standing;
  overlayActive = active ? 1 : 0;
}
