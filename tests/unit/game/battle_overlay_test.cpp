// The battle overlay on the headless kit: the start-up's pass table and traces at several screen
// sizes, the completed state of a loaded save, the windows and their waits, the alert's pulse,
// the white circle cut out of the cut-in, and the images the reset releases.
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/effects_fixture.h"

namespace {

// Adds the set-ups the overlay tests share to the effects fixture; all of them work on the global
// usaArmer.
class OverlayTest : public EffectsFixture {
 protected:
  // The overlay on and fully started, as a loaded save leaves it.
  static void BootedOverlay() {
    ResetBattleOverlay();
    LoadBattleOverlayImages();
    // The loaded images are put in place with the flag set, and viewpoint 3 is chosen before
    // FinishOverlayBoot; viewpoint 1 hides the overlay (see the hidden-overlay test).
    fixture::PutOverlay(usaArmer, true);
    SetViewpoint(3);
    FinishOverlayBoot();
  }

  // Passes until the start-up completes (at most the limit); answers the passes run.
  static int PassesUntilStarted(int limit) {
    // Answers the first pass after which StartupComplete is set, or -1 once the limit runs out, so
    // callers can both check success and count passes.
    for (int pass = 1; pass <= limit; ++pass) {
      Pass();
      if (usaArmer.StartupComplete) return pass;
    }
    return -1;
  }

  // Searches from a given offset, which lets the traces be checked in order.
  static std::size_t Position(const std::string& out, const char8_t* text, std::size_t from = 0) {
    return out.find(Utf8(text), from);
  }
};

TEST_F(OverlayTest, StartUpAt1920x1080FollowsItsPassTable) {
  StartEffects();
  WriteOverlayImages();
  ResetBattleOverlay();
  // Each mark pairs a condition on the overlay with the pass at which it must first hold; together
  // the marks fix the start-up's timing at 1920x1080.
  struct Mark {
    const char* what;
    std::function<bool()> reached;
    int pass;
  };
  const BattleOverlay& u = usaArmer;
  // Load stages come every 19 passes. The circle grows over the hundred passes from 72 to 171,
  // reaching 19200, ten screen widths. The start-up layer falls from 255 to 95 between passes 172
  // and 187. The monitor, mode lamps, radar and body power then follow seven passes apart from
  // 224, and the weapons and completion land together at 265.
  const std::vector<Mark> marks = {
      {"load stage 1", [&] { return u.LoadStage >= 1; }, 19},
      {"load stage 2", [&] { return u.LoadStage >= 2; }, 38},
      {"load stage 3", [&] { return u.LoadStage >= 3; }, 57},
      {"centre message starts", [&] { return u.CentreReveal > 0; }, 57},
      {"centre message open", [&] { return u.CentreReveal >= 1920; }, 72},
      {"circle starts", [&] { return u.CircleGrowX > 0; }, 72},
      {"circle grown", [&] { return u.CircleGrowX >= 19200; }, 171},
      {"start-up layer fades", [&] { return u.BootAlpha < 255; }, 172},
      {"start-up layer at 95", [&] { return u.BootAlpha <= 95; }, 187},
      {"frame opens", [&] { return u.FrameReveal == 128; }, 187},
      {"first phase over", [&] { return u.BootDone != 0; }, 203},
      {"monitor", [&] { return u.MonitorStarted != 0; }, 224},
      {"mode lamps", [&] { return u.ModesReady != 0; }, 231},
      {"radar", [&] { return u.RadarStarted != 0; }, 238},
      {"body power", [&] { return u.BodyPowerReady != 0; }, 245},
      {"weapon power", [&] { return u.WeaponPowerReady != 0; }, 265},
      {"complete", [&] { return u.StartupComplete != 0; }, 265},
      {"wait over", [] { return WaitFlag == 0; }, 265},
      {"effect over", [] { return ScreenEffect == 0; }, 265},
  };
  testing::internal::CaptureStdout();
  // Before any pass, the command itself sets the wait, screen effect 2 and viewpoint 3.
  Run("@@armerOn");
  EXPECT_EQ(WaitFlag, 1);
  EXPECT_EQ(ScreenEffect, 2);
  EXPECT_EQ(Viewpoint, 3);
  std::vector<int> first(marks.size(), 0);
  // Notes for each mark the first of 300 passes at which it holds; a mark never reached stays 0
  // and fails.
  for (int pass = 1; pass <= 300; ++pass) {
    Pass();
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (first[i] == 0 && marks[i].reached()) first[i] = pass;
    }
  }
  const std::string out = testing::internal::GetCapturedStdout();
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(first[i], marks[i].pass) << marks[i].what;
  }
  EXPECT_EQ(u.StandbyLamp, u.StandbyOnImage);

  // The traces must come in this order: each search starts one byte after the previous match.
  std::size_t at = 0;
  for (const char8_t* trace :
       {u8"ウサちゃん起動するんだね\n", u8"OSロード中……第1段階クリア\n",
        u8"OSロード中……第2段階クリア\n", u8"OSロード中……第3段階クリア\n", u8"……OS起動準備完了\n",
        u8"Uniteral Sapression Armer Operation System 起動を確認\n起動フェーズに移行\n",
        u8"メインモニター正常起動\n", u8"……各種モード設定確認\n", u8"……全方位電探起動\n",
        u8"……本体電源チェック\n", u8"……武装電源チェック\n", u8"……各部駆動系及び、伝送系異常なし\n",
        u8"スタンバイモード起動確認......これでいけるね\n"}) {
    const std::size_t found = Position(out, trace, at);
    ASSERT_NE(found, std::string::npos) << Utf8(trace);
    at = found + 1;
  }
  // No trace names a fourth load stage, as LoadStage stops at 3.
  EXPECT_EQ(Position(out, u8"OSロード中……第4段階"), std::string::npos);
}

