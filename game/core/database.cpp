#include "game/core/database.h"

#include <sqlite3.h>

#include "platform/kit.h"

sqlite3* OpenGameDatabase(const char* fileName) {
  sqlite3* database = nullptr;
  const int rc = sqlite3_open_v2(fileName, &database, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) return database;
  Trace("データベース%sが開けないよ(%d)\n", fileName, rc);
  sqlite3_close(database);
  return nullptr;
}

void CloseGameDatabase(sqlite3* database) { sqlite3_close(database); }

bool RunGameStatement(const char* fileName, const char* sql) {
  sqlite3* database = OpenGameDatabase(fileName);
  if (!database) return false;
  const bool ran = sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  CloseGameDatabase(database);
  return ran;
}

PreparedStatement::PreparedStatement(sqlite3* database, const char* sql) {
  if (sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }
