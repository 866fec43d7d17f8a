/*
 * Runs the game binary as a child process in a scratch folder and reads back what it did. The
 * constructor copies the demo tree into the folder and runs the prepare hook. Each Run writes the
 * input script, builds a filtered environment, and forks a child that enters the tree and runs
 * either the binary or the launcher, with its output sent to files numbered per run. The parent
 * polls until the child ends or the timeout kills it, then reads the output, sorted frames and
 * journal. The destructor deletes the whole folder.
 */
#include "e2e/run_game.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/scratch_folder.h"

// POSIX's own declaration of the environment.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A missing file leaves the stream failed, so the range is empty and the result is "".
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The child's environment: ours without any VELQUOR_ setting, then the run's own.
std::vector<std::string> ChildEnvironment(const GameRunOptions& options, const fs::path& root,
                                          const fs::path& tree) {
  std::vector<std::string> variables;
  // environ ends with a null pointer, which stops the loop.
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    // rfind(prefix, 0) == 0 tests for a prefix. The caller's VELQUOR_ and XDG settings are dropped
    // so only the run's own values below reach the child.
    if (variable.rfind("VELQUOR_", 0) == 0 || variable.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
        variable.rfind("XDG_CONFIG_HOME=", 0) == 0 || variable.rfind("XDG_DATA_HOME=", 0) == 0) {
      continue;
    }
    variables.push_back(variable);
  }
  const auto add = [&](const std::string& name, const std::string& value) {
    variables.push_back(name + "=" + value);
  };
  add("VELQUOR_HEADLESS", "1");
  // The single-instance lock and any configuration live with the run, so runs side by side
  // never meet.
  add("XDG_RUNTIME_DIR", root.string());
  add("XDG_CONFIG_HOME", root.string());
  add("XDG_DATA_HOME", (root / "data").string());
  if (options.virtualClock) add("VELQUOR_VIRTUAL_CLOCK", "1");
  if (!options.windowAnswer.empty()) add("VELQUOR_WINDOW_ANSWER", options.windowAnswer);
  if (!options.virtualScreen.empty()) add("VELQUOR_VIRTUAL_SCREEN", options.virtualScreen);
  if (options.frameLimit > 0) add("VELQUOR_FRAME_LIMIT", std::to_string(options.frameLimit));
  if (!options.inputScript.empty()) add("VELQUOR_INPUT_SCRIPT", (root / "input.txt").string());
  if (options.dumpFrames) add("VELQUOR_FRAME_DUMP", (root / "frames").string());
  if (options.dumpEvery > 0) add("VELQUOR_FRAME_DUMP_EVERY", std::to_string(options.dumpEvery));
  if (options.drawJournal) add("VELQUOR_DRAW_JOURNAL", (root / "journal.txt").string());
  // Extra variables go last, after the fixed ones, so they can repeat a name set above.
  for (const auto& [name, value] : options.environment) add(name, value);
  (void)tree;
  return variables;
}

// Waits for the child, killing it after the timeout. The exit status, or -2.
int WaitForChild(pid_t child, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (true) {
    // WNOHANG makes this a poll: 0 means still running, the child's pid means it has ended.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -2;
    if (std::chrono::steady_clock::now() > deadline) {
      // After SIGKILL, a blocking waitpid reaps the child so no zombie is left.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal also gives -2. An exit of -1 reads as 255 because WEXITSTATUS keeps
  // only the low byte.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::vector<fs::path> FramesIn(const fs::path& folder) {
  std::vector<std::pair<long, fs::path>> numbered;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Only frame_<n>.png files count. strtol starts past the six characters of "frame_" and stops
    // at the dot, so "frame_120.png" gives 120.
    if (name.rfind("frame_", 0) != 0 || entry.path().extension() != ".png") continue;
    numbered.emplace_back(std::strtol(name.c_str() + 6, nullptr, 10), entry.path());
  }
  // Sorting by number puts frame_5 before frame_10, which name order would not.
  std::sort(numbered.begin(), numbered.end());
  std::vector<fs::path> frames;
  for (auto& [number, path] : numbered) frames.push_back(std::move(path));
  return frames;
}

}  // namespace