class OverlaySizeTest : public OverlayTest,
                        public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(OverlaySizeTest, StartUpCompletesAtSmallerSizes) {
  // Each size runs the same start-up with no fixed pass count, only a lower bound of 200 and the
  // limit of 400.
  const auto [width, height] = GetParam();
  StartEffects(width, height);
  WriteOverlayImages();
  ResetBattleOverlay();
  Run("@@armerOn");
  const int passes = PassesUntilStarted(400);
  EXPECT_GT(passes, 200);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(ScreenEffect, 0);
  EXPECT_EQ(usaArmer.LoadStage, 3);
  EXPECT_GT(usaArmer.FrameReveal, width) << "the frame opened over the whole screen";
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlaySizeTest,
                         testing::Values(std::pair{1280, 720}, std::pair{960, 540}));

TEST_F(OverlayTest, MissingImagesStillRunTheWholeStartUp) {
  StartEffects();
  ResetBattleOverlay();
  Run("@@armerOn");
  // Without any image files written the timing is unchanged: completion still comes at pass 265.
  EXPECT_EQ(PassesUntilStarted(300), 265);
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(OverlayTest, FinishedBootDrawsEveryPanelOpenWithoutStartUpTraces) {
  StartEffects();
  WriteOverlayImages();
  BootedOverlay();
  // Empties the journal of draws made so far, so the next take holds only this pass's draws.
  TakeJournal();
  testing::internal::CaptureStdout();
  Pass();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<std::string> journal = TakeJournal();
  EXPECT_EQ(out.find(Utf8(u8"起動")), std::string::npos) << out;
  EXPECT_EQ(out.find(Utf8(u8"チェック")), std::string::npos) << out;
  EXPECT_EQ(CountDraws(journal, "BlitImagePivoted"), 0) << "the ring belongs to the first phase";
  // Each panel with its clip fully open (the reveals take one step past their limits).
  const struct {
    const char* what;
    std::string draw;
  } panels[] = {
      {"monitor", "0 770 1920 1090 "},         {"standby lamp", "757 59 879 87 "},
      {"suppression lamp", "899 59 1021 87 "}, {"high-fration lamp", "1041 59 1163 87 "},
      {"ECM lamp", "190 212 358 369 "},        {"radar", "28 282 430 564 "},
      {"body gauge", "60 80 390 136 "},        {"cartridge gauge", "60 136 390 192 "},
      {"battle frame", "0 0 1920 1080 "},
  };
  for (const auto& panel : panels) {
    EXPECT_EQ(CountDraws(journal, "BlitImageStretched", panel.draw), 1) << panel.what;
  }
  // Two clip rectangles are checked apart from the draw rectangles. One draw is clipped to the
  // gauge area. Two draws share the larger clip 28,212,456,776, which contains both the ECM lamp's
  // and the radar's rectangles.
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "clip=60,136,406,192"), 1);
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "clip=28,212,456,776"), 2);

  // With the message window hidden the monitor is no longer drawn, while the gauges still are.
  HideWindow();
  Pass();
  const std::vector<std::string> hidden = TakeJournal();
  EXPECT_EQ(CountDraws(hidden, "BlitImageStretched", "0 770 1920 1090 "), 0);
  EXPECT_EQ(CountDraws(hidden, "BlitImageStretched", "60 136 390 192 "), 1);
}

