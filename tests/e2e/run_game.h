// Runs the real velquor program headless on a copy of the demo data tree, the way a player's
// machine would, and hands back what it did: exit code, trace lines, dumped frames, the draw
// journal and the tree it ran in (databases and files it wrote).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct GameRunOptions {
  std::string windowAnswer = "no";  // yes, no or cancel
  std::string virtualScreen;        // "WxH"; empty: the kit's own headless size
  int frameLimit = 0;               // 0: no limit (the run must end by itself)
  std::string inputScript;          // the events' text (see platform/automation.cpp)
  bool dumpFrames = false;
  int dumpEvery = 0;  // 0: every frame
  bool drawJournal = false;
  bool virtualClock = true;
  bool copyDemoTree = true;  // false: start from an empty working directory
  // true: started as a player starts it, through scripts/run-game on the tree, with the
  // player's folders under the run's own XDG_DATA_HOME; its standard output is the launcher's.
  bool throughLauncher = false;
  int timeoutSeconds = 120;  // the run is killed (exit code -2) after this
  std::vector<std::pair<std::string, std::string>> environment;  // more variables
  // Changes the working directory before the run (add or replace files, edit databases).
  std::function<void(const std::filesystem::path& tree)> prepare;
};

struct GameRunResult {
  int exitCode = -2;   // the program's status (-1 reads 255); -2 killed or lost
  std::string output;  // standard output: the trace lines, UTF-8
  std::string errors;  // standard error
  std::vector<std::filesystem::path> frames;  // frame_<n>.png in frame order
  std::string journal;                        // the draw journal's lines
};

// One working directory under /tmp, removed when the object goes.
class GameRun {
 public:
  explicit GameRun(GameRunOptions options = {});
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  const std::filesystem::path& Tree() const { return tree_; }
  GameRunOptions& Options() { return options_; }  // to change before the next Run
  // Where the launcher keeps the player's files for the tree (throughLauncher runs).
  std::filesystem::path PlayerFolder() const { return root_ / "data" / "velquor-players" / "tree"; }
  // Runs the program in the tree; may be called again (a second start on the same data).
  GameRunResult Run();

 private:
  GameRunOptions options_;
  std::filesystem::path root_;
  std::filesystem::path tree_;
  int runs_ = 0;
};

// The built demo data tree and program (paths fixed at configure time).
std::filesystem::path DemoTreePath();
std::filesystem::path GameBinaryPath();

// The width and height in a PNG file's header.
std::pair<int, int> PngSize(const std::filesystem::path& png);
// A column of the tree's t_parameter row in "Description"; -1 when it cannot be read.
int StoredSetting(const std::filesystem::path& tree, const char* column);
