// plaxel-db's repairs as a user runs them, through run_database_tool: what
// a dry run leaves (nothing) and prints (the real run's lines), how a repair
// list is checked and run, and every refusal before the first write.
#include "tools/plaxel_db/repair_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/name_case.h"
#include "platform/native_file_system.h"
#include "testing/database_fixture.h"
#include "testing/faulty_file_system.h"
#include "testing/forwarding_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_questions.h"
#include "testing/test_state_directory.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_db/repair_report.h"
#include "tools/plaxel_sample/sample_database.h"

namespace plaxel {
namespace {

// contents() reads the files in this order, so two snapshots of a database line up name by name
// when they are compared.
constexpr const char* kFiles[] = {kIndividualFileName, kMarriageFileName, kNameFileName};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs one command line in this process and catches both streams. The state directory is the same
// for the runs of a test unless one is passed, which is how a later undo or history finds the log
// that an earlier repair kept.
Outcome run(FileSystem& fs, const std::vector<std::string>& args, QuestionSource& questions,
            const std::string& state_directory = test_state_directory()) {
  std::ostringstream out, err;
  int status = run_database_tool(args, fs, out, err, questions, state_directory);
  return {status, out.str(), err.str()};
}

// For commands that are not expected to ask: the source is given no answers, so a test with a
// question to answer must use the overload above and bring its own.
Outcome run(FileSystem& fs, const std::vector<std::string>& args) {
  ScriptedQuestions none;
  return run(fs, args, none);
}

// Every file of a directory with its bytes and modification time, after
// setting the times back to a day long past, so that any write moves them.
struct DirectoryState {
  // Equality takes in the time as well as the bytes, so a write that puts the same bytes back
  // still counts as a change.
  struct Entry {
    std::string name, bytes;
    std::filesystem::file_time_type mtime;
    bool operator==(const Entry& o) const {
      return name == o.name && bytes == o.bytes && mtime == o.mtime;
    }
  };
  std::vector<Entry> entries;
  bool operator==(const DirectoryState& o) const { return entries == o.entries; }
};

// Takes in one directory level. A file that was created or deleted shows as a longer or shorter
// list of entries, so a comparison catches it without a check of its own.
DirectoryState state_of(const ScopedTempDir& dir) {
  DirectoryState state;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives names in no promised order; without the sort two states of the same
  // directory could compare unequal.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    state.entries.push_back(
        {name, dir.read(name), std::filesystem::last_write_time(dir.file(name))});
  }
  return state;
}

// The returned state is read after the times are set, so it is the baseline to compare with. Call
// it after the test has finished preparing the directory, since a later write by the test itself
// would look like one by the tool.
DirectoryState aged(const ScopedTempDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // 24 * 365 is 8760 hours. With a fresh time instead, a write that follows at once could fall
    // within the clock's resolution and leave the time looking the same.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(entry.path(), old);
  }
  return state_of(dir);
}

// What a dry run prints with its marks taken off: the real run's lines.
std::string unmarked(std::string text) {
  // Searches from the start again after each erase and ends when no mark is left, so a line such
  // as 4 "Middlesex" (would be added) comes out as the real run prints it.
  for (std::size_t at; (at = text.find(kWouldBeAdded)) != std::string::npos;)
    text.erase(at, std::string(kWouldBeAdded).size());
  // The title is replaced and not erased, because the real run has a title of its own there. The
  // loop ends because the new title does not contain the one searched for.
  for (std::size_t at; (at = text.find(kWouldBeAddedTitle)) != std::string::npos;)
    text.replace(at, std::string(kWouldBeAddedTitle).size(), kAddedTitle);
  return text;
}

// Of diff's output, the parts a repair prints: the changed places, the added
// words and the count of changed places.
std::string repair_part_of_diff(const std::string& diff) {
  // Works as a small state machine over the lines: a flag remembers whether the indented lines now
  // passing belong to the list of added words, as indentation alone does not tell which list a
  // line is part of.
  std::istringstream lines(diff);
  std::string line, kept;
  bool in_added = false;
  while (std::getline(lines, line)) {
    const bool item = line.rfind("  ", 0) == 0;
    // The flag is set before the line is tested for keeping, so the title itself is kept too. A
    // later line that is not indented, such as the title "Words changed in NAME2.DAT: 0", clears
    // it, and the items under that title are then left out.
    if (line.rfind(kAddedTitle, 0) == 0) {
      in_added = true;
    } else if (!item) {
      in_added = false;
    }
    if (line.rfind("I ", 0) == 0 || line.rfind("M ", 0) == 0 || in_added ||
        line.rfind("Changed places:", 0) == 0)
      kept += line + "\n";
  }
  return kept;
}

// Uses real files in temporary directories, because these tests look at modification times and at
// files held open, and each test starts from a newly written sample database in data_.
class RepairRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { write_sample_database(posix_, data_.path()); }

  // `data_` copied into a fresh directory.
  void copy_into(const ScopedTempDir& to) {
    // Copies names and bytes but not times; a test that compares times must call aged() on the
    // copy first.
    for (const auto& entry : std::filesystem::directory_iterator(data_.path()))
      to.write(entry.path().filename().string(), data_.read(entry.path().filename().string()));
  }

  NativeFileSystem posix_;
  ScopedTempDir data_;
  // Kept apart from data_, so that writing a list does not show up when the state of the database
  // directory is compared.
  ScopedTempDir scratch_;  // repair lists
};

