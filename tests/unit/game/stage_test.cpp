/*
 * Checks the stage: a registry that holds a loaded picture for each id at index id - 1, numbered
 * slots that show registered ids, the per-pass animations UpdateStage runs on a slot according to
 * its mode, the script commands that place and clear pictures, and the scaled draws recorded in a
 * journal. Each test starts the kit itself, sometimes at a chosen screen size, then registers
 * images, places them in slots and drives passes with UpdateStage or StagePasses. An image is
 * released only once no slot draws it, so registry and slots are checked together. Many checks
 * count passes exactly, so the order of Run, StagePasses and UpdateStage calls matters.
 */
#include <string>
#include <vector>

#include "game/core/screen_switch.h"
#include "game/scene/screen_effects.h"
#include "game/scene/transitions.h"
#include "game/scene_reset.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "tests/unit/game/story_fixture.h"

namespace {

// SetUp writes each picture the tests load; the sizes matter, since slot sizes, draw rectangles
// and zoom edges below are reckoned from them, such as girl.png's 100 x 200.
class StageTest : public StoryFixture {
 protected:
  void SetUp() override {
    Image("./back/a.png", 64, 36);
    Image("./back/b.png", 64, 36);
    Image("./back/NoData.jpg", 16, 9);  // any decodable picture under the stand-in's name
    Image("./chara/girl.png", 100, 200);
    Image("./chara/boy.png", 120, 240);
  }

  // A background in slot 1 and a character in slot 3, both fully shown.
  void FullStage() {
    ASSERT_EQ(RegisterImage(1, "./back/a.png"), 0);
    ASSERT_EQ(ShowOnStage(1, 1, 0, 0, kEntryKeepMode), 0);
    // ShowOnStage leaves a slot at brightness 0 even in keep mode, so both slots are raised to 255
    // to stand as already shown.
    SetSlotBright(1, 255);
    ASSERT_EQ(RegisterImage(3, "./chara/girl.png"), 0);
    ASSERT_EQ(ShowOnStage(3, 3, 700, 100, kEntryKeepMode), 0);
    SetSlotBright(3, 255);
  }

