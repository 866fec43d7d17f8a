// The game's two database files, "Description" and "vector", in the working directory.
// Every operation opens the file, does its work and closes it again before it returns.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

inline constexpr char kDescriptionFile[] = "Description";  // settings, saves, read lines, key
inline constexpr char kVectorFile[] = "vector";            // the script scramble's shifts

// A connection to one of the files, opened for reading and writing and closed however its
// owner's scope is left. get() is nullptr (after a trace line) when the file cannot be opened; a
// file that does not exist is never created: the game carries on with what it has. Statements
// are declared after their connection, so they are finalized before it closes.
class GameDatabase {
 public:
  explicit GameDatabase(const char* fileName);
  ~GameDatabase();
  GameDatabase(const GameDatabase&) = delete;
  GameDatabase& operator=(const GameDatabase&) = delete;

  sqlite3* get() const { return database_; }
  // Closes the connection before the scope ends; true when it closed cleanly.
  bool Close();

 private:
  sqlite3* database_ = nullptr;
};

// Runs one statement on its own connection; true when it ran.
bool RunGameStatement(const char* fileName, const char* sql);

// A prepared statement, finalized however its owner's scope is left; get() is nullptr when the
// SQL did not prepare.
class PreparedStatement {
 public:
  PreparedStatement(sqlite3* database, const char* sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};
