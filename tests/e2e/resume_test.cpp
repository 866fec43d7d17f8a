// The '@' resume on the demo tree: answer the choice, read on, '@' back to the title, '@' again to
// resume, and read on to the next message. The story goes on as if it had never been left: the
// frames at that message are the frames of a run that read straight on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_game.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string At(int frame, const std::string& what) {
  return "f" + std::to_string(frame) + " " + what + "\n";
}

struct Branch {
  const char* name;
  int rowY;             // the choice row picked, in the 1280x720 window
  int clicks;           // messages read on before '@'
  int savedLine;        // the line '@' saved: the last one run
  const char8_t* next;  // a trace of the lines the click after the resume runs
};

class ResumeOnDemoTree : public testing::TestWithParam<Branch> {
 protected:
  struct Played {
    GameRunResult result;
    std::vector<std::string> pictures;  // the frames kAfter the last click
  };
  static constexpr int kAfter[] = {50, 60, 70, 80};

  // Ctrl skips to the choice; the row is picked and the messages after it read with clicks 30
  // frames apart. With resume, '@' goes to the title and '@' there resumes; either way one more
  // click reads on, and the frames after it are kept.
  static Played Play(bool resume) {
    const Branch& b = GetParam();
    std::string input = At(5, "mouse move 900 350") + At(10, "mouse click left") +
                        At(20, "mouse move 600 350") + At(40, "key down 0x1D") +
                        At(400, "key up 0x1D") +
                        At(420, "mouse move 600 " + std::to_string(b.rowY)) +
                        At(430, "mouse click left") + At(440, "mouse move 600 350");
    int frame = 440;
    for (int i = 0; i < b.clicks; ++i) input += At(frame += 30, "mouse click left");
    if (resume) {
      // '@' as the kit reads it, once in the story and once on the title.
      input += At(frame += 30, "key press 0x91");
      input += At(frame += 40, "key press 0x91");
      input += At(frame += 40, "mouse move 600 350");
    }
    const int lastClick = frame + 30;
    input += At(lastClick, "mouse click left");
    GameRunOptions options;
    options.windowAnswer = "no";
    options.virtualScreen = "1920x1080";
    options.frameLimit = lastClick + 90;
    options.timeoutSeconds = 240;
    options.dumpFrames = true;
    options.dumpEvery = 10;
    options.inputScript = input;
    GameRun run(options);
    Played played{run.Run(), {}};
    for (const int after : kAfter) {
      const std::string name = "frame_" + std::to_string(lastClick + after) + ".png";
      played.pictures.push_back(ReadFile(run.Tree().parent_path() / "frames" / name));
    }
    return played;
  }
};

TEST_P(ResumeOnDemoTree, ReadsOnAsARunThatNeverLeft) {
  if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const Played resumed = Play(true);
  const Played straight = Play(false);
  ASSERT_EQ(resumed.result.exitCode, 0) << resumed.result.errors;
  ASSERT_EQ(straight.result.exitCode, 0) << straight.result.errors;
  const std::string& out = resumed.result.output;
  const std::size_t replayEnd = out.find(reinterpret_cast<const char*>(u8"loadingnow..."));
  ASSERT_NE(replayEnd, std::string::npos) << out;
  const std::string saved =
      reinterpret_cast<const char*>(u8"行数は") + std::to_string(GetParam().savedLine) + " ";
  EXPECT_NE(out.find(saved), std::string::npos) << out;
  const std::string next = reinterpret_cast<const char*>(GetParam().next);
  EXPECT_NE(straight.result.output.find(next), std::string::npos) << straight.result.output;
  EXPECT_NE(out.find(next, replayEnd), std::string::npos) << "the story reads on after the resume";
  // From the message typed out to the end of the run the two show the same picture.
  for (std::size_t i = 0; i < std::size(kAfter); ++i) {
    EXPECT_FALSE(resumed.pictures[i].empty());
    EXPECT_TRUE(resumed.pictures[i] == straight.pictures[i]) << kAfter[i] << " frames after";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Choice, ResumeOnDemoTree,
    testing::Values(
        // The second row: the replay must take the branch the saved line lies in.
        Branch{"RunNow", 240, 3, 85, u8"BGMを止めるね\n"},
        // The first row, saved after the pudding fell (the fall two lines back is replayed).
        Branch{"Breakfast", 165, 5, 70, u8"表情変化をしてみようか\n"}),
    [](const testing::TestParamInfo<Branch>& tested) { return tested.param.name; });

}  // namespace
