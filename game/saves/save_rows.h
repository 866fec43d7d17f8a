// Each saved row described once: its table, its columns in the order of the update, and the
// field of a row record each column mirrors. One walk of a description binds the update a save
// runs, another reads the select a load runs, and the SQL texts of both are made from it, so a
// column can never be saved and forgotten on load (or read from the wrong place).
//
// The texts keep the spelling the stored files have always been written and read with, blanks
// included; each column and select item carries the separator written before it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/core/core.h"
#include "game/saves/save_data.h"

// The form in which a load takes a text column from the database (a save always gives UTF-8).
enum class TextForm { kUtf8, kUtf16 };

// One column of a saved row. Texts are CP932 in the row record.
template <class Row>
struct SavedColumn {
  const char* name;
  std::variant<std::int32_t Row::*, std::optional<std::int32_t> Row::*, std::string Row::*> field;
  const char* before = ", ";  // written before "name = ?" in the update
  TextForm readAs = TextForm::kUtf8;
  std::size_t loadSize = 0;  // the CP932 field a load fills, terminator included
};

// How the update assigns its columns: "set a = ?, b = ?" or a row value "SET (a, b) =  ( ?, ?)".
enum class UpdateForm { kEachColumn, kRowValue };

template <class Row>
struct SavedTable {
  const char* name;
  std::span<const SavedColumn<Row>> columns;  // in the order of the update
  const char* keys;  // the update's key clause; its parameters follow the columns
  UpdateForm form = UpdateForm::kEachColumn;
};

// One item of a select list: a column of a described table, or a key nobody reads (table null).
template <class Row>
struct SelectItem {
  const SavedTable<Row>* table;
  const char* text;  // as the select writes it ("sd.message")
  const char* before = ", ";
};

template <class Row>
struct SavedSelect {
  const char* head;  // "select" as the statement spells it
  std::span<const SelectItem<Row>> items;
  const char* from;  // everything after the list; one key parameter
};

// ---- The rows ----

// A slot's single rows: t_save, t_save_detail, t_usa and t_effect.
struct SlotRows {
  // t_save
  std::string name;         // the speaker shown; "mess" when none
  std::string headMessage;  // t_save.message: the first message line
  std::int32_t month = 0, day = 0;
  std::int32_t line = 0;  // the stored script position (StoredLineOf)
  std::string scriptName;
  std::string Screen;  // the thumbnail's path, empty when the slot has no picture
  // t_save_detail
  std::string message, message2, message3;
  std::string ruby, ruby2, ruby3;
  std::int32_t rubyFlg = 0;
  std::string EffectImage;
  std::int32_t Effect = 0;
  std::string BGM;
  std::int32_t attack = 1;
  std::int32_t zoom = 0;
  std::int32_t centerFlg = 0;
  std::optional<std::int32_t> centerWhiteFlg;  // NULL without the centre mode
  std::int32_t cvd = 0;
  // t_usa: the battle overlay's flags (all 0 while it is off) and its values
  std::int32_t sp_flg = 0, sb_flg = 0, hf_flg = 0, ecm_flg = 0, arm_flg = 0, zw_flg = 0, cw_flg = 0,
               rad_flg = 0, eum_flg = 0, alartFlg = 0;
  std::int32_t enm_rot = 0;
  std::int32_t tag1 = 0, tag2 = 0, tag3 = 0, tag4 = 0, tag5 = 0;
  std::string com_char, zoomTag;
  std::int32_t enmNum = 0;
  std::int32_t zx = 0, zy = 0, zw = 0, zh = 0;
  // t_effect
  std::int32_t dash = 0, past = 0, blue = 0;
};

// Row k of a slot in t_gnode: ImageRegistry entry k.
struct RegistryRow {
  std::string graphName;
  std::int32_t nodeId = 0;
};

// Row k of a slot in t_gvnode: DisplaySlot k.
struct DisplayRow {
  std::int32_t graphId = 0, nodeId = 0, bright = 0, x = 0, y = 0, orgx = 0, orgy = 0, mode = 0;
};

extern const SavedTable<SlotRows> kSaveTable;         // t_save, key id
extern const SavedTable<SlotRows> kDetailTable;       // t_save_detail, key id
extern const SavedTable<SlotRows> kOverlayTable;      // t_usa, key sv_id
extern const SavedTable<SlotRows> kEffectTable;       // t_effect, key svId
extern const SavedTable<RegistryRow> kRegistryTable;  // t_gnode, keys id and saveNo
extern const SavedTable<DisplayRow> kDisplayTable;    // t_gvnode, keys id and saveNo

extern const SavedSelect<SlotRows> kHeaderSelect;  // t_save with t_save_detail and t_usa
extern const SavedSelect<SlotRows> kEffectSelect;
extern const SavedSelect<RegistryRow> kRegistrySelect;
extern const SavedSelect<DisplayRow> kDisplaySelect;

// ---- The texts ----

