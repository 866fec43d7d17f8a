// The story's one wait flag on the headless kit: an effect's end clears it whoever set it, so a
// later effect still running no longer holds the story, while a chime that stops and a zoom
// window that opens give up only their own wait.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/core/screen_switch.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/transitions.h"
#include "game/story/message_window.h"
#include "tests/unit/game/effects_fixture.h"

namespace {

class StoryWaitTest : public EffectsFixture {
 protected:
  // A small screen: the passes count the same at every size, and run faster.
  void Start() {
    StartEffects(640, 360);
    WriteOverlayImages();
    png_fixture::WriteSolidPng("./back/blood.png", 32, 18, 120, 0, 0);
    ReloadSceneImages();
    UnlockInput();
    InitMessageWindow();
    FreshScene();
  }

  // A scene with nothing running but a still background.
  static void FreshScene() {
    ResetScene();
    ClearReturnedToTitle();  // the reset leaves the story for the title
    ShowScreen(kStoryState);
    SolidBackground(0, 0, 120);
  }

  static void ScriptLines(std::initializer_list<const char*> lines) {
    ScriptBuffer script;
    for (const char* line : lines) script.lines.Append(line, std::strlen(line));
    script.lineCount = static_cast<int>(lines.size());
    UseLoadedScript(std::move(script));
  }

  // One pass of the main loop in the story screen.
  static void StoryFrame() {
    StepStoryScreen();
    ComposeFrame();
  }

  static bool MessageShown() { return std::strcmp(MessageState.messageLines[0], "next") == 0; }

