// The descriptions of the saved rows. Each walk lists its table's columns in the order of the
// update, each with the field of the game's state it mirrors; each select lists what it reads in
// its own order, naming the described columns. What a load reads as UTF-16 and what as UTF-8 is
// the stored files' own convention.
#include "game/saves/save_rows.h"

#include <cstring>
#include <vector>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/story/story.h"

namespace {

constexpr TextForm kUtf16 = TextForm::kUtf16;
// RowWalk::Text clamps loadSize to the field's size, so a load keeps at most 303 bytes of the
// script path, cut on a character boundary, while a save still sends the whole field.
constexpr std::size_t kScriptPathLoadSize = 304;  // a loaded script path keeps at most 303 bytes

// The t_save row in update order, spelled "update t_save set name = ?, message = ?, month = ?, day
// = ?, line = ?, scriptName = ?, Screen = ? where id = ?", with the id bound as parameter 8. A
// load reads only name, line, scriptName, month and day from it, since kHeaderItems names no
// t_save message or Screen.
void WalkSaveRow(RowWalk& w, SavedGame& g) {
  MessageWindowState& m = g.message;
  // Saved as UTF-8 like every text, but read back as UTF-16; the single blank before it makes "set
  // name".
  w.Text("name", m.shownSpeaker, " ", kUtf16);
  w.Text("message", m.messageLines[0]);  // what the page shows; the load reads t_save_detail's
  w.Int("month", g.month);
  w.Int("day", g.day);
  w.Int("line", g.line);
  w.Text("scriptName", g.scriptPath, kNextColumn, kUtf16, kScriptPathLoadSize);
  w.Text("Screen", g.thumbnailPath);
}

// Every column of this walk is named in kHeaderItems, in another order; ReadColumns finds each by
// name, so the order here only fixes the update's parameter numbers.
void WalkDetailRow(RowWalk& w, SavedGame& g) {
  MessageWindowState& m = g.message;
  w.Text("message", m.messageLines[0], " ", kUtf16);
  w.Text("message2", m.messageLines[1], kNextColumn, kUtf16);
  w.Text("message3", m.messageLines[2], kNextColumn, kUtf16);
  w.Text("ruby", m.rubyLines[0]);
  w.Text("ruby2", m.rubyLines[1]);
  w.Text("ruby3", m.rubyLines[2]);
  w.Flag("rubyFlg", m.rubyShown);
  w.Text("EffectImage", g.slideImage, ",  ");
  w.Int("Effect", g.screenEffect);
  w.Text("BGM", g.bgmName);
  w.Int("attack", g.slideDirection);
  w.Int("zoom", g.zoomFactor);
  w.Flag("centerFlg", m.centreMode, ",  ");
  // Bound as NULL while centreMode is 0, and a load reads that NULL as 0. For example, centreMode
  // 0 with whiteCentreMode 1 saves NULL and loads 0.
  w.FlagWhen("centerWhiteFlg", m.whiteCentreMode, m.centreMode != 0);
  w.Int("cvd", g.viewpoint, ",");
}

// arm_flg is the only column here taken from the game's record rather than the overlay;
// kHeaderItems reads all twenty-three back, alartFlg last.
void WalkOverlayRow(RowWalk& w, SavedGame& g) {
  BattleOverlay& o = g.overlay;
  w.Flag("sp_flg", o.SuppressionOn, "  ");
  w.Flag("sb_flg", o.StartupComplete);
  w.Flag("hf_flg", o.HighFrationOn);
  w.Flag("ecm_flg", o.EcmOn);
  w.Flag("arm_flg", g.overlayOn);
  w.Flag("zw_flg", o.ZoomOpen);
  w.Flag("cw_flg", o.CommOpen);
  w.Flag("rad_flg", o.RadarStarted);
  w.Flag("eum_flg", o.EnemyFlag, ",");
  w.Flag("alartFlg", o.AlertOn, ",");
  w.Int("enm_rot", o.EnemyRotation);
  w.Int("tag1", o.Tags[0]);
  w.Int("tag2", o.Tags[1]);
  w.Int("tag3", o.Tags[2], ",");
  w.Int("tag4", o.Tags[3]);
  w.Int("tag5", o.Tags[4]);
  w.Text("com_char", o.CommImageName, ",");
  w.Text("zoomTag", o.ZoomTag);
  w.Int("enmNum", o.EnemyCount);
  w.Int("zx", o.ZoomRect.x);
  w.Int("zy", o.ZoomRect.y);
  w.Int("zw", o.ZoomRect.w);
  w.Int("zh", o.ZoomRect.h);
}

// With the row-value form, the empty separator before dash spells "UPDATE t_effect SET (dash,
// past, blue) =  ( ?, ?, ?) WHERE svId = ? ;".
void WalkEffectRow(RowWalk& w, SavedGame& g) {
  w.Flag("dash", g.runActive, "");
  w.Flag("past", g.pastActive);
  w.Flag("blue", g.blueActive);
}

// One t_gnode row per registry entry: graphName and nodeId are parameters 1 and 2, and the keys id
// and saveNo follow as 3 and 4.
void WalkRegistryRow(RowWalk& w, SavedStageRow& r) {
  w.Text("graphName", r.entry.fileName, "  ", kUtf16);
  w.Int("nodeId", r.entry.imageId);
}

// orgx and orgy come from SavedStageRow rather than the display slot; kDisplayItems reads both
// back.
void WalkDisplayRow(RowWalk& w, SavedStageRow& r) {
  DisplaySlot& d = r.slot;
  w.Int("graphId", d.slotNumber, " ");
  w.Int("nodeId", d.imageId);
  w.Int("bright", d.bright);
  w.Int("x", d.x);
  w.Int("y", d.y);
  w.Int("orgx", r.orgx, ",");
  w.Int("orgy", r.orgy);
  w.Int("mode", d.mode);
}

}  // namespace

