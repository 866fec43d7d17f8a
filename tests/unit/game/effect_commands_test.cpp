// The script commands of the effects, the transitions and the battle overlay: each line's result,
// its trace and the state it leaves, bad and missing tokens included. Every row starts from a
// fresh scene.
#include <functional>
#include <string>

#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/transitions.h"
#include "game/scene_reset.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/effects_fixture.h"

namespace {

// One row of a table. The script line is run once, and its return value must equal result. The
// optional setup runs before the line and the optional check after it.
struct CommandCase {
  const char* line;
  int result;
  const char8_t* trace;  // a text the output holds; u8"" for no output at all; nullptr: unchecked
  std::function<void()> setup;
  std::function<void()> check;
};

// A const reference to the usaArmer global, so every check reads the overlay state the command
// just left behind.
const BattleOverlay& u = usaArmer;

class EffectCommandsTest : public EffectsFixture {
 protected:
  // Only com.png, zoom.png and cutin.png are written here besides the overlay set. The zoom case
  // naming ./06/none.png therefore finds no file.
  void SetUp() override {
    StartEffects();
    WriteOverlayImages();
    Image("./06/com.png", 8, 8);
    Image("./06/zoom.png", 8, 8);
    Image("./back/cutin.png", 8, 8);
  }

  // Rows run in order, each after ResetScene, with the overlay images reloaded and the viewpoint
  // at 0. One row's state cannot leak into the next.
  void RunCases(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
      SCOPED_TRACE(c.line);
      ResetScene();
      LoadBattleOverlayImages();
      SetViewpoint(0);
      // Setup runs before stdout is captured, so any trace it prints, such as a nested Run, is not
      // part of out.
      if (c.setup) c.setup();
      testing::internal::CaptureStdout();
      const int result = Run(c.line);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(result, c.result);
      // A non-empty trace must appear somewhere in the output, an empty one demands no output at
      // all, and nullptr skips the check.
      if (c.trace && *c.trace) {
        EXPECT_TRUE(OutputHas(out, c.trace)) << out;
      } else if (c.trace) {
        EXPECT_EQ(out, "");
      }
      if (c.check) c.check();
    }
  }
};