// A dry run of each kind of request, then the same request for real: the
// dry run changes no byte, no time and makes no file, and prints what the
// real run prints, its added words marked; the real run prints what diff
// then shows.
TEST_F(RepairRunnerTest, ADryRunWritesNothingAndPrintsTheLinesOfTheRealRun) {
  scratch_.write("chained.txt",
                 "move 3,4 \"USA,United States\"\n"
                 "# the word the first line adds, moved again\n"
                 "move 4,4 \"United States,U.S.A.\"\n"
                 "county Boston 'Suffolk Co.' Massachusetts --level 2 --policy overwrite\n");
  // Makes twelve pairs, which the runner splits into runs of ten. Pair 0 and Nowhere0 to Nowhere8
  // are the first run; Nowhere9 and the Berks pair are the second. The last pair therefore finds
  // its word only if the second run sees what pair 0 entered.
  std::vector<std::string> twelve = {"move", "", "2,2", "Berkshsire,Berks"};
  for (int i = 0; i < 10; ++i) twelve.push_back("Nowhere" + std::to_string(i) + ",X");
  twelve.push_back("Berks,Berkshire County");  // the eleventh: a word the first ten add
  // Each case is run twice on one directory, first dry and then for real. adds_words tells whether
  // the dry output must carry the mark of an added word, so the county case without additions
  // proves that the mark is not printed for nothing.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the directory goes in at [1]
    bool without_marriages;
    bool adds_words;
  } cases[] = {
      {"move", {"move", "", "3,4", "USA,United States", "Berkshsire,Berkshire"}, false, true},
      {"county",
       {"county", "", "Boston", "Suffolk Co.", "Massachusetts", "--level", "2", "--policy",
        "overwrite"},
       false,
       true},
      {"county that adds nothing",
       {"county", "", "Windsor", "Berkshire", "England", "--level", "3"},
       false,
       false},
      {"twelve pairs", twelve, false, true},
      {"list", {"apply", "", scratch_.file("chained.txt")}, false, true},
      {"no MARR2.DAT", {"move", "", "3,4", "USA,USA"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, as the real run at the end of a case changes it.
    ScopedTempDir dir;
    copy_into(dir);
    if (c.without_marriages) std::filesystem::remove(dir.file(kMarriageFileName));
    std::vector<std::string> args = c.args;
    args[1] = dir.path();
    // Taken after MARR2.DAT may have been removed, so the baseline lacks that file and a dry run
    // that created it would be noticed.
    const DirectoryState before = aged(dir);

    std::vector<std::string> dry_args = args;
    dry_args.push_back("--dry-run");
    const Outcome dry = run(posix_, dry_args);
    EXPECT_EQ(dry.status, kToolOk) << dry.err;
    EXPECT_TRUE(state_of(dir) == before) << "the dry run changed the directory";
    // A dry run has its own title for the list of words; the real run's title must not appear even
    // as a part of a line.
    EXPECT_EQ(dry.out.find(kAddedTitle), std::string::npos);
    EXPECT_EQ(dry.out.find(kWouldBeAdded) != std::string::npos, c.adds_words) << dry.out;

    const Outcome real = run(posix_, args);
    EXPECT_EQ(real.status, kToolOk) << real.err;
    // This comparison relies on the order: the real run starts from the bytes the dry run also
    // started from, which the check of the state above has just confirmed.
    EXPECT_EQ(unmarked(dry.out), real.out);
    // The dropped pairs are told on this stream, for the twelve pairs among others, and a dry run
    // must tell them in the same words.
    EXPECT_EQ(dry.err, real.err);
    EXPECT_FALSE(state_of(dir) == before);
    EXPECT_NE(real.out.find("in all\n"), std::string::npos);
    // The pass makes MARR2.DAT, empty, as the dialogue does.
    if (c.without_marriages) {
      EXPECT_EQ(dir.read(kMarriageFileName), "");
    }

    // A list prints one report per line under a "line N:" heading, while diff sees only the first
    // and the last state, so the two outputs are not comparable.
    if (args[0] == "apply") continue;
    ScopedTempDir original;
    copy_into(original);
    // The repair has left an empty MARR2.DAT in its directory; giving the reference copy one as
    // well lets diff read the same three files on both sides.
    if (c.without_marriages) original.write(kMarriageFileName, "");
    const Outcome diff = run(posix_, {"diff", original.path(), dir.path()});
    ASSERT_EQ(diff.status, kToolOk) << diff.err;
    // Ties the two commands together: the changed places, the added words and the totals of the
    // report must match what a comparison of the files finds, in text and in order.
    EXPECT_EQ(real.out, repair_part_of_diff(diff.out));
  }
}

TEST_F(RepairRunnerTest, AListWithABadLineNamesItAndWritesNothing) {
  const std::string list =
      "# repairs for the sample\n"
      "move 3,4 USA,USA\n"
      "\n"
      "county Boston Suffolk Massachusetts --level 2\n"
      "move 2,2 Berkshsire,Berkshire --exclude BURI\n"
      "   # indented comment\n"
      "move 3,5 Boston,Boston\n"  // line 7: no level 5
      "county Windsor Berkshire England --level 3 --policy overwrite\n"
      "move 1,1 \"New York,New York City\"\n"
      "move 1,2 'Bridge Creek,Bridge Creek'\n";
  scratch_.write("repairs.txt", list);
  const DirectoryState before = aged(data_);
  // The message and the untouched directory are the same with and without --dry-run, since the
  // list is refused before its first line runs.
  for (bool dry : {false, true}) {
    std::vector<std::string> args = {"apply", data_.path(), scratch_.file("repairs.txt")};
    if (dry) args.push_back("--dry-run");
    const Outcome o = run(posix_, args);
    EXPECT_EQ(o.status, kToolError);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "plaxel-db: " + scratch_.file("repairs.txt") +
                         ":7: levels \"3,5\": give FROM,TO as two digits from 1 to 4 and a comma, "
                         "nothing else, as 3,4\n"
                         "plaxel-db: " +
                         scratch_.file("repairs.txt") + ": nothing has been done\n");
    EXPECT_TRUE(state_of(data_) == before);
  }

  // Every bad line is named, each with what is wrong.
  scratch_.write("worse.txt",
                 "move 3,4 USA\n"
                 "mvoe 3,4 USA,USA\n"
                 "county Boston \"Suffolk Massachusetts --level 2\n"
                 "move 3,4 USA,USA --dry-run\n"
                 "county Boston Suffolk Massachusetts --level 2\n");
  // Four of the five lines are wrong and the fifth is good. The errors come in the order of the
  // lines, the good line is not mentioned, and a single closing line covers the whole list.
  const Outcome worse = run(posix_, {"apply", data_.path(), scratch_.file("worse.txt")});
  EXPECT_EQ(worse.status, kToolError);
  const std::string at = "plaxel-db: " + scratch_.file("worse.txt") + ":";
  EXPECT_EQ(worse.err, at + "1: pair \"USA\" has no comma: give \"word to move,word to enter\"\n" +
                           at + "2: unknown repair mvoe (move or county)\n" + at +
                           "3: a double quote is not closed\n" + at +
                           "4: --dry-run belongs to apply, not to a line\n" + "plaxel-db: " +
                           scratch_.file("worse.txt") + ": nothing has been done\n");
  EXPECT_TRUE(state_of(data_) == before);

  // A list that cannot be read gets one line without the closing "nothing has been done", unlike a
  // list that was read and found wrong.
  const Outcome missing = run(posix_, {"apply", data_.path(), scratch_.file("none.txt")});
  EXPECT_EQ(missing.status, kToolError);
  EXPECT_EQ(missing.err, "plaxel-db: " + scratch_.file("none.txt") + ": cannot be read\n");
}

