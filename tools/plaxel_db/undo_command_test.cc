#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "flow/program_flow.h"
#include "flow/request_line.h"
#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"
#include "testing/typed_requests.h"
#include "tools/plaxel_db/database_tool.h"
#include "tools/plaxel_sample/sample_database.h"
#include "undo/repair_history.h"
#include "undo/repair_log.h"
#include "undo/repair_undo.h"
#include "undo/undo_folder.h"
#include "undo/undo_log.h"
#include "undo/undo_log_format.h"

namespace plaxel {
namespace {

using namespace reliability;
using Files = std::array<std::string, 3>;
using Typing = std::function<void(ScriptedBackend&)>;

constexpr const char* kNames[3] = {kIndividualFileName, kMarriageFileName, kNameFileName};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// A request typed from the main menu on, and what it does on the sample.
struct Request {
  const char* name;
  Typing type;
};

// Requests that change the sample's places, some adding a word; several
// touch the same places, so that a later one works on what an earlier one
// left.
const Request kRequests[] = {
    {"move USA to level 4",
     [](ScriptedBackend& k) {
       type_move(k, 3, 4, {{"USA", "USA"}});
     }},
    {"move USA to level 4 as a new word",
     [](ScriptedBackend& k) {
       type_move(k, 3, 4, {{"USA", "United States"}});
     }},
    {"move it back",
     [](ScriptedBackend& k) {
       type_move(k, 4, 3, {{"USA", "USA"}});
     }},
    {"rename a misspelling",
     [](ScriptedBackend& k) {
       type_move(k, 2, 2, {{"Berkshsire", "Berkshire"}});
     }},
    {"rename Boston to a new word",
     [](ScriptedBackend& k) {
       type_move(k, 1, 1, {{"Boston", "Boston City"}});
     }},
    {"county, bypass",
     [](ScriptedBackend& k) { type_county(k, "Boston", "Suffolk", "Massachusetts", 2, 1); }},
    {"county as a new word, overwrite",
     [](ScriptedBackend& k) { type_county(k, "Boston", "Suffolk Co.", "Massachusetts", 2, 2); }},
    {"county at level 3",
     [](ScriptedBackend& k) { type_county(k, "Windsor", "Berkshire", "England", 3, 1); }},
};

// Runs one repair through the dialogue, from the banner to Q at the
// completion prompt, keeping its log under `state`; returns the screen.
std::string run_dialogue(FileSystem& fs, const std::string& directory, const std::string& state,
                         const Typing& type) {
  ScriptedBackend keys;
  ConsoleScreen console(keys);
  type_start(keys, directory);
  type(keys);
  keys.press("q");
  Session session(console, fs);
  session.state_directory = state;
  run_program(session);
  return screen_text(console);
}

Outcome tool(FileSystem& fs, const std::string& state, std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = run_database_tool(args, fs, out, err, state);
  return {status, out.str(), err.str()};
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_sample_database(posix, db.path());
    original = files();
  }

  Files files() const {
    Files bytes;
    for (std::size_t f = 0; f < 3; ++f) bytes[f] = db.read(kNames[f]);
    return bytes;
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(db.path()))
      names.insert(e.path().filename().string());
    return names;
  }
  std::string repair(const Typing& type) {
    return run_dialogue(posix, db.data_directory(), state.path(), type);
  }
  Outcome undo(bool dry_run = false) {
    std::vector<std::string> args = {"undo", db.path()};
    if (dry_run) args.push_back("--dry-run");
    return tool(posix, state.path(), args);
  }
  Outcome history() { return tool(posix, state.path(), {"history", db.path()}); }

  ScopedTempDir db, state;
  NativeFileSystem posix;
  Files original;
  const std::set<std::string> kThreeFiles = {kIndividualFileName, kMarriageFileName, kNameFileName};
};