TEST_F(EffectCommandsTest, FilterRunBloodAndShoot) {
  RunCases({
      {"@@filter", -1, u8"フィルター指定間違っていないかな？\n", nullptr,
       [] { EXPECT_EQ(ScreenEffect, 0); }},
      {"@@filter,past", 0, u8"振り返ってみよう\n", nullptr,
       [] {
         // A bare "@@filter" returns -1 with a trace. Tokens are matched exactly, so "sepia" and "
         // past" (leading space) fail silently with -1.
         EXPECT_EQ(PastActive, 1);
         EXPECT_EQ(ScreenEffect, 1);
       }},
      {"@@filter,blue", 0, u8"鬱だ、シズメヨウ\n", nullptr,
       [] {
         EXPECT_EQ(BlueActive, 1);
         EXPECT_EQ(ScreenEffect, 8);
       }},
      {"@@filter,UnBlue", 0, u8"もう欝々とした雰囲気はごめんだね\n", [] { StartBlueEffect(); },
       [] {
         EXPECT_EQ(BlueActive, 0);
         EXPECT_EQ(ScreenEffect, 0);
       }},
      {"@@filter,UnBlue", 0, u8"もう欝々とした雰囲気はごめんだね\n", [] { StartScreenEffect(6); },
       [] { EXPECT_EQ(ScreenEffect, 6) << "without a blue tint nothing changes"; }},
      {"@@filter,normal", 0, u8"現在かな\n", [] { StartBlueEffect(), StartPastEffect(); },
       [] {
         // "normal" ends only the past tint: BlueActive stays 1 although ScreenEffect returns to
         // 0.
         EXPECT_EQ(PastActive, 0);
         EXPECT_EQ(BlueActive, 1) << "the blue tint stays";
         EXPECT_EQ(ScreenEffect, 0);
       }},
      {"@@filter,sepia", -1, u8"", nullptr, [] { EXPECT_EQ(ScreenEffect, 0); }},
      {"@@filter, past", -1, u8"", nullptr, [] { EXPECT_EQ(PastActive, 0); }},
      {"@@run", 1, u8"", nullptr,
       [] {
         // Unlike the filter, "@@run" returns 1. It restarts the speed lines at frame 0 and stamps
         // their start time from the clock.
         EXPECT_EQ(RunActive, 1);
         EXPECT_EQ(ScreenEffect, 6);
         EXPECT_EQ(SpeedLineFrame, 0);
         EXPECT_EQ(SpeedLineTime, MillisecondClock());
       }},
      {"@@run,stop", 1, u8"", [] { StartRunEffect(); },
       [] {
         EXPECT_EQ(RunActive, 0);
         EXPECT_EQ(ScreenEffect, 0);
       }},
      {"@@blood", 1, u8"あはは、綺麗だね\n", nullptr,
       [] {
         // Blood starts fully opaque at 255, with the flash rising from 0 in steps of 10.
         EXPECT_EQ(ScreenEffect, 5);
         EXPECT_EQ(BloodAlpha, 255);
         EXPECT_EQ(FlashAlpha, 0);
         EXPECT_EQ(FlashStep, 10);
         EXPECT_EQ(WaitFlag, 1);
       }},
      {"@@shoot,3,200$400", 1, u8"StopTemer 0 = 200\nStopTemer 1 = 400\nあはは、綺麗だね\n",
       nullptr,
       [] {
         // Waits are stored from the top index down, while the trace counts up from 0. For three
         // shots, 200 goes to ShotWaits[2] and 400 to ShotWaits[1], and ShotWaits[0] is left 0.
         EXPECT_EQ(ShotWaits[2], 200);
         EXPECT_EQ(ShotWaits[1], 400);
         EXPECT_EQ(ShotWaits[0], 0);
         EXPECT_EQ(ShotsLeft, 3);
         EXPECT_EQ(ShotSound, -1);
         EXPECT_EQ(ScreenEffect, 7);
         EXPECT_EQ(WaitFlag, 1);
       }},
      {"@@shoot,3,250", 1, u8"StopTemer 1 = 0\n", nullptr,
       [] {
         // With "250" alone the second part is absent, so the trace shows "StopTemer 1 = 0" and
         // ShotWaits[1] gets 0.
         EXPECT_EQ(ShotWaits[2], 250);
         EXPECT_EQ(ShotWaits[1], 0) << "a missing part waits no time";
       }},
      {"@@shoot,8,1$1$1$1$1$1$1", 1, u8"射撃の回数", nullptr,
       [] {
         // Eight shots or -1 shots are refused with a trace, yet the result is still 1 and no
         // effect or wait starts.
         EXPECT_EQ(ScreenEffect, 0);
         EXPECT_EQ(WaitFlag, 0);
       }},
      {"@@shoot,-1,1", 1, u8"射撃の回数", nullptr, [] { EXPECT_EQ(ScreenEffect, 0); }},
      {"@@shoot,2", 1, u8"の引数2が足りない", nullptr, [] { EXPECT_EQ(ScreenEffect, 0); }},
      // One shot or none reads no wait: the list may be left out.
      {"@@shoot,1", 1, u8"あはは、綺麗だね\n", nullptr,
       [] {
         EXPECT_EQ(ShotsLeft, 1);
         EXPECT_EQ(ScreenEffect, 7);
       }},
      {"@@shoot,0", 1, u8"あはは、綺麗だね\n", nullptr, [] { EXPECT_EQ(ShotsLeft, 0); }},
  });
}