// A request refused while the list runs stops it there: the lines before it
// are done, exactly as if run alone, and nothing of it or after it is.
TEST_F(RepairRunnerTest, AListStopsAtARefusedLineWithTheLinesBeforeItDone) {
  scratch_.write("repairs.txt",
                 "move 3,4 USA,USA\n"
                 "county Boston 'Suffolk Co.' Massachusetts --level 2\n"
                 "county Bostn Suffolk Massachusetts --level 2\n"
                 "move 2,2 Berkshsire,Berkshire\n");
  ScopedTempDir alone;
  copy_into(alone);
  ASSERT_EQ(run(posix_, {"move", alone.path(), "3,4", "USA,USA"}).status, kToolOk);
  ASSERT_EQ(run(posix_,
                {"county", alone.path(), "Boston", "Suffolk Co.", "Massachusetts", "--level", "2"})
                .status,
            kToolOk);

  const Outcome o = run(posix_, {"apply", data_.path(), scratch_.file("repairs.txt")});
  EXPECT_EQ(o.status, kToolRefused);
  const std::string list = scratch_.file("repairs.txt");
  EXPECT_EQ(o.err, "plaxel-db: " + list +
                       ":3: \"Bostn\" not found: both City and State must already exist in name "
                       "file before a County name can be inserted; nothing has been changed\n"
                       "plaxel-db: " +
                       list +
                       ": the lines before line 3 are done; line 3 and the lines after it are "
                       "not\n");
  EXPECT_NE(o.out.find("line 1: move 3,4 USA,USA\n"), std::string::npos);
  EXPECT_NE(o.out.find("line 2: county Boston 'Suffolk Co.' Massachusetts --level 2\n"),
            std::string::npos);
  EXPECT_NE(o.out.find("line 3: "), std::string::npos);
  EXPECT_EQ(o.out.find("line 4: "), std::string::npos);
  for (const char* name : kFiles) EXPECT_EQ(data_.read(name), alone.read(name)) << name;
}

// UTF-16 text with its byte-order mark, as PowerShell's > writes it.
std::string utf16(std::u16string_view text, bool big_endian) {
  // The mark is U+FEFF in the chosen byte order, FE FF for big endian and FF FE for little endian,
  // and it is what tells a reader which order follows.
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    // Splits each unit into its two bytes: the letter m, 0x006D, becomes 6D 00 in little endian
    // and 00 6D in big endian. The NUL bytes are kept because the strings are built from lists of
    // characters, not from C strings.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// A list as the editors and shells of Windows write it (line ends of two
// characters, a byte-order mark, UTF-16) runs as the same list written on
// Linux; what cannot be read as text is refused in one line that names the
// encoding, with nothing done.
TEST_F(RepairRunnerTest, AListAsWindowsWritesItRunsAsTheSameList) {
  // The letter outside ASCII is the two bytes C3 A4 here and the single unit U+00E4 in the wide
  // list below. Both must lead to the same word, so the comparison covers the conversion of
  // characters as well as the line ends.
  const std::string plain =
      "move 3,4 \"USA,U.S.A.\" 'England,Engl\xc3\xa4nd'\n"
      "# a comment\n"
      "county Boston 'Suffolk Co.' Massachusetts --level 2\n";
  const std::u16string wide =
      u"move 3,4 \"USA,U.S.A.\" 'England,Engl\u00e4nd'\r\n"
      u"# a comment\r\n"
      u"county Boston 'Suffolk Co.' Massachusetts --level 2\r\n";
  std::string crlf;
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  scratch_.write("plain.txt", plain);
  // The reference is a dry run, and so are the runs compared with it, so each encoding meets the
  // same unchanged database.
  const Outcome expected =
      run(posix_, {"apply", data_.path(), scratch_.file("plain.txt"), "--dry-run"});
  ASSERT_EQ(expected.status, kToolOk) << expected.err;
  // Guards the reference itself: without this check the encodings could agree with one another
  // while all of them got the letter wrong.
  ASSERT_NE(expected.out.find("\"Engl\xc3\xa4nd\" (would be added)"), std::string::npos);
  // The UTF-16 cases have line ends of two characters as well, since the wide text is written with
  // them. The last case cuts off two bytes, the whole final line end, so its last line ends with
  // the file.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"line ends of two characters", crlf},
      {"a UTF-8 mark", "\xEF\xBB\xBF" + plain},
      {"a UTF-8 mark and line ends of two characters", "\xEF\xBB\xBF" + crlf},
      {"UTF-16", utf16(wide, false)},
      {"UTF-16, big endian", utf16(wide, true)},
      {"no line end at the end", crlf.substr(0, crlf.size() - 2)},
  };
  const DirectoryState before = aged(data_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_.write("list.txt", c.bytes);
    const Outcome o = run(posix_, {"apply", data_.path(), scratch_.file("list.txt"), "--dry-run"});
    EXPECT_EQ(o.status, kToolOk) << o.err;
    EXPECT_EQ(o.out, expected.out);
    // The reference list has another file name, so equal text here also means that no message
    // naming the list was printed.
    EXPECT_EQ(o.err, expected.err);
  }

  const std::string list = scratch_.file("list.txt");
  // The UTF-32 bytes need their length of 8 spelled out because they hold NULs, and they begin
  // with the UTF-16 little endian mark, so the longer mark has to be recognized first. The offset
  // of the lone surrogate counts bytes with the mark: 2 for the mark and 11 units of 2 bytes
  // before it make 24.
  const struct {
    const char* name;
    std::string bytes;
    std::string mistake;
  } refused[] = {
      {"UTF-32", std::string("\xFF\xFE\0\0m\0\0\0", 8), "UTF-32 text; save it as UTF-8"},
      {"UTF-16 without its mark", utf16(wide, false).substr(2),
       "holds NUL bytes, as UTF-16 text without its byte-order mark does; save it as UTF-8"},
      {"UTF-16 cut short", utf16(wide, false) + "m",
       "UTF-16 text cut short (an odd number of bytes); save it as UTF-8"},
      {"a lone surrogate", utf16(u"move 3,4 A,\xD800", false),
       "UTF-16 text with a lone surrogate at offset 24; save it as UTF-8"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    scratch_.write("list.txt", r.bytes);
    // No --dry-run here: these are real runs, and the check after the loop shows that a list
    // refused for its encoding leaves the database alone.
    const Outcome o = run(posix_, {"apply", data_.path(), list});
    EXPECT_EQ(o.status, kToolError);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "plaxel-db: " + list + ": " + r.mistake + "; nothing has been done\n");
  }
  EXPECT_TRUE(state_of(data_) == before);
}

// Every line is checked before the first runs: a --policy ask line without
// a terminal to ask on too, so that no line before it is written.
TEST_F(RepairRunnerTest, AListIsCheckedForATerminalBeforeAnyLineRuns) {
  scratch_.write("repairs.txt",
                 "move 3,4 USA,USA\n"
                 "county Boston Suffolk Massachusetts --level 2 --policy ask\n"
                 "move 2,2 Berkshsire,Berkshire\n"
                 "county Windsor Berkshire England --level 3 --policy ask\n");
  const std::string list = scratch_.file("repairs.txt");
  const DirectoryState before = aged(data_);
  for (bool dry : {false, true}) {
    ScriptedQuestions none;
    // Makes the source say that it cannot ask, with this text as the reason; the messages below
    // must pass the reason on word for word.
    none.refuse("no terminal here");
    std::vector<std::string> args = {"apply", data_.path(), list};
    if (dry) args.push_back("--dry-run");
    const Outcome o = run(posix_, args, none);
    EXPECT_EQ(o.status, kToolError);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "plaxel-db: " + list +
                         ":2: --policy ask needs a terminal to ask on: no terminal here\n"
                         "plaxel-db: " +
                         list +
                         ":4: --policy ask needs a terminal to ask on: no terminal here\n"
                         "plaxel-db: " +
                         list + ": nothing has been done\n");
    EXPECT_TRUE(state_of(data_) == before);
  }
}

