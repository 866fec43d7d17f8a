// The page of ten slot records the save and load screens show: the page query, which empties the
// page before it fills it, and the cut of each text to its field on a character boundary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/saves/save_data.h"
#include "tests/unit/game/save_fixture.h"

namespace {

// Starts the kit only after the base fixture has laid down its files, as the page query reads the
// Description database.
class SavePagesTest : public SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    StartKit();
  }

  // Another page shown, every slot of it saved into with another speaker.
  static void FillWithLeftovers() {
    QuerySavePage(8);
    ShowMessage("old", "old message");
    for (int s = 0; s < kSlotsPerPage; ++s) ShowSavedSlot(81 + s, 77, "save/kari.png");
  }

  static void StoreRow(int id, int line, const std::u8string& name, const std::u8string& message,
                       const std::string& screen = "") {
    // The texts are spliced into the SQL as they stand, so none may hold a single quote.
    RunSql("Description", "UPDATE t_save SET line = " + std::to_string(line) + ", name = '" +
                              Utf8(name.c_str()) + "', message = '" + Utf8(message.c_str()) +
                              "', Screen = '" + screen + "' WHERE id = " + std::to_string(id));
  }
};

TEST_F(SavePagesTest, AQueryEmptiesThePageBeforeFillingIt) {
  Image("save/save14.png", 4, 4);
  StoreRow(14, 9, u8"リコ", u8"こんにちは", "./save/save14.png");
  StoreRow(20, 0, u8"消えた", u8"空のはず", "./save/save14.png");
  FillWithLeftovers();
  // Page 1 is ids 11 to 20: id 14 lands at index 3 and id 20 at index 9.
  QuerySavePage(1);
  for (int s = 0; s < kSlotsPerPage; ++s) {
    const std::string id = "0" + std::to_string(11 + s);
    EXPECT_STREQ(PageSlots[s].idText, id.c_str()) << s;
    if (s == 3) continue;
    EXPECT_EQ(SlotHasData[s], 0) << s;
    EXPECT_EQ(SlotThumbnails[s], 0) << s;
    EXPECT_EQ(PageSlots[s].line, 0) << s;
  }
  EXPECT_STREQ(PageSlots[1].speaker, "mess") << "the shipped empty row";
  EXPECT_EQ(SlotHasData[3], 1);
  EXPECT_GT(SlotThumbnails[3], 0);
  EXPECT_EQ(PageSlots[3].line, 9);
  EXPECT_STREQ(PageSlots[3].speaker, "リコ");
  EXPECT_STREQ(PageSlots[3].messageHead, "こんにちは");
  EXPECT_EQ(PageSlots[3].thumbnailPath, "./save/save14.png");
  EXPECT_STREQ(PageSlots[9].speaker, "消えた") << "id 20 is slot index 9";
}

TEST_F(SavePagesTest, WithoutTheDatabaseThePageIsEmpty) {
  // With the file gone, the query must not create it; the ids still come from the page number.
  std::filesystem::remove("Description");
  FillWithLeftovers();
  QuerySavePage(9);
  EXPECT_FALSE(std::filesystem::exists("Description"));
  for (int s = 0; s < kSlotsPerPage; ++s) {
    EXPECT_EQ(SlotHasData[s], 0);
    EXPECT_EQ(PageSlots[s].line, 0);
  }
  EXPECT_STREQ(PageSlots[0].idText, "091");
  EXPECT_STREQ(PageSlots[9].idText, "100");
}

// Speakers keep 20 bytes and message heads 28 after the query (29 right after a save), never
// half a character.
TEST_F(SavePagesTest, TextsAreConvertedThenCutOnACharacter) {
  // The counts hold with two bytes per character once converted: "一" through "百" is 22 bytes, cut
  // to 20; "a" plus nine is 19, as a tenth would end at 21.
  struct Case {
    const char8_t* name;
    const char8_t* message;
    const char* speaker;
    const char* head;
  } const cases[] = {
      {u8"カイカイカイカ", u8"あいうえおかきくけこさしすせそ", "カイカイカイカ",
       "あいうえおかきくけこさしすせ"},
      {u8"一二三四五六七八九十百", u8"aあいうえおかきくけこさしすせそ", "一二三四五六七八九十",
       "aあいうえおかきくけこさしす"},
      {u8"a一二三四五六七八九十", u8"short", "a一二三四五六七八九", "short"},
  };
  for (const Case& c : cases) {
    StoreRow(1, 5, c.name, c.message);
    QuerySavePage(0);
    EXPECT_STREQ(PageSlots[0].speaker, c.speaker);
    EXPECT_STREQ(PageSlots[0].messageHead, c.head);
  }
}

TEST_F(SavePagesTest, ASaveRefreshesItsRecordOnThePage) {
  QuerySavePage(0);
  StoryAt(4);
  ShowMessage("カイ", "aあいうえおかきくけこさしすせそ");
  ASSERT_TRUE(SaveToSlot(10));
  EXPECT_EQ(PageSlots[9].line, 3);
  EXPECT_STREQ(PageSlots[9].messageHead, "aあいうえおかきくけこさしすせ") << "29 bytes, whole";
  EXPECT_EQ(PageSlots[9].thumbnailPath, "./save/save10.png");
  EXPECT_GT(SlotThumbnails[9], 0);
  QuerySavePage(0);
  EXPECT_EQ(SlotHasData[9], 1);
  EXPECT_STREQ(PageSlots[9].messageHead, "aあいうえおかきくけこさしす") << "27 of 28 bytes";
}

}  // namespace