TEST_F(OverlayTest, ZoomWindowEndsOnlyItsOwnWaitOnceWhenOpen) {
  StartEffects();
  WriteOverlayImages();
  SolidBackground(0, 200, 0);
  BootedOverlay();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("@@zoomWin,100,100,400,300"), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"遠くを見たいのかい\n仕方ないね、ズームするよ\n"));
  // The tag records the request as written after the command, and the captured image takes the
  // requested 400x300 size.
  EXPECT_STREQ(usaArmer.ZoomTag, "pointed,100,100,400,300");
  EXPECT_EQ(usaArmer.ZoomRect.w, 400);
  int w = 0, h = 0;
  ASSERT_EQ(QueryImageSize(usaArmer.ZoomImage, &w, &h), 0);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(WaitFlag, 1);
  // The window widens by 25 each pass and holds the wait through pass 11; the wait ends in pass
  // 12.
  for (int pass = 1; pass <= 11; ++pass) {
    Pass();
    EXPECT_EQ(usaArmer.ZoomWidth, 25 * pass);
    EXPECT_EQ(WaitFlag, 1) << pass;
  }
  Pass();
  EXPECT_EQ(WaitFlag, 0) << "open in pass 12";

  // Another effect's wait is not cut short by the open window.
  Run("@@blood");
  for (int pass = 1; pass < 110; ++pass) Pass();
  EXPECT_EQ(WaitFlag, 1);
  Pass();
  EXPECT_EQ(WaitFlag, 0);

  // Closed and opened again, the window grows from nothing.
  Run("@@zoomWin,off");
  Run("@@zoomWin,0,0,960,540");
  EXPECT_EQ(usaArmer.ZoomWidth, 0);
  Pass();
  EXPECT_EQ(usaArmer.ZoomWidth, 25);
}

TEST_F(OverlayTest, ZoomCaptureShowsTheStageWithoutSteppingIt) {
  StartEffects();
  WriteOverlayImages();
  SolidBackground(0, 200, 0);
  Image("./chara/girl.png", 100, 200);
  ASSERT_EQ(RegisterImage(3, "./chara/girl.png"), 0);
  // The slot is mid fade-in at brightness 100; the capture must leave both as they are.
  ASSERT_EQ(ShowOnStage(3, 3, 700, 100, kEntryFadeIn), 0);
  SetSlotBright(3, 100);
  BootedOverlay();
  OpenZoomWindow(0, 0, 200, 100);
  EXPECT_EQ(Slot(3).bright, 100);
  EXPECT_EQ(Slot(3).mode, kSlotFadeIn);
  // Drawing the zoom image at the origin and reading a point inside its 200x100 area shows the
  // captured green background.
  ClearTarget(0);
  BlitImage(0, 0, usaArmer.ZoomImage, 0);
  PresentFrame();
  EXPECT_TRUE(Near(PixelAt(50, 50), {0, 200, 0})) << PixelAt(50, 50);
}