// Repairs one after the other, then undone newest first: each undo gives the
// files back as they were before the repair it takes back.
TEST_F(UndoTest, RandomRepairsUndoneInTurnGiveBackEveryEarlierStateByteForByte) {
  constexpr std::uint32_t kSeed = 20240611;
  constexpr int kSequences = 8;
  std::mt19937 random(kSeed);
  for (int sequence = 1; sequence <= kSequences; ++sequence) {
    db.write(kIndividualFileName, original[0]);
    db.write(kMarriageFileName, original[1]);
    db.write(kNameFileName, original[2]);
    const int n = std::uniform_int_distribution<int>(1, 5)(random);
    const int k = std::uniform_int_distribution<int>(1, n)(random);
    std::vector<Files> states = {original};
    std::string done;
    for (int i = 0; i < n; ++i) {
      const Request& r = kRequests[std::uniform_int_distribution<std::size_t>(
          0, std::size(kRequests) - 1)(random)];
      done += std::string(i ? ", " : "") + r.name;
      const std::string screen = repair(r.type);
      ASSERT_TRUE(
          shows_row(screen, "              All Done.  Do you want to <R>un again or <Q>uit ?"))
          << done << "\n"
          << screen;
      ASSERT_EQ(entries(), kThreeFiles) << done;
      // A repair that changes nothing leaves no entry to undo.
      if (files() != states.back()) states.push_back(files());
    }
    const int made = static_cast<int>(states.size()) - 1;
    const std::string where =
        "sequence " + std::to_string(sequence) + " (seed " + std::to_string(kSeed) + "): " + done;
    // k of them first, then the rest.
    for (int undone = 1; undone <= made; ++undone) {
      const Outcome outcome = undo();
      ASSERT_EQ(outcome.status, 0) << where << ", undo " << undone << ": " << outcome.err;
      ASSERT_TRUE(files() == states[static_cast<std::size_t>(made - undone)])
          << where << ": after " << undone << " undos the files are not as after the first "
          << made - undone << " repairs that changed them";
      ASSERT_EQ(entries(), kThreeFiles) << where;
      if (undone == k && k < made) {
        // A repair after a partial undo is undone first, and the rest still
        // follow.
        const Files before_extra = files();
        repair(kRequests[0].type);
        if (files() != before_extra) {
          ASSERT_EQ(undo().status, 0) << where;
          ASSERT_TRUE(files() == before_extra) << where;
        }
      }
    }
    ASSERT_TRUE(files() == original) << where;
    const Outcome nothing = undo();
    EXPECT_EQ(nothing.status, 1) << where;
    EXPECT_NE(nothing.err.find("nothing to undo"), std::string::npos) << nothing.err;
  }
}

TEST_F(UndoTest, HistoryListsNewestFirstWithWhatEachChangedAndItsState) {
  EXPECT_EQ(history().out, "No repairs are recorded for " + db.path() + ".\n");
  repair(kRequests[1].type);  // USA to level 4 as a new word
  repair(kRequests[5].type);  // county, bypass
  ASSERT_EQ(undo().status, 0);
  repair(kRequests[3].type);  // a rename
  const Outcome listed = history();
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  ASSERT_EQ(rows.size(), 3u) << listed.out;
  for (const auto& row : rows) ASSERT_EQ(row.size(), 7u) << listed.out;
  EXPECT_EQ(rows[0][0], "3");
  EXPECT_EQ(rows[0][2], "plaxel");
  EXPECT_EQ(rows[0][3], "move 2,2 Berkshsire,Berkshire");
  EXPECT_EQ(rows[0][4], "INDIV2.DAT 3, MARR2.DAT 1");
  EXPECT_EQ(rows[0][5], "no words added");
  EXPECT_EQ(rows[0][6], "complete");
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][3], "county Boston Suffolk Massachusetts --level 2 --policy bypass");
  EXPECT_EQ(rows[1][6], "undone");
  EXPECT_EQ(rows[2][0], "1");
  EXPECT_EQ(rows[2][3], "move 3,4 \"USA,United States\"");
  // The new word's record, its parent's link and the header.
  EXPECT_EQ(rows[2][5], "1 word added");
  EXPECT_NE(rows[2][4].find("NAME2.DAT 2"), std::string::npos) << rows[2][4];
  EXPECT_EQ(rows[2][6], "complete");
  EXPECT_EQ(rows[2][1].size(), std::string("2024-06-11 14:03").size());
}

// A repair that has not ended is running while its program holds the log:
// history says so, never "interrupted", and undo does not touch it.
TEST_F(UndoTest, ARepairInProgressIsRunningUntilItEnds) {
  Database db_in_repair(posix);
  db_in_repair.directory = db.data_directory();
  db_in_repair.open_file1(kIndividualFileName, kIndividualLength, 1);
  {
    RepairLog log(db_in_repair, state.path(), "plaxel", "move 3,4 USA,USA");
    ASSERT_TRUE(log.started()) << log.problem().text;
    db_in_repair.file1.get(5, 1);
    db_in_repair.file1.write_bytes(kBirthPlace, "x", 1);
    db_in_repair.file1.put(5, 1);
    const Outcome listed = history();
    EXPECT_NE(listed.out.find("\trunning\n"), std::string::npos) << listed.out;
    db_in_repair.close_files(1);
    const Outcome refused = undo();
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("it is still running"), std::string::npos) << refused.err;
    log.complete();
  }
  EXPECT_NE(history().out.find("\tcomplete\n"), std::string::npos) << history().out;
  EXPECT_EQ(undo().status, 0);
  EXPECT_TRUE(files() == original);
}

// A log is its database's own: one of another database, in this one's
// folder, stops the undo there with nothing written.
TEST_F(UndoTest, ALogOfAnotherDatabaseIsNamedAndStopsTheUndo) {
  ScopedTempDir other;
  write_sample_database(posix, other.path());
  run_dialogue(posix, other.data_directory(), state.path(), kRequests[0].type);
  repair(kRequests[3].type);
  const Files repaired = files();
  UndoFolder mine, theirs;
  ASSERT_EQ(find_undo_folder(posix, state.path(), db.path(), false, &mine).code, 0);
  ASSERT_EQ(find_undo_folder(posix, state.path(), other.path(), false, &theirs).code, 0);
  std::filesystem::copy_file(undo_log_path(theirs, 1), undo_log_path(mine, 2));
  const Outcome listed = history();
  EXPECT_NE(listed.out.find("\tanother database's (" + theirs.database + ")\n"), std::string::npos)
      << listed.out;
  const Outcome refused = undo();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("belongs to the database in " + theirs.database), std::string::npos)
      << refused.err;
  EXPECT_TRUE(files() == repaired);
  // The next repair is numbered past it.
  repair(kRequests[0].type);
  EXPECT_EQ(history().out.substr(0, 2), "3\t");
}

// A log of the first version, without the slot and with each record's old
// bytes whole, as the repairs of an earlier plaxel left it: still undone,
// with its marks appended.
TEST_F(UndoTest, ALogOfTheFirstVersionIsUndoneAndMarkedAtItsEnd) {
  repair(kRequests[1].type);  // USA to level 4 as a new word: records and a word
  const Files repaired = files();
  std::vector<RecordedRepair> repairs;
  ASSERT_EQ(read_recorded_repairs(posix, state.path(), db.path(), &repairs).code, 0);
  ASSERT_EQ(repairs.size(), 1u);
  const UndoLogContents now = repairs[0].log;
  ASSERT_TRUE(now.complete);

  auto put = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  };
  auto framed = [&](const std::string& payload) {
    std::string item;
    put(item, payload.size(), 4);
    put(item,
        undo_crc32(
            std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())),
        4);
    return item + payload;
  };
  std::string header = "H";
  put(header, kUndoLogFirstVersion, 1);
  put(header, static_cast<std::uint64_t>(now.header.time), 8);
  for (const std::string* text : {&now.header.database, &now.header.program, &now.header.request}) {
    put(header, text->size(), 2);
    header += *text;
  }
  std::string v1 = framed(header);
  // The writes replayed over the original files give each its old bytes;
  // the new ones go in as one run over all of the record.
  Files replay = original;
  for (const LoggedWrite& w : now.writes) {
    const std::size_t f = static_cast<std::size_t>(
        std::find(std::begin(kNames), std::end(kNames), w.file) - std::begin(kNames));
    ASSERT_LT(f, 3u) << w.file;
    std::string& bytes = replay[f];
    const auto at = static_cast<std::size_t>(w.offset());
    const std::string before = at < bytes.size() ? bytes.substr(at, w.length) : "";
    const std::string after = w.written_over(before);
    std::string item = "W";
    put(item, f + 1, 1);
    put(item, static_cast<std::uint64_t>(w.record), 4);
    put(item, w.length, 2);
    put(item, before.size(), 2);
    if (before.size() < w.length) put(item, bytes.size(), 8);
    item += before;
    put(item, 1, 1);
    put(item, 0, 2);
    put(item, w.length, 2);
    item += after;
    v1 += framed(item);
    if (bytes.size() < at + w.length) bytes.resize(at + w.length);
    bytes.replace(at, w.length, after);
  }
  ASSERT_TRUE(replay == repaired);
  v1 += framed("C");
  state.write(repairs[0].path.substr(state.path().size() + 1), v1);

  const Outcome undone = undo();
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_TRUE(files() == original);
  ASSERT_EQ(read_recorded_repairs(posix, state.path(), db.path(), &repairs).code, 0);
  const UndoLogContents marked = repairs[0].log;
  EXPECT_FALSE(marked.damaged);
  EXPECT_EQ(marked.version, kUndoLogFirstVersion);
  EXPECT_TRUE(marked.undo_begun && marked.undone);
  EXPECT_EQ(marked.undo_writes, static_cast<long>(now.writes.size()));
  std::string begun = "B";
  put(begun, now.writes.size(), 4);
  EXPECT_EQ(state.read(repairs[0].path.substr(state.path().size() + 1)),
            v1 + framed(begun) + framed("U"));
}

// plaxel-db's repairs are recorded as the dialogue's are: one entry for a
// move however many pairs it has, one for each line of a list, and none for
// a dry run. Undone in turn with the dialogue's, each gives back the files as
// they were before it.
// A command is one entry, and a list is one too, its lines beneath it; each
// undo takes one entry back whole.
TEST_F(UndoTest, CommandLineRepairsAreRecordedOneEntryPerCommandOrListAndUndoneInTurn) {
  std::vector<Files> states = {original};
  repair(kRequests[1].type);
  states.push_back(files());
  std::vector<std::string> move = {"move", db.path(), "3,4"};
  for (int i = 0; i < 25; ++i) {
    // Some words to move are there, most are not (their pairs are dropped).
    move.push_back(i % 5 == 0 ? "England,England" : "Nowhere" + std::to_string(i) + ",X");
  }
  Outcome moved = tool(posix, state.path(), move);
  ASSERT_EQ(moved.status, 0) << moved.err;
  states.push_back(files());
  ASSERT_EQ(
      tool(posix, state.path(), {"move", db.path(), "2,2", "Berkshsire,Berkshire", "--dry-run"})
          .status,
      0);
  ASSERT_TRUE(files() == states.back());
  state.write("list.txt",
              "county Boston Suffolk Massachusetts --level 2\n"
              "# a comment, no entry\n"
              "move 2,2 Berkshsire,Berkshire\n"
              "move 1,1 \"Boston,Boston Town\"\n");
  Outcome applied = tool(posix, state.path(), {"apply", db.path(), state.file("list.txt")});
  ASSERT_EQ(applied.status, 0) << applied.err;
  states.push_back(files());

  const std::string listed = history().out;
  std::vector<std::string> requests;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() == 4 && fields[0].empty()) {
      requests.push_back("    " + fields[3]);  // a line of the list
      continue;
    }
    ASSERT_EQ(fields.size(), 7u) << line;
    EXPECT_EQ(fields[6], "complete") << line;
    requests.push_back(fields[2] + ": " + fields[3]);
  }
  std::string long_move = "plaxel-db: move 3,4";
  for (std::size_t i = 3; i < move.size(); ++i) long_move += " " + move[i];
  const std::vector<std::string> expected = {
      "plaxel-db: apply " + quoted_word(state.file("list.txt")),
      "      county Boston Suffolk Massachusetts --level 2 --policy bypass",
      "      move 2,2 Berkshsire,Berkshire",
      "      move 1,1 \"Boston,Boston Town\"",
      long_move,
      "plaxel: move 3,4 \"USA,United States\""};
  EXPECT_EQ(requests, expected) << listed;

  // The whole list comes off at once, then the move, then the dialogue's
  // repair.
  for (int undone = 1; undone <= 3; ++undone) {
    const Outcome outcome = undo();
    ASSERT_EQ(outcome.status, 0) << "undo " << undone << ": " << outcome.err;
    ASSERT_TRUE(files() == states[static_cast<std::size_t>(3 - undone)]) << "undo " << undone;
  }
  EXPECT_TRUE(files() == original);
  EXPECT_EQ(entries(), kThreeFiles);
}

