// The scene reset: back to the title with an empty stage, no effects, an empty message, no
// choice, no backlog, no music and the battle overlay put back.
#include "game/core/core.h"
#include "game/core/screen_switch.h"
#include "game/saves/saves.h"
#include "game/scene/scene.h"
#include "game/scene_reset.h"
#include "game/script/script.h"
#include "game/story/story.h"

void ResetScene() {
  SetReturnScreen(ScreenState);
  ShowScreen(kTitleState);
  MarkReturnedToTitle();
  ClearStageAndEffects();
  EndSkip();
  InitMessageWindow();
  EndAuto();
  UnhideWindow();
  ReleaseEveryWait();
  EndCentreModes();
  StopSlideTransition();
  ClearChoice();
  if (NewestBacklogEntry()) ClearBacklog();
  HaltSound(BgmHandle);
  ClearClickWaitUnlessHeld();  // every wait was released above
  ResetBattleOverlay();
  SetBlendState(0, 0);
  SetColourScale(255, 255, 255);
}

// The scene reset serves the player's way back too: it shows the title, and only the effect
// sounds and the blend the title draws with are the player's own.
void ReturnToTitle() {
  ResetScene();
  ReleaseSeRing();
  SetBlendState(0, 255);
}

void ConnectTopRequests() {
  SetTopRequestHandlers(&ResetScene, &ReturnToTitle, [] {
    SaveToSlot(kResumeSlotId);
    return static_cast<const char*>(ResumeRecord.scriptPath);
  });
}
