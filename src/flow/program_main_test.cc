#include "flow/program_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "testing/database_fixture.h"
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
    set_callback([left = nth, thrower](const IoEvent& e) mutable {
      if ((e.kind == IoKind::kWrite || e.kind == IoKind::kOverwrite) && --left == 0) thrower();
    });
  }
};

class ProgramMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseFixture db;
    const unsigned usa = db.add_word("USA");
    for (int i = 0; i < 5; ++i) db.add_individual({1, 0, usa, 0});
    db.add_marriage({0, 0, usa, 0});
    const std::string dir = std::string(kDirectory) + "\\";
    memory.set_contents(dir + kIndividualFileName, db.individuals_bytes());
    memory.set_contents(dir + kMarriageFileName, db.marriages_bytes());
    memory.set_contents(dir + kNameFileName, db.names_bytes());
  }

  // A terminal with the keys of a move of USA from level 3 to level 4.
  std::unique_ptr<WatchedTerminal> terminal_for_a_move() {
    auto terminal = std::make_unique<WatchedTerminal>(&released, &last_rows);
    terminal->press(" ");
    terminal->type_line(kDirectory);
    terminal->press("1");
    terminal->type_line("3,4");
    terminal->press("n");
    terminal->type_line("USA,USA");
    terminal->type_line("END");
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
  EXPECT_EQ(err.str(), "");
}

TEST_F(ProgramMainTest, AnUnexpectedExceptionEndsWithOneLineAfterTheTerminalIsLetGo) {
  ThrowingFileSystem files(memory, 3, [] { throw std::logic_error("no such state"); });
  const int status = run_main(terminal_for_a_move(), files, err);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(released);
  EXPECT_EQ(err.str(), "plaxel: unexpected error, program ended: no such state\n");
}

TEST_F(ProgramMainTest, ASignalInAPassIsReportedWithTheRecordItReached) {
  // As a termination signal would arrive while record 4 is being written.
  ThrowingFileSystem files(memory, 3, [] { throw Failure::end_request(15); });
  const int status = run_main(terminal_for_a_move(), files, err);
  EXPECT_EQ(status, 128 + 15);
  EXPECT_TRUE(released);
  EXPECT_EQ(err.str(),
            "plaxel: the repair was interrupted at record 4 of INDIV2.DAT; the records before it "
            "are repaired, it and the rest are as they were\n");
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
