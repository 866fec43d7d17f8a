#include "game/core/requests.h"

namespace {

SceneResetHandler sceneResetHandler = nullptr;
ResumeSaveHandler resumeSaveHandler = nullptr;

}  // namespace

void SetTopRequestHandlers(SceneResetHandler sceneReset, ResumeSaveHandler resumeSave) {
  sceneResetHandler = sceneReset;
  resumeSaveHandler = resumeSave;
}

void RequestSceneReset() {
  if (sceneResetHandler != nullptr) sceneResetHandler();
}

const char* RequestResumeSave() { return resumeSaveHandler != nullptr ? resumeSaveHandler() : ""; }
