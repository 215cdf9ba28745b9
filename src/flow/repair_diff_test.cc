// What a repair through the dialogue changes, as plaxel-db diff shows it:
// only the place levels, and the word it adds as a new leaf.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/console_screen.h"
#include "database/database_check.h"
#include "database/database_diff.h"
#include "database/database_snapshot.h"
#include "flow/program_flow.h"
#include "platform/native_file_system.h"
#include "testing/database_fixture.h"
#include "testing/scoped_temp_dir.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

std::string written(const DatabaseDiff& diff) {
  std::ostringstream out;
  write_diff(out, diff);
  return out.str();
}

// A database in two copies; the program repairs the second one through its
// real dialogues, and the diff must show exactly what the repair did.
class DiffAfterRepairTest : public ::testing::Test {
 protected:
  DiffAfterRepairTest() {
    DatabaseFixture db;
    for (const char* word : {"Massachusetts", "Illinois", "Suffolk", "Boston", "London",
                             "Springfield", "USA", "England"})
      db.add_word(word);
    db.set_links(1, 2, 3);  // Massachusetts: Illinois, Suffolk
    db.set_links(2, 4, 5);  // Illinois: Boston, London
    db.set_links(3, 6, 7);  // Suffolk: Springfield, USA
    db.set_links(4, 0, 8);  // Boston: -, England
    const unsigned boston = 4, suffolk = 3, mass = 1, usa = 7, london = 5, england = 8,
                   springfield = 6, illinois = 2;
    db.add_individual({boston, suffolk, mass, usa}, {boston, mass, usa, 0}, {london, england, 0, 0},
                      {springfield, 0, illinois, 0});
    db.add_individual({springfield, 0, illinois, usa}, {london, 0, england, 0});
    db.add_marriage({boston, mass, usa, 0});
    db.add_marriage({springfield, suffolk, illinois, 0});
    db.write_to(old_);
    db.write_to(new_);
  }

  // Runs the program on the second copy with `keys` after the directory,
  // then quits at the completion prompt.
  void repair(const std::vector<std::string>& lines_and_keys) {
    ScriptedBackend keys;
    ConsoleScreen console(keys);
    keys.press("k");
    keys.type_line(new_.path());
    for (const std::string& k : lines_and_keys) {
      if (k.size() == 1)
        keys.press(k);
      else
        keys.type_line(k);
    }
    keys.press(" ");  // past the notice that no undo log is kept
    keys.press("q");
    Session session(console, posix_);
    run_program(session);
    EXPECT_TRUE(keys.script_done());
  }

  std::string diff() {
    DatabaseDiff result =
        diff_databases(read_database(posix_, old_.path()), read_database(posix_, new_.path()));
    return written(result);
  }

  NativeFileSystem posix_;
  ScopedTempDir old_, new_;
};

TEST_F(DiffAfterRepairTest, AMoveFromLevel3To4) {
  repair({"1", "3,4", "n", "USA,USA", "England,United Kingdom", "END"});
  EXPECT_EQ(diff(),
            "I 1 CHR  Boston, Massachusetts, USA -> Boston, Massachusetts, , USA  "
            "[4 1 7 0 -> 4 1 0 7]\n"
            "I 2 CHR  London, , England -> London, , , United Kingdom  [5 0 8 0 -> 5 0 0 9]\n"
            "M 1 MARR  Boston, Massachusetts, USA -> Boston, Massachusetts, , USA  "
            "[4 1 7 0 -> 4 1 0 7]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  9 \"United Kingdom\"\n"
            "Written by word insertions: 3\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"8\" -> \"9\"\n"
            "  NAME2.DAT record 8, byte 1 (offset 147): left link 0 -> 9, the new word's parent "
            "link\n"
            "  NAME2.DAT record 10, bytes 1-21 (offset 189): new word 9 \"United Kingdom\", left "
            "link 0, right link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 0, CHR 2, DEAT 0, BURI 0, MARR 1; 3 in all\n");
  EXPECT_TRUE(check_database(read_database(posix_, new_.path())).sound());
}

TEST_F(DiffAfterRepairTest, ACountyInsertionThatOverwrites) {
  // City, county, state; the county at level 2; overwrite other counties.
  repair({"2", "Springfield", "Sangamon", "Illinois", "2", "2"});
  EXPECT_EQ(diff(),
            "I 1 BURI  Springfield, , Illinois -> Springfield, Sangamon, Illinois  "
            "[6 0 2 0 -> 6 9 2 0]\n"
            "I 2 BIRT  Springfield, , Illinois, USA -> Springfield, Sangamon, Illinois, USA  "
            "[6 0 2 7 -> 6 9 2 7]\n"
            "M 2 MARR  Springfield, Suffolk, Illinois -> Springfield, Sangamon, Illinois  "
            "[6 3 2 0 -> 6 9 2 0]\n"
            "Words changed in NAME2.DAT: 0\n"
            "Words added to NAME2.DAT: 1\n"
            "  9 \"Sangamon\"\n"
            "Written by word insertions: 3\n"
            "  NAME2.DAT record 1, byte 2 (offset 1): header: word count \"8\" -> \"9\"\n"
            "  NAME2.DAT record 7, byte 1 (offset 126): left link 0 -> 9, the new word's parent "
            "link\n"
            "  NAME2.DAT record 10, bytes 1-21 (offset 189): new word 9 \"Sangamon\", left link 0, "
            "right link 0\n"
            "Other changes outside the place levels: 0\n"
            "Changed places: BIRT 1, CHR 0, DEAT 0, BURI 1, MARR 1; 3 in all\n");
  EXPECT_TRUE(check_database(read_database(posix_, new_.path())).sound());
}

}  // namespace
}  // namespace plaxel
