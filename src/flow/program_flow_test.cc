#include "flow/program_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/database_fixture.h"
#include "testing/faulty_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

class FlowTest : public ::testing::Test {
 public:
  void run() { run(posix_); }

 protected:
  // A database of a header and two individuals, and header-only companions.
  void make_database() {
    write_file("INDIV2.DAT", std::string(92 * 3, '\x07'));
    write_file("MARR2.DAT", std::string(28 * 2, '\x05'));
    write_file("NAME2.DAT", std::string(21, '\0'));
  }
  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read_file(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string row(int r) const { return trimmed(console_.row(r)); }
  // Every row of the screen, for failure messages.
  std::string screen() const {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += console_.row(r) + "|\n";
    return all;
  }

  void run(FileSystem& files) {
    Session session(console_, files);
    session.state_directory = state_directory_;
    run_program(session);
    directory_after_ = session.db.directory;
    EXPECT_TRUE(keys_.script_done()) << "keys left over\n" << screen();
  }
  ScopedTempDir temp_;
  fs::path dir_ = temp_.path();
  ScriptedBackend keys_;
  ConsoleScreen console_{keys_};
  NativeFileSystem posix_;
  std::string directory_after_;
  std::string state_directory_;  // none: repairs keep no undo log
};

TEST_F(FlowTest, BannerShowsItsRowsAndEscEndsAtOnce) {
  keys_.press(key::kEsc);
  run();
  EXPECT_EQ(console_.row(2).substr(29, 7), "PLAXEL ");
  EXPECT_EQ(console_.row(3).substr(24, 25), "Version 2.3a, 6 Dec 1995 ");
  EXPECT_EQ(trimmed(console_.row(6)).substr(14), "Moves PAF names between place name levels");
  EXPECT_EQ(trimmed(console_.row(7)).substr(16), "with possible name change during move.");
  EXPECT_EQ(trimmed(console_.row(9)).substr(19), "Press any key to continue...");
  EXPECT_EQ(console_.row(4).substr(0, 14), std::string(14, ' '));  // authorship from column 15
  EXPECT_NE(row(4), "");
}

TEST_F(FlowTest, AnyOtherKeyLeadsToTheDirectoryPromptAndEnterThereShowsTheBannerAgain) {
  keys_.press(key::kF1);
  keys_.press(key::kEnter);  // nothing typed, no directory held
  keys_.press(key::kEsc);    // the banner again
  run();
  EXPECT_EQ(row(2).substr(29), "PLAXEL");
}

TEST_F(FlowTest, ValidDirectoryReachesTheMenuWhichIgnoresUnknownKeysAndQuitsOnThree) {
  make_database();
  keys_.press("x");
  keys_.type_line(dir_.string());
  for (const std::string& k : {std::string("4"), std::string("x"), key::kEnter, key::kUp}) {
    keys_.press(k);
  }
  keys_.press("3");
  run();
  EXPECT_EQ(row(2), "            Would you like to:");
  EXPECT_EQ(row(4), "               1> Move names between place levels.");
  EXPECT_EQ(row(5), "               2> Insert missing county names.");
  EXPECT_EQ(row(6), "               3> Quit");
  EXPECT_EQ(row(8), "            Select by number...");
  EXPECT_EQ(row(9), "");
  EXPECT_EQ(console_.cursor_row(), 9);
  EXPECT_EQ(directory_after_, dir_.string() + "\\");
}

TEST_F(FlowTest, TypedDirectoryGetsOneBackslashAndIsOtherwiseKeptAsTyped) {
  struct Case {
    std::string typed, held;
  } cases[] = {{"C:\\PAF", "C:\\PAF\\"},
               {"C:\\PAF\\", "C:\\PAF\\"},
               {"C:", "C:\\"},
               {"A:/PAF", "A:/PAF\\"},
               {" x ", " x \\"}};
  for (const Case& c : cases) {
    keys_.press("k");
    keys_.type_line(c.typed);
    keys_.press("q");  // the recovery: no such database here
    run();
    EXPECT_EQ(directory_after_, c.held) << c.typed;
    EXPECT_EQ(row(5), "PAF data files not found in " + c.held) << screen();
  }
}

TEST_F(FlowTest, MissingDatabaseGivesTheRecoveryWhichResetsAndAsksAgain) {
  std::string missing = (dir_ / "nowhere").string();
  keys_.press("k");
  keys_.type_line(missing);
  keys_.press(key::kEnter);        // any key but Q: ask again
  keys_.type_line(dir_.string());  // exists, but holds no INDIV2.DAT
  keys_.press(key::kDown);         // an extended key also asks again
  keys_.press(key::kEnter);        // the directory was emptied, so: the banner
  keys_.press(key::kEsc);
  run();
  EXPECT_FALSE(fs::exists(dir_ / "INDIV2.DAT"));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(FlowTest, RecoveryScreenStaysAfterQ) {
  keys_.press("k");
  keys_.type_line((dir_ / "nowhere").string());
  keys_.press("Q");
  run();
  EXPECT_EQ(row(3), "Enter drive:/path of PAF Data Files : " + (dir_ / "nowhere").string());
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "PAF data files not found in " + (dir_ / "nowhere").string() + "\\");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "Press <ENTER> to re-enter or <Q> to Quit");
}

