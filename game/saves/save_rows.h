// Each saved row described once, for both directions. A row's walk names each column and the
// field of the game's state it mirrors, one line a column; the same walk binds the update a save
// runs (state -> columns), reads the select a load runs (columns -> state) and spells the
// update's text. A field is named once, so it cannot be saved and forgotten on load, or read back
// into another field than the one it was saved from.
//
// The texts keep the spelling the stored files have always been written and read with, blanks
// included; each column and select item carries the separator written before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/core.h"
#include "game/saves/save_data.h"
#include "game/scene/scene.h"
#include "game/story/story.h"

// The form in which a load takes a text column from the database (a save always gives UTF-8).
enum class TextForm { kUtf8, kUtf16 };

inline constexpr const char* kNextColumn = ", ";

// One column of a row and the field it mirrors.
struct ColumnField {
  enum class Kind {
    kInt,       // the field's value
    kFlag,      // 1 or 0; only a 1 sets the field on load
    kFlagWhen,  // a flag that means something only while `present`: NULL in the column otherwise
    kText,      // CP932 in the field, UTF-8 to the database, loaded as `form` gives it
  };
  const char* name;
  const char* before;  // written before "name = ?" in the update
  Kind kind;
  std::int32_t* number = nullptr;
  std::uint8_t* flag = nullptr;
  bool present = true;
  char* text = nullptr;
  std::size_t textSize = 0;  // the field's size, terminator included
  std::size_t loadSize = 0;  // a loaded text keeps at most loadSize - 1 bytes of the field
  TextForm form = TextForm::kUtf8;
};

// One direction of a walk: it visits each column of a row in the order of the update.
class RowWalk {
 public:
  RowWalk() = default;
  RowWalk(const RowWalk&) = delete;
  RowWalk& operator=(const RowWalk&) = delete;
  virtual ~RowWalk() = default;

  void Int(const char* name, std::int32_t& field, const char* before = kNextColumn) {
    Visit({.name = name, .before = before, .kind = ColumnField::Kind::kInt, .number = &field});
  }
  void Flag(const char* name, std::uint8_t& field, const char* before = kNextColumn) {
    Visit({.name = name, .before = before, .kind = ColumnField::Kind::kFlag, .flag = &field});
  }
  void FlagWhen(const char* name, std::uint8_t& field, bool present,
                const char* before = kNextColumn) {
    Visit({.name = name,
           .before = before,
           .kind = ColumnField::Kind::kFlagWhen,
           .flag = &field,
           .present = present});
  }
  // loadSize bounds what a load keeps; by default the whole field.
  template <std::size_t N>
  void Text(const char* name, char (&field)[N], const char* before = kNextColumn,
            TextForm form = TextForm::kUtf8, std::size_t loadSize = N) {
    Visit({.name = name,
           .before = before,
           .kind = ColumnField::Kind::kText,
           .text = field,
           .textSize = N,
           .loadSize = loadSize < N ? loadSize : N,
           .form = form});
  }

 protected:
  virtual void Visit(const ColumnField& column) = 0;
};

// ---- The rows ----

inline constexpr std::size_t kThumbnailPathSize = 300;

// A slot's single rows (t_save, t_save_detail, t_usa and t_effect): the game as the slot keeps
// it, in the game's own records.
struct SavedGame {
  // t_save
  std::int32_t line;                       // the stored script position (StoredLineOf)
  char scriptPath[kScriptLineSize];        // the script's nowScript
  char thumbnailPath[kThumbnailPathSize];  // empty when the slot has no picture
  std::int32_t month, day;                 // always 0
  // t_save_detail
  MessageWindowState message;  // lines, speaker, ruby ("null" while none shows), centre modes
  char slideImage[kEffectImageSize];
  std::int32_t slideDirection;
  std::int32_t screenEffect;
  char bgmName[kBgmNameSize];
  std::int32_t zoomFactor;
  std::int32_t viewpoint;
  // t_usa: the overlay's flags are all clear while it is off
  std::uint8_t overlayOn;
  BattleOverlay overlay;
  // t_effect: the lasting effects
  std::uint8_t runActive, pastActive, blueActive;
};

// Row k of a slot in t_gnode (ImageRegistry entry k) and in t_gvnode (DisplaySlot k).
struct SavedStageRow {
  ImageRegistryEntry entry;
  DisplaySlot slot;
  std::int32_t orgx, orgy;  // the slot's base position
};

template <class Row>
using RowWalkFunction = void (*)(RowWalk& walk, Row& row);

// How the update assigns its columns: "set a = ?, b = ?" or a row value "SET (a, b) =  ( ?, ?)".
enum class UpdateForm { kEachColumn, kRowValue };

template <class Row>
struct SavedTable {
  const char* name;
  RowWalkFunction<Row> walk;  // its columns in the order of the update
  const char* keys;           // the update's key clause; its parameters follow the columns
  UpdateForm form = UpdateForm::kEachColumn;
};

// One item of a select list: a column of a described table, or a key nobody reads (table null).
template <class Row>
struct SelectItem {
  const SavedTable<Row>* table;
  const char* text;  // as the select writes it ("sd.message")
  const char* before = kNextColumn;
};