TEST_F(EffectCommandsTest, AttackAndTimePassed) {
  RunCases({
      {"@@attack", 1, u8"攻撃エフェクト上手くいくかな？\n",
       [] { StartSlideTransition("./back/cutin.png", 3, 5); },
       [] {
         // A bare "@@attack" over a running slide leaves direction 1, no image and no new sound in
         // the ring. A line missing its third token leaves direction 1 in the same way.
         EXPECT_EQ(SlideDirection, 1);
         EXPECT_EQ(SlideImage, -1);
         EXPECT_EQ(NewestSeRingSound(), 0) << "no sound";
       }},
      {"@@attack,./back/cutin.png", 1, u8"の引数3が足りない", nullptr,
       [] { EXPECT_EQ(SlideDirection, 1); }},
      {"@@attack,./back/cutin.png,3,5", 1, u8"攻撃エフェクト上手くいくかな？\n", nullptr,
       [] {
         // With 5 as the fourth token SlidePasses becomes 50.0, and the path is kept in
         // EffectImage.
         EXPECT_EQ(SlideDirection, 3);
         EXPECT_EQ(SlidePasses, 50.0);
         EXPECT_TRUE(IsLoaded(SlideImage));
         EXPECT_STREQ(EffectImage, "./back/cutin.png");
       }},
      {"@@attack,./back/cutin.png,2,5,./se/swish.ogg", 1, u8"se ./se/swish.ogg を再生してみるよ\n",
       nullptr, [] { EXPECT_EQ(SlideDirection, 2); }},
      {"@@timePassed", 1, u8"時間経過エフェクトをやってみよう\n", nullptr,
       [] {
         // Without a token the next background is the text "null". The circle wipe, the wait and
         // effect 4 start.
         EXPECT_STREQ(CircleNextBackground, "null");
         EXPECT_EQ(CircleWipeActive, 1);
         EXPECT_EQ(WaitFlag, 1);
         EXPECT_EQ(ScreenEffect, 4);
       }},
      {"@@timePassed,./back/evening.png", 1, u8"時間経過エフェクトをやってみよう\n",
       [] { StartScreenEffect(8); },
       [] {
         // The token is stored as the next background exactly as written.
         EXPECT_STREQ(CircleNextBackground, "./back/evening.png");
         EXPECT_EQ(ScreenEffect, 8) << "another effect keeps its value";
       }},
  });
}

