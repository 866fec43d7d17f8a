// The story screen end to end: the program starts a scenario of its own from the title, shows a
// background, fades a character in and types a message; a click goes on to the next message and
// the end of the route returns to the title. The frames it presented are read back pixel by
// pixel (decoded with the ffmpeg tool), and its trace lines are checked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/run_game.h"
#include "tests/support/title_screen.h"
#include "tests/unit/game/png_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Colour {
  int r, g, b;
};
constexpr Colour kSky = {40, 90, 200};
constexpr Colour kGirl = {220, 40, 40};

// A presented frame as RGB bytes.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;

  Colour At(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
            static_cast<unsigned char>(rgb[at + 2])};
  }
  // Pixels of the rectangle that are nearly white.
  int WhitePixels(int x1, int y1, int x2, int y2) const {
    int count = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) {
        const Colour c = At(x, y);
        if (c.r > 200 && c.g > 200 && c.b > 200) ++count;
      }
    }
    return count;
  }
};

Picture Decode(const fs::path& png) {
  Picture picture;
  std::ifstream header(png, std::ios::binary);
  unsigned char bytes[24] = {};
  header.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  const auto big32 = [&](int at) {
    return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
  };
  picture.width = big32(16);
  picture.height = big32(20);
  const fs::path raw = png.string() + ".rgb";
  const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + png.string() +
                              "' -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  picture.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) return {};
  return picture;
}

bool Near(Colour a, Colour b) {
  return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}

void Sql(const fs::path& file, const char* sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);
}

// The scenario replaces the demo's first script; "vector" without shifts keeps it plain text.
void PrepareScenario(const fs::path& tree) {
  png_fixture::WriteSolidPng(tree / "e2e/sky.png", 192, 108, kSky.r, kSky.g, kSky.b);
  png_fixture::WriteSolidPng(tree / "e2e/girl.png", 300, 450, kGirl.r, kGirl.g, kGirl.b);
  Sql(tree / "vector", "UPDATE m_pass SET elem = 0, key = 0");
  std::ofstream(tree / "script/wav.rvk5", std::ios::binary)
      << "@@back,./e2e/sky.png\n"
         "@@chara,700,100,3,3,./e2e/girl.png\n"
         "@@name,TESTER\n"
         "@@message,ABCDEFGHIJKLMNOPQRSTUVWXYZ$emp$emp\n"
         "@@message,SECOND$emp$emp\n"
         "@@end\n";
}

TEST(Story, ShowsTheStageAndTypesTheMessageThenFollowsClicksToTheEnd) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 160;
  options.dumpFrames = true;
  options.prepare = PrepareScenario;
  // Start on the title, then two clicks in the middle of the screen, well apart.
  options.inputScript = test_support::kPressTitleStart +
                        "f20 mouse move 640 300\n"
                        "f90 mouse click left\nf120 mouse click left\n";
  GameRun run(options);
  const GameRunResult result = run.Run();
  const std::string& out = result.output;
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  ASSERT_GE(result.frames.size(), 89u) << out;

  const auto has = [&](const char8_t* text) {
    return out.find(reinterpret_cast<const char*>(text)) != std::string::npos;
  };
  EXPECT_TRUE(has(u8"立ち絵: ./e2e/girl.png を座標(700,100)に表示するよ\n")) << out;
  EXPECT_TRUE(has(u8"セットしたIDは 3 だよ\n"));
  EXPECT_TRUE(has(u8"このルートはここで終わりだよ\n"));
  EXPECT_FALSE(has(u8"スクリプトエラー"));

  // Frame n is result.frames[n - 1]. The last frame before the first click shows it all.
  const Picture waiting = Decode(result.frames[88]);
  ASSERT_FALSE(waiting.rgb.empty());
  const double sx = waiting.width / 1920.0, sy = waiting.height / 1080.0;
  const int girlX = static_cast<int>(850 * sx), girlY = static_cast<int>(300 * sx);
  EXPECT_TRUE(Near(waiting.At(static_cast<int>(100 * sx), static_cast<int>(300 * sy)), kSky));
  EXPECT_TRUE(Near(waiting.At(girlX, girlY), kGirl));
  const int textX1 = static_cast<int>(206 * sx), textX2 = static_cast<int>(1400 * sx);
  const int textY1 = static_cast<int>(860 * sy), textY2 = static_cast<int>(940 * sy);
  const int fullText = waiting.WhitePixels(textX1, textY1, textX2, textY2);
  EXPECT_GT(fullText, 100);

  // On the way there (from the first frame after the title, which has no text yet): the
  // character came in through partial brightness, and the message grew a character a pass.
  bool sawHalfFadedGirl = false;
  bool storyShown = false;
  int textSteps = 0;
  int lastText = 0;
  for (std::size_t frame = 10; frame < 88; frame += 2) {
    const Picture picture = Decode(result.frames[frame]);
    ASSERT_FALSE(picture.rgb.empty());
    const int text = picture.WhitePixels(textX1, textY1, textX2, textY2);
    storyShown = storyShown || text == 0;
    if (!storyShown) continue;
    const Colour girl = picture.At(girlX, girlY);
    if (!Near(girl, kGirl) && girl.r > kSky.r) sawHalfFadedGirl = true;
    EXPECT_GE(text, lastText) << "frame " << frame + 1;
    if (text > lastText && text < fullText) ++textSteps;
    lastText = text;
  }
  EXPECT_TRUE(sawHalfFadedGirl);
  EXPECT_GE(textSteps, 5);

  // After the first click the shorter second message stands in the window.
  const Picture second = Decode(result.frames[115]);
  ASSERT_FALSE(second.rgb.empty());
  const int secondText = second.WhitePixels(textX1, textY1, textX2, textY2);
  EXPECT_GT(secondText, 0);
  EXPECT_LT(secondText, fullText / 2);
}

// The same run with every frame composed and with still frames left as shown: the dumped pictures
// and the draw journal are the same byte for byte, through the fade, the typing, the click-wait
// and the click to the next message.
TEST(Story, StillFramesShowTheSamePicturesAsFramesComposedAgain) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const auto runWith = [](bool composeEveryFrame) {
    GameRunOptions options;
    options.virtualScreen = "640x360";
    options.frameLimit = 130;
    options.dumpFrames = true;
    options.drawJournal = true;
    options.prepare = PrepareScenario;
    options.inputScript =
        "f5 mouse move 300 120\nf10 mouse click left\nf20 mouse move 200 100\n"
        "f100 mouse click left\n";
    if (composeEveryFrame) options.environment.emplace_back("VELQUOR_COMPOSE_EVERY_FRAME", "1");
    GameRun run(options);
    GameRunResult result = run.Run();
    std::vector<std::string> pictures;
    for (const fs::path& frame : result.frames) {
      std::ifstream in(frame, std::ios::binary);
      pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return std::make_pair(std::move(result), std::move(pictures));
  };
  const auto [composed, composedPictures] = runWith(true);
  const auto [kept, keptPictures] = runWith(false);
  EXPECT_EQ(composed.exitCode, 0) << composed.errors;
  EXPECT_EQ(kept.exitCode, 0) << kept.errors;
  ASSERT_EQ(keptPictures.size(), 130u);
  ASSERT_EQ(composedPictures.size(), keptPictures.size());
  for (std::size_t frame = 0; frame < keptPictures.size(); ++frame)
    EXPECT_TRUE(keptPictures[frame] == composedPictures[frame]) << "frame " << frame + 1;
  EXPECT_TRUE(kept.journal == composed.journal);
  EXPECT_NE(kept.journal.find("ClearTarget"), std::string::npos);
}

}  // namespace
