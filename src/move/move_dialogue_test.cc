/*
 * Plays scripted keystrokes into the move dialogue and checks the rows it writes, the request it
 * returns and, in several tests, that the script was used up. The keys must be queued before
 * run_move_dialogue is called and in the order of the questions: levels, exclusions, then pairs.
 * Most single-run tests use the fixture's marked screen, while tests that loop over cases build a
 * new script and screen per case so that rows and leftover keys cannot carry over. One test goes
 * further and feeds the typed levels to apply_move_rule on a record in memory.
 */
#include "move/move_dialogue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "database/record_file.h"
#include "database/record_layout.h"
#include "move/move_pass.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

// The screen starts filled with a marker, so that a row shows exactly what
// the dialogue wrote on it, trailing blanks included.
constexpr char kMarker = '~';

// Holds one script and one screen reading from it. Tests queue their keys on `keys` and then pass
// `console` to the dialogue.
class MoveDialogueTest : public ::testing::Test {
 protected:
  // Ends with the cursor back at row 1, column 1, because the dialogue writes from the cursor and
  // the tests count rows from there.
  void SetUp() override {
    for (int r = 1; r <= ConsoleScreen::kRows; ++r) {
      console.locate(r, 1);
      console.print(std::string(ConsoleScreen::kColumns, kMarker));
    }
    console.locate(1, 1);
  }

