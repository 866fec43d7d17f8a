#include "game/core/database.h"

#include <sqlite3.h>

#include "platform/kit.h"

GameDatabase::GameDatabase(const char* fileName) {
  const int rc = sqlite3_open_v2(fileName, &database_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) return;
  Trace("データベース%sが開けないよ(%d)\n", fileName, rc);
  sqlite3_close(database_);
  database_ = nullptr;
}

GameDatabase::~GameDatabase() { Close(); }

bool GameDatabase::Close() {
  const bool closed = sqlite3_close(database_) == SQLITE_OK;
  database_ = nullptr;
  return closed;
}

bool RunGameStatement(const char* fileName, const char* sql) {
  GameDatabase database(fileName);
  if (!database.get()) return false;
  return sqlite3_exec(database.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

PreparedStatement::PreparedStatement(sqlite3* database, const char* sql) {
  if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }
