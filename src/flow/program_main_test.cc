#include "flow/program_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/name_case.h"
#include "testing/database_fixture.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/recording_file_system.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

constexpr char kDirectory[] = "C:\\PAF";

// A scripted terminal that tells when it has been let go, and what it showed
// last then.
class WatchedTerminal : public ScriptedBackend {
 public:
  WatchedTerminal(bool* released, std::string* last_rows)
      : released_(released), last_rows_(last_rows) {}
  ~WatchedTerminal() override {
    *released_ = true;
    for (const auto& row : last_frame().cells) {
      std::string text(row.begin(), row.end());
      *last_rows_ += text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
    }
  }

 private:
  bool* released_;
  std::string* last_rows_;
};

// Forwards to the files in memory; the `nth` write of a record file throws
// what `thrower` throws before it is made, as a file system in trouble might.
class ThrowingFileSystem : public RecordingFileSystem {
 public:
  ThrowingFileSystem(FileSystem& base, long nth, void (*thrower)()) : RecordingFileSystem(base) {
    // The database's writes only, in whatever case a pass names its files:
    // the state folder's counter is written too where a log is kept.
    set_callback([this, left = nth, thrower](const IoEvent& e) mutable {
      if ((e.kind == IoKind::kWrite || e.kind == IoKind::kOverwrite) &&
          fold_case(path_of(e)).ends_with(fold_case(".DAT")) && --left == 0)
        thrower();
    });
  }
};

class ProgramMainTest : public ::testing::Test {
 protected:
  void SetUp() override { make_database(kDirectory); }

  // Five individuals and a marriage whose places hold USA at level 3.
  void make_database(const std::string& directory) {
    DatabaseFixture db;
    const unsigned usa = db.add_word("USA");
    for (int i = 0; i < 5; ++i) db.add_individual({1, 0, usa, 0});
    db.add_marriage({0, 0, usa, 0});
    const std::string dir = directory + "\\";
    memory.set_contents(dir + kIndividualFileName, db.individuals_bytes());
    memory.set_contents(dir + kMarriageFileName, db.marriages_bytes());
    memory.set_contents(dir + kNameFileName, db.names_bytes());
  }

  // A terminal with the keys of a move of USA from level 3 to level 4 as
  // `to_word`; `logged` when the repair keeps an undo log, so that no notice
  // waits for a key before the pass.
  std::unique_ptr<WatchedTerminal> terminal_for_a_move(bool logged = false,
                                                       const std::string& directory = kDirectory,
                                                       const std::string& to_word = "USA") {
    auto terminal = std::make_unique<WatchedTerminal>(&released, &last_rows);
    terminal->press(" ");
    terminal->type_line(directory);
    terminal->press("1");
    terminal->type_line("3,4");
    terminal->press("n");
    terminal->type_line("USA," + to_word);
    terminal->type_line("END");
    if (!logged) terminal->press(" ");
    terminal->press("q");
    return terminal;
  }

  MemoryFileSystem memory;
  bool released = false;
  std::string last_rows;
  std::ostringstream err;
};

TEST_F(ProgramMainTest, OutOfMemoryInAPassIsTheTrapsFailureSeven) {
  // The third write of the pass: record 4 of INDIV2.DAT.
  ThrowingFileSystem files(memory, 3, [] { throw std::bad_alloc(); });
  const int status = run_main(terminal_for_a_move(), files, err);
  EXPECT_EQ(status, 0) << "the fatal end is one the dialogue describes";
  EXPECT_TRUE(released);
  EXPECT_NE(last_rows.find("UNKNOWN INTERNAL ERROR--Program Terminated\n 7  1920\n"),
            std::string::npos)
      << last_rows;
  EXPECT_EQ(err.str(),
            "plaxel: the repair stopped at record 4 of INDIV2.DAT: out of memory; the records "
            "before it are repaired, it and the rest are as they were; no undo log was kept, so "
            "plaxel-db undo cannot take it back\n");
}

TEST_F(ProgramMainTest, AnUnexpectedExceptionEndsWithOneLineAfterTheTerminalIsLetGo) {
  ThrowingFileSystem files(memory, 3, [] { throw std::logic_error("no such state"); });
  const int status = run_main(terminal_for_a_move(), files, err);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(released);
  EXPECT_EQ(err.str(), "plaxel: unexpected error, program ended: no such state\n");
}

TEST_F(ProgramMainTest, ASignalInAPassIsReportedWithTheRecordItReachedAndHowToUndoIt) {
  const std::string interrupted =
      "plaxel: the repair was interrupted at record 4 of INDIV2.DAT; the records before it are "
      "repaired, it and the rest are as they were; ";
  struct Case {
    std::string directory, state;
    std::string undo;  // what the line ends with
  } cases[] = {
      {kDirectory, "C:\\STATE", "plaxel-db undo C:\\PAF takes the repair back"},
      // Named as a shell takes it back.
      {"C:\\My PAF\\", "C:\\STATE", "plaxel-db undo \"C:\\My PAF\" takes the repair back"},
      {kDirectory, "", "no undo log was kept, so plaxel-db undo cannot take it back"},
  };
  make_database("C:\\My PAF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory + " with the state folder " + c.state);
    err.str("");
    // As a termination signal would arrive while record 4 is being written.
    ThrowingFileSystem files(memory, 3, [] { throw Failure::end_request(15); });
    const int status =
        run_main(terminal_for_a_move(!c.state.empty(), c.directory), files, err, c.state);
    EXPECT_EQ(status, 128 + 15);
    EXPECT_TRUE(released);
    EXPECT_EQ(err.str(), interrupted + c.undo + "\n");
  }
}

