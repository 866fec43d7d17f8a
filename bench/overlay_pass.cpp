// The battle overlay at 1920x1080 on the software renderer.
//
// OverlayPass/0: one pass of the main loop's frame with the overlay fully open over a full-screen
// stage (battle frame, main monitor, mode lamps, radar with its ECM lamp, both gauges) and the
// zoom window showing a rectangle of the stage. Goal: under 8.3 ms per pass (half a 60 Hz frame).
// OverlayPass/1: the same with the communication window and the pulsing alert as well, whose
// full-screen picture is drawn at a new alpha in every pass. Goal: the same.
//
// OverlayStartAndReset: the overlay switched on (its images loaded, a zoom captured), one pass,
// and reset (its images released), over and over. The resident memory before and after a hundred
// rounds is reported; it should stay flat (goal: at most 1 MB of growth).
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/goal.h"
#include "bench/scratch_run.h"
#include "game/core/game_state.h"
#include "game/core/screen_switch.h"
#include "game/core/settings.h"
#include "game/program.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/scene_fixture.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/story/window_buttons.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  const char* path;
  int width, height;
  bool translucent;  // glass panels and full-screen layers keep an alpha channel
};

// The overlay's pictures at the sizes the game stretches them to, and a stage background.
const Picture kPictures[] = {
    {"./back/stage.png", 1920, 1080, false},
    {"./06/cutIn_boot.png", 1920, 1080, false},
    {"./back/whiteCircle2.png", 1024, 1024, true},
    {"./06/centerMess.png", 1920, 1080, true},
    {"./06/circleGraph.png", 500, 500, true},
    {"./06/battleUI_normalMode.png", 1920, 1080, true},
    {"06/messageWindow3.png", 1920, 320, true},
    {"./06/armorBattery_100per.png", 330, 56, true},
    {"./06/CartridgeBattery_100per.png", 330, 56, true},
    {"./06/stndbyMode_off.png", 122, 28, false},
    {"./06/stndbyMode_on.png", 122, 28, false},
    {"./06/suppressionMode_off.png", 122, 28, false},
    {"./06/suppressionMode_on.png", 122, 28, false},
    {"./06/highFmode_off.png", 122, 28, false},
    {"./06/highFmode_on.png", 122, 28, false},
    {"./06/raderEoff.png", 402, 282, true},
    {"./06/raderEon.png", 402, 282, true},
    {"./06/ECM_off.png", 168, 157, true},
    {"./06/ECM_on.png", 168, 157, true},
    {"./06/comWin.png", 338, 314, true},
    {"./06/com_haruna.png", 338, 314, false},
    {"./06/zoomWindow.png", 478, 477, true},
    {"./06/alert_danger.png", 1920, 1080, true},
    {"./back/blasckFilter.png", 1920, 1080, true},
};

fs::path folder;

void WritePicture(const Picture& picture) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(surface->pixels) +
                                          y * surface->pitch);
    for (int x = 0; x < picture.width; ++x) {
      const Uint32 alpha =
          picture.translucent ? static_cast<Uint32>(((x / 8 + y / 8) % 4) * 60) : 255;
      row[x] = alpha << 24 | static_cast<Uint32>(x * 255 / picture.width) << 16 |
               static_cast<Uint32>(y * 255 / picture.height) << 8 | ((x ^ y) & 0xFF);
    }
  }
  fs::create_directories((folder / picture.path).parent_path());
  IMG_SavePNG(surface, (folder / picture.path).c_str());
  SDL_FreeSurface(surface);
}

bool Prepare() {
  folder = scratch_run::EnterNewFolder("overlay");
  if (folder.empty()) return false;
  for (const Picture& picture : kPictures) WritePicture(picture);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  EnableKitLog(0);
  NoteBackBufferSize(1920, 1080);
  SetBackBufferMode(ScreenWidth, ScreenHeight, 32, 60);
  if (StartupKit() != 0) return false;
  SetSamplingMode(1);
  SelectTarget(kBackScreen);
  SetFrameDelay(0);  // the pass itself, without its sleep
  ShowScreen(kStoryState);
  SetOpacityLevel(10);
  if (RegisterImage(1, "./back/stage.png") != 0) return false;
  ShowOnStage(1, 1, 0, 0, kEntryKeepMode);
  ShowSlotAtOnce(1);
  return true;
}

// The overlay on and fully open, as a loaded save shows it, with the zoom window; with
// everything, the communication window and the alert too.
void OpenOverlay(bool everything) {
  ResetBattleOverlay();
  LoadBattleOverlayImages();
  fixture::PutOverlay(usaArmer, true);
  SetViewpoint(3);
  FinishOverlayBoot();
  OpenZoomWindow(700, 300, 520, 400);
  if (!everything) return;
  ShowCommImage("./06/com_haruna.png");
  SetOverlayAlert(true);
}

void Pass() {
  ClearTarget(0);
  ComposeFrame();
}

void OverlayPass(benchmark::State& state) {
  const bool everything = state.range(0) != 0;
  OpenOverlay(everything);
  for (int i = 0; i < 12; ++i) Pass();  // the windows open fully
  bench_goal::TimedPasses(
      state, 8.3, Pass,
      everything ? "1920x1080, overlay, both windows, alert" : "1920x1080, overlay, zoom window");
}
BENCHMARK(OverlayPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void OneStartAndReset() {
  OpenOverlay(true);
  Pass();
  ResetBattleOverlay();
}

void OverlayStartAndReset(benchmark::State& state) {
  for (int i = 0; i < 10; ++i) OneStartAndReset();  // caches and pools reach their size
  const long before = ResidentKilobytes();
  for (int i = 0; i < 100; ++i) OneStartAndReset();
  const long after = ResidentKilobytes();
  for (auto _ : state) OneStartAndReset();
  state.counters["rss_before_kb"] = static_cast<double>(before);
  state.counters["rss_growth_kb_per_100"] = static_cast<double>(after - before);
  bench_goal::AtMost(state, static_cast<double>(after - before), 1024, "KB",
                     "resident growth over 100 rounds");
}
BENCHMARK(OverlayStartAndReset)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // Composing is what is measured: a frame the same as the last would be left as shown.
  setenv("VELQUOR_COMPOSE_EVERY_FRAME", "1", 1);
  setenv("VELQUOR_HEADLESS", "1", 1);
  return scratch_run::RunAndClean(argc, argv, Prepare, folder);
}
