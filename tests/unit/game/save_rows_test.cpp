// The statements made from the descriptions of the saved rows are the ones the stored files have
// always been written and read with, to the byte.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/saves/save_rows.h"
#include "tests/unit/game/save_fixture.h"

namespace {

TEST(SaveRows, TheStatementsAreTheStoredFilesOwnToTheByte) {
  const struct {
    std::string made;
    const char* expected;
  } cases[] = {
      {UpdateText(kSaveTable),
       "update t_save set name = ?, message = ?, month = ?, day = ?, line = ?, scriptName = ?, "
       "Screen = ? where id = ?"},
      {UpdateText(kDetailTable),
       "update t_save_detail set message = ?, message2 = ?, message3 = ?, ruby = ?, ruby2 = ?, "
       "ruby3 = ?, rubyFlg = ?,  EffectImage = ?, Effect = ?, BGM = ?, attack = ?, zoom = ?,  "
       "centerFlg = ?, centerWhiteFlg = ?,cvd = ? where id = ?"},
      {UpdateText(kOverlayTable),
       "update t_usa set  sp_flg = ?, sb_flg = ?, hf_flg = ?, ecm_flg = ?, arm_flg = ?, "
       "zw_flg = ?, cw_flg = ?, rad_flg = ?,eum_flg = ?,alartFlg = ?, enm_rot = ?, tag1 = ?, "
       "tag2 = ?,tag3 = ?, tag4 = ?, tag5 = ?,com_char = ?, zoomTag = ?, enmNum = ?, zx = ?, "
       "zy = ?, zw = ?, zh = ? where sv_id = ?;"},
      {UpdateText(kRegistryTable),
       "update t_gnode set  graphName = ?, nodeId = ? where id = ? and saveNo = ?"},
      {UpdateText(kDisplayTable),
       "update t_gvnode set graphId = ?, nodeId = ?, bright = ?, x = ?, y = ?,orgx = ?, "
       "orgy = ?, mode = ? where id = ? and saveNo = ?"},
      {UpdateText(kEffectTable),
       "UPDATE t_effect SET (dash, past, blue) =  ( ?, ?, ?) WHERE svId = ? ;"},
      {SelectText(kHeaderSelect),
       "select sv.name, sv.line, sv.scriptName, sd.message, sd.message2, sd.message3, "
       "sd.rubyFlg, sd.ruby, sd.ruby2, sd.ruby3, sv.month, sv.day, sd.BGM, sd.Effect, "
       "sd.EffectImage, sd.attack, sd.zoom, sd.centerFlg, sv.id,  sp_flg, sb_flg, hf_flg, "
       "ecm_flg, arm_flg, zw_flg, cw_flg, rad_flg, eum_flg, enm_rot, tag1, tag2,tag3, tag4, "
       "tag5, com_char, zoomTag ,enmNum, zx, zy, zw, zh, centerWhiteFlg, cvd, alartFlg from "
       "t_save as sv inner join t_save_detail as sd on sv.id = sd.id INNER JOIN t_usa as usa "
       "ON usa.sv_id = sv.id where sv.id = ?"},
      {SelectText(kRegistrySelect), "select nodeId, graphName, id from t_gnode  where id = ? "},
      {SelectText(kDisplaySelect),
       "select nodeId,  graphId, bright, x,  y,orgx, orgy,  mode, id from t_gvnode where id = ?"},
      {SelectText(kEffectSelect), "SELECT dash, past, blue FROM t_effect WHERE svId = ? ;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
  EXPECT_EQ(SelectText(kHeaderSelect).size(), 527u);
}

// Every column a select names is a described column or a key, so a load reads nothing the
// save does not write.
TEST(SaveRows, EverySelectedColumnIsDescribed) {
  const auto described = [](const auto& select) {
    for (const auto& item : select.items) {
      if (!item.table) continue;
      std::string name = item.text;
      name = name.substr(name.find('.') + 1);
      bool found = false;
      for (const auto& column : ColumnsOf(*item.table)) found = found || name == column.name;
      EXPECT_TRUE(found) << item.text;
    }
  };
  described(kHeaderSelect);
  described(kEffectSelect);
  described(kRegistrySelect);
  described(kDisplaySelect);
}

// Where each column of a row points: a field that two columns share is saved twice and read back
// once at most, so a column walked onto its neighbour's field shows here.
struct FieldOf final : RowWalk {
  const char* table = "";
  std::map<const void*, std::vector<std::string>> columns;  // field address -> table.column
  void Visit(const ColumnField& column) override {
    const void* field = column.number ? static_cast<const void*>(column.number)
                        : column.flag ? static_cast<const void*>(column.flag)
                                      : static_cast<const void*>(column.text);
    columns[field].push_back(std::string(table) + "." + column.name);
  }
};

template <class Row>
std::set<std::string> ReadColumns(const SavedSelect<Row>& select) {
  std::set<std::string> read;
  for (const auto& item : select.items) {
    if (item.table)
      read.insert(std::string(item.table->name) + "." + std::string(SelectedColumn(item.text)));
  }
  return read;
}

TEST(SaveRows, EachColumnALoadReadsHasAFieldOfItsOwn) {
  FieldOf game;
  SavedGame savedGame{};
  for (const SavedTable<SavedGame>* table :
       {&kSaveTable, &kDetailTable, &kOverlayTable, &kEffectTable}) {
    game.table = table->name;
    table->walk(game, savedGame);
  }
  FieldOf stage;
  SavedStageRow stageRow{};
  for (const SavedTable<SavedStageRow>* table : {&kRegistryTable, &kDisplayTable}) {
    stage.table = table->name;
    table->walk(stage, stageRow);
  }
  std::set<std::string> read = ReadColumns(kHeaderSelect);
  read.merge(ReadColumns(kEffectSelect));
  read.merge(ReadColumns(kRegistrySelect));
  read.merge(ReadColumns(kDisplaySelect));
  for (const auto* walked : {&game, &stage}) {
    for (const auto& [field, columns] : walked->columns) {
      int readBack = 0;
      std::string names;
      for (const std::string& column : columns) {
        readBack += read.count(column) > 0 ? 1 : 0;
        names += column + " ";
      }
      EXPECT_LE(readBack, 1) << "one field is read back from " << names;
    }
  }
  EXPECT_EQ(game.columns.size(), 7u + 15u + 23u + 3u - 1u) << "t_save.message shares its field";
  EXPECT_EQ(stage.columns.size(), 2u + 8u);
}

// A round trip through the real tables with every saved field of every row set by hand to a value
// of its own: a column walked onto another field than the one it stands for leaves its own field
// unsaved, and the comparison, made field by field, shows it. Flags can only be 0 or 1: over four
// rounds each flag is set by one bit of its own number 1..15, so every flag is set at least once
// and no two flags are set alike.
class SaveRowsRoundTrip : public SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    StartKit();
  }

  static std::vector<std::uint8_t*> FlagsOf(SavedGame& g) {
    BattleOverlay& o = g.overlay;
    return {&g.message.rubyShown, &g.message.centreMode, &g.overlayOn,  &o.SuppressionOn,
            &o.StartupComplete,   &o.HighFrationOn,      &o.EcmOn,      &o.ZoomOpen,
            &o.CommOpen,          &o.RadarStarted,       &o.EnemyFlag,  &o.AlertOn,
            &g.runActive,         &g.pastActive,         &g.blueActive, &g.message.whiteCentreMode};
  }
  static std::vector<std::int32_t*> NumbersOf(SavedGame& g) {
    BattleOverlay& o = g.overlay;
    return {&g.line,       &g.month,      &g.day,           &g.slideDirection, &g.screenEffect,
            &g.zoomFactor, &g.viewpoint,  &o.EnemyRotation, &o.Tags[0],        &o.Tags[1],
            &o.Tags[2],    &o.Tags[3],    &o.Tags[4],       &o.EnemyCount,     &o.ZoomRect.x,
            &o.ZoomRect.y, &o.ZoomRect.w, &o.ZoomRect.h};
  }
  static std::vector<std::pair<char*, std::size_t>> TextsOf(SavedGame& g) {
    MessageWindowState& m = g.message;
    return {{m.shownSpeaker, sizeof m.shownSpeaker},
            {g.scriptPath, sizeof g.scriptPath},
            {m.messageLines[0], sizeof m.messageLines[0]},
            {m.messageLines[1], sizeof m.messageLines[1]},
            {m.messageLines[2], sizeof m.messageLines[2]},
            {m.rubyLines[0], sizeof m.rubyLines[0]},
            {m.rubyLines[1], sizeof m.rubyLines[1]},
            {m.rubyLines[2], sizeof m.rubyLines[2]},
            {g.slideImage, sizeof g.slideImage},
            {g.bgmName, sizeof g.bgmName},
            {g.overlay.CommImageName, sizeof g.overlay.CommImageName},
            {g.overlay.ZoomTag, sizeof g.overlay.ZoomTag}};
  }
  static std::string TextNumber(std::size_t i) { return "テキスト" + std::to_string(i); }

  // Every field of the slot's rows by hand; the flags from bit `round` of their numbers.
  static SavedGame DistinctGame(int round) {
    SavedGame g{};
    const auto flags = FlagsOf(g);
    for (std::size_t i = 0; i < flags.size(); ++i) *flags[i] = ((i + 1) >> round) & 1;
    const auto numbers = NumbersOf(g);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      *numbers[i] = 1000 + 10 * round + 37 * static_cast<std::int32_t>(i);
    }
    const auto texts = TextsOf(g);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      CopyTextField(texts[i].first, texts[i].second, TextNumber(i).c_str());
    }
    CopyTextField(g.thumbnailPath, "./save/save37.png");
    return g;
  }

  template <class Row>
  static void WriteRow(GameDatabase& database, const SavedTable<Row>& table, Row& row,
                       std::initializer_list<std::int32_t> keys) {
    RowUpdate<Row> update(database, table);
    ASSERT_TRUE(update.Ready()) << table.name;
    ASSERT_TRUE(update.Write(row, keys)) << table.name;
  }
};

