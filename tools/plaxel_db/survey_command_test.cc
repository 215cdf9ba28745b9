/*
 * Runs the survey on small databases built in temporary folders and compares its status, report
 * and plan text with what the rows call for. Most runs go through the command line by
 * run_plaxel_db; write_survey_of takes its place where the reference folder must be chosen, and
 * the request parser, survey_model and plan_line are also called directly. The tests follow a run
 * in order: arguments, then files that cannot be read or written, then report and plan. The last
 * one feeds plan lines back through the parser that reads repairs.
 */
#include "tools/plaxel_db/survey_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "database/record_layout.h"
#include "flow/request_line.h"
#include "platform/native_file_system.h"
#include "testing/database_fixture.h"
#include "testing/place_table.h"
#include "testing/scoped_temp_dir.h"
#include "tools/plaxel_db/repair_request.h"
#include "tools/plaxel_db/shell_words.h"
#include "tools/plaxel_db/survey_test_support.h"

namespace plaxel {
namespace {

// A small database with work of every kind: USA below its level, a code
// beside its name, a county missing.
std::vector<PlaceRow> small_table() {
  std::vector<PlaceRow> rows;
  // The event's first letter picks the record kind: MARR gives a marriage, the other events here
  // an individual. Number 1 can therefore stand for both an individual and a marriage.
  auto add = [&](long n, const char* event, std::array<std::string, 4> levels) {
    rows.push_back({event[0] == 'M' ? 'M' : 'I', n, event, levels});
  };
  // These six agreeing places are the evidence for the rest: Boston stands with Suffolk in six of
  // its eight places, which supports filling the two that lack a county.
  for (long n = 1; n <= 6; ++n) add(n, "BIRT", {"Boston", "Suffolk", "Massachusetts", "USA"});
  // Without its county the place has moved up a level: Massachusetts is at 2, USA at 3 and level 4
  // is empty. That calls for two moves, 2,3 and 3,4.
  add(7, "BIRT", {"Salem", "Massachusetts", "USA", ""});
  add(7, "DEAT", {"Boston", "", "Massachusetts", "USA"});
  add(8, "BURI", {"Boston", "", "Massachusetts", "USA"});
  add(1, "MARR", {"Lynn", "Essex", "MA", "USA"});
  return rows;
}

TEST(SurveyCommandTest, ArgumentsAreCheckedBeforeAnythingIsRead) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"survey"}, "survey takes one directory"},
      {{"survey", "a", "b"}, "survey takes one directory"},
      {{"survey", "a", "--plan"}, "--plan needs a value"},
      {{"survey", "a", "--plan", ""}, "--plan needs a file name"},
      {{"survey", "a", "--plan", "p", "--plan", "q"}, "--plan is given twice"},
      {{"survey", "a", "--form", "city,county"},
       "--form \"city,county\": name the four levels, as city,county,state,country"},
      {{"survey", "a", "--no-reference", "--no-reference"}, "--no-reference is given twice"},
      {{"survey", "a", "--dry-run"}, "unknown option --dry-run for survey"},
      {{"--no-reference", "survey", "a"}, "survey takes its options after the word survey"},
  };
  for (const Case& c : cases) {
    const ToolOutcome o = run_plaxel_db(c.args);
    EXPECT_EQ(o.status, kToolError) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("plaxel-db: ") + c.message + " (try plaxel-db --help)\n");
  }
  // After "--" even "--plan" and "p" are operands, so this request has three directories and is
  // refused. The second call parses into the same object and must leave its own values there.
  SurveyRequest request;
  EXPECT_EQ(parse_survey_request(std::vector<std::string>{"--form", "city,-,county,country", "--",
                                                          "--dir", "--plan", "p"},
                                 &request),
            "survey takes one directory");
  EXPECT_EQ(
      parse_survey_request(
          std::vector<std::string>{"--form", "city,-,county,country", "--", "--dir"}, &request),
      "");
  EXPECT_EQ(request.directory, "--dir");
  // Levels count from 1 by position in the form: county is named third, and state, which is not
  // named, stays 0. The "-" fills level 2 so that the later names keep their positions.
  EXPECT_EQ(request.form.county, 3);
  EXPECT_EQ(request.form.state, 0);
}