TEST_F(FlowTest, CtrlCAtTheDirectoryPromptWritesBreakAndEnds) {
  keys_.press("k");
  keys_.type("C:");
  keys_.press(key::kCtrlC);
  Session session(console_, posix_);
  EXPECT_EQ(run_program(session), 0);
  EXPECT_EQ(row(3), "Enter drive:/path of PAF Data Files : C:*Break*");
}

TEST_F(FlowTest, FailuresOtherThanMissingFilesEndWithTheFatalMessage) {
  make_database();
  struct Case {
    int code;
    const char* numbers;
  } cases[] = {{code::kTooManyFiles, " 67  720"}, {code::kDeviceIo, " 57  720"}};
  for (const Case& c : cases) {
    FaultyFileSystem faulty(posix_);
    faulty.fail(FileOperation::kOpen, c.code, /*nth=*/2);  // the existence test is call 1
    keys_.press("k");
    keys_.type_line(dir_.string());
    run(faulty);
    EXPECT_EQ(row(4), "") << screen();
    EXPECT_EQ(row(5), "UNKNOWN INTERNAL ERROR--Program Terminated");
    EXPECT_EQ(row(6), c.numbers);
  }
}

TEST_F(FlowTest, AnyFailureOfTheExistenceTestGivesTheRecovery) {
  make_database();
  FaultyFileSystem faulty(posix_);
  faulty.fail(FileOperation::kOpen, 71, /*nth=*/1);  // a drive that is not ready
  keys_.press("k");
  keys_.type_line(dir_.string());
  keys_.press("q");
  run(faulty);
  EXPECT_EQ(row(5), "PAF data files not found in " + dir_.string() + "\\") << screen();
}

// Keeps the screen as it stood at each wait for a key.
class ScreensAtWaits : public ScriptedBackend {
 public:
  std::string read_key(int timeout_ms) override {
    if (timeout_ms < 0) {
      std::string text;
      for (const auto& cells : last_frame().cells) {
        std::string row(cells.begin(), cells.end());
        text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
      }
      screens.push_back(text);
    }
    return ScriptedBackend::read_key(timeout_ms);
  }
  std::vector<std::string> screens;
};

TEST_F(FlowTest, ADatabaseHeldByAnotherProgramIsNamedAndLeftAlone) {
  make_database();
  // A directory with a blank is named in quotes, so that it can be typed back.
  const fs::path held_dir = dir_ / "my paf";
  fs::create_directory(held_dir);
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"})
    fs::copy_file(dir_ / name, held_dir / name);
  std::unique_ptr<File> held;
  ASSERT_EQ(posix_.open((held_dir / "INDIV2.DAT").string(), OpenMode::kReadWrite, &held), 0);
  ScreensAtWaits keys;
  keys.press("k");
  keys.type_line(held_dir.string() + "\\");
  keys.press("x");     // at the message
  keys.type_line("");  // the same directory again: still held
  keys.press("x");
  keys.press(key::kCtrlC);  // at the directory prompt
  ConsoleScreen console(keys);
  Session session(console, posix_);
  EXPECT_EQ(run_program(session), 0);
  EXPECT_TRUE(keys.script_done());
  const std::string message = "The database in \"" + held_dir.string() +
                              "\" is in use by another program.\n\nPress any key to continue...\n";
  // Twice the message, each time waiting for a key, and never the fatal end.
  int messages = 0;
  for (const std::string& screen : keys.screens) {
    if (screen.find(message) != std::string::npos) ++messages;
    EXPECT_EQ(screen.find("UNKNOWN INTERNAL ERROR"), std::string::npos) << screen;
  }
  EXPECT_EQ(messages, 2);
  EXPECT_EQ(trimmed(console.row(3)), "Enter drive:/path of PAF Data Files : *Break*");
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"})
    EXPECT_EQ(read_file(std::string("my paf/") + name), read_file(name)) << name;
}

