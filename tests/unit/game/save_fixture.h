// Saving and loading tests: the real kit headless in a fresh working directory holding the
// shipped "Description" schema with its 100 empty slots, a "vector" of zero shifts, a short
// script and the screen picture "./save/kari.png" a save copies as its thumbnail.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/core/script_buffer.h"
#include "game/saves/save_data.h"
#include "game/script/script.h"
#include "game/story/message_window.h"
#include "tests/unit/game/story_fixture.h"

class SaveFixture : public StoryFixture {
 protected:
  static constexpr const char* kScript = "./script/test.rvk5";

  // The files; each test starts the kit itself (with its own input when it needs one).
  void SetUp() override {
    RunSql("Description",
           ReadBytes(std::filesystem::path(VELQUOR_SOURCE_DIR) / "demo/db/description.sql"));
    RunSql("Description", "INSERT INTO t_scenario VALUES ('./script/test.rvk5', 0);");
    MakeVector(0, 0);
    WriteScript("script/test.rvk5",
                {"@@name,カイ", "@@message,一行目$emp$emp", "@@message,二行目$emp$emp",
                 "@@name,リコ", "@@message,三行目$emp$emp", "@@message,四行目$emp$emp",
                 "@@message,五行目$emp$emp", "@@message,六行目$emp$emp"},
                {});
    std::filesystem::create_directories("save");
    Image("save/kari.png", 8, 8);
  }

  // One value of a slot's rows, as SQL sees it (NULL reads -999).
  static int SlotInt(const std::string& column, const std::string& table, int id,
                     const std::string& key = "id") {
    return QueryInt("Description", "SELECT " + column + " FROM " + table + " WHERE " + key + " = " +
                                       std::to_string(id));
  }

  // A text column of a row as UTF-8.
  static std::string SlotText(const std::string& sql) {
    sqlite3* database = nullptr;
    std::string text = "<none>";
    if (sqlite3_open_v2("Description", &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(statement, 0);
        text = value ? reinterpret_cast<const char*>(value) : "<null>";
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return text;
  }

  // The script loaded with the story standing after the given line.
  static void StoryAt(int lineIndex) {
    ASSERT_EQ(LoadStoryScript(kScript), 0);
    JumpToScriptLine(lineIndex);
  }

  static void ShowMessage(const char* speaker, const char* line1, const char* line2 = "") {
    char lines[kMessageLines][kMessageLineSize] = {};
    CopyTextField(lines[0], line1);
    CopyTextField(lines[1], line2);
    SetSpeakerName(speaker);
    ::ShowMessage(lines, line2[0] != '\0' ? 1 : 0);
  }
};