  // The tests read a -1 from QueryImageSize as a handle that has been released.
  static bool IsLoaded(KitHandle image) {
    int w = 0, h = 0;
    return QueryImageSize(image, &w, &h) != -1;
  }
};

// ---- Registry and slots ----

// A picture that is damaged past its header fails the load as a missing file does.
TEST_F(StageTest, MissingOrDamagedImageLeavesAFreeEntryWithItsNameAndCannotBeShown) {
  png_fixture::WriteDamagedPng("./chara/damaged.png", 100, 200);
  StartKit();
  for (const char* file : {"./chara/none.png", "./chara/damaged.png"}) {
    SCOPED_TRACE(file);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RegisterImage(3, file), -1);
    EXPECT_EQ(ShowOnStage(3, 3, 0, 0, kEntryFadeIn), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    // A failed load leaves entry 2, the entry of id 3, with id and handle 0 but its file name
    // kept; the show then finds no id 3, so slot 3 stays empty.
    EXPECT_EQ(ImageRegistry[2].imageId, 0);
    EXPECT_EQ(ImageRegistry[2].image, 0);
    EXPECT_STREQ(ImageRegistry[2].fileName, file);
    EXPECT_EQ(Slot(3).slotNumber, 0);
    EXPECT_TRUE(OutputHas(out, u8"ごめんね、画像読み込みに失敗したみたいだ(id 3)"));
    EXPECT_FALSE(OutputHas(out, u8"セットしたIDは"));
    EXPECT_TRUE(OutputHas(out, u8"ID: 3 の画像は登録されていないみたいだ"));
  }
}

TEST_F(StageTest, EntryKindSelectsTheModeAndTheSlotStartsTransparent) {
  StartKit();
  struct Case {
    int kind;
    std::int32_t mode;
  } cases[] = {{kEntryKeepMode, kSlotMove},
               {kEntryFadeIn, kSlotFadeIn},
               {kEntryQuickFadeIn, kSlotQuickFadeIn},
               {kEntryBlurFadeIn, kSlotBlurFadeIn},
               {9, kSlotMove}};
  ASSERT_EQ(RegisterImage(4, "./chara/girl.png"), 0);
  for (const Case& c : cases) {
    // Mode and brightness are set off their entry values each round, so the checks see what
    // ShowOnStage itself writes.
    SetSlotMode(4, kSlotMove);
    SetSlotBright(4, 200);
    ASSERT_EQ(ShowOnStage(4, 4, 300, 50, c.kind), 0);
    EXPECT_EQ(Slot(4).mode, c.mode) << "kind " << c.kind;
    EXPECT_EQ(Slot(4).bright, 0);
    EXPECT_EQ(Slot(4).slotNumber, 4);
    // The slot's size comes from girl.png, and orgx, counted from 0, keeps slot 4's base x.
    EXPECT_EQ(Slot(4).w, 100);
    EXPECT_EQ(Slot(4).h, 200);
    EXPECT_EQ(orgx[3], 300);
  }
}

TEST_F(StageTest, IdsAndSlotsOutsideTheTablesAreRefused) {
  StartKit();
  // Ids and slots run from 1 to 20: 0 and 21 are refused and 20 is the last one taken.
  EXPECT_EQ(RegisterImage(0, "./chara/girl.png"), -1);
  EXPECT_EQ(RegisterImage(21, "./chara/girl.png"), -1);
  ASSERT_EQ(RegisterImage(20, "./chara/girl.png"), 0);
  EXPECT_EQ(ShowOnStage(20, 21, 0, 0, kEntryFadeIn), -1);
  EXPECT_EQ(ShowOnStage(20, 0, 0, 0, kEntryFadeIn), -1);
  EXPECT_EQ(ShowOnStage(0, 1, 0, 0, kEntryFadeIn), -1);  // free entries carry id 0
  EXPECT_EQ(ShowOnStage(20, 20, 0, 0, kEntryFadeIn), 0);
  // Script lines with such numbers change nothing.
  Run("@@chara,0,0,25,3,./chara/boy.png");
  Run("@@charaload,20,99,0,0");
  EXPECT_EQ(OnStageCount, 0);
  EXPECT_EQ(Slot(3).slotNumber, 0);
}

TEST_F(StageTest, ImagesAreReleasedOnlyWhenNothingShowsThemAnyMore) {
  StartKit();
  FullStage();
  const KitHandle first = Slot(1).image;
  // A new background under id 1: the old one still shows until the slot takes the new one.
  ASSERT_EQ(RegisterImage(1, "./back/b.png"), 0);
  EXPECT_TRUE(IsLoaded(first));
  // Once slot 1 takes the new picture nothing shows the old one, and it is released there.
  ASSERT_EQ(ShowOnStage(1, 1, 0, 0, kEntryFadeIn), 0);
  EXPECT_FALSE(IsLoaded(first));
  // An unregistered character keeps drawing until its slot empties.
  const KitHandle girl = Slot(3).image;
  UnregisterImage(3);
  EXPECT_EQ(ImageRegistry[2].imageId, 0);
  // Unregistering frees the entry at once, but the handle stays loaded while slot 3 still draws
  // it.
  EXPECT_TRUE(IsLoaded(girl));
  SetSlotMode(3, kSlotLeave);
  // A leaving slot empties on its 26th pass, and only then is the unregistered image released.
  StagePasses(26);
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_FALSE(IsLoaded(girl));
}

// ---- Animations ----

TEST_F(StageTest, FadeInsReachFullBrightnessInTheirPassCounts) {
  StartKit();
  ASSERT_EQ(RegisterImage(3, "./chara/girl.png"), 0);
  for (auto [kind, passes] : {std::pair{kEntryFadeIn, 26}, std::pair{kEntryQuickFadeIn, 5}}) {
    ASSERT_EQ(ShowOnStage(3, 3, 0, 0, kind), 0);
    // One pass short of its count the slot is below 255 and not yet static; the last pass reaches
    // 255 and ends the mode, 26 passes for a fade-in and 5 for a quick one.
    StagePasses(passes - 1);
    EXPECT_LT(Slot(3).bright, 255) << "kind " << kind;
    EXPECT_NE(Slot(3).mode, kSlotStatic);
    UpdateStage();
    EXPECT_EQ(Slot(3).bright, 255);
    EXPECT_EQ(Slot(3).mode, kSlotStatic);
  }
}

TEST_F(StageTest, BlurThenFadeInBlursOnceAndFadesLikeAnEntry) {
  StartKit();
  FullStage();
  Run("@@pintout");
  EXPECT_EQ(Slot(1).mode, kSlotBlurFadeIn);
  UpdateStage();
  EXPECT_EQ(Slot(1).mode, kSlotStatic);  // it was at 255 already: 265 is cut to 255
  EXPECT_EQ(Slot(1).bright, 255);
}

struct QuakeCase {
  int width, height;
  std::vector<int> xs;  // x after each pass; the last pass ends the shake at the base x
};

class QuakeTest : public StageTest, public testing::WithParamInterface<QuakeCase> {};

TEST_P(QuakeTest, SmallQuakeFollowsTheScaledBounds) {
  const QuakeCase& c = GetParam();
  StartKit(c.width, c.height);
  FullStage();
  Run("@@quake,s");
  EXPECT_EQ(ShakeLimit, 2);
  // At 1920 wide the background steps 50 a pass out to 100 each way; at 960 the swing only reaches
  // 50, so the same two flips end after 5 passes.
  for (std::size_t pass = 0; pass < c.xs.size(); ++pass) {
    UpdateStage();
    EXPECT_EQ(Slot(1).x, c.xs[pass]) << "pass " << pass + 1;
  }
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
  EXPECT_EQ(ShakeCount, 0);
  EXPECT_EQ(ShakeStep, 50);  // two flips: the next shake starts to the right again
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, QuakeTest,
                         testing::Values(QuakeCase{1920, 1080, {50, 100, 50, 0, -50, -100, -50, 0}},
                                         QuakeCase{960, 540, {50, 0, -50, 0, 0}}),
                         [](const auto& tested) {
                           return "Width" + std::to_string(tested.param.width);
                         });

TEST_F(StageTest, MoveStopsInsideTheBand) {
  StartKit();
  FullStage();
  // Both starts move 20 a pass: 700 reaches 500 in 10 passes and 100 reaches 140 in 2, and the
  // mode stays move until one more pass makes it static without moving.
  for (auto [start, end, passes] : {std::tuple{700, 500, 10}, std::tuple{100, 140, 2}}) {
    SetSlotPlace(3, start, Slot(3).y);
    Run("@@move,3");
    StagePasses(passes);
    EXPECT_EQ(Slot(3).x, end);
    EXPECT_EQ(Slot(3).mode, kSlotMove);
    UpdateStage();
    EXPECT_EQ(Slot(3).x, end);
    EXPECT_EQ(Slot(3).mode, kSlotStatic);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("@@move,9"), 1);
  EXPECT_TRUE(
      OutputHas(testing::internal::GetCapturedStdout(), u8"ごめん、見つけられなかったみたいだ"));
}

TEST_F(StageTest, LeavingSlotsAreHiddenAtOnceAndEmptiedWhenDark) {
  StartKit();
  FullStage();
  Run("@@hide,3");
  // Hiding lowers the count at once; FullStage never raised it, hence -1.
  EXPECT_EQ(OnStageCount, -1);
  // After 25 passes the slot still holds 3; the 26th empties it, while id 3 stays registered.
  StagePasses(25);
  EXPECT_EQ(Slot(3).slotNumber, 3);
  UpdateStage();
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_EQ(ImageRegistry[2].imageId, 3);  // hidden, still registered
  // The background leaves in the same pass.
  SetSlotMode(1, kSlotLeave);
  UpdateStage();
  EXPECT_EQ(Slot(1).slotNumber, 0);
}

TEST_F(StageTest, AllClearKeepsTheFirstTwoSlots) {
  StartKit();
  FullStage();
  ASSERT_EQ(RegisterImage(2, "./chara/boy.png"), 0);
  ASSERT_EQ(ShowOnStage(2, 2, 0, 0, kEntryFadeIn), 0);
  ASSERT_EQ(RegisterImage(5, "./chara/boy.png"), 0);
  ASSERT_EQ(ShowOnStage(5, 7, 0, 0, kEntryFadeIn), 0);
  // Seeding the count at 3 lets the check below show that alldel sets it to 0.
  fixture::CountOnStage(3);
  Run("@@alldel");
  // One pass carries out the clear, which spares slots 1 and 2 and their images but frees slots 3
  // and 7 and their entries.
  UpdateStage();
  EXPECT_EQ(Slot(1).slotNumber, 1);
  EXPECT_EQ(Slot(2).slotNumber, 2);
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_EQ(Slot(7).slotNumber, 0);
  EXPECT_EQ(ImageRegistry[0].imageId, 1);
  EXPECT_EQ(ImageRegistry[1].imageId, 2);
  EXPECT_EQ(ImageRegistry[2].imageId, 0);
  EXPECT_EQ(ImageRegistry[4].imageId, 0);
  EXPECT_EQ(OnStageCount, 0);
  EXPECT_EQ(AllClearPending, 0);
}

struct FallCase {
  int frameDelay, width, height, passes;
};

class FallTest : public StageTest, public testing::WithParamInterface<FallCase> {};

// The fall runs in design px: a 200 px sprite is gone after 1280 px, whatever the screen size.
TEST_P(FallTest, SpriteFallsOffTheScreenThenTheBackgroundShakes) {
  const FallCase& c = GetParam();
  StartKit(c.width, c.height);
  SetFrameDelay(c.frameDelay);
  FullStage();
  EXPECT_EQ(Run("@@fall,3"), 0);
  EXPECT_EQ(ClickWait, 1);
  // The passes differ with the wait but the product does not: 36 * 5, 18 * 10 and 6 * 30 are all
  // 180, and no count changes with the screen size.
  StagePasses(c.passes - 1);
  EXPECT_EQ(WaitFlag, 1);
  EXPECT_EQ(Slot(3).mode, kSlotFall);
  EXPECT_LE(Slot(3).y, 1280);
  UpdateStage();
  EXPECT_EQ(Slot(3).mode, kSlotStatic);
  // The last pass ends the fall: image 3 is unregistered and the background starts a shake with a
  // limit of 3, which holds the wait until the 40 passes below have let it end.
  EXPECT_EQ(ImageRegistry[2].imageId, 0);
  EXPECT_EQ(FallCount, 0);
  EXPECT_EQ(Slot(1).mode, kSlotShake);
  EXPECT_EQ(ShakeLimit, 3);
  StagePasses(40);
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
  EXPECT_EQ(WaitFlag, 0);
}

INSTANTIATE_TEST_SUITE_P(FrameWaitsAndSizes, FallTest,
                         testing::Values(FallCase{5, 1920, 1080, 36}, FallCase{10, 1920, 1080, 18},
                                         FallCase{30, 1920, 1080, 6}, FallCase{5, 960, 540, 36},
                                         FallCase{10, 960, 540, 18}, FallCase{30, 960, 540, 6}),
                         [](const auto& tested) {
                           return "Wait" + std::to_string(tested.param.frameDelay) + "Width" +
                                  std::to_string(tested.param.width);
                         });

TEST_F(StageTest, FallWithoutABackgroundStillEndsItsWait) {
  StartKit();
  SetFrameDelay(30);
  ASSERT_EQ(RegisterImage(3, "./chara/girl.png"), 0);
  ASSERT_EQ(ShowOnStage(3, 3, 0, 0, kEntryFadeIn), 0);
  Run("@@fall,3");
  // With no background to shake, the end of the fall after 6 passes at wait 30 releases the wait
  // itself.
  StagePasses(6);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(Run("@@fall"), -1);
}

// The click-wait and the trace come whether or not the slot is occupied.
TEST_F(StageTest, FallOnAnEmptySlotStillWaitsForAClick) {
  StartKit();
  // Clearing the click wait first makes the 1 below the fall's doing; with nothing to fall, no
  // wait is held.
  ClearClickWait();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("@@fall,7"), 0);
  EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"7 が落下するみたいだね"));
  EXPECT_EQ(ClickWait, 1);
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(StageTest, BlinkEndsClosedAfterTwoMoreEndsAndTheNextStartsClosed) {
  StartKit();
  SetFrameDelay(10);
  FullStage();
  Run("@@blink,2,54,true");  // (540 / 54 * 100) / 10 = 100 design px per pass
  EXPECT_EQ(BlinkStep, 100.0);
  EXPECT_EQ(WaitFlag, 1);
  std::vector<int> positions;
  while (Slot(1).mode == kSlotBlink && positions.size() < 100) {
    UpdateStage();
    positions.push_back(BlinkPosition);
  }
  // From 0 the bands move 100 a pass and stop at 540; after that first end the count of 2 allows
  // two more, at 0 and at 540 again, so the blink ends closed.
  const std::vector<int> expected = {100, 200, 300, 400, 500, 540, 440, 340, 240,
                                     140, 40,  0,   100, 200, 300, 400, 500, 540};
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(BlinksLeft, 0);
  Run("@@blink,0,54,false");
  UpdateStage();
  EXPECT_EQ(BlinkPosition, 540);  // started closed: that first pass is already an end
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
}

