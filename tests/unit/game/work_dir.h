// A fresh working directory for one test (the game reads everything relative to it), with
// helpers to put database files and scripts into it.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "codec/script_codec.h"
#include "tests/support/scratch_folder.h"

class WorkDir : public test_support::ScratchWorkingFolder {
 public:
  WorkDir() : ScratchWorkingFolder("game") {
    EXPECT_TRUE(Ready());
    // The single-instance lock lives here, so tests running side by side never meet.
    setenv("XDG_RUNTIME_DIR", Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", Path().c_str(), 1);
  }
};

// Runs SQL on a database file in the working directory, creating the file.
inline void RunSql(const char* file, const std::string& sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(file, &database), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(database);
}

// Trace lines reach standard output as UTF-8, while literals in these tests are CP932 bytes:
// compare captured output with u8"" literals through this.
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// True when the captured output holds the UTF-8 text.
inline bool OutputHas(const std::string& output, const char8_t* text) {
  return output.find(Utf8(text)) != std::string::npos;
}

// One integer (or NULL as -999) from a query.
inline int QueryInt(const char* file, const std::string& sql) {
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(file, &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(database);
    return -1000;
  }
  sqlite3_stmt* statement = nullptr;
  int value = -1000;
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    value =
        sqlite3_column_type(statement, 0) == SQLITE_NULL ? -999 : sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return value;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The "vector" database with one m_pass row.
inline void MakeVector(int elem, int key) {
  RunSql("vector",
         "CREATE TABLE m_pass (elem INTEGER, key INTEGER);"
         "INSERT INTO m_pass VALUES (" +
             std::to_string(elem) + ", " + std::to_string(key) + ");");
}

// A script file of plain CP932 lines, scrambled with the shifts.
inline void WriteScript(const std::filesystem::path& path, std::initializer_list<std::string> lines,
                        ScriptShifts shifts) {
  std::string bytes;
  for (const std::string& line : lines) {
    std::size_t bad = 0;
    EXPECT_TRUE(EncodeScriptLine(line, shifts, bytes, &bad)) << line << " at " << bad;
  }
  WriteBytes(path, bytes);
}

// "Description" with the settings table and one row of the given values, in column order:
// dgm_vol, se_vol, main_vol, window_size, window_pct, mouse_design, mouse_auto, speed, font,
// skip, check_flg, right_flg.
inline void MakeSettingsRow(const std::string& values) {
  RunSql("Description",
         "CREATE TABLE t_parameter (dgm_vol INTEGER, se_vol INTEGER, main_vol INTEGER, "
         "window_size INTEGER, window_pct INTEGER, mouse_design INTEGER, mouse_auto INTEGER, "
         "speed INTEGER, font TEXT, skip INTEGER, check_flg INTEGER, right_flg TEXT);"
         "INSERT INTO t_parameter VALUES (" +
             values + ");");
}
