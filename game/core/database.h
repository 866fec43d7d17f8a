// The game's two database files, "Description" and "vector", in the working directory.
// Every operation opens the file, does its work and closes it again before it returns.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

// Opens the file for reading and writing; nullptr (after a trace line) when it cannot be
// opened. A file that does not exist is never created: the game carries on with what it has.
sqlite3* OpenGameDatabase(const char* fileName);
void CloseGameDatabase(sqlite3* database);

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