TEST_F(SaveRowsRoundTrip, EveryFieldOfTheSlotsRowsComesBackFromItsOwnColumn) {
  constexpr int kSlot = 37;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SavedGame saved = DistinctGame(round);
    SavedGame loaded{};
    {
      GameDatabase database(kDescriptionFile);
      for (const SavedTable<SavedGame>* table :
           {&kSaveTable, &kDetailTable, &kOverlayTable, &kEffectTable}) {
        WriteRow(database, *table, saved, {kSlot});
      }
      ASSERT_EQ(RowSelect<SavedGame>(database, kHeaderSelect).Read(kSlot, loaded), kDatabaseRow);
      ASSERT_EQ(RowSelect<SavedGame>(database, kEffectSelect).Read(kSlot, loaded), kDatabaseRow);
    }
    const auto savedFlags = FlagsOf(saved);
    const auto loadedFlags = FlagsOf(loaded);
    for (std::size_t i = 0; i + 1 < savedFlags.size(); ++i) {
      EXPECT_EQ(*loadedFlags[i], *savedFlags[i]) << "flag " << i;
    }
    // The white page is stored only with the centre mode; NULL reads as clear.
    EXPECT_EQ(loaded.message.whiteCentreMode,
              saved.message.centreMode ? saved.message.whiteCentreMode : 0);
    const auto savedNumbers = NumbersOf(saved);
    const auto loadedNumbers = NumbersOf(loaded);
    for (std::size_t i = 0; i < savedNumbers.size(); ++i) {
      EXPECT_EQ(*loadedNumbers[i], *savedNumbers[i]) << "number " << i;
    }
    const auto loadedTexts = TextsOf(loaded);
    for (std::size_t i = 0; i < loadedTexts.size(); ++i) {
      EXPECT_STREQ(loadedTexts[i].first, TextNumber(i).c_str()) << "text " << i;
    }
    // What the page shows and no load reads.
    EXPECT_EQ(SlotText("SELECT message FROM t_save WHERE id = 37"), Utf8(u8"テキスト2"));
    EXPECT_EQ(SlotText("SELECT Screen FROM t_save WHERE id = 37"), "./save/save37.png");
  }
}

