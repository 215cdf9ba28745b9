/*
 * Runs decode_text_file over two tables of byte strings, one that must decode and one that must be
 * refused with an exact message. Inputs holding zero bytes carry the s suffix, since a std::string
 * made from a plain literal would end at the first of them. Some literals are split after the mark
 * because a hex escape takes in every hex digit that follows, so an "a" straight after \xFE would
 * become part of it.
 */
#include "tools/plaxel_db/text_file.h"

#include <gtest/gtest.h>

namespace plaxel {
namespace {

using namespace std::string_literals;

TEST(TextFileTest, MarksAreDroppedAndUtf16BecomesUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"UTF-8 as it is", "a\xc3\xa4\r\n", "a\xc3\xa4\r\n"},
      {"nothing", "", ""},
      {"the UTF-8 mark",
       "\xEF\xBB\xBF"
       "a\n",
       "a\n"},
      {"only the first UTF-8 mark", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
      {"UTF-16",
       "\xFF\xFE"
       "a\0\xE4\0\r\0\n\0"s,
       "a\xc3\xa4\r\n"},
      {"UTF-16, big endian",
       "\xFE\xFF"
       "\0a\0\xE4"s,
       "a\xc3\xa4"},
      {"a character of two UTF-16 units",
       "\xFF\xFE"
       "\x3D\xD8\x00\xDE"s,
       "\xF0\x9F\x98\x80"},
      {"a character past the code page",
       "\xFF\xFE"
       "\xAC\x20"s,
       "\xE2\x82\xAC"},
      {"the UTF-16 mark alone", "\xFF\xFE", ""},
  };
  for (const Case& c : cases) {
    // Starts filled so that the empty file and the lone mark show that old text is cleared.
    std::string text = "left over";
    EXPECT_EQ(decode_text_file(c.bytes, &text), "") << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

// The offsets count the mark: in FE FF 00 61 D8 3D the lone unit D83D starts at byte 4. The NUL
// character case puts a letter before its zero unit, as FF FE 00 00 would be taken for the UTF-32
// mark.
TEST(TextFileTest, WhatIsNoTextOfTheseIsNamedByItsEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* mistake;
  } cases[] = {
      {"UTF-32", "\xFF\xFE\0\0a\0\0\0"s, "UTF-32 text; save it as UTF-8"},
      {"UTF-32, big endian", "\0\0\xFE\xFF\0\0\0a"s, "UTF-32 text; save it as UTF-8"},
      {"UTF-16 without its mark", "a\0b\0"s,
       "holds NUL bytes, as UTF-16 text without its byte-order mark does; save it as UTF-8"},
      {"an odd length",
       "\xFF\xFE"
       "a\0b"s,
       "UTF-16 text cut short (an odd number of bytes); save it as UTF-8"},
      {"a low surrogate first",
       "\xFF\xFE"
       "\x00\xDE\x3D\xD8"s,
       "UTF-16 text with a lone surrogate at offset 2; save it as UTF-8"},
      {"a high surrogate last",
       "\xFE\xFF"
       "\0a\xD8\x3D"s,
       "UTF-16 (big endian) text with a lone surrogate at offset 4; save it as UTF-8"},
      {"a NUL character",
       "\xFF\xFE"
       "a\0\0\0"s,
       "holds a NUL character"},
  };
  for (const Case& c : cases) {
    std::string text;
    // Only the message is compared, as text may hold a partial conversion here.
    EXPECT_EQ(decode_text_file(c.bytes, &text), c.mistake) << c.name;
  }
}

}  // namespace
}  // namespace plaxel
