// The operating-system stand-ins: the single-instance lock across processes, the question's
// answers, screen metrics, file helpers on CP932 paths, the profile file and direct reads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_write.h"
#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// "表" in CP932: its second byte is the 0x5C of a backslash.
constexpr const char* kHyo = "\x95\x5c";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test works in a fresh temporary folder that is also its working directory, runtime
// directory and configuration home.
class OsTest : public testing::Test {
 protected:
  // Both XDG variables point at the scratch folder, so lock files and any profile file the kit
  // might make land where the tests can count them. An assertion failing here stops the test
  // before its body runs.
  void SetUp() override {
    ASSERT_TRUE(scratch_.Ready());
    folder_ = scratch_.Path();
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  test_support::ScratchWorkingFolder scratch_{"os"};
  fs::path folder_;
};

// Runs body in a child process and answers its exit status.
template <typename Body>
int InChild(Body body) {
  // The child leaves through _exit, so it skips exit handlers and never runs the rest of the
  // parent's test. Its exit code keeps only the low eight bits of what body returns.
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  // A child that ends by a signal gives -1. That matches none of the codes the callers look for.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lock is meant to hold across processes, so a second holder has to be tried from another
// process. exists starts at -1, so only an explicit 1 from the kit counts as "refused as held".
int TryLockInChild(const char* name) {
  return InChild([name] {
    int exists = -1;
    const std::intptr_t lock = CreateNamedMutex(name, &exists);
    return lock != 0 ? 0 : (exists == 1 ? 1 : 2);  // 0 taken, 1 refused as held, 2 failed
  });
}

using NamedMutex = OsTest;

TEST_F(NamedMutex, ASecondProcessIsRefusedUntilTheFirstReleases) {
  int exists = -1;
  // The first holder is told the lock did not exist yet (0), and the child then finds it held (1).
  const std::intptr_t lock = CreateNamedMutex("DEZE", &exists);
  ASSERT_NE(lock, 0);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(TryLockInChild("DEZE"), 1);
  EXPECT_EQ(TryLockInChild("OTHER"), 0) << "another name is another lock";
  ReleaseNamedMutex(lock);
  // The second release comes after the lock is gone and must change nothing. The child below can
  // then take it (0), and its exit gives it up again.
  ReleaseNamedMutex(lock);  // harmless
  EXPECT_EQ(TryLockInChild("DEZE"), 0);
}

TEST_F(NamedMutex, IsFreedWhenItsHolderDies) {
  // The child takes the lock and exits without releasing it. The parent then gets a fresh lock
  // with exists 0, so the lock ends with the process that held it.
  const int status = InChild([] {
    int exists = 0;
    return CreateNamedMutex("DEZE", &exists) != 0 ? 0 : 1;  // exits without releasing
  });
  ASSERT_EQ(status, 0);
  int exists = -1;
  const std::intptr_t lock = CreateNamedMutex("DEZE", &exists);
  EXPECT_NE(lock, 0);
  EXPECT_EQ(exists, 0);
  ReleaseNamedMutex(lock);
}

TEST_F(NamedMutex, NamesWithSeparatorsStayInsideTheRuntimeFolder) {
  // A null exists pointer is accepted. The name "../a/b" must still map to a single lock that the
  // child finds held.
  const std::intptr_t lock = CreateNamedMutex("../a/b", nullptr);
  ASSERT_NE(lock, 0);
  EXPECT_EQ(TryLockInChild("../a/b"), 1);
  int lockFiles = 0;
  // Only regular files are counted: one lock file directly in the runtime folder, and nothing made
  // above it.
  for (const auto& entry : fs::directory_iterator(folder_)) lockFiles += entry.is_regular_file();
  EXPECT_EQ(lockFiles, 1);
  EXPECT_FALSE(fs::exists(folder_.parent_path() / "a"));
  ReleaseNamedMutex(lock);
}

TEST(AskYesNoCancel, AnswersFromTheEnvironmentAndYesWhenHeadless) {
  const struct {
    const char* setting;
    int answer;
  } cases[] = {{"yes", kMessageBoxYes},
               {"NO", kMessageBoxNo},
               {"cancel", kMessageBoxCancel},
               {nullptr, kMessageBoxYes},
               {"maybe", kMessageBoxYes}};
  // Matching is shown case-insensitive ("NO" gives No). An unset or unknown answer gives Yes.
  for (const auto& c : cases) {
    if (c.setting != nullptr) setenv("VELQUOR_WINDOW_ANSWER", c.setting, 1);
    else unsetenv("VELQUOR_WINDOW_ANSWER");
    EXPECT_EQ(AskYesNoCancel("\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45", "?"), c.answer)
        << (c.setting ? c.setting : "unset");
  }
}

TEST(ScreenMetrics, ComeFromTheEnvironmentOrTheHeadlessMonitor) {
  // A "WxH" setting gives both the virtual and the primary screen.
  setenv("VELQUOR_VIRTUAL_SCREEN", "1366x768", 1);
  EXPECT_EQ(VirtualScreenWidth(), 1366);
  EXPECT_EQ(VirtualScreenHeight(), 768);
  EXPECT_EQ(PrimaryScreenWidth(), 1366);
  EXPECT_EQ(PrimaryScreenHeight(), 768);
  // A missing height, a zero width and an extra field are each ignored, and the 1920x1080 default
  // comes back.
  for (const char* ignored : {"1366x", "0x768", "1366x768x2"}) {
    setenv("VELQUOR_VIRTUAL_SCREEN", ignored, 1);
    EXPECT_EQ(VirtualScreenWidth(), 1920) << ignored;
    EXPECT_EQ(PrimaryScreenHeight(), 1080) << ignored;
  }
  WaitWhileEnterHeld();  // headless: returns at once
}

using FileHelpers = OsTest;

TEST_F(FileHelpers, WorkOnCp932NamesAndBackslashSeparators) {
  ASSERT_EQ(MakeDirectory("save"), 0);
  EXPECT_EQ(MakeDirectory("save"), -1) << "an existing folder";
  // The file is made under its UTF-8 name. FileExists finds it only if the CP932 name converts
  // with its 0x5C byte kept inside the character and the real backslash taken as a separator.
  const std::string cp932Name = std::string("save\\") + kHyo + ".png";
  std::ofstream(folder_ / "save" / "表.png") << "picture";
  EXPECT_EQ(FileExists(cp932Name.c_str()), 1);
  EXPECT_EQ(FileExists("save/none.png"), 0);
  // A byte pair that does not convert is answered as a missing file, not as an error.
  EXPECT_EQ(FileExists("\x81\x20"), 0) << "not CP932";

  // CopyFileTo answers 1 or 0. A nonzero third argument refuses an existing target: the copy that
  // follows leaves "picture" in place, and the one after it with 0 writes "newer" over it.
  EXPECT_EQ(CopyFileTo(cp932Name.c_str(), "save/save1.png", 0), 1);
  EXPECT_EQ(Slurp(folder_ / "save" / "save1.png"), "picture");
  std::ofstream(folder_ / "save" / "表.png") << "newer";
  EXPECT_EQ(CopyFileTo(cp932Name.c_str(), "save/save1.png", 1), 0) << "fail if it exists";
  EXPECT_EQ(Slurp(folder_ / "save" / "save1.png"), "picture");
  EXPECT_EQ(CopyFileTo(cp932Name.c_str(), "save/save1.png", 0), 1) << "replaces";
  EXPECT_EQ(Slurp(folder_ / "save" / "save1.png"), "newer");
  EXPECT_EQ(CopyFileTo("save/missing.png", "save/save2.png", 0), 0);
  EXPECT_EQ(CopyFileTo("save", "save/save3.png", 0), 0) << "a folder is not copied";

  std::ofstream(folder_ / "save" / "save00.dat.tmp") << "record";
  // Renaming onto an existing file replaces it and answers 0. A missing source answers -1.
  EXPECT_EQ(RenameFile("save/save00.dat.tmp", "save/save1.png"), 0);
  EXPECT_EQ(Slurp(folder_ / "save" / "save1.png"), "record");
  EXPECT_EQ(RenameFile("save/missing", "save/x"), -1);

  EXPECT_EQ(WriteWholeFile("save/save00.dat", "whole", 5), 1);
  EXPECT_EQ(Slurp(folder_ / "save" / "save00.dat"), "whole");
  EXPECT_EQ(WriteWholeFile("save/save00.dat", "again", 5), 1) << "replaces";
  EXPECT_EQ(Slurp(folder_ / "save" / "save00.dat"), "again");
  // Neither a folder nor a path whose folder is missing can be written whole.
  EXPECT_EQ(WriteWholeFile("save", "x", 1), 0) << "a folder is not replaced";
  EXPECT_EQ(WriteWholeFile("missing/save00.dat", "x", 1), 0);

  EXPECT_EQ(RemoveFile(cp932Name.c_str()), 0);
  EXPECT_EQ(RemoveFile(cp932Name.c_str()), -1);
  // Any name holding ".tmp" counts. The renamed save00.dat.tmp is gone, so a count of zero means
  // no copy or whole write left its temporary behind.
  int leftovers = 0;
  for (const auto& entry : fs::directory_iterator(folder_ / "save"))
    leftovers += entry.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(leftovers, 0) << "no temporary copies left behind";
}

// A write whose bytes are made once its file is open: the temporary is there while they are made
// (a frame dump so marks its present), and bytes that cannot be made leave the old file alone.
TEST_F(FileHelpers, AWriteMadeInPlaceShowsFromItsStartAndFailsWhole) {
  const std::string path = (folder_ / "frame.png").string();
  bool temporaryWhileMade = false;
  // The callback runs once the temporary is open and before frame.png first exists, so the flag is
  // true only if the bytes are made in the temporary.
  ASSERT_TRUE(kit::WriteFileReplacing(path, [&](std::vector<unsigned char>& bytes) {
    temporaryWhileMade = fs::exists(kit::TemporaryNameFor(path)) && !fs::exists(path);
    bytes = {'o', 'l', 'd'};
    return true;
  }));
  EXPECT_TRUE(temporaryWhileMade);
  EXPECT_EQ(Slurp(path), "old");
  // A callback that answers false fails the whole write: "old" stays and the temporary is removed.
  EXPECT_FALSE(kit::WriteFileReplacing(path, [](std::vector<unsigned char>& bytes) {
    bytes = {'n', 'e', 'w'};
    return false;
  }));
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_FALSE(fs::exists(kit::TemporaryNameFor(path)));
  EXPECT_FALSE(kit::WriteFileReplacing((folder_ / "missing" / "frame.png").string(),
                                       [](std::vector<unsigned char>&) { return true; }));
}

TEST_F(FileHelpers, ToFileSystemPathGivesAnAbsoluteUtf8Path) {
  char path[512];
  const std::string cp932 = std::string(".\\") + kHyo + "\\Description";
  const std::string expected = (fs::current_path() / "表" / "Description").string();
  // "." resolves against the working folder. The answer is the length of the UTF-8 path without
  // its terminator.
  EXPECT_EQ(ToFileSystemPath(cp932.c_str(), path, sizeof path), static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(path), expected);
  EXPECT_EQ(ToFileSystemPath("/abs/x", path, sizeof path), 6);
  EXPECT_STREQ(path, "/abs/x");
  // Six bytes hold "/abs/x" but not its terminator, so the call answers -1 and leaves an empty
  // string.
  EXPECT_EQ(ToFileSystemPath("/abs/x", path, 6), -1) << "no room for the terminator";
  EXPECT_STREQ(path, "");
  EXPECT_EQ(ToFileSystemPath("\x81\x20", path, sizeof path), -1);
}

TEST_F(FileHelpers, KitFileReadsLikeFgetsInBinary) {
  std::ofstream(folder_ / "list.txt", std::ios::binary) << "0123456789\r\nab\n\nlast";
  KitFile* file = OpenKitFile("list.txt");
  ASSERT_NE(file, nullptr);
  // Six bytes take five characters and a terminator. As with fgets, "0123456789" comes back in two
  // pieces, "\r\n" is kept whole, the blank line reads as "\n", and "last" ends without one.
  char line[6];
  const char* expected[] = {"01234", "56789", "\r\n", "ab\n", "\n", "last"};
  for (const char* want : expected) {
    EXPECT_EQ(ReadKitFileLine(file, line, sizeof line), static_cast<int>(std::strlen(want)));
    EXPECT_STREQ(line, want);
  }
  EXPECT_EQ(ReadKitFileLine(file, line, sizeof line), 0);
  EXPECT_EQ(ReadKitFileByte(file), -1);
  CloseKitFile(file);

  // A reopened file starts again at its first byte.
  file = OpenKitFile("list.txt");
  EXPECT_EQ(ReadKitFileByte(file), '0');
  CloseKitFile(file);
  EXPECT_EQ(OpenKitFile("missing.txt"), nullptr);
  // A null file reads as the end of the file, and closing it does nothing.
  EXPECT_EQ(ReadKitFileLine(nullptr, line, sizeof line), 0);
  EXPECT_EQ(ReadKitFileByte(nullptr), -1);
  CloseKitFile(nullptr);
}

using Profile = OsTest;

// Writes are answered 1 and a null key 0. The folder, which is also the configuration home, stays
// empty.
TEST_F(Profile, ValuesAreAnsweredButNotKept) {
  EXPECT_EQ(WriteProfileValue("VOLUME", "bgm_vol", "3"), 1);
  EXPECT_EQ(WriteProfileValue("WINDOW", "window_size", "2"), 1);
  EXPECT_EQ(WriteProfileValue("VOLUME", nullptr, "3"), 0);
  EXPECT_TRUE(fs::is_empty(folder_));  // no profile file, no folder for one
}

}  // namespace