// A list that stops at a refused line is one repair of the lines before
// it, complete, and one undo takes those back.
TEST_F(UndoTest, AListStoppedPartWayIsOneRepairOfTheLinesDone) {
  state.write("list.txt",
              "move 3,4 USA,USA\n"
              "move 2,2 Berkshsire,Berkshire\n"
              "county Atlantis Suffolk Massachusetts --level 2\n"
              "move 1,1 \"Boston,Boston Town\"\n");
  const Outcome applied = tool(posix, state.path(), {"apply", db.path(), state.file("list.txt")});
  EXPECT_EQ(applied.status, 1) << applied.err;
  EXPECT_NE(applied.err.find("the lines before line 3 are done"), std::string::npos) << applied.err;
  const std::string listed = history().out;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;
  EXPECT_NE(
      listed.find("\tcomplete\n\t\t\t  move 3,4 USA,USA\n\t\t\t  move 2,2 Berkshsire,Berkshire\n"),
      std::string::npos)
      << listed;
  const Outcome undone = undo();
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_TRUE(files() == original);
  EXPECT_EQ(undo().status, 1);
}

// Where no log can be kept, a repair from the command line is refused before
// it writes anything, unless it is told to go without one.
TEST_F(UndoTest, ACommandLineRepairWithoutAStateFolderIsRefusedUnlessNoUndo) {
  state.write("blocked", "a file where the state folder would be");
  const std::string blocked = state.file("blocked");
  const std::vector<std::string> move = {"move", db.path(), "3,4", "USA,United States"};
  const Outcome refused = tool(posix, blocked, move);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("no undo log can be kept for this repair"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("Give --no-undo to repair without one."), std::string::npos);
  EXPECT_TRUE(files() == original);
  std::vector<std::string> without = move;
  without.push_back("--no-undo");
  const Outcome done = tool(posix, blocked, without);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_NE(files(), original);
  EXPECT_EQ(tool(posix, blocked, {"history", db.path()}).out,
            "No repairs are recorded for " + db.path() + ".\n");
  state.write("list.txt", "move 2,2 Berkshsire,Berkshire --no-undo\n");
  const Outcome in_a_line = tool(posix, state.path(), {"apply", db.path(), state.file("list.txt")});
  EXPECT_EQ(in_a_line.status, 2);
  EXPECT_NE(in_a_line.err.find("--no-undo belongs to apply, not to a line"), std::string::npos)
      << in_a_line.err;
}