TEST(SurveyCommandTest, ADatabaseThatCannotBeReadOrAPlanThatCannotBeWrittenIsStatus2) {
  ScopedTempDir dir;
  write_place_table_database(small_table(), dir.path());
  const std::string missing = dir.file("nowhere");
  ToolOutcome o = run_plaxel_db({"survey", missing, "--no-reference"});
  EXPECT_EQ(o.status, kToolError);
  EXPECT_EQ(o.err, "plaxel-db: " + missing + ": no such directory\n");

  // The folder is missing, so the plan check fails before the database is read; that is why the
  // report must be empty and not merely cut short.
  const std::string unwritable = dir.file("no-folder/plan.txt");
  o = run_plaxel_db({"survey", dir.path(), "--plan", unwritable, "--no-reference"});
  EXPECT_EQ(o.status, kToolError);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "plaxel-db: " + unwritable +
                       ": the plan cannot be written (no such directory); nothing has been read\n");

  // Held for writing by another program (as plaxel holds it while it
  // repairs): not read, and no plan written.
  NativeFileSystem fs;
  // Keeps the name file open during the run below. Declared after the directory and the file
  // system, it is destroyed before them.
  std::unique_ptr<File> held;
  ASSERT_EQ(fs.open(dir.file(kNameFileName), OpenMode::kReadWrite, &held), 0);
  o = run_plaxel_db({"survey", dir.path(), "--plan", dir.file("plan.txt"), "--no-reference"});
  EXPECT_EQ(o.status, kToolError);
  EXPECT_EQ(o.err, "plaxel-db: " + dir.path() + " is being repaired by another program\n");
  // The plan's path is writable here, so the early check passes; it must not leave an empty file
  // behind when the read then fails.
  EXPECT_FALSE(dir.exists("plan.txt"));
}

TEST(SurveyCommandTest, TheReportSaysWhatItRestsOnAndTheSurveyWritesNothingButThePlan) {
  ScopedTempDir dir;
  write_place_table_database(small_table(), dir.path());
  const std::vector<std::string> files = {kIndividualFileName, kMarriageFileName, kNameFileName};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(dir.read(f));
  // Each call walks the state directory afresh, because a recursive iterator can be walked only
  // once. An undo log left there would raise the count.
  auto state_entries = [] {
    const auto entries = std::filesystem::recursive_directory_iterator(test_state_directory());
    return std::distance(begin(entries), end(entries));
  };
  const auto state_before = state_entries();

  ToolOutcome o = run_plaxel_db({"survey", dir.path(), "--no-reference"});
  EXPECT_EQ(o.status, kToolOk);  // whatever it found
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
            "Reference data: none (--no-reference); the findings rest on the database's own "
            "evidence alone");
  EXPECT_NE(o.out.find("\n  [1] proposal: \"USA\" at level 3 in 1 place with level 4 empty"),
            std::string::npos)
      << o.out;
  // The tab before the line's end belongs to the empty fourth level.
  EXPECT_NE(o.out.find("      I\t7\tBIRT\tSalem\tMassachusetts\tUSA\t\n"), std::string::npos);
  EXPECT_NE(o.out.find("no plan file written"), std::string::npos);

  const std::string nowhere = dir.path() + "/no-iso-codes";
  const ToolOutcome none = write_survey_of(dir.path(), "", nowhere);
  EXPECT_EQ(none.out.substr(0, none.out.find('\n')),
            "Reference data: none (" + nowhere + "/" + kCountryFile +
                ": no such directory); the findings rest on the database's own evidence alone");
  // Not a skip of the whole test: without installed data the checks before and after this block
  // still count.
  if (const ReferenceData* installed = installed_reference(); installed != nullptr) {
    const ToolOutcome with =
        write_survey_of(dir.path(), dir.file("plan.txt"), installed_reference_folder());
    EXPECT_EQ(with.out.substr(0, with.out.find('\n')),
              "Reference data: ISO 3166 codes from " + installed_reference_folder());
    // The code beside its name, the state below the country, the county.
    EXPECT_NE(with.out.find("move 2,3 Massachusetts,Massachusetts"), std::string::npos);
    EXPECT_NE(with.out.find("move 3,3 MA,Massachusetts"), std::string::npos);
    EXPECT_NE(with.out.find("county Boston Suffolk Massachusetts --level 2 --policy bypass"),
              std::string::npos);
    const std::string plan = dir.read("plan.txt");
    EXPECT_EQ(plan.rfind("# Repairs proposed by plaxel-db survey", 0), 0u);
    EXPECT_NE(plan.find("# Command: plaxel-db survey " + quoted_word(dir.path()) + "\n"),
              std::string::npos);
    // The line breaks on both sides show that the move stands as a line of its own, not inside a
    // comment, where `apply` would pass over it.
    EXPECT_NE(plan.find("\nmove 3,4 USA,USA\n"), std::string::npos);
  }
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(dir.read(files[i]), before[i]);
  EXPECT_EQ(state_entries(), state_before);  // no undo log: nothing to undo
}

