// velquor beside ONScripter, another engine of the same kind (Debian's onscripter package), each
// playing the start of the demo's first script on one X server as a player plays it. One Xvfb at
// 3840x2160x24 with openbox is started for the whole run and every program is started directly
// on it (DISPLAY set, SDL_AUDIODRIVER=dummy so both decode their music without a device,
// LIBGL_ALWAYS_SOFTWARE=1). velquor runs on a fresh copy of the build's demo tree with the
// window-size question answered No (a 1280x720 window) or Yes (full screen), its renderer its own
// choice; ONScripter runs a folder that beside_onscripter_folder.py makes once per run from the
// same tree: the demo's title pictures, workshop background, message window, morning music,
// font and lines (see there).
//
// Every run: the pointer waits in the screen's corner; the program is started; in the window,
// the time from the fork to the first moment its window shows the title (a few flat points of
// the title, read from the screen every 2 ms, all within 24 of their colour) is the first
// picture. Then the pointer clicks as a player's would (XTest) at fixed times after the start:
// the title at 3 s (velquor's start button, the middle of ONScripter's picture), the first line
// at 6 s, which starts the music and the 330 ms cross-fade to the workshop with the next line
// typed, then six messages at 15 to 20 s in the middle of the picture. From /proc: the fade, the
// CPU-seconds of the second after its click; the idle click wait, CPU from 9 to 14 s; RSS, PSS
// and threads at 14 s; the six advances, CPU from the first click to a second after the last.
// Each program runs in the window, then in 3840x2160 full screen (ONScripter --fullscreen draws
// its 1280x720 unscaled in the middle), for the six advances there.
//
// Rounds alternate the programs (velquor, ONScripter, ONScripter, velquor, ...); 5 rounds, or
// BENCH_BESIDE_ROUNDS=N in the environment (as scripts/run-benchmarks passes it) or --rounds=N on
// the command line. Printed: a table of both programs' medians [min-max], and one benchmark line
// per goal, velquor's median against ONScripter's times the goal's factor: first picture no later,
// six advances in the window no more CPU, in full screen no more than twice ONScripter's window
// figure, RSS no more and PSS at most 0.8 of it, the idle click wait and the fade no more CPU.
// A goal missed is reported (MISSES), never a failure.
//
// Needs Xvfb, openbox and onscripter (scripts/install-deps bench) and the demo tree (the
// demo_tree target); without one it says which and exits with status 77, which
// scripts/run-benchmarks reports as left out, not as a failure.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/program_run.h"
#include "bench/x_display.h"

