/*
 * Runs the plaxel-db command line in process and compares its exit status, standard output and
 * standard error with exact expected values. Tests that need data write a small database into a
 * temporary directory, call run with the arguments and look at the three parts of Outcome. Runs go
 * straight to the native file system unless a test must also count the calls made or make a read
 * fail; it then passes a FaultyFileSystem or RecordingFileSystem wrapped round the native one.
 * Many expected texts follow from small_database, so a change to its words, links or places alters
 * them too.
 */
#include "tools/plaxel_db/database_tool.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <sstream>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "plaxel_version.h"
#include "testing/database_fixture.h"
#include "testing/faulty_file_system.h"
#include "testing/recording_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/test_state_directory.h"

namespace plaxel {
namespace {

// All three parts are kept because a refusal is judged by them together: an error status, nothing
// in out and one line in err.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Both streams are new for each run, so a text can only match if this one command wrote it.
Outcome run(FileSystem& fs, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = run_database_tool(args, fs, out, err, test_state_directory());
  return {status, out.str(), err.str()};
}

// A small sound database: one county missing in one place.
DatabaseFixture small_database() {
  // Words are numbered from 1 in the order they are added, and a place is four word numbers with 0
  // for an empty level: {1, 3, 2, 0} reads Boston, Suffolk, Massachusetts, and {1, 0, 2, 0} is the
  // same place without its county.
  DatabaseFixture db;
  db.add_word("Boston");         // 1
  db.add_word("Massachusetts");  // 2
  db.add_word("Suffolk");        // 3
  // The arguments are a word, its left link and its right link. Word 1 leads right to 2 and 2
  // right to 3, in alphabetical order, so every word can be reached from word 1.
  db.set_links(1, 0, 2);
  db.set_links(2, 0, 3);
  db.add_individual({1, 3, 2, 0}, {1, 0, 2, 0});
  db.add_marriage({1, 0, 2, 0});
  return db;
}

// GoogleTest builds a new fixture object for each test, so each has its own dir_ and no file
// carries over to the next.
class DatabaseToolTest : public ::testing::Test {
 protected:
  // This member hides the namespace's run, hence the qualified call; tests that wrap the file
  // system also have to write plaxel::run.
  Outcome run(const std::vector<std::string>& args) { return plaxel::run(posix_, args); }
  NativeFileSystem posix_;
  ScopedTempDir dir_;
};

TEST_F(DatabaseToolTest, HelpGoesToStandardOutput) {
  for (const char* help : {"--help", "-h"}) {
    Outcome o = run({help});
    EXPECT_EQ(o.status, kToolOk);
    EXPECT_EQ(o.out, database_tool_help());
    EXPECT_EQ(o.err, "");
  }
  // The comparison above would also pass if both texts were empty, so one usage line is looked for
  // by itself.
  EXPECT_NE(std::string(database_tool_help()).find("plaxel-db diff OLD_DIR NEW_DIR"),
            std::string::npos);
}

TEST_F(DatabaseToolTest, VersionIsTheReleaseNumberAndTheLicenceOnStandardOutput) {
  Outcome o = run({"--version"});
  EXPECT_EQ(o.status, kToolOk);
  EXPECT_EQ(o.out, std::string("plaxel-db ") + kReleaseVersion + "\n" + kCopyrightNotice);
  EXPECT_EQ(o.err, "");
}

TEST_F(DatabaseToolTest, AWrongCommandIsOneLineOnStandardErrorWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The directories named here need not exist: a wrong command line is told as such, before a
  // missing directory could be.
  const Case cases[] = {
      {{}, "no command given"},
      {{"list", "d"}, "unknown command list"},
      {{"places"}, "places takes one directory"},
      {{"check", "a", "b"}, "check takes one directory"},
      {{"diff", "a"}, "diff takes two directories"},
      {{"check", "--all", "d"}, "--all belongs to places only"},
      {{"places", "--every", "d"}, "unknown option --every"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, kToolError) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("plaxel-db: ") + c.message + " (try plaxel-db --help)\n");
  }
}

// Every command that takes a directory, with `dir` for it (both of diff's),
// and a request that would run on the sample.
std::vector<std::vector<std::string>> every_command_on(const std::string& dir,
                                                       const std::string& list) {
  // A subcommand new to the tool is covered by the tests that use this list only once it is added
  // here. diff gets dir twice, so whichever side it looks at first is the bad one.
  return {{"places", dir},
          {"places", "--all", dir},
          {"check", dir},
          {"words", dir},
          {"diff", dir, dir},
          {"move", dir, "3,4", "USA,USA"},
          {"county", dir, "Boston", "Suffolk", "Massachusetts", "--level", "2"},
          {"apply", dir, list},
          {"history", dir},
          {"undo", dir},
          {"undo", dir, "--dry-run"}};
}

// An empty directory name would be the current directory to the system, as
// an unset variable in a script gives it: refused by every command, before
// anything is read.
TEST_F(DatabaseToolTest, AnEmptyDirectoryIsRefusedByEveryCommand) {
  // apply gets a list that exists, so that its refusal can only be about the directory.
  dir_.write("list.txt", "move 3,4 USA,USA\n");
  FaultyFileSystem counting(posix_);
  for (const std::vector<std::string>& args : every_command_on("", dir_.file("list.txt"))) {
    Outcome o = plaxel::run(counting, args);
    EXPECT_EQ(o.status, kToolError) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err,
              "plaxel-db: the directory is an empty name; give . for the current directory (try "
              "plaxel-db --help)\n")
        << args[0];
  }
  // The second directory of diff too.
  EXPECT_EQ(run({"diff", dir_.path(), ""}).status, kToolError);
  // The zero counts show that the refusals came before any file was opened or path resolved
  // through the file system, even for apply, whose list is there to be read.
  for (FileOperation op : {FileOperation::kOpen, FileOperation::kCanonicalPath})
    EXPECT_EQ(counting.calls(op), 0);
}