// A dry run of a list that stops says that nothing was written; a real one
// stopped at its first line, that nothing was done.
TEST_F(RepairRunnerTest, AListThatStopsSaysWhatWasDone) {
  // Starts at the line number, so that it can be appended to the path of the list whose first line
  // is refused.
  const std::string refused =
      ":1: \"Bostn\" not found: both City and State must already exist in name file before a "
      "County name can be inserted; nothing has been changed\n";
  scratch_.write("first.txt",
                 "county Bostn Suffolk Massachusetts --level 2\n"
                 "move 3,4 USA,USA\n");
  scratch_.write("third.txt",
                 "move 3,4 USA,USA\n"
                 "move 2,2 Berkshsire,Berkshire\n"
                 "county Bostn Suffolk Massachusetts --level 2\n");
  const std::string first = scratch_.file("first.txt"), third = scratch_.file("third.txt");
  const DirectoryState before = aged(data_);
  // Two lines succeed in memory before the third is refused, so this run has reports to print and
  // still must not claim that any line was done.
  const Outcome dry = run(posix_, {"apply", data_.path(), third, "--dry-run"});
  EXPECT_EQ(dry.status, kToolRefused);
  EXPECT_NE(dry.out.find("line 2: move 2,2 Berkshsire,Berkshire\n"), std::string::npos);
  EXPECT_TRUE(dry.err.ends_with("plaxel-db: " + third +
                                ": the dry run stopped at line 3, as the repair would; nothing "
                                "has been written\n"))
      << dry.err;
  for (bool is_dry : {true, false}) {
    std::vector<std::string> args = {"apply", data_.path(), first};
    if (is_dry) args.push_back("--dry-run");
    const Outcome o = run(posix_, args);
    EXPECT_EQ(o.status, kToolRefused);
    EXPECT_EQ(o.out, "line 1: county Bostn Suffolk Massachusetts --level 2\n");
    EXPECT_EQ(o.err, "plaxel-db: " + first + refused + "plaxel-db: " + first +
                         (is_dry ? ": the dry run stopped at line 1, as the repair would; nothing "
                                   "has been written\n"
                                 : ": nothing has been done\n"));
  }
  EXPECT_TRUE(state_of(data_) == before);
}

// A database another program holds is refused, for a dry run too, before
// anything is read or written.
TEST_F(RepairRunnerTest, ADatabaseInUseIsRefused) {
  // Real files are needed here, since the refusal comes from the locks of the native file system:
  // the runner tries to open each existing file as the repair would, and takes a denied permission
  // as a sign of another holder.
  const DirectoryState before = aged(data_);
  for (OpenMode held : {OpenMode::kReadWrite, OpenMode::kReadShared}) {
    for (const char* name : kFiles) {
      // Lives for one round of the loop, so one file is held at a time and each of the three must
      // be enough to refuse the repair.
      std::unique_ptr<File> holder;
      ASSERT_EQ(posix_.open(data_.file(name), held, &holder), 0);
      for (bool dry : {false, true}) {
        // A shared reader does not keep a dry run, itself a reader, out.
        if (dry && held == OpenMode::kReadShared) continue;
        SCOPED_TRACE(std::string(name) + (dry ? " dry" : ""));
        std::vector<std::string> args = {"move", data_.path(), "3,4", "USA,USA"};
        if (dry) args.push_back("--dry-run");
        const Outcome o = run(posix_, args);
        EXPECT_EQ(o.status, kToolError);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "plaxel-db: the database in " + data_.path() +
                             " is in use by another program; nothing has been changed\n");
      }
    }
  }
  EXPECT_TRUE(state_of(data_) == before);
  // With the holders gone the same command succeeds, so it was the locks that caused the refusals
  // above and not the request.
  EXPECT_EQ(run(posix_, {"move", data_.path(), "3,4", "USA,USA"}).status, kToolOk);
}

// A small database in memory: one Boston place without its county, and
// room to make it refuse in every way.
class RefusalTest : public ::testing::Test {
 protected:
  // Has a backslash and no slash, so the runner joins file names to it with a backslash. path()
  // below does the same, which makes the names in the messages match.
  static constexpr char kDir[] = "D:\\PAF";
  static std::string path(const char* name) { return std::string(kDir) + "\\" + name; }

  // The three words form a chain of right links in alphabetical order, Boston to Massachusetts to
  // Suffolk, with 0 for no link. Places hold word numbers by level, so {1, 0, 2, 0} is Boston, no
  // county, Massachusetts. Changing the order of the words changes the numbers that the tests
  // expect.
  static DatabaseFixture small() {
    DatabaseFixture db;
    db.add_word("Boston");         // 1
    db.add_word("Massachusetts");  // 2
    db.add_word("Suffolk");        // 3
    db.set_links(1, 0, 2);
    db.set_links(2, 0, 3);
    db.add_individual({1, 0, 2, 0}, {1, 3, 2, 0});
    db.add_marriage({1, 0, 2, 0});
    return db;
  }
  void write(const DatabaseFixture& db) {
    files_.set_contents(path(kIndividualFileName), db.individuals_bytes());
    files_.set_contents(path(kMarriageFileName), db.marriages_bytes());
    files_.set_contents(path(kNameFileName), db.names_bytes());
  }
  // Snapshot of the bytes alone, which is enough to compare before and after a refused request.
  std::vector<std::string> contents() const {
    std::vector<std::string> all;
    for (const char* name : kFiles) all.push_back(files_.contents(path(name)));
    return all;
  }

  MemoryFileSystem files_;
};