// A load reopens the window without a wait; the picture comes from the stage its first pass drew.
TEST_F(OverlayTest, ReopenedZoomWindowTakesItsPictureInTheFirstPass) {
  StartEffects();
  WriteOverlayImages();
  BootedOverlay();
  // Reopening, as a load does, marks the window open with its tag but holds no wait and takes no
  // picture yet.
  ReopenZoomWindow(0, 0, 200, 100);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(usaArmer.ZoomOpen, 1);
  EXPECT_STREQ(usaArmer.ZoomTag, "pointed,0,0,200,100");
  SolidBackground(0, 200, 0);  // the stage stands after the window was reopened
  Pass();
  // The first pass both widens the window by 25 and captures the stage as it now stands.
  EXPECT_EQ(usaArmer.ZoomWidth, 25);
  ClearTarget(0);
  BlitImage(0, 0, usaArmer.ZoomImage, 0);
  PresentFrame();
  EXPECT_TRUE(Near(PixelAt(50, 50), {0, 200, 0})) << PixelAt(50, 50);
}

TEST_F(OverlayTest, ZoomWindowWaitsOnlyWhereTheOverlayIsDrawn) {
  StartEffects();
  ResetBattleOverlay();
  OpenZoomWindow(0, 0, 100, 100);
  EXPECT_EQ(WaitFlag, 0) << "overlay off";
  // Only a booted overlay seen from viewpoint 3 makes the opening hold the wait.
  BootedOverlay();
  SetViewpoint(1);
  OpenZoomWindow(0, 0, 100, 100);
  EXPECT_EQ(WaitFlag, 0) << "another viewpoint";
  SetViewpoint(3);
  OpenZoomWindow(0, 0, 100, 100);
  EXPECT_EQ(WaitFlag, 1);
  Run("@@zoomWin,off");
  EXPECT_EQ(WaitFlag, 0) << "a closed window never opens, so its wait goes with it";
}

TEST_F(OverlayTest, CommunicationWindowOpensOnceAndHoldsNoWait) {
  StartEffects();
  WriteOverlayImages();
  Image("./06/one.png", 20, 20);
  Image("./06/two.png", 20, 20);
  BootedOverlay();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("@@comWindow,./06/one.png"), 0);
  // The first handle is kept to check that the replacement releases it.
  const KitHandle first = usaArmer.CommImage;
  EXPECT_EQ(Run("@@comWindow,./06/two.png"), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string opening = Utf8(u8"通信が入ったね");
  EXPECT_EQ(out.find(opening), out.rfind(opening)) << "one opening trace";
  EXPECT_STREQ(usaArmer.CommImageName, "./06/two.png");
  EXPECT_FALSE(IsLoaded(first)) << "the replaced picture is released";
  // A blink holds the wait before the passes, so a WaitFlag still at 1 afterwards shows that the
  // window neither took nor released a wait.
  HoldWait(WaitHolder::kBlink);
  for (int pass = 1; pass <= 11; ++pass) {
    Pass();
    EXPECT_EQ(usaArmer.CommWidth, 16 * pass);
  }
  Pass();
  EXPECT_EQ(usaArmer.CommWidth, 169);
  EXPECT_EQ(WaitFlag, 1);

  png_fixture::WriteDamagedPng("./06/damaged.png", 20, 20);
  // A file that is absent and one that fails to decode both end in the same trace and leave no
  // picture handle.
  for (const char* line : {"@@comWindow,./06/missing.png", "@@comWindow,./06/damaged.png"}) {
    SCOPED_TRACE(line);
    testing::internal::CaptureStdout();
    Run(line);
    EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"知らない人からの通信だね"));
    EXPECT_EQ(usaArmer.CommImage, -1) << "no NoData.jpg in this tree";
  }
}

TEST_F(OverlayTest, AlertPulsesInStepsOfFive) {
  StartEffects();
  WriteOverlayImages();
  BootedOverlay();
  Run("@@usaAlart,on");
  // One pass per value: up from 5 to 255 in steps of 5 (51 passes), down from 250 to 0 (51 more),
  // then 5 and 10 again, so both turning points are checked.
  std::vector<int> expected;
  for (int a = 5; a <= 255; a += 5) expected.push_back(a);
  for (int a = 250; a >= 0; a -= 5) expected.push_back(a);
  expected.insert(expected.end(), {5, 10});
  for (std::size_t pass = 0; pass < expected.size(); ++pass) {
    Pass();
    // ASSERT stops at the first wrong pass so the failure names it.
    ASSERT_EQ(usaArmer.AlertAlpha, expected[pass]) << "pass " << pass + 1;
  }
}

