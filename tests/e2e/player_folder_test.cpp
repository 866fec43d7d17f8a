// The game started as a player starts it, through scripts/run-game: saves and settings live in
// the player's folder, survive the data tree being rebuilt, and a tree that cannot be played or
// a player database that cannot be merged is said so on the terminal.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "e2e/run_game.h"
#include "tests/support/title_screen.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Query(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value = "<none>";
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

std::string Frame(const GameRunResult& result, int n) {
  for (const auto& path : result.frames)
    if (path.filename() == "frame_" + std::to_string(n) + ".png") return ReadFile(path);
  ADD_FAILURE() << "no frame " << n;
  return {};
}

void ReplaceTree(const fs::path& tree) {
  fs::remove_all(tree);
  fs::copy(DemoTreePath(), tree, fs::copy_options::recursive);
}

// A short run started as a player starts it.
GameRunOptions ThroughLauncher() {
  GameRunOptions options;
  options.throughLauncher = true;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 3;
  return options;
}

// Start, four messages, the Save button and the first slot; then the tree is rebuilt, the game
// started again, and the title's Load button loads that slot.
TEST(PlayerFolder, ASaveSurvivesARebuiltTreeAndLoadsToTheSameFrame) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  GameRunOptions options = ThroughLauncher();
  options.dumpFrames = true;
  options.dumpEvery = 5;
  options.frameLimit = 240;
  options.inputScript = test_support::kPressTitleStart +
                        "f20 mouse move 600 350\n"
                        "f60 mouse click left\nf90 mouse click left\nf120 mouse click left\n"
                        "f150 mouse click left\n"
                        "f180 mouse move 1035 575\nf185 mouse click left\n"
                        "f200 mouse move 300 130\nf205 mouse click left\nf230 mouse click right\n";
  GameRun run(options);
  const GameRunResult saved = run.Run();
  ASSERT_EQ(saved.exitCode, 0) << saved.errors;
  const fs::path player = run.PlayerFolder();
  EXPECT_NE(saved.output.find("trace lines in " + (player / "velquor.log").string()),
            std::string::npos)
      << saved.output;
  EXPECT_NE(ReadFile(player / "velquor.log").find(reinterpret_cast<const char*>(u8"成功したよ")),
            std::string::npos);
  const std::string storyBeforeSave = Frame(saved, 175);

  // The tree keeps nothing of the player's; the player's folder keeps the slot.
  EXPECT_EQ(Query(run.Tree() / "Description", "SELECT line FROM t_save WHERE id = 1"), "0");
  EXPECT_TRUE(fs::is_regular_file(player / "save/save1.png"));
  EXPECT_TRUE(fs::is_symlink(player / "script"));

  ReplaceTree(run.Tree());
  run.Options().frameLimit = 110;
  run.Options().inputScript =
      "f20 mouse move 900 428\nf25 mouse click left\n"
      "f50 mouse move 300 130\nf55 mouse click left\nf70 mouse move 600 350\n";
  const GameRunResult loaded = run.Run();
  ASSERT_EQ(loaded.exitCode, 0) << loaded.errors;
  EXPECT_NE(Query(player / "Description", "SELECT line FROM t_save WHERE id = 1"), "0");
  EXPECT_EQ(Frame(loaded, 110), storyBeforeSave);
  // The log of the first start is kept beside this one's; each begins with when and which build.
  for (const char* log : {"velquor.log", "velquor.log.1"}) {
    const std::string text = ReadFile(player / log);
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_NE(first.find("velquor "), std::string::npos) << log << ": " << first;
    EXPECT_EQ(first.find("version unknown"), std::string::npos) << log << ": " << first;
    EXPECT_EQ(first.size() > 20 && first[4] == '-' && first[13] == ':', true) << first;
  }
}

// The tree's new rows arrive and the player's rows stay: a rebuilt tree with a new script row,
// over a player who changed a setting and has a read position.
TEST(PlayerFolder, TheTreesNewRowsMergeUnderThePlayersOwn) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  GameRun run(ThroughLauncher());
  ASSERT_EQ(run.Run().exitCode, 0);
  const fs::path mine = run.PlayerFolder() / "Description";
  Query(mine, "UPDATE t_parameter SET speed = 7");
  const std::string script = Query(mine, "SELECT scriptName FROM t_scenario LIMIT 1");
  const std::string read = "SELECT currentLine FROM t_scenario WHERE scriptName = '" + script + "'";
  Query(mine, "UPDATE t_scenario SET currentLine = 12 WHERE scriptName = '" + script + "'");
  Query(run.Tree() / "Description", "INSERT INTO t_scenario VALUES ('./script/new.rvk5', 0)");
  const GameRunResult result = run.Run();
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(Query(mine, "SELECT speed FROM t_parameter"), "7");
  EXPECT_EQ(Query(mine, "SELECT count(*) FROM t_parameter"), "1");
  EXPECT_EQ(Query(mine, read), "12");
  EXPECT_EQ(Query(mine, "SELECT count(*) FROM t_scenario WHERE scriptName = './script/new.rvk5'"),
            "1");
}

// A player database that fails its own check, or that a newer game wrote, is renamed aside with
// a message, never overwritten; an older one (a column the tree has and it lacks) is merged.
TEST(PlayerFolder, OnlyADamagedOrNewerPlayerDatabaseIsKeptAside) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const struct {
    const char* kind;  // nullptr: merged, the slot kept
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"damaged", [](const fs::path& db) { std::ofstream(db, std::ios::binary) << "not a db"; }},
      {"damaged", [](const fs::path& db) { Query(db, "DROP TABLE t_usa"); }},
      {"newer", [](const fs::path& db) { Query(db, "ALTER TABLE t_save ADD COLUMN mood"); }},
      {nullptr, [](const fs::path& db) { Query(db, "ALTER TABLE t_effect DROP COLUMN blue"); }},
  };
  for (const auto& c : cases) {
    const std::string kind = c.kind ? c.kind : "merged";
    GameRun run(ThroughLauncher());
    ASSERT_EQ(run.Run().exitCode, 0);
    const fs::path mine = run.PlayerFolder() / "Description";
    Query(mine, "UPDATE t_save SET line = 42 WHERE id = 1");
    c.change(mine);
    const std::string changed = ReadFile(mine);
    const GameRunResult result = run.Run();
    EXPECT_EQ(result.exitCode, 0) << kind << result.errors;
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(run.PlayerFolder()))
      if (entry.path().filename().string().rfind("Description.", 0) == 0) {
        ++kept;
        EXPECT_EQ(entry.path().filename().string().rfind("Description." + kind + "-", 0), 0u);
        EXPECT_TRUE(ReadFile(entry.path()) == changed) << kind;
        EXPECT_NE(result.errors.find(mine.string() + " "), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("kept as " + entry.path().string()), std::string::npos)
            << kind << result.errors;
      }
    EXPECT_EQ(kept, c.kind ? 1 : 0) << kind;
    EXPECT_EQ(Query(mine, "SELECT line FROM t_save WHERE id = 1"), c.kind ? "0" : "42") << kind;
    EXPECT_EQ(Query(mine, "SELECT count(*) FROM t_parameter"), "1") << kind;
  }
}

// The launcher checks the tree before the game starts and names what is missing or damaged.
TEST(PlayerFolder, ATreeThatCannotBePlayedIsNamedAndTheGameDoesNotStart) {
  if (!fs::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const struct {
    const char* problem;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {
      {"Description is missing", [](const fs::path& t) { fs::remove(t / "Description"); }},
      {"Description is not a file",
       [](const fs::path& t) {
         fs::remove(t / "Description");
         fs::create_directory(t / "Description");
       }},
      {"Description is damaged",
       [](const fs::path& t) { fs::resize_file(t / "Description", 1000); }},
      {"Description has no archive key",
       [](const fs::path& t) { Query(t / "Description", "DELETE FROM m_pass"); }},
      {"vector is not a database",
       [](const fs::path& t) { std::ofstream(t / "vector", std::ios::binary) << "junk"; }},
      {"script/ is missing or empty", [](const fs::path& t) { fs::remove_all(t / "script"); }},
      {"se/ (or se.rvk5) is missing", [](const fs::path& t) { fs::remove(t / "se.rvk5"); }},
  };
  for (const auto& c : cases) {
    GameRunOptions options = ThroughLauncher();
    options.prepare = c.spoil;
    GameRun run(options);
    const GameRunResult result = run.Run();
    EXPECT_EQ(result.exitCode, 1) << c.problem;
    EXPECT_NE(result.errors.find("cannot be played"), std::string::npos) << c.problem;
    EXPECT_NE(result.errors.find(c.problem), std::string::npos) << result.errors;
    EXPECT_FALSE(fs::exists(run.PlayerFolder())) << c.problem;
  }
}

}  // namespace