TEST_F(StageTest, BlinkRefusesWhatWouldNeverEnd) {
  StartKit();
  Run("@@blink,1,10,true");  // no background to blink over
  EXPECT_EQ(WaitFlag, 0);
  FullStage();
  // A period of 0 is refused too: no wait starts and the background stays static.
  Run("@@blink,1,0,true");
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
  Run("@@blink,1,100000,true");  // a step that would be 0 still moves
  EXPECT_GE(BlinkStep, 1.0);
}

TEST_F(StageTest, ZoomStartsAndEnds) {
  StartKit();
  FullStage();
  Run("@@zoom,11,2");
  EXPECT_EQ(Slot(1).mode, kSlotZoom);
  EXPECT_EQ(ZoomFactor, 2);
  UpdateStage();
  Run("@@zoom,11,0");  // refused: the zoom stays as it was
  EXPECT_EQ(ZoomFactor, 2);
  Run("@@zoom,10");
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
  EXPECT_EQ(ZoomFactor, 1);
}

// ---- Stage commands ----

TEST_F(StageTest, BackgroundAloneClearsCharactersAndWithPoutKeepsThem) {
  StartKit();
  FullStage();
  fixture::CountOnStage(1);
  // With pout the character stays and the new background blurs in; without it the characters are
  // cleared, the count drops to 0 and the background fades in from 0.
  Run("@@back,./back/b.png,pout");
  EXPECT_EQ(Slot(3).slotNumber, 3);
  EXPECT_EQ(Slot(1).mode, kSlotBlurFadeIn);
  EXPECT_STREQ(ImageRegistry[0].fileName, "./back/b.png");
  Run("@@back,./back/a.png");
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_EQ(OnStageCount, 0);
  EXPECT_EQ(Slot(1).mode, kSlotFadeIn);
  EXPECT_EQ(Slot(1).bright, 0);
}

