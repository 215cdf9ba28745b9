#include "platform/curses_terminal.h"

#include <gtest/gtest.h>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include <string>

namespace plaxel {
namespace {

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct KeyCase {
  const char* name;
  int result;
  unsigned ch;
  std::string key;
};

TEST(TranslateKeyTest, KeysBecomeConsoleKeyTexts) {
  const KeyCase cases[] = {
      {"Enter (CR in raw mode)", OK, 13, "\r"},
      {"keypad Enter", KEY_CODE_YES, KEY_ENTER, "\r"},
      {"Esc", OK, 27, "\x1b"},
      {"Ctrl+C", OK, 3, "\x03"},
      {"Backspace as DEL", OK, 127, "\b"},
      {"Backspace as BS", OK, 8, "\b"},
      {"Backspace as key code", KEY_CODE_YES, KEY_BACKSPACE, "\b"},
      {"Tab", OK, 9, "\t"},
      {"small letter", OK, 'q', "q"},
      {"capital letter", OK, 'Q', "Q"},
      {"digit", OK, '3', "3"},
      {"backslash", OK, '\\', "\\"},
      {"Ctrl+@", OK, 0, ext(3)},
      {"Up", KEY_CODE_YES, KEY_UP, ext(72)},
      {"Down", KEY_CODE_YES, KEY_DOWN, ext(80)},
      {"Left", KEY_CODE_YES, KEY_LEFT, ext(75)},
      {"Right", KEY_CODE_YES, KEY_RIGHT, ext(77)},
      {"Home", KEY_CODE_YES, KEY_HOME, ext(71)},
      {"End", KEY_CODE_YES, KEY_END, ext(79)},
      {"PgUp", KEY_CODE_YES, KEY_PPAGE, ext(73)},
      {"PgDn", KEY_CODE_YES, KEY_NPAGE, ext(81)},
      {"Insert", KEY_CODE_YES, KEY_IC, ext(82)},
      {"Delete", KEY_CODE_YES, KEY_DC, ext(83)},
      {"keypad 7", KEY_CODE_YES, KEY_A1, ext(71)},
      {"keypad 3", KEY_CODE_YES, KEY_C3, ext(81)},
      {"keypad 5", KEY_CODE_YES, KEY_B2, ext(76)},
      {"Shift+Tab", KEY_CODE_YES, KEY_BTAB, ext(15)},
      {"F1", KEY_CODE_YES, KEY_F(1), ext(59)},
      {"F5", KEY_CODE_YES, KEY_F(5), ext(63)},
      {"F10", KEY_CODE_YES, KEY_F(10), ext(68)},
      {"F11", KEY_CODE_YES, KEY_F(11), ext(133)},
      {"F12", KEY_CODE_YES, KEY_F(12), ext(134)},
      {"Shift+F1", KEY_CODE_YES, KEY_F(13), ext(84)},
      {"Shift+F10", KEY_CODE_YES, KEY_F(22), ext(93)},
      {"Shift+F11", KEY_CODE_YES, KEY_F(23), ext(135)},
      {"Shift+F12", KEY_CODE_YES, KEY_F(24), ext(136)},
      {"e acute", OK, 0xE9, "\x82"},
      {"capital A umlaut", OK, 0xC4, "\x8E"},
      {"sharp s", OK, 0xDF, "\xE1"},
      {"no-break space", OK, 0xA0, "\xFF"},
      {"pound sign", OK, 0xA3, "\x9C"},
      {"box corner", OK, 0x2554, "\xC9"},
      {"F25 has no PC key", KEY_CODE_YES, KEY_F(25), ""},
      {"mouse", KEY_CODE_YES, KEY_MOUSE, ""},
      {"resize is not a key", KEY_CODE_YES, KEY_RESIZE, ""},
      {"no key", ERR, 0, ""},
  };
  for (const KeyCase& c : cases) {
    bool refused = true;
    EXPECT_EQ(translate_key(c.result, c.ch, &refused), c.key) << c.name;
    EXPECT_FALSE(refused) << c.name;
  }
}

TEST(TranslateKeyTest, CharactersWithoutAHighCodePageByteAreRefused) {
  // The heart and the smiley are glyphs of bytes 3 and 1: storing them would
  // turn a typed character into Ctrl+C or a control code.
  for (unsigned ch : {0x20ACu, 0xF8u, 0x100u, 0x2665u, 0x263Au, 0x2302u, 0x1F600u}) {
    bool refused = false;
    EXPECT_EQ(translate_key(OK, ch, &refused), "") << std::hex << ch;
    EXPECT_TRUE(refused) << std::hex << ch;
  }
}

ScreenImage blank_image() {
  ScreenImage image;
  for (auto& row : image.cells) row.fill(' ');
  return image;
}

void put(ScreenImage& image, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    image.cells[row - 1][column - 1 + i] = static_cast<unsigned char>(text[i]);
  }
}

TEST(FrameAsTextTest, TrimsBlanksAndDropsTrailingEmptyRows) {
  ScreenImage image = blank_image();
  put(image, 2, 30, "PLAXEL ");
  put(image, 4, 1, "Z\x81rich\x01");
  std::string text = frame_as_text(image);
  EXPECT_EQ(text, "\n" + std::string(29, ' ') + "PLAXEL\n\nZürich☺\n");
}

TEST(FrameAsTextTest, KeepsAFullLastRowAndTreatsByteZeroAsBlank) {
  ScreenImage image = blank_image();
  image.cells[0].fill(0);
  put(image, 1, 3, "a");
  image.cells[24].fill(0xDB);
  std::string text = frame_as_text(image);
  std::string full_block_row;
  for (int i = 0; i < 80; ++i) full_block_row += "█";
  EXPECT_EQ(text, "  a\n" + std::string(23, '\n') + full_block_row + "\n");
}

TEST(FrameAsTextTest, BlankFrameGivesNoText) { EXPECT_EQ(frame_as_text(blank_image()), ""); }

}  // namespace
}  // namespace plaxel