TEST_F(EffectCommandsTest, OverlaySwitchEcmAndModes) {
  RunCases({
      {"@@armerOn", 1, u8"ウサちゃん起動するんだね\n", nullptr,
       [] {
         // From viewpoint 0, booting the overlay moves it to 3, sets the wait and effect 2, and
         // shows the speaker "mess".
         EXPECT_EQ(OverlayActive, 1);
         EXPECT_EQ(Viewpoint, 3);
         EXPECT_EQ(WaitFlag, 1);
         EXPECT_EQ(ScreenEffect, 2);
         EXPECT_STREQ(MessageState.shownSpeaker, "mess");
       }},
      {"@@armerOff", 1, nullptr,
       [] {
         // The overlay is fully booted and then replaced by a copy whose circle is still growing,
         // so armerOff must reset CircleGrowX from 50.
         Run("@@armerOn");
         FinishOverlayBoot();
         BattleOverlay growing = usaArmer;
         growing.CircleGrowX = 50;
         fixture::PutOverlay(growing, true);
       },
       [] {
         // Switching off clears the active flag, the wait, the viewpoint and StartupComplete, but
         // keeps BootDone and ScreenEffect.
         EXPECT_EQ(OverlayActive, 0);
         EXPECT_EQ(WaitFlag, 0);
         EXPECT_EQ(Viewpoint, 0);
         EXPECT_EQ(u.StartupComplete, 0);
         EXPECT_EQ(u.BootDone, 1) << "the rest of the start-up is kept";
         EXPECT_EQ(u.CircleGrowX, 0);
         EXPECT_EQ(ScreenEffect, 2) << "left as it was";
       }},
      {"@@ecm", 1, u8"ECMを解除したよ\n", [] { Run("@@ecm,on"); },
       [] {
         // "@@ecm" with no token switches ECM off and returns 1. Both the lamp and the radar panel
         // go to their off images.
         EXPECT_EQ(u.EcmOn, 0);
         EXPECT_EQ(u.EcmLamp, u.EcmOffImage);
         EXPECT_EQ(u.RadarPanel, u.RadarOffImage);
       }},
      {"@@ecm,on", 1, u8"us1.ecmを起動\n専用回線を開くよ\n", nullptr,
       [] {
         EXPECT_EQ(u.EcmOn, 1);
         EXPECT_EQ(u.EcmLamp, u.EcmOnImage);
         EXPECT_EQ(u.RadarPanel, u.RadarOnImage);
       }},
      {"@@ecm,ON", 0, u8"ECMモードの指定がおかしいかもしれないね\n", nullptr,
       [] {
         // Case matters: "ON" is refused with result 0 and a trace, and the lamp stays on its off
         // image.
         EXPECT_EQ(u.EcmOn, 0);
         EXPECT_EQ(u.EcmLamp, u.EcmOffImage);
       }},
      {"@@usaMode", 0, u8"", nullptr, nullptr},
      {"@@usaMode,standBy", 1, u8"", [] { SwitchOverlayMode(OverlayMode::kStandby, true); },
       [] { EXPECT_EQ(u.StandbyLamp, u.StandbyOffImage); }},
      {"@@usaMode,highFration,on", 0, u8"ハイフレーションモードを起動\n限界時間に注意してね\n",
       nullptr,
       [] {
         // In these rows a mode followed by a state token returns 0, while a mode alone returns 1.
         EXPECT_EQ(u.HighFrationOn, 1);
         EXPECT_EQ(u.HighFrationLamp, u.HighFrationOnImage);
       }},
      {"@@usaMode,highFration", 1,
       u8"ハイフレーションモードを終了するよ\nあとでちゃんと整備しなきゃね\n",
       [] { Run("@@usaMode,highFration,on"); },
       [] {
         // A lone "highFration" after it was switched on turns it off again.
         EXPECT_EQ(u.HighFrationOn, 0);
         EXPECT_EQ(u.HighFrationLamp, u.HighFrationOffImage);
       }},
      {"@@usaMode,standBy,on,supression,off", 0, u8"サプレッションモードを終了するよ\n",
       [] { Run("@@usaMode,supression,on"); },
       [] {
         // Mode and state tokens are read in pairs along the line. "standBy,on" changes only the
         // standby lamp, and "supression,off" ends the suppression started in setup.
         EXPECT_EQ(u.StandbyLamp, u.StandbyOnImage);
         EXPECT_EQ(u.StartupComplete, 0) << "the standby pair changes no flag";
         EXPECT_EQ(u.SuppressionOn, 0);
         EXPECT_EQ(u.SuppressionLamp, u.SuppressionOffImage);
       }},
      {"@@usaMode,supression,maybe,on", 0, u8"サプレッションモードの指定がおかしいかもしれないね\n",
       nullptr,
       [] {
         // The bad state "maybe" is traced, and suppression stays off although an "on" follows it.
         EXPECT_EQ(u.SuppressionOn, 0);
         EXPECT_EQ(u.SuppressionLamp, u.SuppressionOffImage);
       }},
      {"@@usaMode,wing,on,supression,on", 0, u8"サプレッションモードを起動\n", nullptr,
       [] { EXPECT_EQ(u.SuppressionOn, 1); }},
      {"@@usaAlart", -1, u8"アラート？何が起きたというのかな......？\n", nullptr,
       [] { EXPECT_EQ(u.AlertOn, 0); }},
      {"@@usaAlart,ON", -1, u8"アラート？何が起きたというのかな......？\n", nullptr,
       [] { EXPECT_EQ(u.AlertOn, 0); }},
      {"@@usaAlart,on", 0, u8"損傷甚大……これ以上はまずいね\n", nullptr,
       [] { EXPECT_EQ(u.AlertOn, 1); }},
      {"@@usaAlart,off", 0, u8"アラート解除、通常状態ってことでいいのかな\n",
       [] { SetOverlayAlert(true); }, [] { EXPECT_EQ(u.AlertOn, 0); }},
  });
}