namespace {

namespace fs = std::filesystem;
using bench_goal::MonotonicSeconds;

constexpr int kScreenWidth = 3840;
constexpr int kScreenHeight = 2160;
constexpr int kDefaultRounds = 5;
constexpr int kColourTolerance = 24;
constexpr double kTitleTimeout = 20;
// Seconds after the start.
constexpr double kPointAhead = 0.3;  // the pointer comes to a click's place this much earlier
constexpr double kTitleClick = 3;
constexpr double kFadeClick = 6;
constexpr double kFadeSpan = 1;
constexpr double kIdleFrom = 9;
constexpr double kIdleTo = 14;
constexpr double kFirstAdvance = 15;
constexpr int kAdvances = 6;  // one a second, measured until a second after the last

const char* const kOnscripter = "/usr/games/onscripter";
const char* const kFolderScript = BENCH_SOURCE_DIR "/beside_onscripter_folder.py";

enum Engine { kVelquor, kOnscripterEngine, kEngines };
enum Screen { kWindow, kFullScreen };
enum Measure {
  kFirstPicture,
  kIdle,
  kAdvances1280,
  kAdvancesFull,
  kFade,
  kRss,
  kPss,
  kThreads,
  kMeasures
};

struct MeasureText {
  const char* what;
  const char* unit;
  double scale;  // from the figure kept to the unit shown
  int decimals;
};
const std::array<MeasureText, kMeasures> kMeasureTexts = {{
    {"exec -> first picture", "s", 1, 3},
    {"idle at a click wait", "% of a core", 100, 2},
    {"six message advances, 1280x720 window", "% of a core", 100, 2},
    {"six message advances, 3840x2160 full screen", "% of a core", 100, 2},
    {"the first background fade", "CPU-seconds", 1, 3},
    {"RSS at the click wait", "MiB", 1, 1},
    {"PSS at the click wait", "MiB", 1, 1},
    {"threads at the click wait", "", 1, 0},
}};
const std::array<const char*, kEngines> kEngineNames = {"velquor", "ONScripter"};

struct Goal {
  const char* name;
  Measure ours;
  Measure theirs;
  double factor;  // of ONScripter's figure
};
const std::array<Goal, 7> kGoals = {{
    {"FirstPicture", kFirstPicture, kFirstPicture, 1},
    {"SixAdvances/1280x720", kAdvances1280, kAdvances1280, 1},
    {"SixAdvances/3840x2160", kAdvancesFull, kAdvances1280, 2},
    {"ResidentAtClickWait", kRss, kRss, 1},
    {"ProportionalAtClickWait", kPss, kPss, 0.8},
    {"IdleAtClickWait", kIdle, kIdle, 1},
    {"FirstFade", kFade, kFade, 1},
}};

// What the rounds measured: per program, per measure, one figure a run that gave one.
using Figures = std::array<std::array<std::vector<double>, kMeasures>, kEngines>;

struct Run {
  int rounds = kDefaultRounds;
  fs::path scratch;
  std::vector<x_display::Probe> titleProbes;
  x_display::Server server;
  Figures figures;
  bool attempted = false;
  bool measured = false;
  double loadBefore = -1;
  double loadAfter = -1;
};
Run run;

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double oneMinute = -1;
  in >> oneMinute;
  return oneMinute;
}

