// The demo's battle scene, played by the real program with Ctrl held to skip the text: the battle
// overlay starts up from its black filter to the standby lamp, the scene's windows, slide, shots,
// blood and alert run their course, and the route goes on to its end. Frames of the overlay
// starting up and standing fully open are kept under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "e2e/run_game.h"
#include "tests/support/title_screen.h"

namespace {

namespace fs = std::filesystem;

std::size_t Find(const std::string& text, const char8_t* what, std::size_t from = 0) {
  return text.find(reinterpret_cast<const char*>(what), from);
}

// What the draw journal says about each frame (its lines carry the frames presented before them).
struct FrameDraws {
  bool ring = false;        // the start-up ring turns: the first phase
  bool gaugesOpen = false;  // the cartridge gauge drawn with its clip fully open
};

// At 1280x720 the cartridge gauge is drawn over (40, 90)-(260, 128); fully open (336 design px
// revealed), its clip reaches x 264.
std::map<long, FrameDraws> ReadJournal(const std::string& journal) {
  std::map<long, FrameDraws> frames;
  std::istringstream in(journal);
  for (std::string line; std::getline(in, line);) {
    const long frame = std::stol(line) + 1;
    if (line.find(" BlitImagePivoted ") != std::string::npos) frames[frame].ring = true;
    if (line.find(" BlitImageStretched 40 90 260 128 ") != std::string::npos &&
        line.find("clip=40,90,264,128") != std::string::npos) {
      frames[frame].gaugesOpen = true;
    }
  }
  return frames;
}

void Keep(const fs::path& frame, const std::string& name) {
  const fs::path folder = DemoTreePath().parent_path() / "e2e-frames";
  fs::create_directories(folder);
  fs::copy_file(frame, folder / name, fs::copy_options::overwrite_existing);
}

TEST(BattleScene, OverlayBootsAndTheSceneRunsToTheEndOfTheRoute) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  GameRunOptions options;
  options.windowAnswer = "no";  // a 1280x720 window
  options.virtualScreen = "1920x1080";
  options.frameLimit = 2400;
  options.timeoutSeconds = 300;
  options.dumpFrames = true;
  options.dumpEvery = 10;
  options.drawJournal = true;
  // Start on the title, then hold Ctrl; the battle scene is the first script's only story.
  options.inputScript = test_support::kPressTitleStart + "f40 key down 0x1D\n";
  options.prepare = [](const fs::path& tree) {
    fs::copy_file(tree / "script" / "drill.rvk5", tree / "script" / "wav.rvk5",
                  fs::copy_options::overwrite_existing);
  };
  GameRun run(options);
  const GameRunResult result = run.Run();
  const std::string& out = result.output;
  EXPECT_EQ(result.exitCode, 0) << result.errors;

  std::size_t at = 0;
  for (const char8_t* trace :
       {u8"ウサちゃん起動するんだね\n", u8"OSロード中……第3段階クリア\n", u8"……OS起動準備完了\n",
        u8"起動フェーズに移行\n", u8"メインモニター正常起動\n", u8"……武装電源チェック\n",
        u8"スタンバイモード起動確認......これでいけるね\n", u8"通信が入ったね\n",
        u8"us1.ecmを起動\n", u8"仕方ないね、ズームするよ\n", u8"攻撃エフェクト上手くいくかな？\n",
        u8"射撃訓練終了\n", u8"損傷甚大……これ以上はまずいね\n", u8"あはは、綺麗だね\n",
        u8"アラート解除、通常状態ってことでいいのかな\n",
        u8"以上、通信終わり......回線を閉じるね\n", u8"時間経過エフェクトをやってみよう\n",
        u8"このルートはここで終わりだよ\n"}) {
    const std::size_t found = Find(out, trace, at);
    ASSERT_NE(found, std::string::npos) << reinterpret_cast<const char*>(trace) << out;
    at = found;
  }
  EXPECT_EQ(Find(out, u8"スクリプトエラー"), std::string::npos);
  EXPECT_EQ(Find(out, u8"待たないことにするね"), std::string::npos) << "no wait was cut off";

  const std::map<long, FrameDraws> frames = ReadJournal(result.journal);
  fs::path starting, booted;
  for (const fs::path& frame : result.frames) {
    const long number = std::stol(frame.stem().string().substr(6));
    const auto draws = frames.find(number);
    if (draws == frames.end()) continue;
    if (starting.empty() && draws->second.ring) starting = frame;
    if (booted.empty() && draws->second.gaugesOpen && !draws->second.ring) booted = frame;
  }
  ASSERT_FALSE(starting.empty()) << "no dumped frame of the start-up";
  ASSERT_FALSE(booted.empty()) << "no dumped frame with the overlay fully open";
  EXPECT_GT(fs::file_size(booted), 0u);
  Keep(starting, "battle_overlay_starting.png");
  Keep(booted, "battle_overlay_booted.png");
}

}  // namespace
