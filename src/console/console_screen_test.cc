#include "console/console_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

class ConsoleScreenTest : public ::testing::Test {
 protected:
  // Row r without its trailing blanks.
  std::string row(int r) const {
    std::string text = console.row(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  ScriptedBackend keys;
  ConsoleScreen console{keys};
};

TEST_F(ConsoleScreenTest, ParagraphsBreakAtTheLastBlankThatFitsARow) {
  const std::string word79(79, 'w');
  struct Case {
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"short", {"short"}},
      {std::string(80, 'x'), {std::string(80, 'x')}},
      {word79 + " ab", {word79, "ab"}},
      {"a " + std::string(80, 'y') + " b", {"a", std::string(80, 'y'), "b"}},
      // No blank to break at: the row ends where the screen does.
      {std::string(85, 'z'), {std::string(80, 'z'), "zzzzz"}},
  };
  for (const Case& c : cases) {
    console.clear();
    console.print_paragraph(c.text);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]) << c.text;
    EXPECT_EQ(console.cursor_row(), static_cast<int>(c.rows.size()) + 1) << c.text;
    EXPECT_EQ(console.cursor_column(), 1);
  }
}

TEST_F(ConsoleScreenTest, EmptyLineEndMovesToNextRowWithoutWriting) {
  console.print("ab");
  console.print_line();
  EXPECT_EQ(row(1), "ab");
  EXPECT_EQ(console.cursor_row(), 2);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(ConsoleScreenTest, EightyCharactersAndLineEndTakeOneRowTheEightyFirstWraps) {
  console.print_line(std::string(80, 'x'));
  EXPECT_EQ(console.cursor_row(), 2);
  EXPECT_EQ(row(2), "");
  console.print(std::string(80, 'y'));
  EXPECT_EQ(console.cursor_column(), 81);  // pending wrap
  EXPECT_EQ(console.cursor_row(), 2);
  console.print("z");
  EXPECT_EQ(row(3), "z");
  EXPECT_EQ(console.cursor_row(), 3);
  EXPECT_EQ(console.cursor_column(), 2);
}

TEST_F(ConsoleScreenTest, LongTextWrapsRowByRowFromWhereverItStartsAndScrollsAtRow24) {
  // 200 distinct bytes, high ones included, from column 75 of row 23: 6 on
  // row 23, 80 on row 24, then a scroll, 80 more and 34 on the new row 24.
  std::string text;
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<char>(33 + i));
  console.locate(25, 1);
  console.print("status");
  console.locate(23, 75);
  console.print(text);
  EXPECT_EQ(row(21), std::string(74, ' ') + text.substr(0, 6));
  EXPECT_EQ(row(22), text.substr(6, 80));
  EXPECT_EQ(row(23), text.substr(86, 80));
  EXPECT_EQ(row(24), text.substr(166));
  EXPECT_EQ(row(25), "status");
  EXPECT_EQ(console.cursor_row(), 24);
  EXPECT_EQ(console.cursor_column(), 35);
}

TEST_F(ConsoleScreenTest, LineEndOnRow24ScrollsRowsOneTo24AndKeepsRow25) {
  console.locate(25, 1);
  console.print("status");
  for (int r = 1; r <= 24; ++r) {
    console.locate(r, 1);
    console.print("row" + std::to_string(r));
  }
  console.print_line();  // on row 24
  EXPECT_EQ(row(1), "row2");
  EXPECT_EQ(row(23), "row24");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "status");
  EXPECT_EQ(console.cursor_row(), 24);

  console.locate(25, 10);
  console.print_line("!");  // a line end on row 25 scrolls too
  EXPECT_EQ(row(1), "row3");
  EXPECT_EQ(row(25), "status   !");
  EXPECT_EQ(console.cursor_row(), 24);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(ConsoleScreenTest, NumberFormatHasSignPositionAndTrailingBlank) {
  struct Case {
    long value;
    const char* shown;
  } cases[] = {{1, " 1 "}, {123, " 123 "}, {0, " 0 "}, {-5, "-5 "}, {32767, " 32767 "}};
  for (const Case& c : cases) {
    console.clear();
    console.print_number(c.value, false);
    EXPECT_EQ(console.row(1).substr(0, std::string(c.shown).size()), c.shown) << c.value;
    EXPECT_EQ(console.cursor_column(), static_cast<int>(std::string(c.shown).size()) + 1);
  }
  console.clear();
  console.print_number(1, false);
  console.print(": ");
  EXPECT_EQ(console.row(1).substr(0, 5), " 1 : ");
  console.clear();
  console.print_number(53, false);
  console.print_number(640, true);
  EXPECT_EQ(console.row(1).substr(0, 9), " 53  640 ");
  EXPECT_EQ(console.cursor_row(), 2);
}

TEST_F(ConsoleScreenTest, PollReturnsKeysInOrderAndEmptyWhenNoneWait) {
  EXPECT_EQ(console.poll_key(), "");
  keys.type_ahead("ab");
  keys.press_ahead(key::kUp);
  EXPECT_EQ(console.poll_key(), "a");
  EXPECT_EQ(console.poll_key(), "b");
  std::string up = console.poll_key();
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0], '\0');
  EXPECT_EQ(up[1], 'H');
  EXPECT_NE(up, "H");
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(row(1), "");  // keys are never echoed by polling
}