// A directory that is not there, or a file given for one, is told in the
// same words by every command, with status 2.
TEST_F(DatabaseToolTest, EveryCommandTellsAMissingDirectoryOrAFileInItsPlaceAlike) {
  // The database has to be there for two reasons: one case passes a real file of it as the
  // directory, and the last check compares its bytes.
  small_database().write_to(dir_);
  dir_.write("list.txt", "move 3,4 USA,USA\n");
  const std::string missing = dir_.file("gone");
  const std::string file = dir_.file(kIndividualFileName);
  // A trailing slash is left out of the message, so gone/ is told as gone. A path whose parent is
  // missing too is still named in full, not by the first part that is absent.
  struct Case {
    std::string dir;
    std::string message;
  } cases[] = {
      {missing, missing + ": no such directory"},
      {missing + "/", missing + ": no such directory"},
      {dir_.file("gone/deeper"), dir_.file("gone/deeper") + ": no such directory"},
      {file, file + ": not a directory"},
      {file + "/", file + ": not a directory"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : every_command_on(c.dir, dir_.file("list.txt"))) {
      Outcome o = run(args);
      EXPECT_EQ(o.status, kToolError) << args[0] << " " << c.dir;
      EXPECT_EQ(o.out, "") << args[0] << " " << c.dir;
      EXPECT_EQ(o.err, "plaxel-db: " + c.message + "\n") << args[0] << " " << c.dir;
    }
  }
  // diff names the one that is not there.
  Outcome second = run({"diff", dir_.path(), missing});
  EXPECT_EQ(second.err, "plaxel-db: " + missing + ": no such directory\n");
  // The commands tried include move and undo, which are meant to change a database; refused, they
  // must leave the individuals as they were.
  EXPECT_EQ(dir_.read(kIndividualFileName), small_database().individuals_bytes());
}

