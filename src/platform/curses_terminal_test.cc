/*
 * Checks the exact text frame_as_text makes of a screen image, on images that start as all spaces
 * and have single cells or whole rows overwritten.
 */
#include "platform/curses_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace plaxel {
namespace {

ScreenImage blank_image() {
  ScreenImage image;
  for (auto& row : image.cells) row.fill(' ');
  return image;
}

// Row and column count from 1; the text must fit in its row, as nothing clips it.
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
  // Zero bytes turn into spaces before the trimming, so the 77 after the "a" go and the two before
  // it stay.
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