TEST_F(ConsoleScreenTest, ReadLineKeepsBlanksEchoesAndEditsWithBackspace) {
  keys.type("  Cla");
  keys.press(key::kBackspace);
  keys.press(key::kLeft);  // extended keys do not edit
  keys.type("rk ");
  keys.press(key::kEnter);
  EXPECT_EQ(console.read_line("Name: "), "  Clrk ");
  EXPECT_EQ(row(1), "Name:   Clrk");
  EXPECT_EQ(console.cursor_row(), 2);

  keys.press(key::kEnter);
  EXPECT_EQ(console.read_line(""), "");
  EXPECT_EQ(console.cursor_row(), 3);
}

TEST_F(ConsoleScreenTest, BackspaceReturnsAcrossAWrappedRow) {
  keys.type(std::string(81, 'q'));
  keys.press(key::kBackspace);
  keys.press(key::kBackspace);
  keys.type("e");
  keys.press(key::kEnter);
  EXPECT_EQ(console.read_line(""), std::string(79, 'q') + "e");
  EXPECT_EQ(row(1), std::string(79, 'q') + "e");
  EXPECT_EQ(row(2), "");
}

TEST_F(ConsoleScreenTest, ReadLineRefusesThe256thCharacterWithABeep) {
  keys.type(std::string(257, 'w'));
  keys.press(key::kEnter);
  EXPECT_EQ(console.read_line(""), std::string(255, 'w'));
  EXPECT_EQ(keys.beeps(), 2);
}

TEST_F(ConsoleScreenTest, CtrlCInLineInputWritesBreakAndEndsTheProgram) {
  keys.type("C:\\P");
  keys.press(key::kCtrlC);
  try {
    console.read_line("Dir: ");
    ADD_FAILURE() << "the line was delivered";
  } catch (const Failure& end) {
    EXPECT_TRUE(end.is_end_request());
    EXPECT_EQ(end.signal_number(), 0);
  }
  EXPECT_EQ(row(1), "Dir: C:\\P*Break*");
}

TEST_F(ConsoleScreenTest, DroppingTypedKeysLeavesTheWaitToAKeyTypedAfterIt) {
  keys.type_ahead("qr");
  keys.press_ahead(key::kF1);
  keys.press("x");  // typed once the program waits
  console.drop_typed_keys();
  EXPECT_EQ(console.wait_key(), "x");
  EXPECT_TRUE(keys.script_done());
  EXPECT_EQ(row(1), "");  // dropped keys are never echoed

  // Ctrl+C among them is no key to drop: it ends the program as SIGINT does.
  keys.type_ahead("q");
  keys.press_ahead(key::kCtrlC);
  keys.press("x");
  try {
    console.drop_typed_keys();
    ADD_FAILURE() << "Ctrl+C was dropped";
  } catch (const Failure& end) {
    EXPECT_TRUE(end.is_end_request());
    EXPECT_EQ(end.signal_number(), SIGINT);
  }
}

TEST_F(ConsoleScreenTest, ReadNumbersAsksAgainUntilTheLineIsValid) {
  // Each bad line: its row, an empty row, "Redo from start", then "? " again.
  // Blanks are skipped only before an item: one after an item, before its
  // comma or at the end of the line, makes the line bad.
  for (const char* bad : {"2", "2,3,4", "a,b", "2.5,3", ",3", "2,,3", "2 ,3", "2,3 "}) {
    console.clear();
    keys.type_line(bad);
    keys.type_line("2, 3");
    EXPECT_EQ(console.read_numbers("", 2), (std::vector<long>{2, 3})) << bad;
    const std::string typed = std::string("? ") + bad;
    EXPECT_EQ(row(1), typed.substr(0, typed.find_last_not_of(' ') + 1));
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Redo from start");
    EXPECT_EQ(row(4), "? 2, 3");
    EXPECT_EQ(console.cursor_row(), 5);
  }
}

TEST_F(ConsoleScreenTest, ReadNumbersAppliesTheCallersCheckLikeBadInput) {
  keys.type_line("0,5");
  keys.type_line("3,3");
  auto levels = [](std::span<const long> v) { return v[0] >= 1 && v[0] <= 4 && v[1] <= 4; };
  EXPECT_EQ(console.read_numbers("", 2, levels), (std::vector<long>{3, 3}));
  EXPECT_EQ(row(3), "Redo from start");
}

TEST(ParseNumbers, AcceptsWholeNumbersWithSignsAndBlanksOnlyBeforeEachItem) {
  std::vector<long> v;
  EXPECT_TRUE(parse_numbers("2,3", 2, &v));
  EXPECT_EQ(v, (std::vector<long>{2, 3}));
  EXPECT_TRUE(parse_numbers(" -1,  +4", 2, &v));
  EXPECT_EQ(v, (std::vector<long>{-1, 4}));
  EXPECT_FALSE(parse_numbers("-1 ,4", 2, &v));
  EXPECT_FALSE(parse_numbers("-1,4 ", 2, &v));
  EXPECT_FALSE(parse_numbers("", 2, &v));
  EXPECT_FALSE(parse_numbers("2 3", 2, &v));
  EXPECT_FALSE(parse_numbers("99999999999999999999999,1", 2, &v));
  EXPECT_FALSE(parse_numbers("2,3x", 2, &v));
}

TEST_F(ConsoleScreenTest, WaitingShowsTheFrameFirst) {
  console.print("hello");
  keys.type("k");
  EXPECT_EQ(console.wait_key(), "k");
  ASSERT_GE(keys.presents(), 1);
  EXPECT_EQ(keys.last_frame().cells[0][0], 'h');
  EXPECT_EQ(keys.last_frame().cursor_column, 6);
}

}  // namespace
}  // namespace plaxel
