// A whole route of the demo story, skipped through with Ctrl held: the first script's choice and
// jumps, the move to the second script, the chime, and the end of the route into the end movie
// and back to the title. The scripts' flow commands run as the player would meet them.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_game.h"
#include "tests/support/title_screen.h"

namespace {

std::size_t Find(const std::string& text, const char8_t* what, std::size_t from = 0) {
  return text.find(reinterpret_cast<const char*>(what), from);
}

TEST(Route, SkipsThroughBothScriptsIntoTheEndMovieAndBackToTheTitle) {
  if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 3000;
  options.timeoutSeconds = 300;
  // Start on the title, hold Ctrl to skip, and keep clicking the choice overlay's first row
  // (a new press each time, so the end movie ends on one of them).
  options.inputScript = test_support::kPressTitleStart +
                        "f40 key down 0x1D\n"
                        "f40 mouse move 600 250\n";
  for (int frame = 60; frame < 3000; frame += 20) {
    options.inputScript += "f" + std::to_string(frame) + " mouse click left\n";
  }
  GameRun run(options);
  const GameRunResult result = run.Run();
  const std::string& out = result.output;
  EXPECT_EQ(result.exitCode, 0) << result.errors;

  const std::size_t nextScript = Find(out, u8"シナリオファイル./script/drill.rvk5 に移動するよ\n");
  ASSERT_NE(nextScript, std::string::npos) << out;
  const std::size_t chime = Find(out, u8"変わったチャイムっぽい！\n", nextScript);
  ASSERT_NE(chime, std::string::npos);
  const std::size_t routeEnd = Find(out, u8"このルートはここで終わりだよ\n", chime);
  ASSERT_NE(routeEnd, std::string::npos);
  const std::size_t movie = Find(out, u8"動画ファイルは準備できたよ\n", routeEnd);
  ASSERT_NE(movie, std::string::npos);
  // The title opens again once the movie is over: it reads the settings row.
  EXPECT_NE(Find(out, u8"設定を読み込んでおいたよ\n", movie), std::string::npos);
  EXPECT_EQ(Find(out, u8"スクリプトエラー"), std::string::npos);
  EXPECT_EQ(Find(out, u8"読み込めなかったよ"), std::string::npos);
}

}  // namespace