TEST_F(OverlayTest, HiddenOverlayGivesUpItsStartUpWait) {
  StartEffects();
  ResetBattleOverlay();
  Run("@@armerOn");
  // Ten passes into the start-up the view moves to viewpoint 1, where the overlay is not drawn.
  Passes(10);
  Run("@@chView,1");
  testing::internal::CaptureStdout();
  Pass();
  // The next pass leaves a trace and drops the start-up's wait.
  EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"ウサちゃんが見えないから"));
  EXPECT_EQ(WaitFlag, 0);
  const int stage = usaArmer.LoadStage;
  Passes(30);
  EXPECT_EQ(usaArmer.LoadStage, stage) << "nothing advances while hidden";
  // Back at viewpoint 3 the start-up picks up again and completes within 300 passes.
  SetViewpoint(3);
  EXPECT_GT(PassesUntilStarted(300), 0);
}

TEST_F(OverlayTest, SwitchingOnAgainCompletesAtOnce) {
  StartEffects(960, 540);
  WriteOverlayImages();
  ResetBattleOverlay();
  Run("@@armerOn");
  ASSERT_GT(PassesUntilStarted(400), 0);
  for (const char* before : {"@@armerOff", ""}) {  // off and on again, and on twice in a row
    // The empty string skips the off command, so the second round switches on while the overlay is
    // already on.
    if (*before) Run(before);
    Run("@@armerOn");
    EXPECT_EQ(WaitFlag, 1) << before;
    EXPECT_EQ(usaArmer.StandbyLamp, usaArmer.StandbyOffImage);
    // Once started, a new switch-on holds the wait and shows the lamp off for just one pass; that
    // pass completes the start-up, ends the effect and turns the lamp on.
    EXPECT_EQ(PassesUntilStarted(5), 1) << before;
    EXPECT_EQ(WaitFlag, 0);
    EXPECT_EQ(ScreenEffect, 0);
    EXPECT_EQ(usaArmer.StandbyLamp, usaArmer.StandbyOnImage);
  }
}

TEST_F(OverlayTest, WhiteCircleIsCutOutOfTheCutIn) {
  StartEffects();
  WriteOverlayImages();
  // A solid red 64x36 cut-in over a green background: green showing through marks where the white
  // circle has cut the cut-in away.
  png_fixture::WriteSolidPng("./06/cutIn_boot.png", 64, 36, 220, 0, 0);
  WriteDiscPng("./back/whiteCircle2.png", 64);
  // Images drawn over the cut-in are removed, so the pixel reads see only cut-in and background.
  for (const char* covering : {"./back/blasckFilter.png", "./06/battleUI_normalMode.png",
                               "./06/centerMess.png", "./06/circleGraph.png"}) {
    std::filesystem::remove(covering);
  }
  SolidBackground(0, 200, 0);
  ResetBattleOverlay();
  LoadBattleOverlayImages();
  // A copy of the loaded overlay, with its load and centre message marked finished, is put in
  // place so the next pass is the circle's first.
  BattleOverlay loading = usaArmer;
  loading.LoadStage = 3;
  loading.CentreReveal = 1920;
  fixture::PutOverlay(loading, true);
  SetViewpoint(3);

  Pass();  // the circle reaches 192 and 108 px beyond the edges
  // After one pass the circle's centre shows green and the corners still show red.
  EXPECT_TRUE(Near(PixelAt(960, 540), {0, 200, 0})) << "centre " << PixelAt(960, 540);
  EXPECT_TRUE(Near(PixelAt(8, 8), {220, 0, 0})) << "corner " << PixelAt(8, 8);
  EXPECT_TRUE(Near(PixelAt(1911, 1071), {220, 0, 0})) << "corner " << PixelAt(1911, 1071);
  // On the ellipse's axes, just inside the screen edge.
  EXPECT_TRUE(Near(PixelAt(960, 4), {0, 200, 0})) << PixelAt(960, 4);

  Passes(99);  // grown to ten screens: nothing of the cut-in is left
  EXPECT_EQ(usaArmer.CircleGrowX, 19200);
  // With the circle at full size the corner shows green as well.
  EXPECT_TRUE(Near(PixelAt(8, 8), {0, 200, 0})) << PixelAt(8, 8);
}

