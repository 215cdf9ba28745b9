/*
 * Runs the plaxel-sample command in-process, through run_sample_command with a real file system
 * and string streams, and checks what a user would meet: exit status, the text on each stream and
 * the files left behind. Each test goes through run(), which packs the three results into an
 * Outcome, so the tests share no state; those that need a directory work in a ScopedTempDir of
 * their own. Refusals are held to status 1 with a single prefixed line on the error stream,
 * successes to status 0.
 */
#include "tools/plaxel_sample/sample_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "platform/native_file_system.h"
#include "plaxel_version.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> args) {
  NativeFileSystem fs;
  std::ostringstream out, err;
  int status = run_sample_command(args, fs, out, err);
  return {status, out.str(), err.str()};
}

bool one_complaint(const std::string& err) {
  // The first half anchors the prefix at position 0, the second lets the one line break stand only
  // at the very end. The prefix has to be tested first: for an empty string find gives npos and
  // size() - 1 wraps round to the same value, so the second half alone would accept silence as a
  // complaint.
  return err.rfind("plaxel-sample: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

TEST(SampleCommandTest, WrongArgumentsAreRefusedWithOneLineAndNothingWritten) {
  ScopedTempDir dir;
  const std::string target = dir.file("db");
  // Three numbers sit just outside the limits: 4 is one below the five words a large database
  // needs, 32768 one above the highest word count and 1000001 one above kLargeMaximumRecords. The
  // case with 12x checks that trailing letters are refused rather than the value being read as 12.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", target},
      {target, dir.file("other")},
      {target, "--individuals", "5"},  // a size option without --large
      {"--large", target, "--individuals"},
      {"--large", target, "--individuals", "-3"},
      {"--large", target, "--marriages", "12x"},
      {"--large", target, "--words", "4"},
      {"--large", target, "--words", "32768"},
      {"--large", target, "--marriages", "1000001"},
      {"--large", target, "--order", "upside"},
      {"--large", target, "--seed", "one"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown += arg + " ";
    Outcome result = run(args);
    EXPECT_EQ(result.status, 1) << shown;
    EXPECT_TRUE(one_complaint(result.err)) << shown << "-> " << result.err;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_FALSE(std::filesystem::exists(target)) << shown;
  }
}

TEST(SampleCommandTest, HelpShowsUsage) {
  Outcome result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("usage: plaxel-sample DIR\n", 0), 0u);
  EXPECT_NE(result.out.find("--order random|sorted"), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST(SampleCommandTest, VersionIsTheReleaseNumberAndTheLicenceOnStandardOutput) {
  Outcome result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("plaxel-sample ") + kReleaseVersion + "\n" + kCopyrightNotice);
  EXPECT_EQ(result.err, "");
}

TEST(SampleCommandTest, SampleGoesIntoANewDirectoryWithAOneLineSummary) {
  ScopedTempDir dir;
  // Neither a nor a/b exists yet, so the command has to make the parent as well as the directory
  // itself.
  const std::string target = dir.file("a/b");
  Outcome result = run({target});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("Sample database written to " + target +
                                 ": 300 individuals, 120 "
                                 "marriages, ",
                             0),
            0u)
      << result.out;
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
  for (const char* name : {kIndividualFileName, kMarriageFileName, kNameFileName})
    EXPECT_TRUE(std::filesystem::exists(target + "/" + name)) << name;
}

TEST(SampleCommandTest, AnExistingDatabaseFileIsNeverOverwritten) {
  ScopedTempDir dir;
  dir.write("marr2.dat", "keep me");
  // Both ways of writing a database are tried on the same directory. The file is found although
  // its name is in lower case. Both writers put NAME2.DAT and INDIV2.DAT on disk before MARR2.DAT,
  // so the absence of those two shows that the refusal came before writing began.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{dir.path()}, {"--large", dir.path(), "--words", "10"}}) {
    Outcome result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(one_complaint(result.err)) << result.err;
    EXPECT_NE(result.err.find("MARR2.DAT"), std::string::npos) << result.err;
    EXPECT_EQ(dir.read("marr2.dat"), "keep me");
    EXPECT_FALSE(dir.exists(kIndividualFileName));
    EXPECT_FALSE(dir.exists(kNameFileName));
  }
}

TEST(SampleCommandTest, DirectoryThatCannotBeMadeIsRefused) {
  ScopedTempDir dir;
  dir.write("plain", "a file, not a directory");
  // The first target is itself a file, the second has a file where its parent directory should be.
  for (const std::string& target : {dir.file("plain"), dir.file("plain/sub")}) {
    Outcome result = run({target});
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_TRUE(one_complaint(result.err)) << result.err;
    EXPECT_NE(result.err.find("cannot make directory"), std::string::npos) << result.err;
  }
}

TEST(SampleCommandTest, LargeDatabasePrintsTheRequestsThatMatchIt) {
  ScopedTempDir dir;
  Outcome result = run({"--large", dir.path(), "--individuals", "300", "--marriages", "100",
                        "--words", "500", "--order", "sorted", "--seed", "3"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("300 individuals, 100 marriages, 500 words (sorted order, seed 3)"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\nmove: levels 3,4, pair USA,USA, no events excluded: changes "),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\ncounty: city Boston, county Suffolk, state Massachusetts, level 2: "
                            "fills "),
            std::string::npos)
      << result.out;
  // Sorted insertion makes a chain, so the deepest word lies as deep as there are words.
  EXPECT_NE(result.out.find("deepest word 500."), std::string::npos) << result.out;
  // 500 word records and the header record.
  EXPECT_EQ(dir.read(kNameFileName).size(), 501u * kNameLength);
}

}  // namespace
}  // namespace plaxel
