// The scene reset: back to the title with an empty stage, no effects, an empty message, no
// choice, no backlog, no music and the battle overlay put back.
#include "game/core/core.h"
#include "game/saves/saves.h"
#include "game/scene/scene.h"
#include "game/scene_reset.h"
#include "game/script/script.h"
#include "game/story/story.h"

void ResetScene() {
  ReturnScreen = ScreenState;
  ShowScreen(kTitleState);
  ReturnedToTitle = 1;
  ClearStageAndEffects();
  SkipActive = 0;
  InitMessageWindow();
  AutoActive = 0;
  WindowHidden = 0;
  ReleaseEveryWait();
  MessageState.centreMode = 0;
  MessageState.whiteCentreMode = 0;
  SlideDirection = 1;
  ClearChoice();
  if (BacklogHead) ClearBacklog();
  HaltSound(BgmHandle);
  if (!PointerInTopLeftStrip()) ClickWait = 0;
  ResetBattleOverlay();
  SetBlendState(0, 0);
  SetColourScale(255, 255, 255);
}

void ConnectTopRequests() {
  SetTopRequestHandlers(
      &ResetScene,
      [] {
        SaveToSlot(kResumeSlotId);
        return static_cast<const char*>(ResumeRecord.scriptPath);
      },
      [](const char* label) { return FindScriptLabel(label, TheScriptBuffer); });
}
