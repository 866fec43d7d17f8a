/*
 * Keeps the three handlers the top hands over and runs each request through its handler at once;
 * before they are set, a request does nothing.
 */
#include "game/core/requests.h"

namespace {

SceneResetHandler sceneResetHandler = nullptr;
TitleReturnHandler titleReturnHandler = nullptr;
ResumeSaveHandler resumeSaveHandler = nullptr;

}  // namespace

void SetTopRequestHandlers(SceneResetHandler sceneReset, TitleReturnHandler titleReturn,
                           ResumeSaveHandler resumeSave) {
  sceneResetHandler = sceneReset;
  titleReturnHandler = titleReturn;
  resumeSaveHandler = resumeSave;
}

void RequestSceneReset() {
  if (sceneResetHandler != nullptr) sceneResetHandler();
}

void RequestReturnToTitle() {
  if (titleReturnHandler != nullptr) titleReturnHandler();
}

// With no handler set, no record is written and the answer is an empty path.
const char* RequestResumeSave() { return resumeSaveHandler != nullptr ? resumeSaveHandler() : ""; }