TEST_F(StageTest, BlackBackgroundLeavesAtOnceAndPlacesNothing) {
  StartKit();
  FullStage();
  // A saved background set first lets the check show that the black background erases it; the slot
  // leaves and is empty after one pass.
  SaveBackground("x");
  Run("@@back,黒");
  EXPECT_EQ(SavedBackground[0], '\0');
  EXPECT_EQ(Slot(1).mode, kSlotLeave);
  UpdateStage();
  EXPECT_EQ(Slot(1).slotNumber, 0);
}

TEST_F(StageTest, MissingOrDamagedBackgroundIsReplacedAndRemembered) {
  png_fixture::WriteDamagedPng("./back/damaged.png", 64, 36);
  StartKit();
  // A missing and a damaged file each trace the name asked for, then NoData.jpg is loaded, shown
  // in slot 1 and saved as the background.
  for (const std::string file : {"./back/gone.jpg", "./back/damaged.png"}) {
    SCOPED_TRACE(file);
    testing::internal::CaptureStdout();
    Run("@@back," + file);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(Utf8(u8"背景: ") + file + Utf8(u8" が用意されていないみたいだから")),
              std::string::npos);
    EXPECT_STREQ(ImageRegistry[0].fileName, "./back/NoData.jpg");
    EXPECT_STREQ(SavedBackground, "./back/NoData.jpg");
    EXPECT_EQ(Slot(1).slotNumber, 1);
  }
}

