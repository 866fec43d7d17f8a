// Saving in the states a story passes through and loading straight back, in a 1280x720 window:
// in the demo's first script the first message the window's buttons act on, after "@@back" with
// "pout" and with "now", and at the pending choice; in its second script during the battle
// overlay with the zoom window on a stage rectangle; and a message on a script's very first line.
// Each save-and-load is a block of passes put in before one of the story's clicks; the loaded
// story must look exactly as it did before the block and then play on exactly as a run without
// the block does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "e2e/run_game.h"
#include "tests/support/title_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClickEvery = 40;
constexpr int kBlock = 150;  // passes of one save and load
// Where the pointer rests for the story's clicks: on the stage, over the second row of a choice.
const std::string kRestingPointer = "mouse move 600 230";

// A walk through a story: the frames of its clicks in a run without blocks (multiples of 5, at
// least kClickEvery apart), and the clicks before which a block saves and loads.
struct Walk {
  std::function<void(const fs::path&)> prepare;
  std::vector<int> clicks;
  std::set<int> saveBefore;
};

// Clicks every kClickEvery passes from the first, and pause passes more before each listed one
// (a block must find the stage still, its fades and typing done).
std::vector<int> EvenClicks(int first, int count, const std::set<int>& pausedBefore = {},
                            int pause = 0) {
  std::vector<int> clicks;
  for (int i = 0, at = first; i < count; ++i, at += kClickEvery) {
    if (pausedBefore.count(i)) at += pause;
    clicks.push_back(at);
  }
  return clicks;
}

std::string SaveAndLoadBlock(int at) {
  std::string s;
  const auto line = [&](int frame, const std::string& what) {
    s += "f" + std::to_string(at + frame) + " " + what + "\n";
  };
  line(0, "mouse move 1035 575");  // the window's Save button
  line(5, "mouse click left");
  line(30, "mouse move 300 130");  // slot 1
  line(35, "mouse click left");
  line(60, "mouse click right");    // back to the story
  line(80, "mouse move 1035 613");  // the window's Load button
  line(85, "mouse click left");
  line(110, "mouse move 300 130");
  line(115, "mouse click left");
  line(130, kRestingPointer);
  return s;
}

// The frame at which the block before click i starts, in the run with blocks.
int BlockStart(const Walk& walk, int i) {
  int shift = 0;
  for (int before : walk.saveBefore) shift += before < i ? kBlock : 0;
  return walk.clicks[i] + shift - kClickEvery / 4;
}

// Start, then the walk's clicks; with blocks, each listed click waits for its block.
std::string Input(const Walk& walk, bool withBlocks) {
  std::string s = test_support::kPressTitleStart + "f20 " + kRestingPointer + "\n";
  int shift = 0;
  for (int i = 0; i < static_cast<int>(walk.clicks.size()); ++i) {
    if (withBlocks && walk.saveBefore.count(i)) {
      s += SaveAndLoadBlock(BlockStart(walk, i));
      shift += kBlock;
    }
    s += "f" + std::to_string(walk.clicks[i] + shift) + " mouse click left\n";
  }
  return s;
}

// A run and its dumped frames, read before the run's folder goes.
struct Played {
  GameRunResult result;
  std::map<int, std::string> frames;

  const std::string& Frame(int n) const {
    static const std::string kMissing;
    const auto found = frames.find(n);
    if (found != frames.end()) return found->second;
    ADD_FAILURE() << "no frame " << n;
    return kMissing;
  }
};

Played Play(const Walk& walk, bool withBlocks) {
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit =
      walk.clicks.back() + kClickEvery + kBlock * static_cast<int>(walk.saveBefore.size());
  options.dumpFrames = true;
  options.dumpEvery = 5;
  options.inputScript = Input(walk, withBlocks);
  options.timeoutSeconds = 300;
  options.prepare = walk.prepare;
  GameRun run(options);
  Played played{run.Run(), {}};
  for (const auto& path : played.result.frames) {
    const std::string name = path.stem().string();  // frame_<n>
    std::ifstream in(path, std::ios::binary);
    played.frames[std::stoi(name.substr(name.find('_') + 1))] = {std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>()};
    EXPECT_FALSE(played.frames.rbegin()->second.empty()) << path;
  }
  return played;
}

int LoadsIn(const std::string& out) {
  int loads = 0;
  const std::string load = reinterpret_cast<const char*>(u8"Load対象は 0 だね\n");
  for (std::size_t at = out.find(load); at != std::string::npos; at = out.find(load, at + 1)) {
    ++loads;
  }
  return loads;
}

// Every block loaded; each loaded frame is the one before its block, and halfway to the next
// click the story stands as it does without the blocks.
void ExpectLoadsGiveBackTheSameStory(const Walk& walk, const Played& plain, const Played& saved) {
  const std::string& out = saved.result.output;
  EXPECT_EQ(LoadsIn(out), static_cast<int>(walk.saveBefore.size())) << out;
  EXPECT_EQ(out.find(reinterpret_cast<const char*>(u8"セーブテーブルの取得に失敗")),
            std::string::npos);
  EXPECT_EQ(out.find(reinterpret_cast<const char*>(u8"の画像は登録されていないみたいだ")),
            std::string::npos);
  int shift = 0;
  for (int i = 0; i < static_cast<int>(walk.clicks.size()); ++i) {
    if (walk.saveBefore.count(i)) {
      const int before = BlockStart(walk, i) - 5;
      EXPECT_TRUE(saved.Frame(before + kBlock) == saved.Frame(before))
          << "the loaded frame " << before + kBlock << ", before click " << i;
      shift += kBlock;
    }
    const int halfway = walk.clicks[i] + kClickEvery / 2;
    EXPECT_TRUE(saved.Frame(halfway + shift) == plain.Frame(halfway))
        << "frame " << halfway + shift << ", after click " << i;
  }
}