TEST_F(RefusalTest, RequestsTheDialogueWouldRefuseAreRefusedBeforeAnyWrite) {
  // A name file without room: 32766 words in a chain, and one more makes it
  // full. The move's first ten adds that one, the eleventh pair another.
  DatabaseFixture nearly_full = small();
  // The zeros in W00004 to W32766 make the order of the text the order of the numbers, so linking
  // each word to the right of the one before keeps the tree sorted. The buffer of 8 holds the
  // letter, five digits and the terminator.
  for (int i = 4; i <= 32766; ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "W%05d", i);
    nearly_full.add_word(word);
    nearly_full.set_links(static_cast<unsigned>(i - 1), 0, static_cast<unsigned>(i));
  }
  nearly_full.set_links(3, 0, 4);
  // Eleven pairs, so the last falls into the second run of ten. Boston Town takes word 32767, the
  // last one there is room for; the nine Nowhere pairs are dropped and must not add X; Suffolk
  // County is then the word without room. A refusal that late must still leave the first run
  // unwritten.
  std::vector<std::string> eleven = {"move", kDir, "1,1", "Boston,Boston Town"};
  for (int i = 0; i < 9; ++i) eleven.push_back("Nowhere,X");
  eleven.push_back("Suffolk,Suffolk County");
  // Boston leads to Massachusetts, that to Suffolk, and Suffolk back to Massachusetts, so a search
  // that goes left from Suffolk would go round without end if the loop were not noticed.
  DatabaseFixture looped = small();
  looped.set_links(3, 2, 0);  // Suffolk's left link back to Massachusetts
  // The file has three words, so a new one gets number 4, which this marriage already holds as its
  // county. Adding Middlesex would silently give that place a county, and the request is refused
  // for it.
  DatabaseFixture held = small();
  held.add_marriage({1, 4, 2, 0});  // name number 4: the next word's

  struct Case {
    const char* name;
    DatabaseFixture db;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"missing city",
       small(),
       {"county", kDir, "Bostn", "Suffolk", "Massachusetts", "--level", "2"},
       kToolRefused,
       "\"Bostn\" not found: both City and State must already exist in name file before a County "
       "name can be inserted; nothing has been changed"},
      {"missing state",
       small(),
       {"county", kDir, "Boston", "Suffolk", "Mass.", "--level", "2"},
       kToolRefused,
       "\"Mass.\" not found: both City and State must already exist in name file before a County "
       "name can be inserted; nothing has been changed"},
      {"blank word to enter",
       small(),
       {"move", kDir, "1,1", "Boston,Boston", "Suffolk,   "},
       kToolRefused,
       "the pair \"Suffolk,   \" has no word to enter; nothing has been changed"},
      {"empty word to enter",
       small(),
       {"move", kDir, "1,1", "Boston,"},
       kToolRefused,
       "the pair \"Boston,\" has no word to enter; nothing has been changed"},
      {"blank county",
       small(),
       {"county", kDir, "Boston", "  ", "Massachusetts", "--level", "2"},
       kToolRefused,
       "the county \"  \" shows nothing; nothing has been changed"},
      {"damaged name file",
       looped,
       {"move", kDir, "1,1", "Boston,Boston Town"},
       kToolRefused,
       "NAME2.DAT is damaged: a link of its word tree leads outside the file or into a loop; "
       "nothing has been changed. Run plaxel-db check D:\\PAF to see where."},
      {"full name file at the second ten", nearly_full, eleven, kToolRefused,
       "NAME2.DAT is full: it holds 32767 words, the most it can; the word \"Suffolk County\" "
       "cannot be added, nothing has been changed"},
      {"a place holds the new word's number",
       held,
       {"county", kDir, "Boston", "Middlesex", "Massachusetts", "--level", "2"},
       kToolRefused,
       "1 place holds a name number that no word of NAME2.DAT has yet and that a word added now "
       "would take (the first: MRIN 2 MARR level 2); nothing has been changed. Run plaxel-db "
       "check D:\\PAF to see where."},
      {"ask without a terminal",
       small(),
       {"county", kDir, "Boston", "Suffolk", "Massachusetts", "--level", "2", "--policy", "ask"},
       kToolRefused,
       "--policy ask needs a terminal to ask on: no terminal here; nothing has been changed"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the files of the case back in place of those of the one before; the two runs of a case
    // then share them, as neither may change a byte.
    write(c.db);
    const std::vector<std::string> before = contents();
    ScriptedQuestions questions;
    // Set for every case, though only the last one asks; the others must be refused for their own
    // reasons without this text in the message.
    questions.refuse("no terminal here");
    for (bool dry : {true, false}) {
      std::vector<std::string> args = c.args;
      if (dry) args.push_back("--dry-run");
      const Outcome o = run(files_, args, questions);
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.out, "");
      // The whole stream is compared. For the full name file this means that the nine dropped
      // pairs are not told: the runner prints them only for a request that goes on.
      EXPECT_EQ(o.err, "plaxel-db: " + c.err + "\n");
      EXPECT_EQ(contents(), before);
    }
  }
}