// The user types code page 437 (é is byte 130); the system names files in
// UTF-8. The typed directory reaches the folder of that name.
TEST_F(FlowTest, ADirectoryWithAccentedLettersIsFoundAsTyped) {
  make_database();
  // Named in UTF-8 on every system (a plain string would be the ANSI code
  // page's on Windows).
  const fs::path folder = dir_ / u8"G\u00e9n\u00e9alogie";
  fs::create_directory(folder);
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"})
    fs::copy_file(dir_ / name, folder / name);
  keys_.press("k");
  keys_.type_line(dir_.string() +
                  "/G\x82n\x82"
                  "alogie");
  keys_.press("3");
  run();
  EXPECT_EQ(trimmed(row(2)), "            Would you like to:") << screen();
}

TEST_F(FlowTest, CompletionPromptRunsAgainOnTheSameOrANewDatabase) {
  make_database();
  const std::string before = read_file("INDIV2.DAT");
  keys_.press("k");
  keys_.type_line(dir_.string());
  // A move with no pairs: the pass touches record 2 of each file only.
  keys_.press("1");
  keys_.type_line("2,3");
  keys_.press("n");
  keys_.type_line("END");
  keys_.press(" ");  // past the notice that no undo log is kept
  keys_.press("x");  // any key but Q runs again
  keys_.press("z");  // ignored at New or Same
  keys_.press("S");  // same database: straight to the menu
  keys_.press("1");
  keys_.type_line("3,3");
  keys_.press("N");
  keys_.type_line("END");
  keys_.press(" ");
  keys_.press(key::kEnter);  // run again
  keys_.press("n");          // new database...
  keys_.press(key::kEnter);  // ...and Enter keeps the directory
  keys_.press("3");
  run();
  EXPECT_EQ(row(8), "            Select by number...") << screen();
  EXPECT_EQ(read_file("INDIV2.DAT"), before);
}

TEST_F(FlowTest, CompletionPromptTextsAndQuit) {
  make_database();
  keys_.press("k");
  keys_.type_line(dir_.string());
  keys_.press("1");
  keys_.type_line("1,2");
  keys_.press("N");
  keys_.type_line("END");
  keys_.press(" ");  // past the notice that no undo log is kept
  keys_.press("q");
  run();
  // An empty request visits only the first data record of each file.
  EXPECT_EQ(row(8), std::string(23, ' ') + "Checking/Modifying RIN#  1") << screen();
  EXPECT_EQ(row(10), std::string(22, ' ') + "Checking/Modifying MRIN#  1");
  EXPECT_EQ(row(11), "");
  EXPECT_EQ(row(12), "              All Done.  Do you want to <R>un again or <Q>uit ?");
}

// Keys typed while the pass runs do not answer the completion prompt: it
// waits for one typed once it shows. A Ctrl+C among them still ends the
// program as SIGINT does.
TEST_F(FlowTest, TheCompletionPromptTakesNoKeyTypedBeforeItShows) {
  make_database();
  ScopedTempDir state;
  state_directory_ = state.path();  // a log is kept: nothing waits before the pass
  keys_.press("k");
  keys_.type_line(dir_.string());
  keys_.press("1");
  keys_.type_line("2,3");
  keys_.press("n");
  keys_.type_line("END");
  keys_.type_ahead("q");  // during the pass
  keys_.press("r");       // once the prompt shows: run again
  keys_.press("s");
  keys_.press("3");
  run();
  EXPECT_EQ(row(8), "            Select by number...") << screen();

  ScriptedBackend keys;
  keys.press("k");
  keys.type_line(dir_.string());
  keys.press("1");
  keys.type_line("2,3");
  keys.press("n");
  keys.type_line("END");
  keys.press_ahead(key::kCtrlC);
  keys.press("q");
  ConsoleScreen console(keys);
  Session session(console, posix_);
  session.state_directory = state.path();
  EXPECT_EQ(run_program(session), 128 + SIGINT);
  EXPECT_FALSE(keys.script_done()) << "ended before the prompt took a key";
  EXPECT_EQ(trimmed(console.row(10)), std::string(22, ' ') + "Checking/Modifying MRIN#  1");
  EXPECT_EQ(trimmed(console.row(12)), "") << "no prompt after the end";
}

// The county query takes its answers from keys typed ahead, as ever; what is
// left of them does not answer the completion prompt.
TEST_F(FlowTest, KeysTypedAheadAnswerTheCountyQueryButNotTheCompletionPrompt) {
  DatabaseFixture db;
  const unsigned boston = db.add_word("Boston");
  const unsigned massachusetts = db.add_word("Massachusetts");
  const unsigned norfolk = db.add_word("Norfolk");
  const unsigned suffolk = db.add_word("Suffolk");
  db.set_links(boston, 0, massachusetts);
  db.set_links(massachusetts, 0, norfolk);
  db.set_links(norfolk, 0, suffolk);
  db.add_individual({boston, norfolk, massachusetts, 0});
  db.write_to(temp_);
  ScopedTempDir state;
  state_directory_ = state.path();
  keys_.press("k");
  keys_.type_line(dir_.string());
  keys_.press("2");
  keys_.type_line("Boston");
  keys_.type_line("Suffolk");
  keys_.type_line("Massachusetts");
  keys_.press("2");       // the county's level
  keys_.press("3");       // query
  keys_.type_ahead("y");  // the answer, typed before the question shows
  keys_.type_ahead("q");
  keys_.press("r");
  keys_.press("s");
  keys_.press("3");
  run();
  const std::string individuals = read_file(kIndividualFileName);
  const std::size_t county = kIndividualLength + level_position(kBirthPlace, 2) - 1;
  EXPECT_EQ(static_cast<unsigned char>(individuals[county]), suffolk) << "replaced as answered";
}