// As PAF would, by hand: a record the repair wrote, a place that names its
// new word, a word added after it. Each is named, and nothing changes.
TEST_F(UndoTest, ADatabaseChangedSinceTheRepairIsRefusedNamingWhatDiffers) {
  repair(kRequests[1].type);  // adds "United States" as the last word
  const Files repaired = files();
  const long new_word = static_cast<long>(repaired[2].size() / kNameLength) - 1;
  std::string names_of_changed;
  long first_changed = 0;
  for (long r = 2; first_changed == 0; ++r) {
    const std::size_t at = static_cast<std::size_t>(r - 1) * kIndividualLength;
    if (original[0].compare(at, kIndividualLength, repaired[0], at, kIndividualLength) != 0)
      first_changed = r;
  }
  long untouched = 2;
  while (original[0].compare(static_cast<std::size_t>(untouched - 1) * kIndividualLength,
                             kIndividualLength, repaired[0],
                             static_cast<std::size_t>(untouched - 1) * kIndividualLength,
                             kIndividualLength) != 0)
    ++untouched;

  auto with_byte = [](std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
  };
  auto with_number = [](std::string bytes, std::size_t at, long value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  struct Case {
    const char* name;
    std::size_t file;
    std::string bytes;
    std::string named;
  } cases[] = {
      {"a byte of a record the repair wrote", 0,
       with_byte(repaired[0], static_cast<std::size_t>(first_changed - 1) * kIndividualLength + 70,
                 'x'),
       "INDIV2.DAT record " + std::to_string(first_changed) + " (RIN " +
           std::to_string(first_changed - 1) + ") is not as the repair left it"},
      {"a place the repair left alone now names its word", 0,
       with_number(repaired[0],
                   static_cast<std::size_t>(untouched - 1) * kIndividualLength +
                       level_position(kBurialPlace, 4) - 1,
                   new_word),
       "INDIV2.DAT record " + std::to_string(untouched) + " (RIN " + std::to_string(untouched - 1) +
           ") BURI names word " + std::to_string(new_word) + ", which the repair added"},
      {"a word added after it", 2, repaired[2] + std::string(kNameLength, 'w'),
       "NAME2.DAT has records after those the repair added (from NAME2.DAT record " +
           std::to_string(new_word + 2) + " (name number " + std::to_string(new_word + 1) +
           ") on)"},
      {"the new word's record", 2,
       with_byte(repaired[2], static_cast<std::size_t>(new_word) * kNameLength + 3, 'Z'),
       "NAME2.DAT record " + std::to_string(new_word + 1) + " (name number " +
           std::to_string(new_word) + ") is not as the repair left it"},
  };
  for (const Case& c : cases) {
    db.write(kNames[c.file], c.bytes);
    Files edited = files();
    const Outcome refused = undo();
    EXPECT_EQ(refused.status, 1) << c.name;
    EXPECT_NE(refused.err.find(c.named), std::string::npos) << c.name << ": " << refused.err;
    EXPECT_NE(refused.err.find("Nothing was changed."), std::string::npos) << refused.err;
    EXPECT_TRUE(files() == edited) << c.name;
    EXPECT_NE(history().out.find("\tcomplete\n"), std::string::npos) << c.name;
    db.write(kNames[c.file], repaired[c.file]);
  }
  ASSERT_EQ(undo().status, 0);
  EXPECT_TRUE(files() == original);
}

TEST_F(UndoTest, ADryRunShowsThePlacesAsDiffDoesAndTouchesNothing) {
  repair(kRequests[1].type);
  const Files repaired = files();
  auto times = [&] {
    std::vector<std::filesystem::file_time_type> t;
    for (const char* name : kNames) t.push_back(std::filesystem::last_write_time(db.file(name)));
    for (const auto& e : std::filesystem::recursive_directory_iterator(state.path()))
      t.push_back(std::filesystem::last_write_time(e.path()));
    return t;
  };
  const auto before = times();
  const Outcome shown = undo(true);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(files() == repaired);
  EXPECT_EQ(times(), before);
  EXPECT_EQ(shown.out.rfind("Undoing repair 1 ", 0), 0u) << shown.out;
  EXPECT_NE(shown.out.find("\nI 4 DEAT  Barnstable, Massachusetts, , United States -> "
                           "Barnstable, Massachusetts, USA  [40 34 0 116 -> 40 34 62 0]\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("\nWords removed from NAME2.DAT: 1\n  116 \"United States\"\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("; 57 in all\n"), std::string::npos) << shown.out;
  // What it shows is what the undo then does.
  ASSERT_EQ(undo().status, 0);
  EXPECT_TRUE(files() == original);
}

TEST_F(UndoTest, TheDatabaseInUseIsRefusedAndNothingIsWritten) {
  repair(kRequests[0].type);
  const Files repaired = files();
  std::unique_ptr<File> held;
  ASSERT_EQ(posix.open(db.file(kIndividualFileName), OpenMode::kReadWrite, &held), 0);
  const Outcome refused = undo();
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "plaxel-db: the database in " + db.path() + " is in use by another program\n");
  EXPECT_TRUE(files() == repaired);
  held.reset();
  EXPECT_NE(history().out.find("\tcomplete\n"), std::string::npos);
  EXPECT_EQ(undo().status, 0);
}

// A missing MARR2.DAT is created by the repair, as the dialogue always
// created it, and removed again by its undo; nothing else ever appears in
// the directory. Without NAME2.DAT no word is found, nothing is written and
// there is nothing to undo.
TEST_F(UndoTest, AFileTheRepairCreatedGoesAgainWithItsUndo) {
  std::filesystem::remove(db.file(kMarriageFileName));
  repair(kRequests[0].type);
  EXPECT_EQ(entries(), kThreeFiles);
  EXPECT_EQ(db.read(kMarriageFileName), "");
  const Outcome shown = undo(true);
  EXPECT_NE(shown.out.find("MARR2.DAT, which the repair created, would be removed\n"),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(entries(), kThreeFiles);
  const Outcome undone = undo();
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_NE(undone.out.find("; MARR2.DAT removed."), std::string::npos) << undone.out;
  EXPECT_EQ(entries(), (std::set<std::string>{kIndividualFileName, kNameFileName}));
  EXPECT_EQ(db.read(kIndividualFileName), original[0]);
  EXPECT_EQ(db.read(kNameFileName), original[2]);

  // A file that was there before the repair stays, even when it is empty.
  for (std::size_t f = 0; f < 3; ++f) db.write(kNames[f], original[f]);
  db.write(kMarriageFileName, "");
  repair(kRequests[0].type);
  EXPECT_EQ(undo().status, 0);
  EXPECT_EQ(entries(), kThreeFiles);

  for (std::size_t f = 0; f < 3; ++f) db.write(kNames[f], original[f]);
  std::filesystem::remove(db.file(kNameFileName));
  // Without NAME2.DAT no USA is found: a key after its row.
  repair([&](ScriptedBackend& k) {
    kRequests[0].type(k);
    k.press(" ");
  });
  EXPECT_EQ(entries(), kThreeFiles);
  EXPECT_EQ(db.read(kIndividualFileName), original[0]);
  EXPECT_EQ(undo().status, 1);
}

// Where no log can be kept the repair runs as it always did, and history
// has no entry for it.
TEST_F(UndoTest, WithoutAStateFolderTheRepairRunsAndLeavesNoEntry) {
  state.write("blocked", "a file where the state folder would be");
  // A key after the notice that no log can be kept.
  const auto past_notice = [](const Typing& type) {
    return [type](ScriptedBackend& k) {
      type(k);
      k.press(" ");
    };
  };
  const std::string screen = run_dialogue(posix, db.data_directory(), state.file("blocked"),
                                          past_notice(kRequests[0].type));
  EXPECT_TRUE(shows_row(screen, "              All Done.  Do you want to <R>un again or <Q>uit ?"))
      << screen;
  EXPECT_NE(files(), original);
  EXPECT_EQ(tool(posix, state.file("blocked"), {"history", db.path()}).out,
            "No repairs are recorded for " + db.path() + ".\n");
  run_dialogue(posix, db.data_directory(), "", past_notice(kRequests[3].type));
  EXPECT_EQ(history().out, "No repairs are recorded for " + db.path() + ".\n");
  for (const char* command : {"history", "undo"}) {
    const Outcome nowhere = tool(posix, "", {command, db.path()});
    EXPECT_EQ(nowhere.status, 2) << command;
    EXPECT_EQ(nowhere.err, "plaxel-db: cannot read the repairs recorded for " + db.path() +
                               ": no state folder: set PLAXEL_STATE_DIR or HOME\n")
        << command;
  }
}

// ---- faults, in memory: every write refused in turn ----

constexpr char kMemoryDirectory[] = "C:\\PAF";
constexpr char kMemoryState[] = "C:\\STATE";

class UndoFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LargeOptions options;
    options.individuals = 60;
    options.marriages = 25;
    options.words = 40;
    write_large_database(pristine, kMemoryDirectory, options);
  }
  MemoryFileSystem copy() const {
    MemoryFileSystem fs;
    for (const char* name : kNames) fs.set_contents(path(name), pristine.contents(path(name)));
    return fs;
  }
  static std::string path(const char* name) { return std::string(kMemoryDirectory) + "\\" + name; }
  static Files files(const MemoryFileSystem& fs) {
    return {fs.contents(path(kNames[0])), fs.contents(path(kNames[1])),
            fs.contents(path(kNames[2]))};
  }
  static Outcome undo(FileSystem& fs) { return tool(fs, kMemoryState, {"undo", kMemoryDirectory}); }

  MemoryFileSystem pristine;
  // Adds a word, then changes places of both files.
  const Typing move = [](ScriptedBackend& k) { type_move(k, 3, 4, {{"USA", "United States"}}); };
};

// A write refused anywhere in a repair (a record, a new word, the log's own
// append): the repair stops there, and undo gives back the original files.
TEST_F(UndoFaultTest, ARepairStoppedByAnyRefusedWriteIsUndoneToTheOriginalBytes) {
  const Files original = files(pristine);
  long runs = 0;
  // The database's files and the log: a refused write of the state
  // folder's counter comes before the log begins, and the repair goes
  // without one (RepairLogTest).
  for (const char* part : {".DAT", "repair-"}) {
    for (long nth = 1;; ++nth) {
      MemoryFileSystem memory = copy();
      FaultyFileSystem faulty(memory);
      faulty.fail(FileOperation::kWrite, code::kDiskFull, nth, false, part);
      const std::string screen = run_dialogue(faulty, kMemoryDirectory, kMemoryState, move);
      if (faulty.faults_fired() == 0) break;
      ++runs;
      const std::string where =
          std::string("write ") + std::to_string(nth) + " to " + part + " refused";
      const Outcome undone = undo(memory);
      if (!shows_row(screen, "UNKNOWN INTERNAL ERROR--Program Terminated")) {
        // The write refused was the state folder's, before the log began:
        // the repair ran without one.
        ASSERT_TRUE(
            shows_row(screen, "              All Done.  Do you want to <R>un again or <Q>uit ?"))
            << where << "\n"
            << screen;
        ASSERT_NE(undone.err.find("no repairs are recorded"), std::string::npos) << where;
        continue;
      }
      // Refused before anything reached a file, the repair left no log.
      const bool no_log = undone.err.find("no repairs are recorded") != std::string::npos;
      ASSERT_TRUE(undone.status == 0 || (undone.status == 1 && no_log))
          << where << ": " << undone.err;
      ASSERT_TRUE(files(memory) == original) << where;
    }
  }
  EXPECT_GT(runs, 100);
}

// An undo stopped by any failed call is finished by the next one.
TEST_F(UndoFaultTest, AnUndoStoppedAnywhereIsFinishedByTheNext) {
  const Files original = files(pristine);
  long runs = 0;
  for (FileOperation operation :
       {FileOperation::kWrite, FileOperation::kTruncate, FileOperation::kSync}) {
    for (long nth = 1;; ++nth) {
      MemoryFileSystem memory = copy();
      run_dialogue(memory, kMemoryDirectory, kMemoryState, move);
      FaultyFileSystem faulty(memory);
      faulty.fail(operation, code::kDeviceIo, nth);
      const Outcome stopped = undo(faulty);
      if (faulty.faults_fired() == 0) break;
      ++runs;
      const std::string where =
          "call " + std::to_string(nth) + " of operation " + std::to_string(int(operation));
      ASSERT_EQ(stopped.status, 2) << where << ": " << stopped.err;
      // Only where the last sync failed had the undo already ended.
      const Outcome finished = undo(memory);
      const bool ended = finished.err.find("nothing to undo") != std::string::npos;
      ASSERT_TRUE(finished.status == 0 || (ended && operation == FileOperation::kSync))
          << where << ": " << finished.err;
      ASSERT_TRUE(files(memory) == original) << where;
    }
  }
  EXPECT_GT(runs, 20);
}

}  // namespace
}  // namespace plaxel
