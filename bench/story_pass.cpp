// One pass of the story screen as the main loop runs it at 1920x1080 on the software renderer:
// the story pass, the stage (a background and three character sprites), the message window with
// its frame, buttons and three lines of Japanese text being typed, and the present.
// Goal: under 8 ms per pass.
//
// StagePassesWithChangingBackgrounds runs 240 passes in which the background changes every 6
// passes and the characters come and go, so forty changes load and let go of their pictures;
// the resident set must stay flat over the last 30 changes, once the caches have warmed up and
// the 30-frame life of an undrawn prepared copy has passed (the rss_growth_kb counter; more than
// 16 MB of growth fails the benchmark: a picture kept by each change would be 8 MB a change).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/goal.h"
#include "bench/scratch_run.h"
#include "game/core/game_state.h"
#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/core/text_field.h"
#include "game/scene/stage.h"
#include "game/script/script.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "platform/kit.h"
#include "tests/unit/game/png_fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;

const char* const kMessage =
    "@@message,「こんな夜更けに、どうしてここへ？」と彼女は笑った。"
    "$窓の外では、雨がまだ静かに降り続いている。"
    "$机の上の古い地図を、やわらかな光が照らしていた。";

void WritePictures() {
  using png_fixture::WriteSolidPng;
  WriteSolidPng("back/night.png", 1920, 1080, 20, 30, 60);
  WriteSolidPng("back/day.png", 1920, 1080, 160, 190, 230);
  for (int i = 1; i <= 3; ++i) {
    WriteSolidPng("chara/c" + std::to_string(i) + ".png", 760, 1000, 200, 90 + 40 * i, 80, 255,
                  120);
  }
  WriteSolidPng("01/Window_Message.png", 1920, 320, 10, 10, 40, 200);
  WriteSolidPng("01/Click_Wait.png", 56, 54, 255, 255, 255);
  for (const char* kind : {"Skip", "Load", "Save", "Auto", "Config", "Log", "Return"}) {
    for (const char* state : {"Off", "On", "Over", "Out"}) {
      WriteSolidPng(std::string("01/") + kind + "_" + state + ".png", 186, 40, 90, 90, 120);
    }
  }
}

bool Prepare() {
  folder = scratch_run::EnterNewFolder("story");
  if (folder.empty()) return false;
  WritePictures();
  EnableKitLog(0);
  RecordWindowSize(3, 1920, 1080);
  UpdateScaleFactors();
  SetBackBufferMode(ScreenWidth, ScreenHeight, 32, 60);
  if (StartupKit() != 0) return false;
  SelectTarget(kBackScreen);
  MakeFonts();
  ReloadSceneImages();
  InitMessageWindow();
  HideSpeakerName();
  ShowScreen(kStoryState);
  UnlockInput();
  return true;
}

int Run(const char* line) { return ExecuteScriptLine(line); }

void FullStage(const char* background) {
  Run(background);
  Run("@@chara,40,60,3,3,./chara/c1.png");
  Run("@@chara,580,60,4,4,./chara/c2.png");
  Run("@@chara,1120,60,5,5,./chara/c3.png");
  Run("@@name,彼女");
  Run(kMessage);
}

// The message starts typing again once it is out, so every pass types a character.
void KeepTyping() {
  if (!MessageState.typingDone) return;
  char lines[kMessageLines][kMessageLineSize];
  std::memcpy(lines, MessageState.messageLines, sizeof lines);
  ShowMessage(lines, MessageState.lastLine);
}

void StoryPassFrame() {
  ClearTarget(0);
  ReadPassInput();
  RunStoryPass();
  KeepPassKeys();
  UpdateStage();
  UpdateMessageWindow();
  PresentFrame();
}

void StoryPass(benchmark::State& state) {
  FullStage("@@back,./back/night.png");
  for (int i = 0; i < 30; ++i) StoryPassFrame();  // the fades have run; the stage is full
  bench_goal::TimedPasses(state, 8.0, [] {
    KeepTyping();
    StoryPassFrame();
  });
}
BENCHMARK(StoryPass)->Unit(benchmark::kMillisecond);

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

constexpr int kChangingPasses = 240;
constexpr int kPassesPerBackground = 6;
constexpr int kWarmUpPasses = 60;

void StagePassesWithChangingBackgrounds(benchmark::State& state) {
  const char* const backgrounds[] = {"@@back,./back/night.png", "@@back,./back/day.png"};
  long growth = 0;
  for (auto _ : state) {
    long before = 0;
    for (int pass = 0; pass < kChangingPasses; ++pass) {
      if (pass % kPassesPerBackground == 0)
        FullStage(backgrounds[(pass / kPassesPerBackground) % 2]);
      KeepTyping();
      StoryPassFrame();
      if (pass == kWarmUpPasses) before = ResidentKilobytes();  // after the caches have warmed up
    }
    growth = ResidentKilobytes() - before;
  }
  state.counters["rss_growth_kb"] = static_cast<double>(growth);
  bench_goal::AtMost(state, static_cast<double>(growth) / 1024.0, 16, "MB", "resident growth");
  if (growth > 16 * 1024) state.SkipWithError("memory grows while backgrounds change");
}
BENCHMARK(StagePassesWithChangingBackgrounds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Composing is what is measured: a frame the same as the last would be left as shown.
  setenv("VELQUOR_COMPOSE_EVERY_FRAME", "1", 1);
  setenv("VELQUOR_HEADLESS", "1", 1);
  setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
  return scratch_run::RunAndClean(argc, argv, Prepare, folder);
}