TEST_F(EffectCommandsTest, CommunicationAndZoomWindows) {
  RunCases({
      {"@@comWindow", -1, u8"誰と通信する気なのかわからないね......\n", nullptr,
       [] { EXPECT_EQ(u.CommOpen, 0); }},
      {"@@comWindow,off", 0, u8"以上、通信終わり......回線を閉じるね\n",
       [] { Run("@@comWindow,./06/com.png"); }, [] { EXPECT_EQ(u.CommOpen, 0); }},
      {"@@comWindow,./06/com.png", 0,
       u8"通信が入ったね\n\t回線を開くよ......無駄話だったら承知しないよ？\n", nullptr,
       [] {
         // The window opens at width 0, with the image name kept and the image loaded.
         EXPECT_EQ(u.CommOpen, 1);
         EXPECT_EQ(u.CommWidth, 0);
         EXPECT_STREQ(u.CommImageName, "./06/com.png");
         EXPECT_TRUE(IsLoaded(u.CommImage));
       }},
      {"@@zoomWin", -1, u8"一体、君はどこを見たいんだい......？\n", nullptr,
       [] { EXPECT_EQ(u.ZoomOpen, 0); }},
      {"@@zoomWin,off", 0, u8"ズームおわり！\n", [] { Run("@@zoomWin,./06/zoom.png"); },
       [] { EXPECT_EQ(u.ZoomOpen, 0); }},
      {"@@zoomWin,./06/zoom.png", 0, u8"遠くを見たいのかい\n仕方ないね、ズームするよ\n", nullptr,
       [] {
         // Opening the zoom window with a file keeps the path as its tag and sets no wait.
         EXPECT_EQ(u.ZoomOpen, 1);
         EXPECT_EQ(u.ZoomWidth, 0);
         EXPECT_STREQ(u.ZoomTag, "./06/zoom.png");
         EXPECT_TRUE(IsLoaded(u.ZoomImage));
         EXPECT_EQ(WaitFlag, 0);
       }},
      {"@@zoomWin,./06/none.png", 0, nullptr, nullptr,
       [] {
         EXPECT_EQ(u.ZoomOpen, 1);
         EXPECT_EQ(u.ZoomImage, -1) << "no stand-in for a zoom picture";
       }},
      {"@@zoomWin,10,20,30", -1, u8"の引数4が足りない", nullptr,
       [] {
         // Three numbers are one short of a rectangle: the result is -1, and the window stays
         // closed with width 0.
         EXPECT_EQ(u.ZoomOpen, 0);
         EXPECT_EQ(u.ZoomRect.w, 0);
       }},
      {"@@zoomWin,10,20,300,200", 0, u8"遠くを見たいのかい\n仕方ないね、ズームするよ\n", nullptr,
       [] {
         // Four numbers make the tag "pointed," followed by the numbers as written. An image is
         // loaded even though no path was given.
         EXPECT_STREQ(u.ZoomTag, "pointed,10,20,300,200");
         EXPECT_EQ(u.ZoomRect.x, 10);
         EXPECT_EQ(u.ZoomRect.y, 20);
         EXPECT_EQ(u.ZoomRect.w, 300);
         EXPECT_EQ(u.ZoomRect.h, 200);
         EXPECT_TRUE(IsLoaded(u.ZoomImage));
       }},
  });
}

}  // namespace