// The runner checks that the three files can be written before it reads any of them, so a mistake
// with one file refuses the repair while the others are still as they were.
TEST_F(RefusalTest, FilesThatCannotBeWrittenOrAreMissingAreRefusedWithStatus2) {
  struct Case {
    const char* name;
    const char* file;
    MemoryFileSystem::Access access;
    std::string err;
  } cases[] = {
      {"read-only MARR2.DAT", kMarriageFileName, MemoryFileSystem::Access::kReadOnly,
       path(kMarriageFileName) + ": cannot be written (access denied); nothing has been changed"},
      {"NAME2.DAT not a file", kNameFileName, MemoryFileSystem::Access::kNotAFile,
       path(kNameFileName) +
           ": cannot be written (no such file, or not a regular file); nothing has been changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    const DatabaseFixture db = small();
    files.set_contents(path(kIndividualFileName), db.individuals_bytes());
    files.set_contents(path(kMarriageFileName), db.marriages_bytes());
    files.set_contents(path(kNameFileName), db.names_bytes());
    // Set after the contents, so the file exists with its bytes and only the access to it is
    // changed.
    files.set_access(path(c.file), c.access);
    const Outcome o = run(files, {"move", kDir, "1,1", "Boston,Boston Town"});
    EXPECT_EQ(o.status, kToolError);
    EXPECT_EQ(o.err, "plaxel-db: " + c.err + "\n");
    EXPECT_EQ(files.contents(path(kIndividualFileName)), db.individuals_bytes());
    EXPECT_EQ(files.contents(path(kNameFileName)).size(), db.names_bytes().size());
  }
  // With no files at all the check for writing lets the missing ones pass, as a repair may create
  // MARR2.DAT or NAME2.DAT; it is the opening of INDIV2.DAT for reading that fails and gives this
  // message.
  MemoryFileSystem empty;
  const Outcome o = run(empty, {"county", kDir, "a", "b", "c", "--level", "2"});
  EXPECT_EQ(o.status, kToolError);
  EXPECT_EQ(o.err,
            "plaxel-db: " + path(kIndividualFileName) + ": no such file, or not a regular file\n");
  // A refused request must not leave an empty name file behind.
  EXPECT_FALSE(empty.exists(path(kNameFileName)));
}

TEST_F(RefusalTest, WordsToMoveThatAreMissingAreReportedAndTheirPairsDropped) {
  write(small());
  // Boston goes from level 1 to level 4 under the same word, so its number 1 moves from the first
  // slot to the last and no word is added. The pair with the misspelled word is dropped, and the
  // rest of the request still runs.
  const Outcome o = run(files_, {"move", kDir, "1,4", "Bostn,Boston", "Boston,Boston"});
  EXPECT_EQ(o.status, kToolOk);
  EXPECT_EQ(o.err,
            "plaxel-db: \"Bostn\" not found in NAME2.DAT; the pair \"Bostn,Boston\" is "
            "dropped\n");
  EXPECT_EQ(o.out,
            "I 1 BIRT  Boston, , Massachusetts -> , , Massachusetts, Boston  [1 0 2 0 -> 0 0 2 1]\n"
            "I 1 CHR  Boston, Suffolk, Massachusetts -> , Suffolk, Massachusetts, Boston  [1 3 2 "
            "0 -> 0 3 2 1]\n"
            "M 1 MARR  Boston, , Massachusetts -> , , Massachusetts, Boston  [1 0 2 0 -> 0 0 2 "
            "1]\n"
            "Words added to NAME2.DAT: 0\n"
            "Changed places: BIRT 1, CHR 1, DEAT 0, BURI 0, MARR 1; 3 in all\n");
  // Nothing matched: still done.
  const Outcome none = run(files_, {"move", kDir, "1,4", "Bostn,Boston"});
  EXPECT_EQ(none.status, kToolOk);
  EXPECT_NE(none.out.find("; 0 in all\n"), std::string::npos);
  // A word longer than any stored one is told so; one of 16 is not.
  const Outcome long_words =
      run(files_, {"move", kDir, "1,4", "Massachusetts Bay,MA", "Massachusetts Ba,MA"});
  EXPECT_EQ(long_words.status, kToolOk);
  // Massachusetts Bay has 17 characters and gets the remark on length; Massachusetts Ba has
  // exactly 16, could be a stored word, and gets the plain message.
  EXPECT_EQ(long_words.err,
            "plaxel-db: \"Massachusetts Bay\" not found in NAME2.DAT (no stored word is longer "
            "than 16 characters); the pair \"Massachusetts Bay,MA\" is dropped\n"
            "plaxel-db: \"Massachusetts Ba\" not found in NAME2.DAT; the pair \"Massachusetts "
            "Ba,MA\" is dropped\n");
}

#ifndef _WIN32
// Sends the program SIGTERM, as `kill` does, just after the `nth` write of
// INDIV2.DAT.
class SignallingFileSystem : public ForwardingFileSystem {
 public:
  // The count is shared by the files opened through this object, so it goes on when INDIV2.DAT is
  // opened more than once, as it is by the checks before a repair.
  SignallingFileSystem(FileSystem& base, long nth) : ForwardingFileSystem(base), left_(nth) {}
  int open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (int code = base().open(path, mode, file)) return code;
    // Other files are passed through unwrapped, so writes of the name file or the undo log do not
    // count. The name is folded first, so its case does not matter.
    if (fold_case(path).ends_with("indiv2.dat"))
      *file = std::make_unique<Signalling>(std::move(*file), &left_);
    return 0;
  }

 private:
  class Signalling : public ForwardingFile {
   public:
    Signalling(std::unique_ptr<File> base, long* left)
        : ForwardingFile(std::move(base)), left_(left) {}
    // The write is finished before the signal is raised, so the record counts as repaired and the
    // stop comes at the next one. The count runs on below zero, which keeps the signal from being
    // sent a second time.
    int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                     std::size_t before_count) override {
      const int code = ForwardingFile::overwrite_at(offset, data, count, before, before_count);
      if (--*left_ == 0) ::raise(SIGTERM);
      return code;
    }

   private:
    // Points into the file system object, which therefore has to outlive the files it opens.
    long* left_;
  };
  long left_;
};
#endif

#ifndef _WIN32
// A signal that comes while the pass works is not kept waiting behind the
// county query: no question is asked after it.
TEST_F(RefusalTest, NoQuestionIsAskedAfterASignal) {
  // Two answers are ready for two questions: the christening of RIN 1 and the birth of RIN 2
  // already have a county. The birth of RIN 1 has none and is filled in without asking.
  DatabaseFixture db = small();
  db.add_individual({1, 3, 2, 0});
  write(db);
  ScriptedQuestions questions({true, true});
  SignallingFileSystem signalling(files_, 1);  // after record 2, RIN 1
  const Outcome o = run(
      signalling,
      {"county", kDir, "Boston", "Middlesex", "Massachusetts", "--level", "2", "--policy", "ask"},
      questions);
  // A command ended by a signal returns 128 plus the signal's number, as shells report it; with
  // SIGTERM as 15 that is 143.
  EXPECT_EQ(o.status, 128 + SIGTERM);
  // Answers are used up as they are given, so one left of two means one question was asked.
  EXPECT_EQ(questions.answers.size(), 1u);  // RIN 1's CHR; not RIN 2's BIRT
  // Record 3 is RIN 2. The signal came after record 2 was written, and the runner looks for it
  // before passing a question on, so the pass ends there.
  EXPECT_NE(o.err.find("interrupted at " + path(kIndividualFileName) + ", record 3;"),
            std::string::npos)
      << o.err;
}
#endif

// A question that is answered with Ctrl+C.
class InterruptedQuestions : public QuestionSource {
 public:
  // Stands for a user who presses Ctrl+C at the prompt: opening succeeds, and the first question
  // throws the same failure that a caught signal leads to, from inside the pass.
  std::unique_ptr<ReplacementQuestion> open(const Database&, std::string*) override {
    struct Ask : ReplacementQuestion {
      bool replace(RecordFile&, long, const CountyRequest&) override {
        throw Failure::end_request(SIGINT);
      }
    };
    return std::make_unique<Ask>();
  }
};