  // What was written on row r: the text up to the marker; a row that
  // scrolled in has no marker and is shown without its trailing blanks.
  std::string shown(int r) const {
    // A row holding "? 2,3~~~" gives "? 2,3", and one holding "[Y/N] ~~~" keeps its last blank. On
    // a blank row without a marker find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // result is empty.
    std::string text = console.row(r);
    std::size_t marker = text.find(kMarker);
    if (marker != std::string::npos) return text.substr(0, marker);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Levels and no exclusions; the pair list starts on row 12.
  void type_plain_start(const std::string& levels = "2,3") {
    // The levels are a line ended by Enter, while the exclusion question takes a single key, hence
    // type_line and then press. Call this before queuing pair lines, since the script is played in
    // order.
    keys.type_line(levels);
    keys.press("n");
  }

  // Must stay declared before `console`, which is constructed from it.
  ScriptedBackend keys;
  ConsoleScreen console{keys};
};

// Row 1 is expected blank: the dialogue leaves an empty row before its first text, so entry i of
// the list is screen row i + 1.
TEST_F(MoveDialogueTest, ShowsEveryRowOfAPlainRunAndFillsTheRequest) {
  type_plain_start("2,3");
  keys.type_line("Clark,Clarke");
  keys.type_line("END");
  MoveRequest request = run_move_dialogue(console);

  const std::vector<std::string> expected = {
      "",
      "Enter levels to move from and to separated by a comma",
      "To change a name without moving it enter the same level twice.",
      "Examples:   2,3     or   3,3",
      "? 2,3",
      "",
      "Do you wish to exclude any events from these changes ? [Y/N] ",
      "",
      "Enter name to move and name to enter separated by a comma",
      "Examples:   Clark,Clarke    or     Douglas,Douglas",
      " Enter up to 10 moves.  Enter END (no comma) if less than ten.",
      " 1 : Clark,Clarke",
      " 2 : END",
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(shown(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
  // Nothing is written after the last answer.
  EXPECT_EQ(shown(14), "");
  // The answer END on row 13 moves the cursor to the start of row 14, and the dialogue leaves it
  // there.
  EXPECT_EQ(console.cursor_row(), 14);
  EXPECT_EQ(console.cursor_column(), 1);

  EXPECT_EQ(request.from_level, 2);
  EXPECT_EQ(request.to_level, 3);
  EXPECT_FALSE(request.exclusions.birth || request.exclusions.christening ||
               request.exclusions.death || request.exclusions.burial);
  ASSERT_EQ(request.pair_count, 1);
  EXPECT_EQ(request.pairs[0].from_word, "Clark");
  EXPECT_EQ(request.pairs[0].to_word, "Clarke");
  EXPECT_EQ(request.pairs[0].from_record, 0);
  EXPECT_EQ(request.pairs[0].to_record, 0);
  EXPECT_EQ(request.missing_from_count, 0);
  // Leftover keys would mean that a question was skipped or that the list ended early.
  EXPECT_TRUE(keys.script_done());
}

// The levels as typed are the ones the move acts on: a place holding the
// from word at the from level, the to level empty, has the to word at the to
// level afterwards and the from level emptied; no other byte changes.
TEST_F(MoveDialogueTest, TheTypedLevelsAreTheOnesTheMoveEmptiesAndFills) {
  // Name numbers are one less than record numbers, so the pair below gets 11 and 12 for the words
  // stored as 10 and 11.
  constexpr unsigned kFromWord = 10, kToWord = 11;  // name numbers
  struct Case {
    const char* line;
    int from, to;
  };
  for (const Case& c :
       {Case{"3,3", 3, 3}, Case{"2,3", 2, 3}, Case{"1,4", 1, 4}, Case{" 4, 1", 4, 1}}) {
    ScriptedBackend script;
    ConsoleScreen screen{script};
    script.type_line(c.line);
    script.press("N");
    script.type_line("END");
    MoveRequest request = run_move_dialogue(screen);
    // Filled in by hand in place of name resolution; the script ended the list at once, so the
    // request supplies only the levels.
    MovePair pair;
    pair.from_record = kFromWord + 1;
    pair.to_record = kToWord + 1;

    MemoryFileSystem memory;
    RecordFile file;
    file.open(memory, "C:\\PAF\\INDIV2.DAT", kIndividualLength, 0);
    // A fixed pattern in every byte makes a write outside the place visible in the comparison of
    // `others`.
    file.write_bytes(1, std::string(kIndividualLength, '\x5A'), 0);
    // Four different values, so that a change to the wrong level shows. For "2,3" they become
    // {101, 10, 0, 104} before the rule and {101, 0, 11, 104} after it.
    std::array<unsigned, kPlaceLevels> before = {101, 102, 103, 104};
    before[c.from - 1] = kFromWord;
    // A move needs an empty to level. With equal levels this line would wipe out the from word
    // just stored, so it is skipped.
    if (c.to != c.from) before[c.to - 1] = 0;
    for (int level = 1; level <= kPlaceLevels; ++level)
      file.write_int16(level_position(kDeathPlace, level), before[level - 1], 0);
    // Positions count from 1 and a place takes 8 bytes, two per level. What follows it starts at
    // kDeathPlace + 8 and is kIndividualLength - kDeathPlace - 7 bytes long.
    const std::string others =
        file.read_bytes(1, kDeathPlace - 1, 0) +
        file.read_bytes(kDeathPlace + 8, kIndividualLength - kDeathPlace - 7, 0);

    apply_move_rule(file, kDeathPlace, request, pair);

    // The from level is cleared before the to level is set, as the rule does it. In the other
    // order "3,3" would expect 0 where the new word belongs.
    std::array<unsigned, kPlaceLevels> expected = before;
    expected[c.from - 1] = 0;
    expected[c.to - 1] = kToWord;
    for (int level = 1; level <= kPlaceLevels; ++level) {
      EXPECT_EQ(file.read_uint16(level_position(kDeathPlace, level), 0), expected[level - 1])
          << c.line << " level " << level;
    }
    EXPECT_EQ(file.read_bytes(1, kDeathPlace - 1, 0) +
                  file.read_bytes(kDeathPlace + 8, kIndividualLength - kDeathPlace - 7, 0),
              others)
        << c.line;
  }
}

// Covers each side out of range, a fraction, too few and too many numbers, letters and a bare
// Enter. "5,5" shows that entering the same level twice does not lift the limit of 4.
TEST_F(MoveDialogueTest, LevelsOutsideOneToFourOrNotWholeAreAskedAgain) {
  for (const char* bad : {"0,3", "2,5", "-1,2", "5,5", "2.5,3", "2", "2,3,4", "a,b", ""}) {
    ScriptedBackend script;
    ConsoleScreen screen{script};
    script.type_line(bad);
    script.type_line("4,1");
    script.press("n");
    script.type_line("END");
    MoveRequest request = run_move_dialogue(screen);
    // These screens have no marker filling, so written trailing blanks cannot be told from
    // untouched columns. Both sides are compared without them; for the empty line "? " becomes
    // "?".
    auto trimmed = [&](int r) {
      std::string text = screen.row(r);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    std::string typed = "? " + std::string(bad);
    EXPECT_EQ(trimmed(5), typed.substr(0, typed.find_last_not_of(' ') + 1)) << bad;
    EXPECT_EQ(trimmed(6), "") << bad;
    EXPECT_EQ(trimmed(7), "Redo from start") << bad;
    // The new prompt follows \"Redo from start\" directly, without the heading and examples again,
    // so the later rows sit three lower than in a plain run.
    EXPECT_EQ(trimmed(8), "? 4,1") << bad;
    EXPECT_EQ(trimmed(10), "Do you wish to exclude any events from these changes ? [Y/N]") << bad;
    EXPECT_EQ(request.from_level, 4) << bad;
    EXPECT_EQ(request.to_level, 1) << bad;
  }
}

// The first question waits until it gets Y or N in either case. Were one of the four keys before
// "n" taken as yes, the BIRTH question would appear on row 9 instead of the pair heading.
TEST_F(MoveDialogueTest, FirstQuestionIgnoresUnknownKeysAndNSkipsTheEvents) {
  keys.type_line("2,3");
  keys.press("x");
  keys.press(key::kUp);
  keys.press(key::kEnter);
  // The length 2 is needed because the string would otherwise end at its leading zero byte. Code
  // that looked only at the second byte would mistake this key for a yes.
  keys.press(std::string("\0Y", 2));  // an extended key whose scan code is 'Y'
  keys.press("n");
  keys.type_line("END");
  MoveRequest request = run_move_dialogue(console);
  EXPECT_EQ(shown(8), "");
  EXPECT_EQ(shown(9), "Enter name to move and name to enter separated by a comma");
  EXPECT_EQ(shown(12), " 1 : END");
  EXPECT_FALSE(request.exclusions.birth || request.exclusions.christening ||
               request.exclusions.death || request.exclusions.burial);
  EXPECT_TRUE(keys.script_done());
}

// Unlike the first question, the event questions do not wait for Y or N: Y or y excludes the
// event, and another key, such as Enter or Esc here, counts as no and moves on.
TEST_F(MoveDialogueTest, ExclusionQuestionsShowTheirRowsAndTakeAnyKeyAsAnAnswer) {
  keys.type_line("2,3");
  keys.press("Y");
  keys.press("y");
  keys.press(key::kEnter);
  keys.press("Y");
  keys.press(key::kEsc);
  keys.type_line("END");
  MoveRequest request = run_move_dialogue(console);

  EXPECT_EQ(shown(7), "Do you wish to exclude any events from these changes ? [Y/N] ");
  EXPECT_EQ(shown(8), "");
  EXPECT_EQ(shown(9), "Do you wish to exclude the BIRTH field ? [Y/N] ");
  EXPECT_EQ(shown(10), "Do you wish to exclude the CHRISTENING field ? [Y/N ");
  EXPECT_EQ(shown(11), "Do you wish to exclude the DEATH field ? [Y/N] ");
  EXPECT_EQ(shown(12), "Do you wish to exclude the BURIAL field ? [Y/N] ");
  EXPECT_EQ(shown(13), "");
  // The four questions and a blank row push the pair heading from row 9 to row 14, and so the
  // first pair from row 12 to row 17.
  EXPECT_EQ(shown(14), "Enter name to move and name to enter separated by a comma");
  EXPECT_EQ(shown(17), " 1 : END");

  EXPECT_TRUE(request.exclusions.birth);
  EXPECT_FALSE(request.exclusions.christening);
  EXPECT_TRUE(request.exclusions.death);
  EXPECT_FALSE(request.exclusions.burial);
}

TEST_F(MoveDialogueTest, EachEventAnswerSetsOnlyItsOwnFlag) {
  struct Case {
    std::vector<std::string> answers;  // BIRTH, CHRISTENING, DEATH, BURIAL
    EventExclusions expected;
  };
  // In the third case the Down key answers BIRTH with no, "y" excludes CHRISTENING, "x" answers
  // DEATH with no and "N" does so for BURIAL. Had Down been skipped, the "y" would have set the
  // birth flag instead.
  const std::vector<Case> cases = {
      {{"N", "n", key::kEnter, key::kEsc}, {false, false, false, false}},
      {{"y", "Y", "y", "Y"}, {true, true, true, true}},
      {{key::kDown, "y", "x", "N"}, {false, true, false, false}},
      {{"N", "N", "N", "y"}, {false, false, false, true}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ScriptedBackend script;
    ConsoleScreen screen{script};
    script.type_line("1,2");
    script.press("y");
    for (const std::string& answer : cases[i].answers) script.press(answer);
    script.type_line("END");
    MoveRequest request = run_move_dialogue(screen);
    EXPECT_EQ(request.exclusions.birth, cases[i].expected.birth) << "case " << i;
    EXPECT_EQ(request.exclusions.christening, cases[i].expected.christening) << "case " << i;
    EXPECT_EQ(request.exclusions.death, cases[i].expected.death) << "case " << i;
    EXPECT_EQ(request.exclusions.burial, cases[i].expected.burial) << "case " << i;
    // All four answers must be consumed even when they are no, otherwise a leftover key would run
    // into the pair list.
    EXPECT_TRUE(script.script_done()) << "case " << i;
  }
}

// Blanks around the comma belong to the words, and the from word may be empty or longer than 16
// characters.
TEST_F(MoveDialogueTest, PairLineSplitsAtTheFirstCommaAndCutsOnlyTheToWord) {
  struct Case {
    std::string line;
    std::string from_word;
    std::string to_word;
  };
  // "A,B,C" splits into "A" and "B,C", so later commas stay in the to word and count towards its
  // 16 characters: "ab,cd,ef,gh,ij,kl,mn" is cut after the k. "END,Smith" is an ordinary pair
  // because it has a comma.
  const std::vector<Case> cases = {
      {"Clark,Clarke", "Clark", "Clarke"},
      {"END,Smith", "END", "Smith"},
      {",Clarke", "", "Clarke"},
      {"Clark, C", "Clark", " C"},
      {" Clark , Clarke ", " Clark ", " Clarke "},
      {"A,B,C", "A", "B,C"},
      {"x,12345678901234567890", "x", "1234567890123456"},
      {"x,1234567890123456", "x", "1234567890123456"},
      {"x,ab,cd,ef,gh,ij,kl,mn", "x", "ab,cd,ef,gh,ij,k"},
      {std::string(30, 'F') + ",To", std::string(30, 'F'), "To"},
  };
  for (const Case& c : cases) {
    ScriptedBackend script;
    ConsoleScreen screen{script};
    script.type_line("2,3");
    script.press("n");
    script.type_line(c.line);
    script.type_line("END");
    MoveRequest request = run_move_dialogue(screen);
    // Stops here on a wrong count, since the words of pair 0 mean nothing unless a pair was
    // stored.
    ASSERT_EQ(request.pair_count, 1) << c.line;
    EXPECT_EQ(request.pairs[0].from_word, c.from_word) << c.line;
    EXPECT_EQ(request.pairs[0].to_word, c.to_word) << c.line;
  }
}

TEST_F(MoveDialogueTest, OnlyTheThreeEndFormsEndTheList) {
  struct Case {
    std::vector<std::string> lines;
    int pair_count;
    // A refused line costs two more rows, the Re-Enter prompt and its answer. "END " on row 12,
    // the prompt on 13 and "END" on 14 make 3 rows, leaving the cursor on row 15.
    int rows;  // rows written from row 12 on
  };
  const std::vector<Case> cases = {
      {{"END"}, 0, 1},
      {{"end"}, 0, 1},
      {{"End"}, 0, 1},
      {{"a,b", "End"}, 1, 2},
      // Not end marks: no comma either, so each is asked for again.
      {{"END ", "END"}, 0, 3},
      {{"eNd", "eND", "end"}, 0, 5},
      {{" END", "a,b", "end"}, 1, 4},
  };
  for (const Case& c : cases) {
    ScriptedBackend script;
    ConsoleScreen screen{script};
    script.type_line("2,3");
    script.press("n");
    for (const std::string& line : c.lines) script.type_line(line);
    MoveRequest request = run_move_dialogue(screen);
    EXPECT_EQ(request.pair_count, c.pair_count) << c.lines[0];
    EXPECT_TRUE(script.script_done()) << c.lines[0];
    EXPECT_EQ(screen.cursor_row(), 12 + c.rows) << c.lines[0];
  }
}

// The Re-Enter prompt has a row to itself and the new answer starts at column 1 of the next one.
// The pair number stays 1 through three refusals and only advances to 2 once a pair is accepted.
TEST_F(MoveDialogueTest, LineWithoutCommaIsReEnteredWithoutRepeatingTheNumber) {
  type_plain_start();
  keys.type_line("Clark");
  keys.type_line("");
  keys.type_line("END ");
  keys.type_line("Clark,Clarke");
  keys.type_line("END");
  MoveRequest request = run_move_dialogue(console);
  EXPECT_EQ(shown(12), " 1 : Clark");
  EXPECT_EQ(shown(13), "Re-Enter : ");
  EXPECT_EQ(shown(14), "");
  EXPECT_EQ(shown(15), "Re-Enter : ");
  EXPECT_EQ(shown(16), "END ");
  EXPECT_EQ(shown(17), "Re-Enter : ");
  EXPECT_EQ(shown(18), "Clark,Clarke");
  EXPECT_EQ(shown(19), " 2 : END");
  ASSERT_EQ(request.pair_count, 1);
  EXPECT_EQ(request.pairs[0].from_word, "Clark");
  EXPECT_EQ(request.pairs[0].to_word, "Clarke");
}

// A word of nothing or of blanks only would be stored and look like an empty
// level: such a pair is asked again as a line without a comma is.
TEST_F(MoveDialogueTest, APairWithoutAWordToEnterIsReEntered) {
  // Four refused lines give Re-Enter prompts on rows 13, 15, 17 and 19, and the accepted line
  // lands on row 20. The one ending in X has to be judged after the cut to 16, which drops the X
  // and leaves only blanks.
  type_plain_start();
  keys.type_line(",");
  keys.type_line("Clark,");
  keys.type_line("Clark,   ");
  keys.type_line("Clark," + std::string(16, ' ') + "X");  // blanks only after the cut to 16
  keys.type_line("Clark,  Clarke");
  keys.type_line("END");
  MoveRequest request = run_move_dialogue(console);
  EXPECT_EQ(shown(12), " 1 : ,");
  for (int r : {13, 15, 17, 19}) EXPECT_EQ(shown(r), "Re-Enter : ") << r;
  EXPECT_EQ(shown(20), "Clark,  Clarke");
  EXPECT_EQ(shown(21), " 2 : END");
  ASSERT_EQ(request.pair_count, 1);
  EXPECT_EQ(request.pairs[0].to_word, "  Clarke") << "leading blanks before a letter stay";
}

// Types A,a to J,j; adding 32 to an ASCII capital gives its small letter, as 65 becomes 97.
TEST_F(MoveDialogueTest, TenPairsEndTheListWithoutAskingForEnd) {
  type_plain_start();
  for (char c = 'A'; c < 'A' + kMaxMovePairs; ++c)
    keys.type_line(std::string(1, c) + "," + std::string(1, static_cast<char>(c + 32)));
  // An eleventh prompt would wait for a key the script does not have.
  MoveRequest request = run_move_dialogue(console);
  ASSERT_EQ(request.pair_count, kMaxMovePairs);
  for (int i = 0; i < kMaxMovePairs; ++i) {
    EXPECT_EQ(request.pairs[i].from_word, std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(request.pairs[i].to_word, std::string(1, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(shown(12), " 1 : A,a");
  // The number is not padded, so the tenth prompt is one character wider than the first. It stands
  // on row 21, which is 12 + 9.
  EXPECT_EQ(shown(21), " 10 : J,j");
  EXPECT_EQ(shown(22), "");
  EXPECT_EQ(console.cursor_row(), 22);
}

// Both runs share one console, and the second goes on where the first left the cursor, so only the
// request is checked and not the rows.
TEST_F(MoveDialogueTest, EveryRunStartsFromAFreshRequest) {
  keys.type_line("3,3");
  keys.press("y");
  for (const char* answer : {"y", "y", "y", "y"}) keys.press(answer);
  keys.type_line("a,b");
  keys.type_line("c,d");
  keys.type_line("END");
  MoveRequest first = run_move_dialogue(console);
  // Makes sure that the first run set flags and pairs; without them the checks on the second
  // request would prove nothing.
  ASSERT_TRUE(first.exclusions.birth && first.exclusions.burial);
  ASSERT_EQ(first.pair_count, 2);

  keys.type_line("1,2");
  keys.press("y");
  for (const char* answer : {"n", "n", "n", "n"}) keys.press(answer);
  keys.type_line("END");
  MoveRequest second = run_move_dialogue(console);
  EXPECT_FALSE(second.exclusions.birth || second.exclusions.christening ||
               second.exclusions.death || second.exclusions.burial);
  EXPECT_EQ(second.pair_count, 0);
  // These entries lie beyond a pair_count of 0 and held "a" and "d" in the first request, so the
  // words must be empty too, not just the count.
  EXPECT_EQ(second.pairs[0].from_word, "");
  EXPECT_EQ(second.pairs[1].to_word, "");
  EXPECT_EQ(second.from_level, 1);
  EXPECT_EQ(second.to_level, 2);
}

}  // namespace
}  // namespace plaxel