// Each table pairs its name, its walk and the key clause placed after the columns.
// RowUpdate::Write binds the keys in the order it is given them, right after the last column.
const SavedTable<SavedGame> kSaveTable{"t_save", WalkSaveRow, " where id = ?"};
const SavedTable<SavedGame> kDetailTable{"t_save_detail", WalkDetailRow, " where id = ?"};
const SavedTable<SavedGame> kOverlayTable{"t_usa", WalkOverlayRow, " where sv_id = ?;"};
const SavedTable<SavedGame> kEffectTable{"t_effect", WalkEffectRow, " WHERE svId = ? ;",
                                         UpdateForm::kRowValue};
const SavedTable<SavedStageRow> kRegistryTable{"t_gnode", WalkRegistryRow,
                                               " where id = ? and saveNo = ?"};
const SavedTable<SavedStageRow> kDisplayTable{"t_gvnode", WalkDisplayRow,
                                              " where id = ? and saveNo = ?"};

namespace {

using G = SavedGame;
// The load's joined select: item i is result column i. ReadColumns matches each table's walk
// against these names, so moving an item only changes which index is read. sv.id has no table and
// is never read.
const SelectItem<G> kHeaderItems[] = {
    {&kSaveTable, "sv.name", " "},
    {&kSaveTable, "sv.line"},
    {&kSaveTable, "sv.scriptName"},
    {&kDetailTable, "sd.message"},
    {&kDetailTable, "sd.message2"},
    {&kDetailTable, "sd.message3"},
    {&kDetailTable, "sd.rubyFlg"},
    {&kDetailTable, "sd.ruby"},
    {&kDetailTable, "sd.ruby2"},
    {&kDetailTable, "sd.ruby3"},
    {&kSaveTable, "sv.month"},
    {&kSaveTable, "sv.day"},
    {&kDetailTable, "sd.BGM"},
    {&kDetailTable, "sd.Effect"},
    {&kDetailTable, "sd.EffectImage"},
    {&kDetailTable, "sd.attack"},
    {&kDetailTable, "sd.zoom"},
    {&kDetailTable, "sd.centerFlg"},
    {nullptr, "sv.id"},
    {&kOverlayTable, "sp_flg", ",  "},
    {&kOverlayTable, "sb_flg"},
    {&kOverlayTable, "hf_flg"},
    {&kOverlayTable, "ecm_flg"},
    {&kOverlayTable, "arm_flg"},
    {&kOverlayTable, "zw_flg"},
    {&kOverlayTable, "cw_flg"},
    {&kOverlayTable, "rad_flg"},
    {&kOverlayTable, "eum_flg"},
    {&kOverlayTable, "enm_rot"},
    {&kOverlayTable, "tag1"},
    {&kOverlayTable, "tag2"},
    {&kOverlayTable, "tag3", ","},
    {&kOverlayTable, "tag4"},
    {&kOverlayTable, "tag5"},
    {&kOverlayTable, "com_char"},
    {&kOverlayTable, "zoomTag"},
    {&kOverlayTable, "enmNum", " ,"},
    {&kOverlayTable, "zx"},
    {&kOverlayTable, "zy"},
    {&kOverlayTable, "zw"},
    {&kOverlayTable, "zh"},
    {&kDetailTable, "centerWhiteFlg"},
    {&kDetailTable, "cvd"},
    {&kOverlayTable, "alartFlg"},
};

const SelectItem<G> kEffectItems[] = {
    {&kEffectTable, "dash", " "}, {&kEffectTable, "past"}, {&kEffectTable, "blue"}};

using R = SavedStageRow;
// The trailing id is selected but belongs to no table, so no field takes it.
const SelectItem<R> kRegistryItems[] = {
    {&kRegistryTable, "nodeId", " "}, {&kRegistryTable, "graphName"}, {nullptr, "id"}};

const SelectItem<R> kDisplayItems[] = {{&kDisplayTable, "nodeId", " "},
                                       {&kDisplayTable, "graphId", ",  "},
                                       {&kDisplayTable, "bright"},
                                       {&kDisplayTable, "x"},
                                       {&kDisplayTable, "y", ",  "},
                                       {&kDisplayTable, "orgx", ","},
                                       {&kDisplayTable, "orgy"},
                                       {&kDisplayTable, "mode", ",  "},
                                       {nullptr, "id"}};

// A CP932 text as a quoted SQL literal, for the trace of a row: quotes inside it doubled (a
// CP932 trail byte is never a quote).
std::string QuotedForTrace(const std::string& text) {
  // For example, it's becomes 'it''s'. Every other byte is copied unchanged, with no conversion to
  // UTF-8.
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace

const SavedSelect<G> kHeaderSelect{
    "select", kHeaderItems,
    " from t_save as sv inner join t_save_detail as sd on sv.id = sd.id INNER JOIN t_usa as usa "
    "ON usa.sv_id = sv.id where sv.id = ?"};
const SavedSelect<G> kEffectSelect{"SELECT", kEffectItems, " FROM t_effect WHERE svId = ? ;"};
const SavedSelect<R> kRegistrySelect{"select", kRegistryItems, " from t_gnode  where id = ? "};
const SavedSelect<R> kDisplaySelect{"select", kDisplayItems, " from t_gvnode where id = ?"};

// Appends each column's separator and name. The each-column form gives every name " = ?"; the
// row-value form lists the names in parentheses, then one ? per column. The key clause goes last
// either way.
std::string UpdateText(const char* table, std::span<const SpelledColumn> columns, const char* keys,
                       UpdateForm form) {
  std::string sql;
  if (form == UpdateForm::kRowValue) {
    sql = std::string("UPDATE ") + table + " SET (";
    for (const SpelledColumn& column : columns) sql += std::string(column.before) + column.name;
    sql += ") =  (";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += i == 0 ? " ?" : ", ?";
    sql += ")";
  } else {
    sql = std::string("update ") + table + " set";
    for (const SpelledColumn& column : columns) {
      sql += std::string(column.before) + column.name + " = ?";
    }
  }
  return sql + keys;
}

// Only the text after the first dot is kept: "sd.message" gives "message", and an unprefixed item
// such as "sp_flg" stays whole. The view points into itemText, so that text must outlive it.
std::string_view SelectedColumn(const char* itemText) {
  std::string_view name(itemText);
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    name.remove_prefix(dot + 1);
  }
  return name;
}

// Parameters are numbered from 1 in walk order, so the n-th column visited is parameter n, and
// NextIndex is where the keys start.
void BindColumns::Visit(const ColumnField& column) {
  const int index = index_++;
  switch (column.kind) {
    case ColumnField::Kind::kInt:
      statement_.BindInt(index, *column.number);
      return;
    case ColumnField::Kind::kFlag:
    case ColumnField::Kind::kFlagWhen:
      // A FlagWhen whose condition is false binds NULL; any non-zero flag binds 1.
      if (column.present) {
        statement_.BindInt(index, *column.flag != 0 ? 1 : 0);
      } else {
        statement_.BindNull(index);
      }
      return;
    case ColumnField::Kind::kText:
      // strnlen stops at the field's size, so a field without a terminator is not read past. Each
      // UTF-8 text lives in a heap string of its own, so growing the vector moves only the
      // pointers, and the address bound earlier stays valid for the walk's lifetime.
      texts_.push_back(std::make_unique<std::string>(
          SaveTextUtf8(std::string(column.text, strnlen(column.text, column.textSize)).c_str())));
      statement_.BindText(index, texts_.back()->c_str());
      return;
  }
}

// Walks the row with the same columns and order the update binds, so values[i] is the value of
// parameter i + 1.
std::vector<std::string> TracedValues(const SavedTable<SavedGame>& table, SavedGame& row) {
  struct Values final : RowWalk {
    std::vector<std::string> values;
    void Visit(const ColumnField& column) override {
      switch (column.kind) {
        case ColumnField::Kind::kInt:
          values.push_back(std::to_string(*column.number));
          return;
        case ColumnField::Kind::kFlag:
        case ColumnField::Kind::kFlagWhen:
          values.emplace_back(!column.present ? "NULL" : *column.flag != 0 ? "1" : "0");
          return;
        case ColumnField::Kind::kText:
          values.push_back(
              QuotedForTrace(std::string(column.text, strnlen(column.text, column.textSize))));
          return;
      }
    }
  } trace;
  table.walk(trace, row);
  return trace.values;
}

// Finds the column's position in the select list; if two items match, the last one wins. The index
// is 0-based, unlike the 1-based parameters of an update.
void ReadColumns::Visit(const ColumnField& column) {
  int index = -1;
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (selected_[i] == column.name) index = static_cast<int>(i);
  }
  if (index < 0) return;  // the select does not read it
  // Ints are taken as stored. A flag is set only by a stored 1, so 0 or any other number clears
  // it. A text keeps at most loadSize - 1 bytes and is read as UTF-16 only when its walk marks it
  // so.
  switch (column.kind) {
    case ColumnField::Kind::kInt:
      *column.number = statement_.ColumnInt(index);
      return;
    case ColumnField::Kind::kFlag:
    case ColumnField::Kind::kFlagWhen:  // NULL reads as clear
      *column.flag = statement_.ColumnInt(index) == 1 ? 1 : 0;
      return;
    case ColumnField::Kind::kText:
      if (column.form == TextForm::kUtf16) {
        Utf16ToField(statement_.ColumnUtf16(index), column.text, column.loadSize);
      } else {
        Utf8ToField(statement_.ColumnUtf8(index), column.text, column.loadSize);
      }
      return;
  }
}
