// The game's two database files, "Description" and "vector", in the working directory, and the
// only door to SQLite: every statement of the game is prepared, bound, stepped and read here.
// Every operation opens the file, does its work and closes it again before it returns.
#pragma once

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

inline constexpr char kDescriptionFile[] = "Description";  // settings, saves, read lines, key
inline constexpr char kVectorFile[] = "vector";            // the script scramble's shifts

// Result codes as SQLite reports them (the traces print them as numbers).
inline constexpr int kDatabaseOk = 0;
inline constexpr int kDatabaseError = 1;
inline constexpr int kDatabaseCantOpen = 14;
inline constexpr int kDatabaseRow = 100;
inline constexpr int kDatabaseDone = 101;

// A connection to one of the files, opened for reading and writing and closed however its
// owner's scope is left. IsOpen() is false (after a trace line) when the file cannot be opened; a
// file that does not exist is never created: the game carries on with what it has. Statements
// are declared after their connection, so they are finalized before it closes.
class GameDatabase {
 public:
  explicit GameDatabase(const char* fileName);
  ~GameDatabase();
  GameDatabase(const GameDatabase&) = delete;
  GameDatabase& operator=(const GameDatabase&) = delete;

  bool IsOpen() const { return database_ != nullptr; }
  // Closes the connection before the scope ends; true when it closed cleanly.
  bool Close();

  // Each row of a statement run by Run: its columns as UTF-8 texts (NULL as nullptr). A non-zero
  // answer stops the statement.
  using RowCallback = int (*)(void* context, int columnCount, char** values, char** names);
  // Runs SQL without parameters ("BEGIN", "COMMIT", a formatted query); its result code.
  int Run(const char* sql, RowCallback onRow = nullptr, void* context = nullptr);
  // The result code of the last failure on this connection (kDatabaseCantOpen when closed).
  int LastError() const;
  // Rows the last update changed.
  int ChangedRows() const;

 private:
  friend class PreparedStatement;
  sqlite3* database_ = nullptr;
};

// Runs one statement on its own connection; true when it ran.
bool RunGameStatement(const char* fileName, const char* sql);

// A statement compiled whole, finalized however its owner's scope is left. Ready() is false when
// the SQL did not compile (or the connection is not open); every call on it then does nothing and
// a step answers kDatabaseError. A statement run once per row is reset and bound anew each time.
class PreparedStatement {
 public:
  PreparedStatement(GameDatabase& database, const char* sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  bool Ready() const { return statement_ != nullptr; }
  void Reset();
  // Parameters count from 1. A text is read only when the statement is stepped, so its bytes
  // must stay unchanged, and belong to that parameter alone, until then.
  void BindInt(int index, std::int32_t value);
  void BindInt64(int index, std::int64_t value);
  void BindText(int index, const char* utf8);
  void BindNull(int index);
  // kDatabaseRow when a row is there, kDatabaseDone when the statement has finished.
  int Step();
  // Columns of the row stepped to, counted from 0; a NULL column reads as 0 or nullptr.
  std::int32_t ColumnInt(int column) const;
  bool ColumnIsNull(int column) const;
  const unsigned char* ColumnUtf8(int column) const;
  const void* ColumnUtf16(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};
