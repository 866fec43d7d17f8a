#include "game/core/requests.h"

namespace {

SceneResetHandler sceneResetHandler = nullptr;
ResumeSaveHandler resumeSaveHandler = nullptr;
LabelLineHandler labelLineHandler = nullptr;

}  // namespace

void SetTopRequestHandlers(SceneResetHandler sceneReset, ResumeSaveHandler resumeSave,
                           LabelLineHandler labelLine) {
  sceneResetHandler = sceneReset;
  resumeSaveHandler = resumeSave;
  labelLineHandler = labelLine;
}

void RequestSceneReset() {
  if (sceneResetHandler != nullptr) sceneResetHandler();
}

const char* RequestResumeSave() { return resumeSaveHandler != nullptr ? resumeSaveHandler() : ""; }

int RequestLabelLine(const char* label) {
  return labelLineHandler != nullptr ? labelLineHandler(label) : -1;
}