TEST_F(DatabaseToolTest, FilesThatCannotBeReadAreNamedInOneLine) {
  small_database().write_to(dir_);
  ScopedTempDir other;
  small_database().write_to(other);
  std::filesystem::remove(other.file(kMarriageFileName));
  ScopedTempDir odd;
  // Empty files will do, since the refusal comes from opening the names file and not from what the
  // other two hold.
  odd.write(kIndividualFileName, "");
  odd.write(kMarriageFileName, "");
  std::filesystem::create_directory(odd.file(kNameFileName));  // a directory where a file belongs
  ScopedTempDir piped;
  // This directory gets no names file either, yet the message expected below names the marriages
  // file, the first of the two at fault.
  piped.write(kIndividualFileName, "");
  // Windows has no FIFOs.
#ifndef _WIN32
  ::mkfifo(piped.file(kMarriageFileName).c_str(), 0644);  // read without end, were it opened
#endif

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string missing = dir_.file("nothing-here");
  const Case cases[] = {
      {{"places", missing}, missing + ": no such directory"},
      {{"check", other.path()},
       other.file(kMarriageFileName) + ": no such file, or not a regular file"},
      {{"check", odd.path()},
       odd.file(kNameFileName) + ": cannot be opened for reading: access denied, or a directory"},
#ifndef _WIN32
      {{"places", piped.path()},
       piped.file(kMarriageFileName) + ": no such file, or not a regular file"},
#endif
      // The second directory of a diff is the one named.
      {{"diff", dir_.path(), other.path()},
       other.file(kMarriageFileName) + ": no such file, or not a regular file"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, kToolError) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "plaxel-db: " + c.message + "\n");
  }

  // The files in dir_ are whole; only reading the names file is made to fail, with a device error.
  // This reaches the "cannot be read" message, which a file that fails to open does not give.
  FaultyFileSystem faulty(posix_);
  faulty.fail(FileOperation::kRead, code::kDeviceIo, 1, false, kNameFileName);
  Outcome o = plaxel::run(faulty, {"places", dir_.path()});
  EXPECT_EQ(o.status, kToolError);
  EXPECT_EQ(o.err,
            "plaxel-db: " + dir_.file(kNameFileName) + ": cannot be read: input/output error\n");
}

// plaxel holds each file it repairs open for writing under the exclusive
// lock; whichever file is held, every reading command refuses in one line,
// names the directory, writes nothing and leaves the files as they were.
TEST_F(DatabaseToolTest, ADatabaseHeldForWritingIsNotRead) {
  small_database().write_to(dir_);
  ScopedTempDir other;
  small_database().write_to(other);
  const std::string held = dir_.path();
  const std::string message = "plaxel-db: " + held + " is being repaired by another program\n";
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
    // Declared inside the loop and reset before the next name, so one file is held at a time and
    // each refusal is due to that file alone.
    std::unique_ptr<File> repair;
    ASSERT_EQ(posix_.open(dir_.data_directory() + name, OpenMode::kReadWrite, &repair), 0);
    // diff is tried with the held directory on either side, and the message must name that
    // directory both times, not the other one.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"places", held},
                                               {"places", "--all", held},
                                               {"check", held},
                                               {"diff", held, other.path()},
                                               {"diff", other.path(), held}}) {
      Outcome o = run(args);
      EXPECT_EQ(o.status, kToolError) << name << " held, " << args[0];
      EXPECT_EQ(o.out, "") << name << " held, " << args[0];
      EXPECT_EQ(o.err, message) << name << " held, " << args[0];
    }
    // All three files are opened before any is read, so a lock on any one
    // keeps the others from being read in the middle of a repair.
    FaultyFileSystem counting(posix_);
    EXPECT_EQ(plaxel::run(counting, {"check", held}).status, kToolError);
    EXPECT_EQ(counting.calls(FileOperation::kRead), 0) << name << " held";
    // Closing the handle lets go of the lock, which must happen before the fixture reads the files
    // back.
    repair.reset();
    EXPECT_EQ(dir_.read(kIndividualFileName), small_database().individuals_bytes());
    EXPECT_EQ(dir_.read(kMarriageFileName), small_database().marriages_bytes());
    EXPECT_EQ(dir_.read(kNameFileName), small_database().names_bytes());
  }
  EXPECT_EQ(run({"check", held}).status, kToolOk);  // once let go, it is read again
}

