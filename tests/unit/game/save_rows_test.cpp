// The statements made from the descriptions of the saved rows are the ones the stored files have
// always been written and read with, to the byte.
#include <gtest/gtest.h>

#include <cstring>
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
// of its own. Each column is read by its name with plain SQL and must hold its own field's value,
// and the load must give every field back: a column walked onto another field than the one it
// stands for shows in one or the other, even when two are swapped (which a round trip alone
// would carry back whole). Flags can only be 0 or 1: over four
// rounds each flag is set by one bit of its own number 1..15, so every flag is set at least once
// and no two flags are set alike.
class SaveRowsRoundTrip : public SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    StartKit();
  }

  // Each field with the column that must hold it, written out here apart from the walks.
  template <class Field>
  struct Stored {
    const char* column;  // "table.column"
    Field* field;
  };
  static std::vector<Stored<std::uint8_t>> FlagsOf(SavedGame& g) {
    BattleOverlay& o = g.overlay;
    MessageWindowState& m = g.message;
    return {
        {"t_save_detail.rubyFlg", &m.rubyShown},
        {"t_save_detail.centerFlg", &m.centreMode},
        {"t_usa.arm_flg", &g.overlayOn},
        {"t_usa.sp_flg", &o.SuppressionOn},
        {"t_usa.sb_flg", &o.StartupComplete},
        {"t_usa.hf_flg", &o.HighFrationOn},
        {"t_usa.ecm_flg", &o.EcmOn},
        {"t_usa.zw_flg", &o.ZoomOpen},
        {"t_usa.cw_flg", &o.CommOpen},
        {"t_usa.rad_flg", &o.RadarStarted},
        {"t_usa.eum_flg", &o.EnemyFlag},
        {"t_usa.alartFlg", &o.AlertOn},
        {"t_effect.dash", &g.runActive},
        {"t_effect.past", &g.pastActive},
        {"t_effect.blue", &g.blueActive},  // the white page last: it is stored only with centreMode
        {"t_save_detail.centerWhiteFlg", &m.whiteCentreMode}};
  }
  static std::vector<Stored<std::int32_t>> NumbersOf(SavedGame& g) {
    BattleOverlay& o = g.overlay;
    return {{"t_save.line", &g.line},
            {"t_save.month", &g.month},
            {"t_save.day", &g.day},
            {"t_save_detail.attack", &g.slideDirection},
            {"t_save_detail.Effect", &g.screenEffect},
            {"t_save_detail.zoom", &g.zoomFactor},
            {"t_save_detail.cvd", &g.viewpoint},
            {"t_usa.enm_rot", &o.EnemyRotation},
            {"t_usa.tag1", &o.Tags[0]},
            {"t_usa.tag2", &o.Tags[1]},
            {"t_usa.tag3", &o.Tags[2]},
            {"t_usa.tag4", &o.Tags[3]},
            {"t_usa.tag5", &o.Tags[4]},
            {"t_usa.enmNum", &o.EnemyCount},
            {"t_usa.zx", &o.ZoomRect.x},
            {"t_usa.zy", &o.ZoomRect.y},
            {"t_usa.zw", &o.ZoomRect.w},
            {"t_usa.zh", &o.ZoomRect.h}};
  }
  template <std::size_t N>
  static Stored<char> Text(const char* column, char (&field)[N]) {
    return {column, field};
  }
  static std::vector<Stored<char>> TextsOf(SavedGame& g) {
    MessageWindowState& m = g.message;
    return {Text("t_save.name", m.shownSpeaker),
            Text("t_save.scriptName", g.scriptPath),
            Text("t_save_detail.message", m.messageLines[0]),
            Text("t_save_detail.message2", m.messageLines[1]),
            Text("t_save_detail.message3", m.messageLines[2]),
            Text("t_save_detail.ruby", m.rubyLines[0]),
            Text("t_save_detail.ruby2", m.rubyLines[1]),
            Text("t_save_detail.ruby3", m.rubyLines[2]),
            Text("t_save_detail.EffectImage", g.slideImage),
            Text("t_save_detail.BGM", g.bgmName),
            Text("t_usa.com_char", g.overlay.CommImageName),
            Text("t_usa.zoomTag", g.overlay.ZoomTag)};
  }
  static std::string TextNumber(std::size_t i) { return "テキスト" + std::to_string(i); }
  static std::string TextNumberUtf8(std::size_t i) {
    return Utf8(u8"テキスト") + std::to_string(i);
  }

  // What a column of a slot's single rows holds, as SQL gives it ("<null>" for NULL).
  static std::string StoredText(const std::string& column, int slotId) {
    const std::size_t dot = column.find('.');
    const std::string table = column.substr(0, dot);
    const char* key = table == "t_usa" ? "sv_id" : table == "t_effect" ? "svId" : "id";
    return SlotText("SELECT " + column.substr(dot + 1) + " FROM " + table + " WHERE " + key +
                    " = " + std::to_string(slotId));
  }

  // Every field of the slot's rows by hand; the flags from bit `round` of their numbers.
  static SavedGame DistinctGame(int round) {
    SavedGame g{};
    const auto flags = FlagsOf(g);
    for (std::size_t i = 0; i < flags.size(); ++i) *flags[i].field = ((i + 1) >> round) & 1;
    const auto numbers = NumbersOf(g);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      *numbers[i].field = 1000 + 10 * round + 37 * static_cast<std::int32_t>(i);
    }
    const auto texts = TextsOf(g);
    for (std::size_t i = 0; i < texts.size(); ++i)
      std::strcpy(texts[i].field, TextNumber(i).c_str());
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
    // Each column holds its own field (a save that swapped two of them would read back whole).
    const auto savedFlags = FlagsOf(saved);
    const auto loadedFlags = FlagsOf(loaded);
    for (std::size_t i = 0; i < savedFlags.size(); ++i) {
      const bool white = std::string(savedFlags[i].column) == "t_save_detail.centerWhiteFlg";
      // The white page is stored only with the centre mode; NULL reads back as clear.
      const bool stored = !white || saved.message.centreMode != 0;
      EXPECT_EQ(StoredText(savedFlags[i].column, kSlot),
                stored ? std::to_string(*savedFlags[i].field) : "<null>")
          << savedFlags[i].column;
      EXPECT_EQ(*loadedFlags[i].field, stored ? *savedFlags[i].field : 0) << savedFlags[i].column;
    }
    const auto savedNumbers = NumbersOf(saved);
    const auto loadedNumbers = NumbersOf(loaded);
    for (std::size_t i = 0; i < savedNumbers.size(); ++i) {
      EXPECT_EQ(StoredText(savedNumbers[i].column, kSlot), std::to_string(*savedNumbers[i].field))
          << savedNumbers[i].column;
      EXPECT_EQ(*loadedNumbers[i].field, *savedNumbers[i].field) << savedNumbers[i].column;
    }
    const auto loadedTexts = TextsOf(loaded);
    for (std::size_t i = 0; i < loadedTexts.size(); ++i) {
      EXPECT_EQ(StoredText(loadedTexts[i].column, kSlot), TextNumberUtf8(i))
          << loadedTexts[i].column;
      EXPECT_STREQ(loadedTexts[i].field, TextNumber(i).c_str()) << loadedTexts[i].column;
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
    const Stored<std::int32_t> numbers[] = {{"t_gnode.nodeId", &saved.entry.imageId},
                                            {"t_gvnode.graphId", &saved.slot.slotNumber},
                                            {"t_gvnode.nodeId", &saved.slot.imageId},
                                            {"t_gvnode.bright", &saved.slot.bright},
                                            {"t_gvnode.x", &saved.slot.x},
                                            {"t_gvnode.y", &saved.slot.y},
                                            {"t_gvnode.orgx", &saved.orgx},
                                            {"t_gvnode.orgy", &saved.orgy},
                                            {"t_gvnode.mode", &saved.slot.mode}};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      *numbers[i].field = 500 + 13 * static_cast<std::int32_t>(i) + k;
    }
    CopyTextField(saved.entry.fileName, ("画像" + std::to_string(k)).c_str());
    SavedStageRow loaded{};
    const int rowId = SlotRowId(kSlot, k);
    {
      GameDatabase database(kDescriptionFile);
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
      const std::string column = numbers[i].column;
      const std::size_t dot = column.find('.');
      EXPECT_EQ(SlotText("SELECT " + column.substr(dot + 1) + " FROM " + column.substr(0, dot) +
                         " WHERE id = " + std::to_string(rowId)),
                std::to_string(*numbers[i].field))
          << "row " << k << " " << column;
      EXPECT_EQ(*read[i], *numbers[i].field) << "row " << k << " " << column;
    }
    EXPECT_EQ(SlotText("SELECT graphName FROM t_gnode WHERE id = " + std::to_string(rowId)),
              Utf8(u8"画像") + std::to_string(k));
    EXPECT_STREQ(loaded.entry.fileName, saved.entry.fileName);
  }
}

}  // namespace
