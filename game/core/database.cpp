/*
 * Wraps SQLite connections and statements as objects that clean up when their scope ends.
 * GameDatabase opens an existing file for reading and writing and closes it on destruction.
 * PreparedStatement compiles against that connection's handle, which it reaches as a friend. Every
 * method checks for a null handle, so a failed open or compile makes later calls do nothing and
 * report SQLITE_CANTOPEN, SQLITE_ERROR, 0 or nullptr.
 */
#include "game/core/database.h"

#include <sqlite3.h>

#include "platform/kit.h"

GameDatabase::GameDatabase(const char* fileName) {
  const int rc = sqlite3_open_v2(fileName, &database_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) return;
  Trace("データベース%sが開けないよ(%d)\n", fileName, rc);
  // SQLite may hand back a handle even when the open fails, so it is closed before being
  // forgotten.
  sqlite3_close(database_);
  database_ = nullptr;
}

GameDatabase::~GameDatabase() { Close(); }

bool GameDatabase::Close() {
  // Closing a null handle is a no-op that reports SQLITE_OK, so Close after a failed open, or a
  // second Close, answers true. The handle is forgotten whatever the result.
  const bool closed = sqlite3_close(database_) == SQLITE_OK;
  database_ = nullptr;
  return closed;
}

int GameDatabase::Run(const char* sql, RowCallback onRow, void* context) {
  if (!database_) return SQLITE_CANTOPEN;
  return sqlite3_exec(database_, sql, onRow, context, nullptr);
}

int GameDatabase::LastError() const {
  return database_ ? sqlite3_errcode(database_) : SQLITE_CANTOPEN;
}

int GameDatabase::ChangedRows() const { return database_ ? sqlite3_changes(database_) : 0; }

bool RunGameStatement(const char* fileName, const char* sql) {
  GameDatabase database(fileName);
  // IsOpen is tested first, so a missing file answers false without running anything.
  return database.IsOpen() && database.Run(sql) == SQLITE_OK;
}

PreparedStatement::PreparedStatement(GameDatabase& database, const char* sql) {
  if (!database.database_) return;
  // A length of -1 makes SQLite read the SQL up to its terminating zero.
  if (sqlite3_prepare_v2(database.database_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

void PreparedStatement::Reset() {
  if (statement_) sqlite3_reset(statement_);
}

void PreparedStatement::BindInt(int index, std::int32_t value) {
  if (statement_) sqlite3_bind_int(statement_, index, value);
}

void PreparedStatement::BindInt64(int index, std::int64_t value) {
  if (statement_) sqlite3_bind_int64(statement_, index, value);
}

void PreparedStatement::BindText(int index, const char* utf8) {
  // SQLITE_STATIC tells SQLite not to copy the text, which is why the caller's bytes must outlive
  // the step.
  if (statement_) sqlite3_bind_text(statement_, index, utf8, -1, SQLITE_STATIC);
}

void PreparedStatement::BindNull(int index) {
  if (statement_) sqlite3_bind_null(statement_, index);
}

int PreparedStatement::Step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }

std::int32_t PreparedStatement::ColumnInt(int column) const {
  return statement_ ? sqlite3_column_int(statement_, column) : 0;
}

bool PreparedStatement::ColumnIsNull(int column) const {
  // With no statement, every column counts as NULL.
  return !statement_ || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

const unsigned char* PreparedStatement::ColumnUtf8(int column) const {
  return statement_ ? sqlite3_column_text(statement_, column) : nullptr;
}

const void* PreparedStatement::ColumnUtf16(int column) const {
  return statement_ ? sqlite3_column_text16(statement_, column) : nullptr;
}