TEST_F(SaveRowsRoundTrip, EveryFieldOfTheStageRowsComesBackFromItsOwnColumn) {
  constexpr int kSlot = 100;
  for (int k : {0, 19}) {
    SavedStageRow saved{};
    std::int32_t* const numbers[] = {
        &saved.entry.imageId, &saved.slot.slotNumber, &saved.slot.imageId, &saved.slot.bright,
        &saved.slot.x,        &saved.slot.y,          &saved.orgx,         &saved.orgy,
        &saved.slot.mode};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      *numbers[i] = 500 + 13 * static_cast<std::int32_t>(i) + k;
    }
    CopyTextField(saved.entry.fileName, ("画像" + std::to_string(k)).c_str());
    SavedStageRow loaded{};
    {
      GameDatabase database(kDescriptionFile);
      const int rowId = SlotRowId(kSlot, k);
      WriteRow(database, kRegistryTable, saved, {rowId, kSlot});
      WriteRow(database, kDisplayTable, saved, {rowId, kSlot});
      ASSERT_EQ(RowSelect<SavedStageRow>(database, kRegistrySelect).Read(rowId, loaded),
                kDatabaseRow);
      ASSERT_EQ(RowSelect<SavedStageRow>(database, kDisplaySelect).Read(rowId, loaded),
                kDatabaseRow);
    }
    const std::int32_t* const read[] = {
        &loaded.entry.imageId, &loaded.slot.slotNumber, &loaded.slot.imageId, &loaded.slot.bright,
        &loaded.slot.x,        &loaded.slot.y,          &loaded.orgx,         &loaded.orgy,
        &loaded.slot.mode};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      EXPECT_EQ(*read[i], *numbers[i]) << "row " << k << " number " << i;
    }
    EXPECT_STREQ(loaded.entry.fileName, saved.entry.fileName);
  }
}

}  // namespace