// Where no undo log can be kept the screen says why, below the dialogue's
// rows, and waits for a key before anything is written.
TEST_F(FlowTest, WithoutAnUndoLogTheScreenSaysWhyAndWaitsBeforeTheRepair) {
  make_database();
  // Its reason ends a row; the rest is a row of its own.
  const std::string ends =
      ".\nThis repair runs without one, so plaxel-db undo cannot take it back.\n\n"
      "Press any key to continue...\n";
  ScopedTempDir state;
  // A file where the folder would be, named in UTF-8 (é), with a blank.
  const fs::path blocked = state.path() / fs::path(u8"blocked \u00e9");
  std::ofstream(blocked) << "not a folder";
  struct Case {
    std::string state;
    std::string starts;  // the notice from the row above it, rows joined by blanks
  } cases[] = {
      {"", " 1 : END  No undo log can be kept: no state folder: set PLAXEL_STATE_DIR or HOME."},
      // The é as the code page shows it.
      {reinterpret_cast<const char*>(blocked.u8string().c_str()),
       " 1 : END  No undo log can be kept: " + state.path() +
           std::string(1, fs::path::preferred_separator) + "blocked \x82: cannot be made: "},
      {state.path(), ""},  // a log is kept: no notice, no wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ScreensAtWaits keys;
    keys.press("k");
    keys.type_line(dir_.string());
    keys.press("1");
    keys.type_line("2,3");
    keys.press("n");
    keys.type_line("END");
    if (!c.starts.empty()) keys.press(" ");
    keys.press("q");
    ConsoleScreen console(keys);
    Session session(console, posix_);
    session.state_directory = c.state;
    EXPECT_EQ(run_program(session), 0);
    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(trimmed(console.row(12)),
              "              All Done.  Do you want to <R>un again or <Q>uit ?");
    // The screen at the wait before the completion prompt's.
    ASSERT_GE(keys.screens.size(), 2u);
    const std::string& screen = keys.screens[keys.screens.size() - 2];
    std::string joined;
    for (char ch : screen) joined += ch == '\n' ? ' ' : ch;
    if (c.starts.empty()) {
      EXPECT_EQ(screen.find("Press any key"), std::string::npos) << screen;
      continue;
    }
    const std::size_t at = joined.find(c.starts);
    ASSERT_NE(at, std::string::npos) << screen;
    EXPECT_NE(screen.find(ends, at), std::string::npos) << screen;
  }
}

// Notes how deep the stack is each time the program asks for a key.
class StackDepthBackend : public ScriptedBackend {
 public:
  std::string read_key(int timeout_ms) override {
    char here = 0;
    const auto at = reinterpret_cast<std::uintptr_t>(&here);
    deepest_ = std::min(deepest_, at);
    shallowest_ = std::max(shallowest_, at);
    return ScriptedBackend::read_key(timeout_ms);
  }
  std::uintptr_t spread() const { return shallowest_ - deepest_; }

 private:
  std::uintptr_t deepest_ = UINTPTR_MAX;
  std::uintptr_t shallowest_ = 0;
};

// The flow is a loop over states: many runs in a row must not deepen the
// stack. A flow whose steps called each other would be a thousand runs
// deeper at the last key than at the first.
TEST_F(FlowTest, AThousandRunsInARowKeepTheStackFlat) {
  make_database();
  StackDepthBackend keys;
  keys.press("k");
  keys.type_line(dir_.string());
  for (int i = 0; i < 1000; ++i) {
    keys.press("1");
    keys.type_line("2,3");
    keys.press("n");
    keys.type_line("END");
    keys.press(" ");  // past the notice that no undo log is kept
    keys.press("r");
    keys.press("s");
  }
  keys.press("3");
  ConsoleScreen console(keys);
  Session session(console, posix_);
  EXPECT_EQ(run_program(session), 0);
  EXPECT_TRUE(keys.script_done());
  // The deepest and the shallowest wait of one run lie a few kilobytes
  // apart; a thousand runs nested would be far more.
  EXPECT_LT(keys.spread(), 64u * 1024u);
}

}  // namespace
}  // namespace plaxel