TEST_F(StageTest, FilterWordIsTheLastOfThreeOrMoreTokens) {
  StartKit();
  // The filter word is read from the last token: past sets effect 1, now at the end of four tokens
  // clears it, and blue sets effect 8.
  Run("@@back,./back/a.png,past");
  EXPECT_EQ(PastActive, 1);
  EXPECT_EQ(ScreenEffect, 1);
  Run("@@back,./back/a.png,pout,now");
  EXPECT_EQ(PastActive, 0);
  EXPECT_EQ(ScreenEffect, 0);
  Run("@@back,./back/a.png,bstop,blue");
  EXPECT_EQ(BlueActive, 1);
  EXPECT_EQ(ScreenEffect, 8);
}

TEST_F(StageTest, BackgroundWhileSkippingIsShownAtOnce) {
  StartKit();
  StartSkip();
  Run("@@back,./back/a.png");
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
  EXPECT_EQ(Slot(1).bright, 255);
}

TEST_F(StageTest, CharacterCountFollowsTheCommands) {
  StartKit();
  StartMusic("./bgm/a.mp3", true);
  // bstop in place of a file stops the music and fills no slot, yet the count still rises.
  Run("@@chara,0,0,4,4,bstop");
  EXPECT_STREQ(BgmName, "NULL");
  EXPECT_EQ(Slot(4).slotNumber, 0);
  EXPECT_EQ(OnStageCount, 1);

  Run("@@chara,100,50,3,3,./chara/girl.png");
  Run("@@hide,3");
  StagePasses(26);
  // After a hide the image is still registered, so charaload can show it again with a fade-in.
  Run("@@charaload,3,3,100,50");
  EXPECT_EQ(Slot(3).slotNumber, 3);
  EXPECT_EQ(Slot(3).mode, kSlotFadeIn);

  Run("@@delchara,3");
  StagePasses(26);
  // After @@delchara the same charaload leaves slot 3 empty, yet the count still rises.
  Run("@@charaload,3,3,100,50");
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_EQ(OnStageCount, 2);  // +1 +1 -1 +1 -1 +1
}