// A repair stopped in the middle of its pass, by a failure of the database's
// disk or of the undo log's, by a signal or by Ctrl+C at the county's
// question: it prints the places it changed until then, as its report would
// have, says where it stopped and how it is taken back; and the undo it
// names gives back the database as it was.
TEST_F(RefusalTest, ARepairStoppedInItsPassSaysWhatItDidAndHowToTakeItBack) {
  // Three individuals now, in records 2, 3 and 4, so a stop at record 4 leaves two repaired
  // records before it and one that is not.
  DatabaseFixture db = small();
  db.add_individual({1, 0, 2, 0});
  db.add_individual({1, 3, 2, 0});
  const std::vector<std::string> move = {"move", kDir, "1,4", "Boston,Boston"};
  const std::vector<std::string> ask = {"county",  kDir, "Boston",   "Middlesex", "Massachusetts",
                                        "--level", "2",  "--policy", "ask"};
  // What is left when record 4 fails: two places of RIN 1 and one of RIN 2. RIN 3 must be missing
  // although its write was announced, because the runner reads the record back after a failure and
  // drops a change that did not reach the file.
  const std::string moved =
      "I 1 BIRT  Boston, , Massachusetts -> , , Massachusetts, Boston  [1 0 2 0 -> 0 0 2 1]\n"
      "I 1 CHR  Boston, Suffolk, Massachusetts -> , Suffolk, Massachusetts, Boston  [1 3 2 0 -> 0 "
      "3 2 1]\n"
      "I 2 BIRT  Boston, , Massachusetts -> , , Massachusetts, Boston  [1 0 2 0 -> 0 0 2 1]\n"
      "Words added to NAME2.DAT: 0\n"
      "Changed places: BIRT 2, CHR 1, DEAT 0, BURI 0, MARR 0; 3 in all\n";
  const std::string at_record_4 = path(kIndividualFileName) + ", record 4";
  const std::string repaired_before =
      "; the repair stopped there: the records before it are repaired, the rest are not\n";
  const std::string undo =
      "plaxel-db: plaxel-db undo D:\\PAF takes back what this repair changed\n";
  enum class Stop { kDiskFull, kLogFull, kSignal, kQuestion };
  // In the log's case the expected text holds the placeholder LOG, which the loop replaces by the
  // real file name. The question cases stop at record 2, whose christening already has a county,
  // before that record is written; so they show no changed place but one added word.
  struct Case {
    const char* name;
    Stop stop;
    std::vector<std::string> args;
    int status;
    std::string out, err;  // err without its "plaxel-db: " before the first line
  } cases[] = {
      {"the database's disk full", Stop::kDiskFull, move, kToolError, moved,
       at_record_4 + ": the disk is full (statement 3840)" + repaired_before + undo},
      {"without a state folder",
       Stop::kDiskFull,
       {"move", kDir, "1,4", "Boston,Boston", "--no-undo"},
       kToolError,
       moved,
       at_record_4 + ": the disk is full (statement 3840)" + repaired_before +
           "plaxel-db: this repair kept no undo log: what it changed cannot be taken back\n"},
      {"the state folder's disk full", Stop::kLogFull, move, kToolError, moved,
       "the undo log " + test_state_directory() +
           "LOG cannot be written: the disk is full "
           "(statement 5120); the repair stopped at " +
           at_record_4 + ": the records before it are repaired, the rest are not\n" + undo},
#ifndef _WIN32
      {"SIGTERM", Stop::kSignal, move, 128 + SIGTERM, moved,
       "interrupted at " + at_record_4 + repaired_before + undo},
#endif
      // The county was added to NAME2.DAT before the pass.
      {"Ctrl+C at the question", Stop::kQuestion, ask, 128 + SIGINT,
       "Words added to NAME2.DAT: 1\n  4 \"Middlesex\"\n"
       "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n",
       "interrupted at " + path(kIndividualFileName) + ", record 2" + repaired_before + undo},
      {"Ctrl+C at the question of a dry run",
       Stop::kQuestion,
       {"county", kDir, "Boston", "Middlesex", "Massachusetts", "--level", "2", "--policy", "ask",
        "--dry-run"},
       128 + SIGINT,
       "Words that would be added to NAME2.DAT: 1\n  4 \"Middlesex\" (would be added)\n"
       "Changed places: BIRT 0, CHR 0, DEAT 0, BURI 0, MARR 0; 0 in all\n",
       "interrupted at " + path(kIndividualFileName) +
           ", record 2; the dry run stopped there, nothing has been written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.set_contents(path(kIndividualFileName), db.individuals_bytes());
    files.set_contents(path(kMarriageFileName), db.marriages_bytes());
    files.set_contents(path(kNameFileName), db.names_bytes());
    const bool dry = c.args.back() == "--dry-run";
    FaultyFileSystem faulty(files);
    // The third write of INDIV2.DAT, record 4; or the third append to the
    // log, the item of record 4 (the first holds the header and record 2's).
    if (c.stop == Stop::kDiskFull)
      faulty.fail(FileOperation::kWrite, code::kDiskFull, 3, false, kIndividualFileName);
    if (c.stop == Stop::kLogFull)
      faulty.fail(FileOperation::kWrite, code::kDiskFull, 3, false, ".log");
#ifndef _WIN32
    // The second write is record 3, so the pass is stopped before it writes record 4, the same
    // place where the faults stop it.
    SignallingFileSystem signalling(files, 2);
    // The two operands have different types, so one is cast to the common base to let the
    // conditional yield a reference to it.
    FileSystem& fs = c.stop == Stop::kSignal ? static_cast<FileSystem&>(signalling) : faulty;
#else
    FileSystem& fs = faulty;
#endif
    InterruptedQuestions interrupted;
    const bool logged = c.args.back() != "--no-undo";
    // The run with --no-undo gets no state directory, to show that such a repair does not depend
    // on having one.
    const Outcome o = run(fs, c.args, interrupted, logged ? test_state_directory() : "");
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    std::string err = "plaxel-db: " + c.err;
    if (c.stop == Stop::kLogFull) {
      // The log's own name, in the database's folder of the state folder.
      const std::size_t log = o.err.find(".log cannot be written");
      ASSERT_NE(log, std::string::npos) << o.err;
      const std::size_t folder = o.err.find(test_state_directory());
      ASSERT_NE(folder, std::string::npos) << o.err;
      const std::size_t start = folder + test_state_directory().size();
      // Cuts out what stands between the state directory and the end of ".log", hence the 4 added
      // for its length, and puts it in place of LOG. The name is not known beforehand, but the
      // rest of the message is still compared exactly.
      err.replace(err.find("LOG"), 3, o.err.substr(start, log + 4 - start));
    }
    EXPECT_EQ(o.err, err);

    if (!logged) continue;
    // A signal stops the pass before the log hears the next record.
    if (c.stop == Stop::kSignal) {
      // The log holds two records, 2 and 3. The check for signals hears a write before the log
      // does, so record 4 was never entered.
      EXPECT_NE(run(files, {"history", kDir}).out.find("\tINDIV2.DAT 2\t"), std::string::npos);
    }
    // Runs on the plain memory files beneath the wrappers, so that the fault or the signal of the
    // case cannot disturb the undo.
    const Outcome undone = run(files, {"undo", kDir});
    // A dry run keeps no log, so there undo has to refuse; after the other cases it has to
    // succeed.
    EXPECT_EQ(undone.status, dry ? kToolRefused : kToolOk) << undone.out << undone.err;
    EXPECT_EQ(files.contents(path(kIndividualFileName)), db.individuals_bytes());
    // The name file is compared too, as the county word was added before the pass and must be gone
    // after the undo.
    EXPECT_EQ(files.contents(path(kNameFileName)), db.names_bytes());
  }
}

// A directory whose name starts with a dash, given after "--" with the
// options before it, for every command; and a word that starts with a dash,
// after "--" on the command line and in the line that history shows, which
// apply reads back as the same request.
TEST_F(RefusalTest, DashesBeforeTheDirectoryEndTheOptionsOfEveryCommand) {
  MemoryFileSystem files;
  // The directory has neither separator, so the runner joins names to it with a slash, while the
  // files below are stored with a backslash. The test relies on the memory file system treating
  // the two alike.
  const char* dir = "-PAF";
  DatabaseFixture db = small();
  files.set_contents("-PAF\\INDIV2.DAT", db.individuals_bytes());
  files.set_contents("-PAF\\MARR2.DAT", db.marriages_bytes());
  files.set_contents("-PAF\\NAME2.DAT", db.names_bytes());
  ScopedTempDir lists;
  // Within a line of a list too, options come before the dashes and the levels and pairs after
  // them.
  lists.write("list.txt", "move --exclude BURI -- 1,1 Boston,Boston\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    // The outputs are compared by their beginning, enough to show that the command took the
    // directory as a directory and ran.
    const char* out;  // what the output starts with
  } cases[] = {
      {{"places", "--", dir}, kToolOk, "I\t1\tBIRT\tBoston\t\tMassachusetts"},
      {{"places", "--all", "--", dir}, kToolOk, "I\t1\tBIRT\tBoston"},
      {{"check", "--", dir}, kToolOk, "sound: "},
      {{"words", "--used", "--", dir}, kToolOk, "1\tBoston"},
      {{"diff", "--", dir, dir}, kToolOk, "Words changed in NAME2.DAT: 0"},
      {{"history", "--", dir}, kToolOk, "No repairs are recorded for -PAF."},
      {{"undo", "--", dir}, kToolRefused, ""},
      {{"move", "--dry-run", "--", dir, "1,1", "Boston,Boston"}, kToolOk, "Words that would be"},
      {{"county", "--level", "2", "--dry-run", "--", dir, "Boston", "Suffolk", "Massachusetts"},
       kToolOk,
       "I 1 BIRT"},
      {{"apply", "--dry-run", "--", dir, lists.file("list.txt")}, kToolOk, "line 1: move"},
      // Without "--" the name is an option.
      {{"places", dir}, kToolError, ""},
      {{"move", dir, "1,1", "Boston,Boston"}, kToolError, ""},
  };
  for (const Case& c : cases) {
    const Outcome o = run(files, c.args);
    EXPECT_EQ(o.status, c.status) << c.args[0] << ": " << o.err;
    EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << c.args[0] << ": " << o.out;
  }
  // The commands above either read or are dry runs, so the records must be as they were before the
  // real moves start.
  EXPECT_EQ(files.contents("-PAF\\INDIV2.DAT"), db.individuals_bytes());

  // The word "-Boston" moved after "--"; history shows the request so that
  // it reads back, and apply of that line does what the move did.
  ASSERT_EQ(run(files, {"move", "--", dir, "1,1", "Boston,-Boston"}).status, kToolOk);
  // The move before this one put -Boston at level 1 of the three places; this one takes it to
  // level 4, so its output counts 3 in all.
  const Outcome moved = run(files, {"move", "--", dir, "1,4", "-Boston,-Boston"});
  ASSERT_EQ(moved.status, kToolOk) << moved.err;
  EXPECT_NE(moved.out.find("; 3 in all\n"), std::string::npos) << moved.out;
  const Outcome history = run(files, {"history", "--", dir});
  std::vector<std::string> fields;
  // Splits the output at tabs and line ends alike into one flat row of fields. The end of each
  // field is found inside the body, before the loop step uses it, and text after the last
  // separator is left out.
  for (std::size_t start = 0, tab; start <= history.out.size(); start = tab + 1) {
    tab = history.out.find_first_of("\t\n", start);
    if (tab == std::string::npos) break;
    fields.push_back(history.out.substr(start, tab - start));
  }
  ASSERT_GE(fields.size(), 4u) << history.out;
  // The fourth field is the request of the first line shown, which is the latest repair: the move
  // to level 4, not the one before it. The dashes must be written out, or the pair would be read
  // as an option.
  EXPECT_EQ(fields[3], "move -- 1,4 -Boston,-Boston");
  const std::string moved_bytes = files.contents("-PAF\\INDIV2.DAT");
  // Takes back the latest repair alone, so -Boston is at level 1 again, the state from which the
  // second move started.
  ASSERT_EQ(run(files, {"undo", "--", dir}).status, kToolOk);
  EXPECT_NE(files.contents("-PAF\\INDIV2.DAT"), moved_bytes);
  lists.write("history.txt", fields[3] + "\n");
  const Outcome again = run(files, {"apply", "--", dir, lists.file("history.txt")});
  ASSERT_EQ(again.status, kToolOk) << again.err;
  // Apart from the heading of the line, the list prints what the command printed, and the check
  // below finds the same bytes in the records.
  EXPECT_EQ(again.out, "line 1: " + fields[3] + "\n" + moved.out);
  EXPECT_EQ(files.contents("-PAF\\INDIV2.DAT"), moved_bytes);
}

TEST(RepairCommandLineTest, MistakesAreOneLineWithStatus2) {
  // Each message is given without the program's name before it and the hint on help after it,
  // which the loop adds. Two cases have an option after "--", where it no longer counts as one:
  // for apply it becomes a third operand, for move a pair without a comma.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"move"}, "move takes the directory first"},
      {{"move", "--dry-run"}, "move takes the directory first"},
      {{"--dry-run", "move", "d", "3,4", "A,B"}, "move takes its options after the word move"},
      {{"move", "d", "3,4"}, "move takes the levels FROM,TO and at least one pair"},
      {{"county", "d", "a", "b", "c"}, "county takes CITY COUNTY STATE and --level 2 or 3"},
      {{"apply", "d"}, "apply takes a directory and a file"},
      {{"apply", "d", "f", "g"}, "apply takes a directory and a file"},
      {{"apply", "d", "f", "--exclude", "BURI"}, "unknown option --exclude for apply"},
      {{"apply", "--", "d", "f", "--dry-run"}, "apply takes a directory and a file"},
      {{"move", "d", "3,4 ", "A,B"},
       "levels \"3,4 \": give FROM,TO as two digits from 1 to 4 and a comma, nothing else, as 3,4"},
      {{"move", "d", "--", "3,4", "A,B", "--exclude", "BURI"},
       "pair \"--exclude\" has no comma: give \"word to move,word to enter\""},
      {{"move", "--exclude", "BURI"}, "move takes the directory first"},
      {{"words"}, "words takes one directory"},
      {{"words", "--all", "d"}, "--all belongs to places only"},
      {{"places", "--used", "d"}, "--used belongs to words only"},
  };
  // Left empty on purpose: a command line that got past its own checks would fail on the missing
  // database with another message, so the exact comparison shows that the mistake was found first.
  MemoryFileSystem files;
  for (const Case& c : cases) {
    const Outcome o = run(files, c.args);
    EXPECT_EQ(o.status, kToolError) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("plaxel-db: ") + c.message + " (try plaxel-db --help)\n");
  }
  // The help shows every command with an example.
  const Outcome help = run(files, {"move", "--help"});
  // Asking for help is not a mistake, even where the directory is missing: the same word move
  // without it is refused above.
  EXPECT_EQ(help.status, kToolOk);
  for (const char* text : {"plaxel-db words DIR [--used]", "plaxel-db move sample 3,4 USA,USA",
                           "plaxel-db county sample Boston", "plaxel-db apply sample repairs.txt",
                           "--policy bypass|overwrite|ask", "--dry-run"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace plaxel