template <class Row>
std::string UpdateText(const SavedTable<Row>& table) {
  std::string sql;
  if (table.form == UpdateForm::kRowValue) {
    sql = std::string("UPDATE ") + table.name + " SET (";
    for (const SavedColumn<Row>& column : table.columns) {
      sql += std::string(column.before) + column.name;
    }
    sql += ") =  (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) sql += i == 0 ? " ?" : ", ?";
    sql += ")";
  } else {
    sql = std::string("update ") + table.name + " set";
    for (const SavedColumn<Row>& column : table.columns) {
      sql += std::string(column.before) + column.name + " = ?";
    }
  }
  return sql + table.keys;
}

template <class Row>
std::string SelectText(const SavedSelect<Row>& select) {
  std::string sql = select.head;
  for (const SelectItem<Row>& item : select.items) sql += std::string(item.before) + item.text;
  return sql + select.from;
}

// ---- Writing and reading ----

// A CP932 text column read into a row: converted whole, then cut on a character boundary.
std::string ReadTextColumn(const PreparedStatement& statement, int column, TextForm form,
                           std::size_t loadSize);

// The update of one described table, prepared once and run for each row.
template <class Row>
class RowUpdate {
 public:
  RowUpdate(GameDatabase& database, const SavedTable<Row>& table)
      : database_(database),
        table_(table),
        sql_(UpdateText(table)),
        statement_(database, sql_.c_str()) {}

  bool Ready() const { return statement_.Ready(); }
  const std::string& Sql() const { return sql_; }

  // Binds the row's columns and the keys, and steps: true when the update ran and, with
  // mustMatch, changed exactly one row (a slot row that is missing must not pass for stored).
  bool Write(const Row& row, std::initializer_list<std::int32_t> keys, bool mustMatch = true) {
    statement_.Reset();
    std::vector<std::string> texts(table_.columns.size());  // UTF-8, kept until the step
    int index = 1;
    for (const SavedColumn<Row>& column : table_.columns) {
      Bind(index, column, row, texts[index - 1]);
      ++index;
    }
    for (const std::int32_t key : keys) statement_.BindInt(index++, key);
    lastResult_ = statement_.Step();
    if (lastResult_ != kDatabaseDone) return false;
    return !mustMatch || database_.ChangedRows() == 1;
  }
  int LastResult() const { return lastResult_; }

 private:
  void Bind(int index, const SavedColumn<Row>& column, const Row& row, std::string& utf8) {
    if (const auto* number = std::get_if<std::int32_t Row::*>(&column.field)) {
      statement_.BindInt(index, row.**number);
    } else if (const auto* maybe = std::get_if<std::optional<std::int32_t> Row::*>(&column.field)) {
      const std::optional<std::int32_t>& value = row.**maybe;
      if (value) statement_.BindInt(index, *value);
      else statement_.BindNull(index);
    } else {
      utf8 = SaveTextUtf8((row.*std::get<std::string Row::*>(column.field)).c_str());
      statement_.BindText(index, utf8.c_str());
    }
  }

  GameDatabase& database_;
  const SavedTable<Row>& table_;
  const std::string sql_;
  PreparedStatement statement_;
  int lastResult_ = kDatabaseOk;
};

// The select of one row by its key, prepared once and run for each row.
template <class Row>
class RowSelect {
 public:
  RowSelect(GameDatabase& database, const SavedSelect<Row>& select)
      : select_(select), sql_(SelectText(select)), statement_(database, sql_.c_str()) {}

  bool Ready() const { return statement_.Ready(); }

  // Binds the key and steps; a row found is read into row. The step's result.
  int Read(std::int32_t key, Row& row) {
    statement_.Reset();
    statement_.BindInt64(1, key);
    const int rc = statement_.Step();
    if (rc != kDatabaseRow) return rc;
    for (std::size_t i = 0; i < select_.items.size(); ++i) {
      const SelectItem<Row>& item = select_.items[i];
      if (const SavedColumn<Row>* column = ColumnOf(item)) Read(static_cast<int>(i), *column, row);
    }
    return rc;
  }

 private:
  static const SavedColumn<Row>* ColumnOf(const SelectItem<Row>& item) {
    if (!item.table) return nullptr;
    std::string_view name(item.text);
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
      name.remove_prefix(dot + 1);
    }
    for (const SavedColumn<Row>& column : item.table->columns) {
      if (name == column.name) return &column;
    }
    return nullptr;
  }

  void Read(int index, const SavedColumn<Row>& column, Row& row) const {
    if (const auto* number = std::get_if<std::int32_t Row::*>(&column.field)) {
      row.** number = statement_.ColumnInt(index);
    } else if (const auto* maybe = std::get_if<std::optional<std::int32_t> Row::*>(&column.field)) {
      row.** maybe = statement_.ColumnIsNull(index)
                         ? std::nullopt
                         : std::optional<std::int32_t>(statement_.ColumnInt(index));
    } else {
      row.*std::get<std::string Row::*>(column.field) =
          ReadTextColumn(statement_, index, column.readAs, column.loadSize);
    }
  }

  const SavedSelect<Row>& select_;
  const std::string sql_;
  PreparedStatement statement_;
};