TEST_F(StageTest, ChangeFaceReusesAnImageRegisteredUnderAnotherId) {
  StartKit();
  FullStage();
  Run("@@chara,300,20,5,5,./chara/boy.png");
  const KitHandle boy = ImageRegistry[4].image;
  // changeface fades out slot 3 and puts the boy, already loaded under id 5, into slot 6 at the
  // old face's x with a quick fade-in.
  Run("@@changeface,3,6,./chara/boy.png");
  EXPECT_EQ(Slot(3).mode, kSlotFadeOutUnregister);
  EXPECT_EQ(Slot(6).imageId, 5);
  EXPECT_EQ(Slot(6).image, boy);
  EXPECT_EQ(Slot(6).x, 700);  // where the old face stood
  EXPECT_EQ(Slot(6).mode, kSlotQuickFadeIn);
  EXPECT_EQ(ImageRegistry[5].imageId, 0);  // nothing new was registered
  StagePasses(26);
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_EQ(ImageRegistry[2].imageId, 0);
}

TEST_F(StageTest, SlotsAreDrawnScaledWithTheirBrightness) {
  StartKit(960, 540);
  FullStage();
  SetSlotPlace(3, 300, 150);
  SetSlotBright(3, 100);
  TakeJournal();
  UpdateStage();
  std::vector<std::string> journal = TakeJournal();
  // At 960 x 540 the background fills the screen, and rectangles read left, top, right, bottom:
  // the sprite at (300, 150), 100 x 200, halves to 150 75 200 175.
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "0 0 960 540 image="), 1);
  // Sprites scale both coordinates by the horizontal factor.
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "150 75 200 175 image="), 1);
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "blend=1,100 scale=100,100,100"), 1);

  ShowScreen(2);  // behind the backlog view: half brightness, full alpha
  UpdateStage();
  journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "blend=1,255 scale=127,127,127"), 1);
  ShowScreen(1);

  Run("@@zoom,11,2");  // a 64 x 36 picture enlarged about the screen
  UpdateStage();
  journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "-16 -9 1440 810 image="), 1);
}