  // Runs the script until its message shows; answers the frame it showed in (0: never).
  static int FrameTheMessageShows(bool (*effectRunning)(), int& lastRunningFrame) {
    lastRunningFrame = 0;
    for (int frame = 1; frame <= 200; ++frame) {
      StoryFrame();
      if (MessageShown()) return frame;
      if (effectRunning()) lastRunningFrame = frame;
    }
    return 0;
  }
};

bool BackgroundShakes() { return DisplaySlots[0].mode == kSlotShake; }
bool BackgroundBlinks() { return DisplaySlots[0].mode == kSlotBlink; }

TEST_F(StoryWaitTest, AShakeOrBlinkEndingDuringTheBloodLetsTheMessageShow) {
  Start();
  const struct {
    const char* first;
    bool (*running)();
  } cases[] = {
      {"@@quake,s", BackgroundShakes},
      {"@@blink,0,100,false", BackgroundBlinks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    FreshScene();
    ScriptLines({c.first, "@@blood", "@@message,next$emp$emp"});
    int lastRunning = 0;
    const int shown = FrameTheMessageShows(c.running, lastRunning);
    ASSERT_GT(lastRunning, 1) << "the effect ran while the blood held the story";
    const int endFrame = lastRunning + 1;  // the frame's stage pass ends the effect
    EXPECT_EQ(shown, endFrame + 1) << "the next story pass shows the message";
    EXPECT_EQ(ScreenEffect, kEffectBlood) << "the blood still runs";
    EXPECT_EQ(WaitFlag, 0);
  }
}

// An effect that holds the story, started before the effect whose end is tested.
struct HoldingEffect {
  const char* name;
  void (*start)();
  bool (*running)();
  WaitHolder holder;
};

// An end, started after the holding effect and stepped until it is over.
struct EffectEnd {
  const char* name;
  void (*start)();
  void (*step)();
  bool (*over)();
};

int RunLine(const char* line) { return ExecuteScriptLine(line); }

// The overlay on and started at once, as a loaded save leaves it.
void StartedOverlay() {
  RunLine("@@armerOn");
  FinishOverlayBoot();
}

void OnePass() { ComposeFrame(); }  // the frame the main loop composes

const HoldingEffect kBlood = {"blood", [] { RunLine("@@blood"); },
                              [] { return ScreenEffect == kEffectBlood; }, WaitHolder::kFlash};
const HoldingEffect kShooting = {"shooting", [] { RunLine("@@shoot,0"); },
                                 [] { return ScreenEffect == kEffectShooting; },
                                 WaitHolder::kFlash};
const HoldingEffect kWipe = {"wipe", [] { RunLine("@@timePassed"); },
                             [] { return CircleWipeActive != 0; }, WaitHolder::kWipe};
const HoldingEffect kOverlayBoot = {"overlay start-up", [] { RunLine("@@armerOn"); },
                                    [] { return usaArmer.StartupComplete == 0; },
                                    WaitHolder::kOverlayBoot};
const HoldingEffect kZoomWindow = {"zoom window",
                                   [] {
                                     StartedOverlay();
                                     RunLine("@@zoomWin,0,0,960,540");
                                   },
                                   [] { return usaArmer.ZoomWidth < 258; }, WaitHolder::kZoom};
// The chime as a replayed "@@chaim,wait" leaves it held; it ends only when asked whether it plays.
const HoldingEffect kChime = {"chime", [] { HoldWait(WaitHolder::kChime); }, [] { return true; },
                              WaitHolder::kChime};

const EffectEnd kShakeEnd = {"the shake's end", [] { RunLine("@@quake,s"); }, OnePass,
                             [] { return DisplaySlots[0].mode != kSlotShake; }};
const EffectEnd kBlinkEnd = {"the blink's end", [] { RunLine("@@blink,0,100,false"); }, OnePass,
                             [] { return DisplaySlots[0].mode != kSlotBlink; }};
const EffectEnd kBloodEnd = {"the blood's end", kBlood.start, OnePass,
                             [] { return ScreenEffect != kEffectBlood; }};
const EffectEnd kShootingEnd = {"the shooting's end", kShooting.start, OnePass,
                                [] { return ScreenEffect != kEffectShooting; }};
const EffectEnd kWipeEnd = {"the wipe's end", kWipe.start, OnePass,
                            [] { return CircleWipeActive == 0; }};
const EffectEnd kOverlayBootEnd = {"the start-up's end", kOverlayBoot.start, OnePass,
                                   [] { return usaArmer.StartupComplete != 0; }};
const EffectEnd kOverlayReset = {"the overlay's reset", [] {}, [] { ResetBattleOverlay(); },
                                 [] { return true; }};
const EffectEnd kChimeStops = {"the chime's stop", kChime.start, [] { StoryIsWaiting(); },
                               [] { return !WaitIsHeld(WaitHolder::kChime); }};
const EffectEnd kZoomOpens = {"the zoom window's opening", kZoomWindow.start, OnePass,
                              [] { return !WaitIsHeld(WaitHolder::kZoom); }};

TEST_F(StoryWaitTest, EachEndReleasesEveryWaitButTheChimeAndTheZoomWindowOnlyTheirOwn) {
  Start();
  const struct {
    const EffectEnd& end;
    const HoldingEffect& holding;
    bool releasesEvery;
  } cases[] = {
      {kShakeEnd, kBlood, true},          {kShakeEnd, kShooting, true},
      {kShakeEnd, kWipe, true},           {kShakeEnd, kOverlayBoot, true},
      {kShakeEnd, kZoomWindow, true},     {kShakeEnd, kChime, true},
      {kBlinkEnd, kBlood, true},          {kBlinkEnd, kShooting, true},
      {kBlinkEnd, kWipe, true},           {kBlinkEnd, kOverlayBoot, true},
      {kBlinkEnd, kZoomWindow, true},     {kBlinkEnd, kChime, true},
      {kBloodEnd, kWipe, true},           {kBloodEnd, kOverlayBoot, true},
      {kBloodEnd, kChime, true},          {kShootingEnd, kWipe, true},
      {kShootingEnd, kOverlayBoot, true}, {kShootingEnd, kChime, true},
      {kWipeEnd, kOverlayBoot, true},     {kWipeEnd, kChime, true},
      {kOverlayBootEnd, kChime, true},    {kOverlayReset, kBlood, true},
      {kOverlayReset, kWipe, true},       {kOverlayReset, kChime, true},
      {kChimeStops, kBlood, false},       {kChimeStops, kWipe, false},
      {kChimeStops, kOverlayBoot, false}, {kZoomOpens, kWipe, false},
      {kZoomOpens, kChime, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.end.name) + " while the " + c.holding.name + " holds the story");
    FreshScene();
    c.holding.start();
    c.end.start();
    int steps = 0;
    do {
      ASSERT_TRUE(WaitIsHeld(c.holding.holder)) << "held until the end, step " << steps;
      c.end.step();
    } while (!c.end.over() && ++steps < 400);
    ASSERT_TRUE(c.end.over());
    ASSERT_TRUE(c.holding.running()) << "the holding effect outlasts the end";
    EXPECT_EQ(WaitIsHeld(c.holding.holder), !c.releasesEvery);
    EXPECT_EQ(WaitFlag, c.releasesEvery ? 0 : 1);
  }
}

}  // namespace