template <class Row>
struct SavedSelect {
  const char* head;  // "select" as the statement spells it
  std::span<const SelectItem<Row>> items;
  const char* from;  // everything after the list; one key parameter
};

extern const SavedTable<SavedGame> kSaveTable;          // t_save, key id
extern const SavedTable<SavedGame> kDetailTable;        // t_save_detail, key id
extern const SavedTable<SavedGame> kOverlayTable;       // t_usa, key sv_id
extern const SavedTable<SavedGame> kEffectTable;        // t_effect, key svId
extern const SavedTable<SavedStageRow> kRegistryTable;  // t_gnode, keys id and saveNo
extern const SavedTable<SavedStageRow> kDisplayTable;   // t_gvnode, keys id and saveNo

extern const SavedSelect<SavedGame> kHeaderSelect;  // t_save with t_save_detail and t_usa
extern const SavedSelect<SavedGame> kEffectSelect;
extern const SavedSelect<SavedStageRow> kRegistrySelect;
extern const SavedSelect<SavedStageRow> kDisplaySelect;

// ---- The texts ----

struct SpelledColumn {
  const char* name;
  const char* before;
};
std::string UpdateText(const char* table, std::span<const SpelledColumn> columns, const char* keys,
                       UpdateForm form);

template <class Row>
std::vector<SpelledColumn> ColumnsOf(const SavedTable<Row>& table) {
  struct Spell final : RowWalk {
    std::vector<SpelledColumn> columns;
    void Visit(const ColumnField& column) override {
      columns.push_back({column.name, column.before});
    }
  } spell;
  Row empty{};
  table.walk(spell, empty);
  return spell.columns;
}

template <class Row>
std::string UpdateText(const SavedTable<Row>& table) {
  return UpdateText(table.name, ColumnsOf(table), table.keys, table.form);
}

template <class Row>
std::string SelectText(const SavedSelect<Row>& select) {
  std::string sql = select.head;
  for (const SelectItem<Row>& item : select.items) sql += std::string(item.before) + item.text;
  return sql + select.from;
}

// ---- Writing and reading ----

// Binds each column of a row to an update from parameter 1 on (state -> columns). Texts are
// bound from UTF-8 buffers of their own, kept until the walk goes.
class BindColumns final : public RowWalk {
 public:
  explicit BindColumns(PreparedStatement& statement) : statement_(statement) {}
  int NextIndex() const { return index_; }

 protected:
  void Visit(const ColumnField& column) override;

 private:
  PreparedStatement& statement_;
  int index_ = 1;
  std::vector<std::unique_ptr<std::string>> texts_;
};

// What a row binds, one value a column as a trace writes it: numbers in decimal, a NULL as
// NULL, texts (CP932) quoted as SQL literals.
std::vector<std::string> TracedValues(const SavedTable<SavedGame>& table, SavedGame& row);

// Reads the columns of one described table from the row a select stepped to (columns -> state):
// each column from the select item that names it; a column the select does not name is left.
class ReadColumns final : public RowWalk {
 public:
  ReadColumns(const PreparedStatement& statement, std::vector<std::string_view> selected)
      : statement_(statement), selected_(std::move(selected)) {}

 protected:
  void Visit(const ColumnField& column) override;

 private:
  const PreparedStatement& statement_;
  std::vector<std::string_view> selected_;  // per select item: the column of this table, or ""
};

// The column a select item names ("sd.message" names "message").
std::string_view SelectedColumn(const char* itemText);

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
  bool Write(Row& row, std::initializer_list<std::int32_t> keys, bool mustMatch = true) {
    statement_.Reset();
    BindColumns bind(statement_);
    table_.walk(bind, row);
    int index = bind.NextIndex();
    for (const std::int32_t key : keys) statement_.BindInt(index++, key);
    lastResult_ = statement_.Step();
    if (lastResult_ != kDatabaseDone) return false;
    return !mustMatch || database_.ChangedRows() == 1;
  }
  int LastResult() const { return lastResult_; }

 private:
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

  // Binds the key and steps; a row found is read into row, table by table. The step's result.
  int Read(std::int32_t key, Row& row) {
    statement_.Reset();
    statement_.BindInt64(1, key);
    const int rc = statement_.Step();
    if (rc != kDatabaseRow) return rc;
    std::vector<const SavedTable<Row>*> tables;
    for (const SelectItem<Row>& item : select_.items) {
      if (item.table && std::find(tables.begin(), tables.end(), item.table) == tables.end()) {
        tables.push_back(item.table);
      }
    }
    for (const SavedTable<Row>* table : tables) {
      std::vector<std::string_view> selected;
      for (const SelectItem<Row>& item : select_.items) {
        selected.push_back(item.table == table ? SelectedColumn(item.text) : std::string_view());
      }
      ReadColumns read(statement_, std::move(selected));
      table->walk(read, row);
    }
    return rc;
  }

 private:
  const SavedSelect<Row>& select_;
  const std::string sql_;
  PreparedStatement statement_;
};
