/*
 * Checks the rules by which a database directory leads to its undo folder, and by which the logs
 * in that folder are numbered. The name rules are tested on plain strings, with no disk. The other
 * tests work on a real temporary directory holding a database directory Paf: a call with create
 * set makes the folder, and later calls without it must arrive at the same path. Refused calls are
 * followed by checks that nothing was left on the disk.
 */
#include "undo/undo_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

TEST(UndoFolderTest, TheFolderNameIsTheLastNameMadePlainAndAHashOfTheWholePath) {
  // The space becomes an underscore, so the readable part with its dash is 12 bytes long and the
  // hash starts at index 12, where the search for anything but lowercase hex digits begins.
  const std::string family = undo_folder_name("/home/a/Family Tree");
  EXPECT_EQ(family.substr(0, family.size() - 16), "Family_Tree-");
  EXPECT_EQ(family.find_first_not_of("0123456789abcdef", 12), std::string::npos);
  // The trailing separator is left out before hashing; otherwise one directory would get two
  // folders.
  EXPECT_EQ(undo_folder_name("/home/a/Family Tree/"), family);
  // The same last name elsewhere is another database.
  EXPECT_NE(undo_folder_name("/home/b/Family Tree"), family);
  // Each é is two bytes in UTF-8 and so gives two underscores: 1 + 2 + 1 + 2 + 6 bytes and the
  // dash make the 13 compared. The literal is split because the a of alogie would otherwise be
  // read as a further hex digit of the escape.
  EXPECT_EQ(undo_folder_name("/data/G\xc3\xa9n\xc3\xa9"
                             "alogie")
                .substr(0, 13),
            "G__n__alogie-");
  // The 60 letters are cut to 40, then come the dash and 16 digits: 57 bytes.
  EXPECT_EQ(undo_folder_name("/" + std::string(60, 'x')).size(), 40u + 1 + 16);
  EXPECT_EQ(undo_folder_name("C:/PAF").substr(0, 4), "PAF-");
}

class UndoFolderOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir.file("Paf")); }
  ScopedTempDir dir;
  NativeFileSystem fs;
};

TEST_F(UndoFolderOnDiskTest, EveryWayToTheDirectoryFindsOneFolderOutsideIt) {
  const std::string state = dir.file("state");
  UndoFolder one, two, three;
  // Only this first call may make the folder; the lookups after it pass false and still have to
  // fill in the path.
  ASSERT_EQ(find_undo_folder(fs, state, dir.data_directory() + "Paf\\", true, &one).code, 0);
  ASSERT_EQ(find_undo_folder(fs, state, dir.data_directory() + "PAF\\", false, &two).code, 0);
  ASSERT_EQ(find_undo_folder(fs, state, dir.file("Paf/../Paf"), false, &three).code, 0);
  EXPECT_EQ(one.database, std::filesystem::canonical(dir.file("Paf")).string());
  EXPECT_EQ(two.path, one.path);
  EXPECT_EQ(three.path, one.path);
#ifndef _WIN32
  // A symbolic link to the directory is the same database.
  UndoFolder linked;
  // A relative link target is resolved from the link's own directory, so this points to the Paf
  // beside it.
  std::filesystem::create_directory_symlink("Paf", dir.file("link"));
  ASSERT_EQ(find_undo_folder(fs, state, dir.file("link"), false, &linked).code, 0);
  EXPECT_EQ(linked.path, one.path);
#endif
  EXPECT_TRUE(std::filesystem::is_directory(one.path));
  EXPECT_EQ(std::filesystem::path(one.path).parent_path(), state);
  // Nothing went into the database's directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("Paf")));
}

TEST_F(UndoFolderOnDiskTest, NoFolderInsideTheDatabaseAndNoneWithoutAStateFolder) {
  UndoFolder folder;
  EXPECT_EQ(find_undo_folder(fs, dir.file("Paf/state"), dir.file("Paf"), true, &folder).code,
            code::kPathFileAccess);
  EXPECT_EQ(find_undo_folder(fs, "", dir.file("Paf"), true, &folder).code, code::kPathNotFound);
  // Refused before anything is made: the database's directory holds only
  // what it held.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("Paf")));
  // A missing database directory is reported before the state folder is made, even with create
  // set.
  EXPECT_EQ(find_undo_folder(fs, dir.file("state"), dir.file("gone"), true, &folder).code,
            code::kFileNotFound);
  EXPECT_FALSE(dir.exists("state"));
  // A state folder where a file stands cannot be made.
  dir.write("plain", "");
  EXPECT_EQ(find_undo_folder(fs, dir.file("plain"), dir.file("Paf"), true, &folder).code,
            code::kPathNotFound);
}