// The blink's step divides in integers; the zoom's rectangle divides in real numbers and
// truncates only the scaled result, so a factor that does not divide 1920 moves the edge.
TEST_F(StageTest, BlinkStepAndZoomRectangleArithmetic) {
  StartKit(1280, 720);
  FullStage();
  const struct {
    int period, frameDelay;
    double step;
  } blinks[] = {{54, 10, 100}, {7, 30, 256}, {100, 5, 100}, {13, 0, 4100}, {540, 30, 3}};
  for (const auto& b : blinks) {
    SetFrameDelay(b.frameDelay);
    Run("@@blink,0," + std::to_string(b.period) + ",false");
    EXPECT_EQ(BlinkStep, b.step) << b.period << " at " << b.frameDelay;
  }
  SetSlotMode(1, kSlotStatic);
  const struct {
    int factor;
    const char* rect;  // of the 64 x 36 picture at (0, 0)
  } zooms[] = {{1, "-42 -24 2560 1440 image="},
               {2, "-21 -12 1920 1080 image="},
               {17, "-2 -1 1355 762 image="}};
  // The expected right edges equal the width times (1 + 1 / factor), cut only at the end: 1280 * 2
  // = 2560, 1280 * 1.5 = 1920, and 1280 * 18 / 17 = 1355.3 gives 1355.
  for (const auto& z : zooms) {
    Run("@@zoom,11," + std::to_string(z.factor));
    TakeJournal();
    UpdateStage();
    EXPECT_EQ(CountDraws(TakeJournal(), "BlitImageStretched", z.rect), 1) << z.factor;
  }
}

TEST_F(StageTest, BlinkBandsClipTheWholeStageUntilItEnds) {
  StartKit(960, 540);
  SetFrameDelay(10);
  FullStage();
  Run("@@blink,0,54,false");
  TakeJournal();
  UpdateStage();  // bands of 100 design px: 50 pixels at this size
  std::vector<std::string> journal = TakeJournal();
  // At 960 wide the 100 design px bands are 50 px, so both shown slots draw clipped to the strip
  // from 50 to 490 of the 540 height.
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", "clip=0,50,960,490"), 2);
}

// The parameters are the pointer's x and whether the click wait is expected to survive.
class ResetSceneTest : public StageTest,
                       public testing::WithParamInterface<std::pair<int, bool>> {};

// A click wait survives the reset only while the pointer stands in the top-left strip.
TEST_P(ResetSceneTest, ReturnsToAFreshTitle) {
  const auto [pointerX, keepsClickWait] = GetParam();
  // The kit starts with one scripted input, a mouse move to (x, 50), which PumpMessages delivers
  // before the scene is built.
  StartKit(1920, 1080, "f0 mouse move " + std::to_string(pointerX) + " 50\n");
  PumpMessages();
  FullStage();
  ShowScreen(1);
  // Every kind of pending state is set before the reset: a click wait, a held blink wait, a slide,
  // the past effect and an offered choice.
  SetClickWait();
  HoldWait(WaitHolder::kBlink);
  StartSlideTransition("", 3, 0);
  StartPastEffect();
  const ChoiceEntry items[kChoiceCapacity] = {{"a", "L1"}};
  OfferChoices(items, 1);
  ResetScene();
  // The reset clears the stage, the waits, the choice and the effects and goes to the title, but
  // keeps the click wait with the pointer at x 100 and not at x 1300.
  EXPECT_EQ(ClickWait, keepsClickWait ? 1 : 0);
  EXPECT_EQ(ScreenState, 0);
  EXPECT_EQ(ReturnScreen, 1);
  EXPECT_EQ(ReturnedToTitle, 1);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(ChoicePending, 0);
  EXPECT_EQ(SlideDirection, 1);
  EXPECT_EQ(PastActive, 0);
  for (int n = 1; n <= kStageSize; ++n) {
    EXPECT_EQ(Slot(n).slotNumber, 0);
    EXPECT_EQ(ImageRegistry[n - 1].imageId, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(PointerInsideAndOutsideTheStrip, ResetSceneTest,
                         testing::Values(std::pair{100, true}, std::pair{1300, false}),
                         [](const auto& tested) {
                           return "X" + std::to_string(tested.param.first);
                         });

}  // namespace