// A name file whose tree is out of order: its search may miss a word, so
// the survey proposes nothing and says why.
TEST(SurveyCommandTest, ADamagedNameFileGetsNoProposal) {
  DatabaseFixture db;
  const unsigned usa = db.add_word("USA"), salem = db.add_word("Salem"),
                 mass = db.add_word("Massachusetts");
  // Massachusetts sorts before USA, so a search starting at USA goes left to Salem and never meets
  // it.
  db.set_links(usa, salem,
               mass);  // "Salem" to the left of "USA" is right; "Massachusetts" to its right is not
  // Six places with USA at level 4 against one at level 3 would support a move in a sound
  // database, so the missing proposal is due to the tree.
  for (int i = 0; i < 6; ++i) db.add_individual({salem, 0, mass, usa});
  db.add_individual({salem, mass, usa, 0});
  ScopedTempDir dir;
  db.write_to(dir);
  NativeFileSystem fs;
  EXPECT_FALSE(survey_model(read_database(fs, dir.path())).name_tree_sound);
  const ToolOutcome o = run_plaxel_db({"survey", dir.path(), "--no-reference"});
  EXPECT_EQ(o.status, kToolOk);
  EXPECT_NE(o.out.find("NAME2.DAT's word tree is damaged"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("] proposal:"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("would be: move 3,4 USA,USA"), std::string::npos) << o.out;
}

// Every plan line reads back, through the shell's splitting and the
// request's parser, as the repair it was made from: words with blanks,
// quotes, backslashes and a leading hyphen among them.
TEST(SurveyCommandTest, PlanLinesReadBackAsTheirRepairs) {
  // Several of these mean something to a shell: "$HOME" would be expanded and "#1" would start a
  // comment. The \x81 is a CP437 byte, which plan_line writes as UTF-8 and the parser must turn
  // back.
  const std::vector<std::string> words = {"USA",   "New York", "O'Brien \"Jr\"", "C:\\Parish",
                                          "-Dash", "$HOME",    "M\x81nchen",     "#1"};
  for (const std::string& a : words) {
    for (const std::string& b : words) {
      // The two county lines put the pair first in city and county, then in county and state, so
      // every word is tried in all three operands and at both county levels.
      for (const RepairLine& line :
           {RepairLine::move(2, 3, a, b), RepairLine::county_line(a, b, "Ohio", 3),
            RepairLine::county_line("Ohio", a, b, 2)}) {
        const std::string text = plan_line(line);
        std::vector<std::string> split;
        ASSERT_EQ(split_shell_words(text, &split), "") << text;
        RepairRequest request;
        // A plan line names no directory: its first word is the repair and the rest are the
        // operands and options.
        ASSERT_EQ(parse_repair_request(split[0], std::span(split).subspan(1), &request), "")
            << text;
        if (line.kind == RepairLine::Kind::kMove) {
          EXPECT_EQ(request.from_level, 2);
          EXPECT_EQ(request.to_level, 3);
          // Stops the test before pairs[0] is read if the pair was lost or split.
          ASSERT_EQ(request.pairs.size(), 1u) << text;
          EXPECT_EQ(request.pairs[0].from_word, a) << text;
          EXPECT_EQ(request.pairs[0].to_word, b) << text;
        } else {
          EXPECT_EQ(request.county.city_word, line.city) << text;
          EXPECT_EQ(request.county.county_word, line.county) << text;
          EXPECT_EQ(request.county.state_word, line.state) << text;
          EXPECT_EQ(request.county.county_level, line.county_level) << text;
          // Bypass is expected for both county lines, though RepairLine is given no policy here:
          // plan_line itself must write it.
          EXPECT_EQ(request.county.policy, OverwritePolicy::kBypass);
        }
      }
    }
  }
}

}  // namespace
}  // namespace plaxel