TEST_F(UndoFolderOnDiskTest, TheLogsAreListedOnceAndTheCounterKeepsTheHighestNumberGiven) {
  UndoFolder folder;
  ASSERT_EQ(find_undo_folder(fs, dir.file("state"), dir.file("Paf"), true, &folder).code, 0);
  UndoLogNumbers numbers;
  ASSERT_EQ(list_undo_logs(fs, folder, &numbers), 0);
  EXPECT_TRUE(numbers.present.empty());
  EXPECT_EQ(numbers.last, 0);
  // Number 3 is left out so that the highest number, 4, differs from the count of logs, 3. Opening
  // for reading and writing creates each file.
  for (long n : {1, 2, 4}) {
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.open(undo_log_path(folder, n), OpenMode::kReadWrite, &file), 0);
  }
  // A file whose name is not a log's must not show up in the listing.
  dir.write("state/" + std::filesystem::path(folder.path).filename().string() + "/other.txt", "");
  ASSERT_EQ(list_undo_logs(fs, folder, &numbers), 0);
  EXPECT_EQ(numbers.present, (std::vector<long>{1, 2, 4}));
  EXPECT_EQ(numbers.last, 4);
  // The counter knows of numbers whose logs are gone.
  ASSERT_EQ(write_undo_counter(fs, folder, 7), 0);
  EXPECT_EQ(read_undo_counter(fs, folder), 7);
  ASSERT_EQ(list_undo_logs(fs, folder, &numbers), 0);
  // The larger of counter and highest log wins, here 7 over 4, so numbers of deleted logs are not
  // given again.
  EXPECT_EQ(numbers.last, 7);
  ASSERT_EQ(write_undo_counter(fs, folder, 3), 0);  // a stale counter: the logs win
  ASSERT_EQ(list_undo_logs(fs, folder, &numbers), 0);
  EXPECT_EQ(numbers.last, 4);
  EXPECT_EQ(std::filesystem::path(undo_log_path(folder, 2)).filename(), "repair-000002.log");
  // Six digits are the least width, not a limit: a longer number is kept whole, so names do not
  // sort in number order past 999999.
  EXPECT_EQ(std::filesystem::path(undo_log_path(folder, 1234567)).filename(), "repair-1234567.log");
}

#ifndef _WIN32
// Two directories whose names differ in letter case only are two databases
// where the system tells them apart; every way of writing one is that one.
TEST_F(UndoFolderOnDiskTest, DirectoriesThatDifferInLetterCaseAreTwoDatabases) {
  // With both spellings on disk, an exact match has to win over one that ignores case.
  std::filesystem::create_directory(dir.file("paf"));
  const std::string state = dir.file("state");
  UndoFolder upper, lower, slash, dot, absolute;
  ASSERT_EQ(find_undo_folder(fs, state, dir.file("Paf"), true, &upper).code, 0);
  ASSERT_EQ(find_undo_folder(fs, state, dir.file("paf"), true, &lower).code, 0);
  ASSERT_EQ(find_undo_folder(fs, state, dir.file("paf/"), false, &slash).code, 0);
  ASSERT_EQ(find_undo_folder(fs, state, dir.file("./paf"), false, &dot).code, 0);
  ASSERT_EQ(find_undo_folder(fs, state, std::filesystem::absolute(dir.file("paf")).string(), false,
                             &absolute)
                .code,
            0);
  EXPECT_NE(upper.path, lower.path);
  EXPECT_EQ(lower.database, std::filesystem::canonical(dir.file("paf")).string());
  EXPECT_EQ(slash.path, lower.path);
  EXPECT_EQ(dot.path, lower.path);
  EXPECT_EQ(absolute.path, lower.path);
}

TEST_F(UndoFolderOnDiskTest, NothingIsMadeBelowAHomeFolderThatIsNotThere) {
  StateDirectory state;
  // The base is set by hand here, since it is the missing base, not the missing folders below it,
  // that must cause the refusal.
  state.base = dir.file("nonexistent");
  state.path = state.base + "/.local/state/plaxel";
  UndoFolder folder;
  const StateProblem problem = find_undo_folder(fs, state, dir.file("Paf"), true, &folder);
  EXPECT_EQ(problem.code, code::kPathNotFound);
  EXPECT_NE(problem.text.find("home folder"), std::string::npos) << problem.text;
  EXPECT_FALSE(dir.exists("nonexistent"));
}
#endif

}  // namespace
}  // namespace plaxel
