// The window-size question as the kit draws it: its text is legible in the dumped picture, and
// keys, clicks and closing the window give the three answers. A notice is the same box, as tall
// as its lines, with one button that every way out takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/headless_settings.h"
#include "platform/question_box.h"
#include "tests/support/scratch_folder.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

namespace fs = std::filesystem;

// "Start in full window?" and "Window size", as the game asks (CP932).
constexpr char kQuestion[] =
    "\x83\x74\x83\x8b\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xc5\x8b\x4e\x93\xae\x82\xb5"
    "\x82\xdc\x82\xb7\x82\xa9\x81\x48";
constexpr char kCaption[] = "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45";

class QuestionBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made());
    dump_ = scratch_.Path();
    setenv("VELQUOR_HEADLESS", "1", 1);
    setenv("VELQUOR_FRAME_DUMP", dump_.c_str(), 1);
    unsetenv("VELQUOR_WINDOW_ANSWER");
    kit::ReadHeadlessSettings();
    // Events queued before the box opens are what a headless box reads.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  }
  void TearDown() override { SDL_Quit(); }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
  static SDL_Event Key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
  }
  static SDL_Event Button(Uint32 type, int button) {  // in the middle of Yes, No or Cancel
    const kit::IRect rect = kit::QuestionButtonRect(kit::kQuestionMinimumWidth, button);
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = rect.x + rect.w / 2;
    event.button.y = rect.y + rect.h / 2;
    return event;
  }

  test_support::ScratchFolder scratch_{"question"};
  fs::path dump_;
};

TEST_F(QuestionBoxTest, TheQuestionIsDrawnLegiblyWithThreeButtons) {
  EXPECT_EQ(AskYesNoCancel(kQuestion, kCaption), kMessageBoxYes);
  const kit_test::Surface box = kit_test::LoadPng((dump_ / "question.png").string());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->w, kit::kQuestionMinimumWidth);
  EXPECT_EQ(box->h, kit::kQuestionHeight);
  // Light text pixels on the dark box: the message line, and a label inside every button.
  const auto lightPixels = [&](int x, int y, int w, int h) {
    int count = 0;
    for (int row = y; row < y + h; ++row)
      for (int column = x; column < x + w; ++column)
        if (kit_test::PixelAt(box.get(), column, row).r > 180) ++count;
    return count;
  };
  EXPECT_GT(lightPixels(0, 40, box->w, 40), 300) << "the message";
  for (int button = 0; button < 3; ++button) {
    const kit::IRect rect = kit::QuestionButtonRect(box->w, button);
    EXPECT_GT(lightPixels(rect.x + 4, rect.y + 4, rect.w - 8, rect.h - 8), 40) << button;
  }
}

TEST_F(QuestionBoxTest, KeysClicksAndClosingGiveTheThreeAnswers) {
  const struct {
    const char* what;
    std::vector<SDL_Event> events;
    int answer;
  } cases[] = {
      {"Y", {Key(SDLK_y)}, kMessageBoxYes},
      {"N", {Key(SDLK_n)}, kMessageBoxNo},
      {"Escape", {Key(SDLK_ESCAPE)}, kMessageBoxCancel},
      {"Enter takes the default", {Key(SDLK_RETURN)}, kMessageBoxYes},
      {"Right then Enter", {Key(SDLK_RIGHT), Key(SDLK_KP_ENTER)}, kMessageBoxNo},
      {"Left wraps to Cancel", {Key(SDLK_LEFT), Key(SDLK_RETURN)}, kMessageBoxCancel},
      {"click on No",
       {Button(SDL_MOUSEBUTTONDOWN, 1), Button(SDL_MOUSEBUTTONUP, 1)},
       kMessageBoxNo},
      {"click on Cancel",
       {Button(SDL_MOUSEBUTTONDOWN, 2), Button(SDL_MOUSEBUTTONUP, 2)},
       kMessageBoxCancel},
      {"pressed on No, released on Cancel, then N",
       {Button(SDL_MOUSEBUTTONDOWN, 1), Button(SDL_MOUSEBUTTONUP, 2), Key(SDLK_n)},
       kMessageBoxNo},
      {"window closed", {SDL_Event{SDL_QUIT}}, kMessageBoxCancel},
  };
  for (const auto& c : cases) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (const SDL_Event& event : c.events) Push(event);
    EXPECT_EQ(AskYesNoCancel(kQuestion, kCaption), c.answer) << c.what;
  }
}

TEST_F(QuestionBoxTest, ANoticeGrowsWithItsLinesAndEveryWayOutEndsIt) {
  const std::string line =
      "run-game: could not write /home/player/.local/share/velquor/tree/"
      "Description (Read-only file system): make it writable and start again";
  ASSERT_EQ(ShowNotice(line.c_str(), "Velquor"), 0);
  const kit_test::Surface box = kit_test::LoadPng((dump_ / "notice.png").string());
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->h, kit::kQuestionHeight) << "the line is wrapped";
  EXPECT_LT(box->w, 1000);
  const struct {
    const char* what;
    SDL_Event event;
  } cases[] = {{"Enter", Key(SDLK_RETURN)}, {"Escape", Key(SDLK_ESCAPE)}, {"closed", {SDL_QUIT}}};
  for (const auto& c : cases) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Push(c.event);
    EXPECT_EQ(ShowNotice(line.c_str(), "Velquor"), 0) << c.what;
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, c.event.type, c.event.type), 0)
        << c.what << " was not taken";
  }
}

}  // namespace