// Another reader holds every file under the shared lock, as a second
// plaxel-db does while it reads: the command reads along.
TEST_F(DatabaseToolTest, TwoReadersReadAtOnce) {
  small_database().write_to(dir_);
  // The handles live to the end of the test, so both commands and the last open run against the
  // shared locks.
  std::unique_ptr<File> reader[3];
  int i = 0;
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName})
    ASSERT_EQ(posix_.open(dir_.data_directory() + name, OpenMode::kReadShared, &reader[i++]), 0);
  Outcome check = run({"check", dir_.path()});
  EXPECT_EQ(check.status, kToolOk) << check.err;
  EXPECT_EQ(check.out, "sound: 1 individual, 1 marriage, 3 words, 3 places\n");
  // Both sides are the same directory, so this one command has each file open for itself twice on
  // top of the reader's handle.
  Outcome same = run({"diff", dir_.path(), dir_.path()});
  EXPECT_EQ(same.status, kToolOk) << same.err;
  // The readers keep a repair out.
  std::unique_ptr<File> repair;
  EXPECT_EQ(posix_.open(dir_.data_directory() + kNameFileName, OpenMode::kReadWrite, &repair),
            code::kPermissionDenied);
}

TEST_F(DatabaseToolTest, FileNamesMatchWithoutRegardToLetterCase) {
  DatabaseFixture db = small_database();
  // The tool's messages spell these names in capitals, as in MARR2.DAT. Where the file system
  // tells letter case apart, a plain open by that spelling would miss the files written here.
  dir_.write("indiv2.dat", db.individuals_bytes());
  dir_.write("Marr2.Dat", db.marriages_bytes());
  dir_.write("name2.DAT", db.names_bytes());
  Outcome o = run({"places", dir_.path() + "/"});
  EXPECT_EQ(o.status, kToolOk) << o.err;
  EXPECT_EQ(o.out,
            "I\t1\tBIRT\tBoston\tSuffolk\tMassachusetts\t\n"
            "I\t1\tCHR\tBoston\t\tMassachusetts\t\n"
            "M\t1\tMARR\tBoston\t\tMassachusetts\t\n");
}

TEST_F(DatabaseToolTest, CheckTellsSoundFromUnsoundByItsStatus) {
  small_database().write_to(dir_);
  Outcome sound = run({"check", dir_.path()});
  EXPECT_EQ(sound.status, kToolOk);
  EXPECT_EQ(sound.out, "sound: 1 individual, 1 marriage, 3 words, 3 places\n");

  DatabaseFixture damaged = small_database();
  // Only words 1 to 3 exist, so the 7 in the third level leads nowhere. The header is record 1,
  // which puts marriage 2 in record 3.
  damaged.add_marriage({0, 0, 7, 0});
  damaged.write_to(dir_);
  Outcome unsound = run({"check", dir_.path()});
  // A problem found is a result and not a failure to run: it has a status of its own, and the
  // report goes to standard output with nothing on standard error.
  EXPECT_EQ(unsound.status, kToolUnsound);
  EXPECT_EQ(unsound.err, "");
  EXPECT_EQ(unsound.out,
            "MARR2.DAT record 3 (MRIN 2) MARR level 3: name number 7 leads to no word: "
            "NAME2.DAT holds 3 words, name numbers 1 to 3\n"
            "1 problem found\n");
}

TEST_F(DatabaseToolTest, DiffShowsWhatChangedBetweenTwoDirectories) {
  small_database().write_to(dir_);
  // The same database after a county insertion with a new word.
  DatabaseFixture repaired;
  for (const char* word : {"Boston", "Massachusetts", "Suffolk", "Worcester"})
    repaired.add_word(word);
  repaired.set_links(1, 0, 2);
  repaired.set_links(2, 0, 3);
  // Worcester hangs to the right of Suffolk, the old end of the chain. The christening then gains
  // county 3, a word already there, and the marriage the new word 4, so one report shows both
  // kinds of insertion.
  repaired.set_links(3, 0, 4);
  repaired.add_individual({1, 3, 2, 0}, {1, 3, 2, 0});
  repaired.add_marriage({1, 4, 2, 0});
  ScopedTempDir copy;
  repaired.write_to(copy);

  Outcome o = run({"diff", dir_.path(), copy.path()});
  EXPECT_EQ(o.status, kToolOk) << o.err;
  // Records and bytes count from 1, offsets from 0, and a name record has 21 bytes. Word 3 is in
  // record 4, which starts at 3 x 21 = 63, so its byte 20 lies at 63 + 19 = 82; word 4 fills
  // record 5 from 4 x 21 = 84.
  EXPECT_EQ(o.out,
            "I 1 CHR  Boston, , Massachusetts -> Boston, Suffolk, Massachusetts  "
            "[1 0 2 0 -> 1 3 2 0]\n"
            "M 1 MARR  Boston, , Massachusetts -> Boston, Worcester, Massachusetts  "
            "[1 0 2 0 -> 1 4 2 0]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  4 \"Worcester\"\n"
            "Written by word insertions: 3\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"3\" -> \"4\"\n"
            "  NAME2.DAT record 4, byte 20 (offset 82): right link 0 -> 4, the new word's parent "
            "link\n"
            "  NAME2.DAT record 5, bytes 1-21 (offset 84): new word 4 \"Worcester\", left link 0, "
            "right link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 0, CHR 1, DEAT 0, BURI 0, MARR 1; 2 in all\n");
}