TEST_F(OverlayTest, ResetReleasesTheOverlayImagesOnce) {
  StartEffects();
  WriteOverlayImages();
  Image("./06/rader1enemy.png", 8, 8);
  Image("./06/com.png", 8, 8);
  ResetBattleOverlay();
  LoadBattleOverlayImages();
  // Kept to compare the handles after a second load.
  const BattleOverlay loaded = usaArmer;
  LoadBattleOverlayImages();
  EXPECT_EQ(usaArmer.RingImage, loaded.RingImage) << "loaded once, then reused";
  EXPECT_EQ(usaArmer.BootCanvas, loaded.BootCanvas);
  BootedOverlay();
  Run("@@comWindow,./06/com.png");
  OpenZoomWindow(0, 0, 100, 100);
  // Restoring enemies opens the enemy image, which the reset leaves alone (checked below).
  const std::int32_t tags[5] = {};
  RestoreOverlayEnemies(0, 0, tags);
  const BattleOverlay before = usaArmer;

  ResetBattleOverlay();
  // The reset releases each of these handles, from the start-up set, the lamps, the windows, the
  // alert and the monitor.
  for (KitHandle image :
       {before.WhiteCircle, before.BootCanvas, before.BootCutIn, before.RingImage,
        before.CentreMessage, before.StandbyOnImage, before.EcmOffImage, before.CommImage,
        before.ZoomImage, before.AlertImage, before.MonitorImage}) {
    EXPECT_FALSE(IsLoaded(image)) << image;
  }
  EXPECT_EQ(usaArmer.StandbyLamp, -1);
  EXPECT_EQ(usaArmer.CommImage, -1);
  EXPECT_EQ(usaArmer.ZoomImage, -1);
  EXPECT_TRUE(IsLoaded(before.EnemyImage));
  EXPECT_EQ(usaArmer.EnemyImage, before.EnemyImage);
  EXPECT_EQ(BlackFilter, -1) << "let go with the rest of the start-up";
  // The reset also puts the counters back: the start-up layer at 255, the alert step at 5, and the
  // flags, the active mark and the wait cleared.
  EXPECT_EQ(usaArmer.BootAlpha, 255);
  EXPECT_EQ(AlertStep, 5);
  EXPECT_EQ(usaArmer.BootDone + usaArmer.StartupComplete + usaArmer.CommOpen + usaArmer.ZoomOpen,
            0);
  EXPECT_EQ(OverlayActive, 0);
  EXPECT_EQ(WaitFlag, 0);

  // A load after a reset opens the images afresh, with the standby lamp off.
  LoadBattleOverlayImages();
  EXPECT_TRUE(IsLoaded(usaArmer.StandbyLamp));
  EXPECT_EQ(usaArmer.StandbyLamp, usaArmer.StandbyOffImage);
}