// The county pass opens its files in lower case ("indiv2.dat"); the line
// names them as the directory holds them.
TEST_F(ProgramMainTest, AnInterruptedCountyPassNamesTheFileAsTheDirectoryHoldsIt) {
  DatabaseFixture db;
  const unsigned boston = db.add_word("Boston"), state = db.add_word("Massachusetts");
  db.set_links(boston, 0, state);
  for (int i = 0; i < 5; ++i) db.add_individual({boston, 0, state, 0});
  db.add_marriage({boston, 0, state, 0});
  const std::string dir = std::string(kDirectory) + "\\";
  memory.set_contents(dir + kIndividualFileName, db.individuals_bytes());
  memory.set_contents(dir + kMarriageFileName, db.marriages_bytes());
  memory.set_contents(dir + kNameFileName, db.names_bytes());
  auto terminal = std::make_unique<WatchedTerminal>(&released, &last_rows);
  terminal->press(" ");
  terminal->type_line(kDirectory);
  terminal->press("2");
  terminal->type_line("Boston");
  terminal->type_line("Suffolk");
  terminal->type_line("Massachusetts");
  terminal->press("2");  // the county's level
  terminal->press("1");  // bypass
  terminal->press(" ");  // past the notice that no undo log is kept
  // The county's word and the links to it come first, then the pass.
  ThrowingFileSystem files(memory, 6, [] { throw Failure::end_request(15); });
  EXPECT_EQ(run_main(std::move(terminal), files, err), 128 + 15);
  EXPECT_NE(err.str().find("plaxel: the repair was interrupted at record "), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find(" of INDIV2.DAT; "), std::string::npos) << err.str();
}

// The log fails, in the state folder: the screen ends as at any failure, and
// standard error names the state folder, not the database.
TEST_F(ProgramMainTest, AFailedUndoLogIsToldApartFromTheDatabaseOnStandardError) {
  const std::string stopped =
      "the repair stopped at record 4 of INDIV2.DAT; the records before it are repaired, it and "
      "the rest are as they were; plaxel-db undo C:\\PAF takes the repair back\n";
  struct Case {
    const char* what;
    FileOperation operation;
    const char* path_part;
    long nth;
    const char* to_word;  // a new word is added, and logged, before the pass
    const char* numbers;
    std::string said;
  } cases[] = {
      {"the log's third record", FileOperation::kWrite, "repair-", 3, "USA", " 61  5120",
       "plaxel: the undo log in C:\\STATE could not be written: the disk is full; " + stopped},
      // Nothing is written before its log item, so nothing changed: an undo
      // would take back an older repair.
      {"the new word's record", FileOperation::kWrite, "repair-", 1, "United States", " 61  5120",
       "plaxel: the undo log in C:\\STATE could not be written: the disk is full; no record was "
       "changed, so there is nothing to undo\n"},
      {"the log forced onto the disk", FileOperation::kSync, "repair-", 1, "USA", " 61  5160",
       "plaxel: the undo log in C:\\STATE could not be written: the disk is full; plaxel-db undo "
       "C:\\PAF takes back what the repair changed\n"},
      // The database's own disk: said as the repair's stop.
      {"the database's own record", FileOperation::kWrite, "INDIV2", 3, "USA", " 61  3840",
       "plaxel: the repair stopped at record 4 of INDIV2.DAT: the disk is full; the records before "
       "it are repaired, it and the rest are as they were; plaxel-db undo C:\\PAF takes the repair "
       "back\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    err.str("");
    last_rows.clear();
    FaultyFileSystem files(memory);
    files.fail(c.operation, code::kDiskFull, c.nth, false, c.path_part);
    const int status =
        run_main(terminal_for_a_move(true, kDirectory, c.to_word), files, err, "C:\\STATE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(files.faults_fired(), 1);
    EXPECT_NE(last_rows.find(std::string("UNKNOWN INTERNAL ERROR--Program Terminated\n") +
                             c.numbers + "\n"),
              std::string::npos)
        << last_rows;
    EXPECT_EQ(err.str(), c.said);
  }
}

TEST_F(ProgramMainTest, OutOfMemoryBeforeTheTrapIsUnexpected) {
  // A terminal that runs out of memory at the banner, before any directory.
  class Starved : public WatchedTerminal {
   public:
    using WatchedTerminal::WatchedTerminal;
    std::string read_key(int) override { throw std::bad_alloc(); }
  };
  const int status = run_main(std::make_unique<Starved>(&released, &last_rows), memory, err);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(released);
  EXPECT_EQ(err.str().rfind("plaxel: unexpected error, program ended: ", 0), 0u) << err.str();
  EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << "one line";
}

}  // namespace
}  // namespace plaxel