void Sql(const fs::path& file, const char* sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);
}

// The demo's first script: clicks every 40 passes, 100 before a block. Blocks before the first
// message with the window's buttons (the very first is centred, where the buttons do not act),
// after the blurred "@@back", after the "now" one, and at the pending choice (the next click
// picks its second row).
const std::set<int> kDemoSaves = {1, 20, 23, 25};
const Walk kDemoWalk = {nullptr, EvenClicks(60, 28, kDemoSaves, 60), kDemoSaves};

TEST(SaveStatesOnDemoTree, EachStateLoadsToTheSameFrameAndPlaysOnTheSame) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const Played plain = Play(kDemoWalk, false);
  const Played saved = Play(kDemoWalk, true);
  ASSERT_EQ(saved.result.exitCode, 0) << saved.result.errors;
  const std::string& out = saved.result.output;
  ExpectLoadsGiveBackTheSameStory(kDemoWalk, plain, saved);

  // The choice was pending at the last save and is picked after it.
  const std::size_t choice = out.find(reinterpret_cast<const char*>(u8"条件 2:"));
  const std::size_t lastLoad = out.rfind(reinterpret_cast<const char*>(u8"Load対象は 0 だね"));
  ASSERT_NE(choice, std::string::npos);
  EXPECT_LT(choice, lastLoad) << "the last save was made at the pending choice";
  EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"退場してもらおうか"), lastLoad),
            std::string::npos)
      << "the click after the load picks the second row, whose background clears the stage";

  // The second block follows the blurred "@@back" (the memory picture registered by its
  // message and by the "@@back"), the third the "now" one (the workshop registered once more).
  const auto registrationsBeforeLoad = [&](const char8_t* file, int load) {
    std::size_t end = 0;
    for (int n = 0; n < load; ++n) {
      end = out.find(reinterpret_cast<const char*>(u8"Load対象は 0 だね\n"), end) + 1;
    }
    const std::string name = reinterpret_cast<const char*>(u8"ファイル名は") +
                             std::string(reinterpret_cast<const char*>(file));
    int count = 0;
    for (std::size_t p = out.find(name); p < end; p = out.find(name, p + 1)) ++count;
    return count;
  };
  EXPECT_EQ(registrationsBeforeLoad(u8"./back/bg_memory.jpg", 2), 2);
  EXPECT_EQ(registrationsBeforeLoad(u8"./back/bg_workshop_morning.jpg", 2), 2);
  EXPECT_EQ(registrationsBeforeLoad(u8"./back/bg_workshop_morning.jpg", 3), 3);
}

// The demo's second script on its own: seven messages, the overlay's start-up, then a click
// every 40 passes (80 before the save: the message after the zoom window is typed while the
// window opens). The block stands at the message after the zoom window was opened on a stage
// rectangle, with the communication window, the ECM and the suppression lamp on.
TEST(SaveStatesOnDemoTree, BattleOverlayWithItsWindowsLoadsToTheSameFrame) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  Walk walk;
  walk.prepare = [](const fs::path& tree) {
    fs::copy_file(tree / "script" / "drill.rvk5", tree / "script" / "wav.rvk5",
                  fs::copy_options::overwrite_existing);
  };
  walk.clicks = EvenClicks(60, 7);
  for (int click : EvenClicks(620, 8, {5}, 40)) walk.clicks.push_back(click);
  walk.saveBefore = {12};
  const Played plain = Play(walk, false);
  const Played saved = Play(walk, true);
  ASSERT_EQ(saved.result.exitCode, 0) << saved.result.errors;
  ExpectLoadsGiveBackTheSameStory(walk, plain, saved);
  const std::string& out = saved.result.output;
  const std::size_t load = out.find(reinterpret_cast<const char*>(u8"Load対象は 0 だね"));
  ASSERT_NE(load, std::string::npos);
  EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"USAちゃんを起動するんだね"), load),
            std::string::npos)
      << "the save was made with the overlay on";
  EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"仕方ないね、ズームするよ"), load),
            std::string::npos)
      << "the load opened the zoom window again";
}

// A script whose first line is a message (the demo's first message is centred, where the
// window's buttons do not act): saved there, the slot is filled and loads back to that message.
TEST(SaveStatesOnDemoTree, MessageOnTheScriptsFirstLineLoadsToTheSameFrame) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  Walk walk;
  walk.prepare = [](const fs::path& tree) {
    Sql(tree / "vector", "UPDATE m_pass SET elem = 0, key = 0");  // plain-text scripts
    std::ofstream(tree / "script/wav.rvk5", std::ios::binary)
        << "@@message,THE FIRST LINE$emp$emp\n"
           "@@back,./back/bg_workshop_morning.jpg\n"
           "@@name,KAI\n"
           "@@message,THE SECOND MESSAGE$emp$emp\n"
           "@@message,THE THIRD$emp$emp\n"
           "@@end\n";
  };
  walk.clicks = EvenClicks(60, 3);
  walk.saveBefore = {0};
  const Played plain = Play(walk, false);
  const Played saved = Play(walk, true);
  ASSERT_EQ(saved.result.exitCode, 0) << saved.result.errors;
  ExpectLoadsGiveBackTheSameStory(walk, plain, saved);
}

}  // namespace