// The overlay's pictures are opened when it switches on, not with every scene; the start-up's
// own go once its first phase is over (or a loaded save skips it), the rest when it switches off,
// the windows' pictures staying with the windows.
TEST_F(OverlayTest, PicturesAreHeldWhileTheOverlayIsOnAndTheStartUpsUntilItsFirstPhaseEnds) {
  StartEffects();
  WriteOverlayImages();
  Image("./06/com.png", 8, 8);
  ResetBattleOverlay();
  ReloadSceneImages();
  EXPECT_FALSE(IsLoaded(usaArmer.BattleFrame)) << "a scene opens none of them";
  EXPECT_FALSE(IsLoaded(BlackFilter));

  // Switching on opens the start-up set, the black filter among them, and the battle frame.
  Run("@@armerOn");
  const BattleOverlay booting = usaArmer;
  const KitHandle filter = BlackFilter;
  const std::vector<KitHandle> startUp = {booting.WhiteCircle,   booting.BootCanvas,
                                          booting.BootCutIn,     booting.RingImage,
                                          booting.CentreMessage, filter};
  for (KitHandle image : startUp) EXPECT_TRUE(IsLoaded(image)) << image;
  EXPECT_TRUE(IsLoaded(booting.BattleFrame));
  int passes = 0;
  // Steps until the first phase ends, checking at every earlier pass that the boot canvas is still
  // held; 300 caps the loop.
  while (!usaArmer.BootDone && passes < 300) {
    Pass();
    ++passes;
    if (!usaArmer.BootDone) {
      ASSERT_TRUE(IsLoaded(booting.BootCanvas)) << passes;
    }
  }
  // 203 is the pass at which the timing test sees the first phase end.
  ASSERT_EQ(passes, 203);
  // The end of the first phase releases the whole start-up set and sets the cut-in and filter
  // handles to -1.
  for (KitHandle image : startUp) EXPECT_FALSE(IsLoaded(image)) << image;
  EXPECT_EQ(usaArmer.BootCutIn, -1);
  EXPECT_EQ(BlackFilter, -1);
  EXPECT_TRUE(IsLoaded(usaArmer.BattleFrame));
  ASSERT_GT(PassesUntilStarted(100), 0);
  EXPECT_FALSE(IsLoaded(usaArmer.AlertImage)) << "opened when the alert first shows";
  Run("@@usaAlart,on");
  Pass();
  const KitHandle alert = usaArmer.AlertImage;
  EXPECT_TRUE(IsLoaded(alert));

  // A new scene while the overlay is on shows its lamps off again and opens no start-up picture.
  ReloadSceneImages();
  EXPECT_EQ(usaArmer.StandbyLamp, usaArmer.StandbyOffImage);
  EXPECT_EQ(usaArmer.BootCutIn, -1);

  Run("@@comWindow,./06/com.png");
  const KitHandle comm = usaArmer.CommImage;
  const KitHandle frame = usaArmer.BattleFrame;
  // Switching off releases the frame, the alert and the lamps.
  Run("@@armerOff");
  EXPECT_FALSE(IsLoaded(frame));
  EXPECT_FALSE(IsLoaded(alert));
  EXPECT_EQ(usaArmer.StandbyOffImage, -1);
  EXPECT_TRUE(IsLoaded(comm)) << "the window keeps its picture";
  // Switching on again opens the frame once more and completes in one pass.
  Run("@@armerOn");
  EXPECT_TRUE(IsLoaded(usaArmer.BattleFrame));
  EXPECT_EQ(usaArmer.BootCutIn, -1) << "started already: no start-up to draw";
  EXPECT_EQ(PassesUntilStarted(5), 1);

  // A loaded save puts the overlay straight into its started state.
  ResetBattleOverlay();
  LoadBattleOverlayImages();
  const KitHandle cutIn = usaArmer.BootCutIn;
  ASSERT_TRUE(IsLoaded(cutIn));
  // Finishing the boot releases the cut-in and the black filter, as the end of the first phase
  // does.
  FinishOverlayBoot();
  EXPECT_FALSE(IsLoaded(cutIn));
  EXPECT_EQ(BlackFilter, -1);
}

// The start-up's second cut-in is opened with the start-up's pictures, once per set, though
// nothing keeps or draws it: its opens are watched on the file system.
TEST_F(OverlayTest, TheSecondCutInOpensOncePerStartUpSet) {
  StartEffects();
  WriteOverlayImages();
  png_fixture::WriteSolidPng("./06/cutIn_boot_alt.png", 8, 8, 0, 0, 0);
  // A non-blocking inotify descriptor that watches open events on the alternative cut-in; the
  // lambda drains what is pending and answers the count.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "./06/cutIn_boot_alt.png", IN_OPEN), 0);
  const auto opens = [watch] {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    // Each read yields whole events; dividing by the header size counts them because a watch on a
    // file itself gives events with no name bytes.
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
      count += static_cast<int>(got / sizeof(inotify_event));
    return count;
  };
  ResetBattleOverlay();
  LoadBattleOverlayImages();
  // The opens of one set become the baseline that a later set must repeat exactly.
  const int perSet = opens();
  EXPECT_GT(perSet, 0);
  EXPECT_EQ(usaArmer.MonitorEnabled, 1);
  LoadBattleOverlayImages();
  EXPECT_EQ(opens(), 0) << "loaded once per set";
  ResetBattleOverlay();
  LoadBattleOverlayImages();
  EXPECT_EQ(opens(), perSet) << "the reset let the set go; a new one opens it again";
  close(watch);
}

}  // namespace