// Every subcommand, on sound and damaged files: each open is for reading
// only, nothing is written or synced, and every byte and time stays.
TEST_F(DatabaseToolTest, NoSubcommandChangesAnyFile) {
  // Word 3 comes to lead back to word 1, two stray bytes follow the name records, and a place uses
  // number 99 where three words exist.
  DatabaseFixture damaged = small_database();
  damaged.set_links(3, 1, 0);  // a loop
  damaged.append_to_names("xy");
  damaged.add_individual({0, 99, 0, 0});
  ScopedTempDir other;
  damaged.write_to(other);
  small_database().write_to(dir_);

  const std::vector<std::string> files = {kIndividualFileName, kMarriageFileName, kNameFileName};
  struct Saved {
    std::string bytes;
    std::filesystem::file_time_type mtime;
  };
  auto save = [&](const ScopedTempDir& d) {
    std::vector<Saved> saved;
    for (const std::string& f : files) {
      // An old time, so that any write would move it.
      const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
      std::filesystem::last_write_time(d.file(f), old);
      // The time is read back from the file and not taken from old, as a file system may store
      // times more coarsely than the clock gives them.
      saved.push_back({d.read(f), std::filesystem::last_write_time(d.file(f))});
    }
    return saved;
  };
  std::vector<Saved> before[2] = {save(dir_), save(other)};

  RecordingFileSystem recorder(posix_);
  const std::vector<std::vector<std::string>> commands = {
      {"places", dir_.path()}, {"places", "--all", other.path()},   {"check", dir_.path()},
      {"check", other.path()}, {"diff", dir_.path(), other.path()},
  };
  for (const auto& args : commands) {
    Outcome o = plaxel::run(recorder, args);
    // The status cannot be required to be kToolOk, because check answers kToolUnsound for the
    // damaged files. kToolError would mean that a command gave up, and its run would prove little.
    EXPECT_NE(o.status, kToolError) << args[0] << ": " << o.err;
  }
  // Four of the commands read one directory and diff reads two: six directories, 6 x 3 = 18.
  EXPECT_EQ(recorder.count(IoKind::kOpen), 18);  // three files per directory read
  for (const IoEvent& e : recorder.events()) {
    if (e.kind != IoKind::kOpen) continue;
    EXPECT_EQ(e.mode, OpenMode::kReadShared) << recorder.path_of(e);
  }
  EXPECT_EQ(recorder.count(IoKind::kWrite), 0);
  EXPECT_EQ(recorder.count(IoKind::kOverwrite), 0);
  EXPECT_EQ(recorder.count(IoKind::kSync), 0);

  const ScopedTempDir* dirs[2] = {&dir_, &other};
  for (int d = 0; d < 2; ++d) {
    for (std::size_t f = 0; f < files.size(); ++f) {
      // The recorder sees only calls made through it, so the files themselves are compared as
      // well.
      EXPECT_EQ(dirs[d]->read(files[f]), before[d][f].bytes) << files[f];
      EXPECT_TRUE(std::filesystem::last_write_time(dirs[d]->file(files[f])) == before[d][f].mtime)
          << files[f];
    }
  }
}

}  // namespace
}  // namespace plaxel