std::filesystem::path DemoTreePath() { return VELQUOR_DEMO_TREE; }
std::filesystem::path GameBinaryPath() { return VELQUOR_GAME_BINARY; }

GameRun::GameRun(GameRunOptions options) : options_(std::move(options)) {
  root_ = test_support::MakeScratchFolder("e2e");
  // If the scratch folder cannot be made, a fixed /tmp path is used instead.
  if (root_.empty()) root_ = "/tmp/velquor-e2e-failed";
  tree_ = root_ / "tree";
  // When the demo tree is missing or copyDemoTree is false, the tree starts empty.
  if (options_.copyDemoTree && fs::is_directory(DemoTreePath())) {
    fs::copy(DemoTreePath(), tree_, fs::copy_options::recursive);
  } else {
    fs::create_directories(tree_);
  }
  // prepare runs once, after the copy and before any Run.
  if (options_.prepare) options_.prepare(tree_);
}

GameRun::~GameRun() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

GameRunResult GameRun::Run() {
  // runs_ numbers the output files, so a second Run writes stdout_1.txt and stdout_0.txt stays.
  const fs::path outputPath = root_ / ("stdout_" + std::to_string(runs_) + ".txt");
  const fs::path errorPath = root_ / ("stderr_" + std::to_string(runs_) + ".txt");
  ++runs_;
  std::error_code ignored;
  // Frames and journal from an earlier Run are removed, so the results hold only this run.
  fs::remove_all(root_ / "frames", ignored);
  fs::remove(root_ / "journal.txt", ignored);
  if (options_.dumpFrames) fs::create_directories(root_ / "frames");
  if (!options_.inputScript.empty()) {
    std::ofstream(root_ / "input.txt", std::ios::binary) << options_.inputScript;
  }

  // Everything the child needs is made before the fork: it only changes directory, redirects
  // and starts the program.
  const std::vector<std::string> variables = ChildEnvironment(options_, root_, tree_);
  std::vector<char*> envp;
  // execve takes char*; the pointers stay valid because variables lives until the function
  // returns.
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  const std::string binary = GameBinaryPath().string();
  const std::string treeText = tree_.string();
  const std::string launcher = std::string(VELQUOR_SOURCE_DIR) + "/scripts/run-game";
  // The build directory is taken as two levels above the binary.
  const std::string buildDir = GameBinaryPath().parent_path().parent_path().string();
  const std::vector<std::string> words =
      options_.throughLauncher ? std::vector<std::string>{launcher, "--tree", treeText, buildDir}
                               : std::vector<std::string>{binary};
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string outputText = outputPath.string();
  const std::string errorText = errorPath.string();

  GameRunResult result;
  const pid_t child = fork();
  // The child only opens files, changes directory and redirects stdin (from /dev/null), stdout and
  // stderr. Any failure, including a failed execve, exits with 127.
  if (child == 0) {
    const int out = open(outputText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errorText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(treeText.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // If fork fails, the default result with exitCode -2 is returned.
  if (child < 0) return result;
  result.exitCode = WaitForChild(child, options_.timeoutSeconds);
  result.output = ReadText(outputPath);
  result.errors = ReadText(errorPath);
  if (options_.dumpFrames) result.frames = FramesIn(root_ / "frames");
  if (options_.drawJournal) result.journal = ReadText(root_ / "journal.txt");
  return result;
}

std::pair<int, int> PngSize(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // Reads four bytes at an offset as a big-endian number. Width is at offset 16 and height at 20
  // in a PNG header; a short file leaves zeros, giving 0x0.
  const auto big32 = [&](int at) {
    return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
  };
  return {big32(16), big32(20)};
}

int StoredSetting(const std::filesystem::path& tree, const char* column) {
  sqlite3* database = nullptr;
  int value = -1;
  if (sqlite3_open_v2((tree / "Description").c_str(), &database, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // The column name is pasted into the SQL as given, and only the first row is read.
    const std::string sql = std::string("SELECT ") + column + " FROM t_parameter";
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  // sqlite3_open_v2 can return a handle even when it fails, so close runs on both paths.
  sqlite3_close(database);
  return value;
}