void SleepUntil(double when) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(when);
  until.tv_nsec = static_cast<long>((when - static_cast<double>(until.tv_sec)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// This process's environment for a program on the server: none of the kit's variables, no SDL
// or GL choice of the caller's, the server's display.
std::vector<std::string> ProgramEnvironment() {
  std::vector<std::string> variables;
  for (const std::string& variable : program_run::EnvironmentWithoutKitVariables())
    if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("SDL_", 0) != 0 &&
        variable.rfind("LIBGL_", 0) != 0 && variable.rfind("XDG_", 0) != 0)
      variables.push_back(variable);
  for (const std::string& variable :
       {"DISPLAY=" + run.server.name, std::string("SDL_AUDIODRIVER=dummy"),
        std::string("LIBGL_ALWAYS_SOFTWARE=1"), "XDG_RUNTIME_DIR=" + run.scratch.string()})
    variables.push_back(variable);
  return variables;
}

// A program ready to start: its command, environment and working folder.
struct Command {
  std::vector<std::string> arguments;
  std::vector<std::string> variables;
  fs::path folder;  // empty when it could not be made
};

Command VelquorCommand(Screen screen) {
  Command command{{program_run::Binary()},
                  ProgramEnvironment(),
                  program_run::FreshDemoTree(run.scratch, "bench-beside")};
  command.variables.push_back(screen == kWindow ? "VELQUOR_WINDOW_ANSWER=no"
                                                : "VELQUOR_WINDOW_ANSWER=yes");
  command.variables.push_back("XDG_DATA_HOME=" + (command.folder / "player").string());
  return command;
}

// ONScripter keeps its saves and read-text logs in its folder: each run starts from a fresh copy.
Command OnscripterCommand(Screen screen) {
  const fs::path folder = run.scratch / "onscripter-run";
  std::error_code failed;
  fs::remove_all(folder, failed);
  fs::copy(run.scratch / "onscripter", folder, fs::copy_options::recursive, failed);
  return {{kOnscripter, "-r", folder.string(), screen == kWindow ? "--window" : "--fullscreen"},
          ProgramEnvironment(),
          failed ? fs::path() : folder};
}

void End(pid_t program) {
  kill(-program, SIGTERM);
  int status = 0;
  for (int tries = 0; tries < 300; ++tries) {
    if (waitpid(program, &status, WNOHANG) != 0) return;
    usleep(10000);
  }
  kill(-program, SIGKILL);
  waitpid(program, &status, 0);
}

bool StillRuns(pid_t program) {
  int status = 0;
  return waitpid(program, &status, WNOHANG) == 0;
}

// Seconds from start until the program's window shows the title; -1 when it does not within
// the time allowed. place becomes the window's place.
double FirstPicture(pid_t program, double start, x_display::Place& place) {
  Display* display = run.server.display;
  while (MonotonicSeconds() - start < kTitleTimeout && StillRuns(program)) {
    if (place.window == 0) place = x_display::WindowOf(display, program);
    if (place.window != 0 &&
        x_display::PixelsMatch(display, place, run.titleProbes, kColourTolerance))
      return MonotonicSeconds() - start;
    usleep(2000);
  }
  return -1;
}

struct Point {
  double x;  // fractions of the window
  double y;
};
constexpr Point kMiddle{0.5, 0.5};
constexpr Point kStartButton{1000.0 / 1280, 350.0 / 720};

// Clicks at point of the window at the given time, the pointer brought there a little earlier;
// the program's CPU-seconds at the moment of the click.
double ClickAt(pid_t program, const x_display::Place& place, Point point, double when) {
  Display* display = run.server.display;
  SleepUntil(when - kPointAhead);
  x_display::MovePointer(display, place.x + static_cast<int>(point.x * place.width),
                         place.y + static_cast<int>(point.y * place.height));
  SleepUntil(when);
  const double cpu = program_run::CpuSeconds(program);
  x_display::Click(display);
  return cpu;
}

// CPU-seconds per second between two readings.
double CpuRate(pid_t program, double cpuFrom, double from) {
  const double cpu = program_run::CpuSeconds(program);
  const double span = MonotonicSeconds() - from;
  return cpu < 0 || cpuFrom < 0 || span <= 0 ? -1 : (cpu - cpuFrom) / span;
}

// The title, the fade, the idle wait and the six advances of one run; the figures into measured.
void Play(pid_t program, Engine engine, Screen screen, const x_display::Place& place, double start,
          std::array<double, kMeasures>& measured) {
  ClickAt(program, place, engine == kVelquor ? kStartButton : kMiddle, start + kTitleClick);
  const double cpuAtFade = ClickAt(program, place, kMiddle, start + kFadeClick);
  SleepUntil(start + kFadeClick + kFadeSpan);
  // The CPU-seconds of that span, as if it had lasted exactly kFadeSpan.
  measured[kFade] = CpuRate(program, cpuAtFade, start + kFadeClick) * kFadeSpan;
  SleepUntil(start + kIdleFrom);
  const double idleFrom = MonotonicSeconds();
  const double cpuIdleFrom = program_run::CpuSeconds(program);
  SleepUntil(start + kIdleTo);
  measured[kIdle] = CpuRate(program, cpuIdleFrom, idleFrom);
  measured[kRss] = program_run::ResidentMegabytes(program);
  measured[kPss] = program_run::ProportionalMegabytes(program);
  measured[kThreads] = program_run::ThreadCount(program);
  const double cpuFirstAdvance = ClickAt(program, place, kMiddle, start + kFirstAdvance);
  const double firstAdvance = MonotonicSeconds();
  for (int advance = 1; advance < kAdvances; ++advance)
    ClickAt(program, place, kMiddle, start + kFirstAdvance + advance);
  SleepUntil(start + kFirstAdvance + kAdvances);
  measured[screen == kWindow ? kAdvances1280 : kAdvancesFull] =
      CpuRate(program, cpuFirstAdvance, firstAdvance);
}

// One run of one program; the measures it gave, the others -1.
std::array<double, kMeasures> RunOnce(Engine engine, Screen screen) {
  std::array<double, kMeasures> measured{};
  measured.fill(-1);
  Display* display = run.server.display;
  x_display::MovePointer(display, run.server.width - 1, run.server.height - 1);
  const Command ready = engine == kVelquor ? VelquorCommand(screen) : OnscripterCommand(screen);
  if (ready.folder.empty()) return measured;
  const double start = MonotonicSeconds();
  const pid_t program = program_run::Launch(ready.arguments, ready.variables, ready.folder);
  if (program <= 0) return measured;
  // Full screen, the program's picture is the whole screen (ONScripter's in its middle).
  x_display::Place place{DefaultRootWindow(display), 0, 0, run.server.width, run.server.height};
  bool titleShown = true;
  if (screen == kWindow) {
    place = {};
    measured[kFirstPicture] = FirstPicture(program, start, place);
    titleShown = measured[kFirstPicture] >= 0;
  }
  std::array<double, kMeasures> played = measured;
  if (titleShown) Play(program, engine, screen, place, start, played);
  const bool ranThrough = StillRuns(program);
  End(program);
  if (!ranThrough) return measured;  // it ended by itself: its figures are not a whole run's
  if (screen == kWindow) return played;
  measured[kAdvancesFull] = played[kAdvancesFull];
  return measured;
}

void Keep(Engine engine, const std::array<double, kMeasures>& measured) {
  for (int measure = 0; measure < kMeasures; ++measure)
    if (measured[measure] >= 0) run.figures[engine][measure].push_back(measured[measure]);
}

void RunRounds() {
  run.loadBefore = LoadAverage();
  for (int round = 0; round < run.rounds; ++round) {
    // velquor first in even rounds, ONScripter first in odd ones.
    for (int turn = 0; turn < kEngines; ++turn) {
      const auto engine = static_cast<Engine>((turn + round) % kEngines);
      for (Screen screen : {kWindow, kFullScreen}) {
        const std::array<double, kMeasures> measured = RunOnce(engine, screen);
        Keep(engine, measured);
        std::fprintf(stderr, "round %d of %d: %s, %s: %s\n", round + 1, run.rounds,
                     kEngineNames[engine], screen == kWindow ? "1280x720 window" : "full screen",
                     measured[screen == kWindow ? kAdvances1280 : kAdvancesFull] >= 0
                         ? "measured"
                         : "could not be measured");
      }
    }
  }
  run.loadAfter = LoadAverage();
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// "median [min-max]", and how many runs gave the figure when some did not.
std::string Summary(const std::vector<double>& values, const MeasureText& text) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const int decimals = text.decimals;
  char summary[100];
  std::snprintf(summary, sizeof summary, "%.*f [%.*f-%.*f]", decimals, text.scale * Median(values),
                decimals, text.scale * *low, decimals, text.scale * *high);
  std::string shown = summary;
  if (static_cast<int>(values.size()) < run.rounds)
    shown += " (" + std::to_string(values.size()) + " runs)";
  return shown;
}

void PrintTable() {
  std::printf(
      "\nvelquor beside ONScripter on one Xvfb (3840x2160, openbox), %d rounds alternated, "
      "medians [min-max]; load average %.2f before, %.2f after\n",
      run.rounds, run.loadBefore, run.loadAfter);
  std::printf("%-58s %-30s %s\n", "measure", kEngineNames[kVelquor],
              kEngineNames[kOnscripterEngine]);
  for (int measure = 0; measure < kMeasures; ++measure) {
    const MeasureText& text = kMeasureTexts[measure];
    const std::string what = std::string(text.what) + (*text.unit ? ", " : "") + text.unit;
    std::printf("%-58s %-30s %s\n", what.c_str(),
                Summary(run.figures[kVelquor][measure], text).c_str(),
                Summary(run.figures[kOnscripterEngine][measure], text).c_str());
  }
  std::fflush(stdout);
}

// What the run needs that may be missing, as one line; empty when nothing is.
std::string MissingNeed() {
  if (access("/usr/bin/Xvfb", X_OK) != 0)
    return "Xvfb is not installed (scripts/install-deps bench)";
  if (access("/usr/bin/openbox", X_OK) != 0)
    return "openbox is not installed (scripts/install-deps bench)";
  if (access(kOnscripter, X_OK) != 0)
    return "onscripter is not installed (scripts/install-deps bench)";
  const fs::path demo = program_run::BuildDir() / "demo-data";
  if (!fs::is_directory(demo))
    return "the demo data tree " + demo.string() + " has not been built (the demo_tree target)";
  return {};
}

std::vector<x_display::Probe> ReadProbes(const fs::path& file) {
  std::vector<x_display::Probe> probes;
  std::ifstream in(file);
  for (x_display::Probe probe{};
       in >> probe.x >> probe.y >> probe.red >> probe.green >> probe.blue;)
    probes.push_back(probe);
  return probes;
}

// The scratch folder, ONScripter's folder in it and the X server; false after saying what failed.
bool Prepare() {
  run.scratch = test_support::MakeScratchFolder("bench-beside");
  if (run.scratch.empty()) return false;
  const std::string command = std::string("/usr/bin/python3 ") + kFolderScript + " '" +
                              program_run::BuildDir().string() + "' '" +
                              (run.scratch / "onscripter").string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  run.titleProbes = ReadProbes(run.scratch / "onscripter" / "title-probe.txt");
  if (run.titleProbes.empty()) return false;
  if (!x_display::Start(run.server, kScreenWidth, kScreenHeight)) {
    std::fprintf(stderr, "bench_beside_onscripter: Xvfb or openbox did not start\n");
    return false;
  }
  return true;
}

// A count of rounds, 1 to 1000; -1 for any other text.
int RoundsIn(const char* text) {
  char* end = nullptr;
  const long rounds = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && rounds >= 1 && rounds <= 1000 ? static_cast<int>(rounds)
                                                                      : -1;
}

// --rounds=N taken out of the arguments, or BENCH_BESIDE_ROUNDS; the default otherwise; -1 (after
// saying so) when the count given is not one.
int Rounds(int& argc, char** argv) {
  const char* given = std::getenv("BENCH_BESIDE_ROUNDS");
  int kept = 0;
  for (int index = 0; index < argc; ++index) {
    if (std::strncmp(argv[index], "--rounds=", 9) == 0) given = argv[index] + 9;
    else argv[kept++] = argv[index];
  }
  argc = kept;
  if (given == nullptr) return kDefaultRounds;
  const int rounds = RoundsIn(given);
  if (rounds < 0)
    std::fprintf(stderr,
                 "bench_beside_onscripter: the rounds are a count from 1 to 1000, not '%s'\n",
                 given);
  return rounds;
}

// Prepares and plays every round the first time a goal asks; false when they could not be.
bool Measured() {
  if (!run.attempted) {
    run.attempted = true;
    run.measured = Prepare();
    if (run.measured) RunRounds();
  }
  return run.measured;
}

void GoalLine(benchmark::State& state, const Goal& goal) {
  for (auto _ : state) {
    if (!Measured()) {
      state.SkipWithError("the ONScripter folder or the X server could not be prepared");
      return;
    }
    const MeasureText& text = kMeasureTexts[goal.ours];
    const double ours = Median(run.figures[kVelquor][goal.ours]);
    const double theirs = Median(run.figures[kOnscripterEngine][goal.theirs]);
    if (ours < 0 || theirs < 0) {
      state.SkipWithError("a program could not be measured in any round");
      return;
    }
    state.SetIterationTime(goal.ours == kFirstPicture ? ours : 0);
    state.counters["velquor"] = text.scale * ours;
    state.counters["onscripter"] = text.scale * theirs;
    char what[120];
    std::snprintf(what, sizeof what, "%s, %.2fx ONScripter's", text.what, goal.factor);
    bench_goal::AtMost(state, text.scale * ours, text.scale * theirs * goal.factor, text.unit,
                       what);
  }
}

}  // namespace

int main(int argc, char** argv) {
  run.rounds = Rounds(argc, argv);
  if (run.rounds < 0) return 2;
  benchmark::Initialize(&argc, argv);
  if (const std::string missing = MissingNeed(); !missing.empty()) {
    std::printf("bench_beside_onscripter is left out: %s\n", missing.c_str());
    return 77;
  }
  for (const Goal& goal : kGoals)
    benchmark::RegisterBenchmark((std::string("BesideOnscripter/") + goal.name).c_str(), GoalLine,
                                 goal)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (run.measured) PrintTable();
  x_display::Stop(run.server);
  std::error_code ignored;
  if (!run.scratch.empty()) fs::remove_all(run.scratch, ignored);
  return 0;
}
