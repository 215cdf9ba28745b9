#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <set>
#include <string>

namespace plaxel {
namespace {

TEST(Cp437Test, KnownBytesShowTheirGlyphs) {
  struct Case {
    unsigned char byte;
    char32_t shown;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x08, U'◘'}, {0x0D, U'♪'},      {0x14, U'¶'},
      {0x15, U'§'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'},      {0x5C, U'\\'},
      {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'},      {0xA8, U'¿'},
      {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'},      {0xEA, U'Ω'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.shown) << "byte " << int(c.byte);
  }
}

TEST(Cp437Test, EveryByteButZeroComesBackFromItsGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t cp = cp437_to_unicode(static_cast<unsigned char>(b));
    // Nothing on screen may be a control character of the terminal.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << "byte " << b;
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " repeats a glyph";
    std::optional<unsigned char> back = unicode_to_cp437(cp);
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b);
  }
  // Byte 0 shows as a blank, and a blank is byte 32.
  EXPECT_EQ(unicode_to_cp437(U' '), 32);
  EXPECT_EQ(unicode_to_cp437(U'\0'), 0);
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t cp : {U'€', U'ø', U'Ā', U'ő', U'\u007F', U'\u0080', U'\u2603', U'\U0001F600'}) {
    EXPECT_FALSE(unicode_to_cp437(cp).has_value()) << "U+" << std::hex << unsigned(cp);
  }
}

// The system's own converter, where it is installed, agrees with the table
// on the printable half of the code page.
TEST(Cp437Test, PrintableBytesAgreeWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter here";
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;  // the converter gives DEL, the screen a house
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* in_p = in;
    char* out_p = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_p, &in_left, &out_p, &out_left), static_cast<std::size_t>(-1));
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(b))), std::string(out, out_p))
        << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437Test, Utf8OfWordsAndEveryEncodedLength) {
  EXPECT_EQ(cp437_to_utf8(""), "");
  EXPECT_EQ(cp437_to_utf8("Z\x81rich"), "Zürich");
  EXPECT_EQ(cp437_to_utf8(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB\x01"), "╔═╗☺");
  std::string out;
  for (char32_t cp : {U'A', U'é', U'€', U'\U0001F600'}) append_utf8(cp, &out);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Cp437Test, Utf8TextIsShownInTheCodePageWithAMarkForWhatItLacks) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"/home/ann/.local/state", "/home/ann/.local/state"},
      {"C:\\Users\\Jos\xC3\xA9", "C:\\Users\\Jos\x82"},
      {"\xE2\x95\x94\xF0\x9F\x98\x80x", "\xC9?x"},  // ╔, then a character it lacks
      {"a\xFF"
       "b\xC3",
       "a?b?"},             // bytes that are not UTF-8, one cut short at the end
      {"\xE2\x95z", "?z"},  // cut short before another character
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_cp437_shown(c.text), c.shown) << c.text;
}

TEST(Cp437Test, Utf8TextBecomesAStoredWordOrTheReasonItCannot) {
  struct Case {
    std::string text;
    bool ok;
    std::string bytes_or_mistake;
  } cases[] = {
      {"Z\xC3\xBCrich", true, "Z\x81rich"},   // ü as one character
      {"Zu\xCC\x88rich", true, "Z\x81rich"},  // u and a combining diaeresis
      {"\xC3\x98", false,
       "the character \"\xC3\x98\" has no form in code page 437, "
       "the character set of the database"},
      {"a\tb", false, "holds a control character"},
      {"a\xC0\xAF", false, "not UTF-8 text"},  // an overlong "/"
  };
  for (const Case& c : cases) {
    std::string bytes, mistake;
    EXPECT_EQ(utf8_to_cp437(c.text, &bytes, &mistake), c.ok) << c.text;
    EXPECT_EQ(c.ok ? bytes : mistake, c.bytes_or_mistake) << c.text;
  }
}

TEST(Cp437Test, ALetterAndACombiningMarkComposeWhereTheCodePageHasTheLetter) {
  struct Case {
    char32_t letter;
    char32_t mark;
    std::optional<unsigned char> byte;
  };
  const Case cases[] = {
      {U'e', 0x0301, 0x82},  // é
      {U'E', 0x0301, 0x90},  // É
      {U'u', 0x0308, 0x81},  // ü
      {U'U', 0x0308, 0x9A},  // Ü
      {U'a', 0x0300, 0x85},  // à
      {U'a', 0x030A, 0x86},  // å
      {U'A', 0x030A, 0x8F},  // Å
      {U'c', 0x0327, 0x87},  // ç
      {U'C', 0x0327, 0x80},  // Ç
      {U'i', 0x0302, 0x8C},  // î
      {U'y', 0x0308, 0x98},  // ÿ
      {U'n', 0x0303, 0xA4},  // ñ
      {U'N', 0x0303, 0xA5},  // Ñ
      {U'o', 0x0301, 0xA2},  // ó
      // Letters the code page lacks, and marks it has on no letter.
      {U'E', 0x0300, std::nullopt},  // È
      {U'I', 0x0308, std::nullopt},  // Ï
      {U'Y', 0x0308, std::nullopt},  // Ÿ
      {U'o', 0x0338, std::nullopt},  // ø
      {U'x', 0x0301, std::nullopt},
      {U'e', 0x0327, std::nullopt},
      {U'e', 0x030C, std::nullopt},  // ě
      // Only a letter and a mark compose: not a mark on a mark, nor an
      // accented letter with one more.
      {0x0301, 0x0301, std::nullopt},
      {U'\u00E9', 0x0301, std::nullopt},
      {U'e', U'e', std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_compose(c.letter, c.mark), c.byte)
        << "U+" << std::hex << unsigned(c.letter) << " U+" << unsigned(c.mark);
  }
}

// Every letter of the code page with an accent can be typed as its letter and
// a mark, and each composition gives a letter on that base letter, as the
// system's converter reads it without its accent.
TEST(Cp437Test, EveryAccentedLetterOfTheCodePageComposesFromItsBaseLetter) {
  // The converter drops accents by the rules of the locale's encoding.
  std::string locale_before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::set<int> composed;
  for (char32_t letter = U'A'; letter <= U'z'; ++letter) {
    bool takes = false;
    for (char32_t mark = 0x0300; mark <= 0x036F; ++mark) {
      std::optional<unsigned char> byte = cp437_compose(letter, mark);
      if (!byte) continue;
      takes = true;
      EXPECT_TRUE(composed.insert(*byte).second) << "byte " << int(*byte) << " twice";
      std::string glyph;
      append_utf8(cp437_to_unicode(*byte), &glyph);
      char out[8] = {};
      char* in_p = glyph.data();
      char* out_p = out;
      std::size_t in_left = glyph.size();
      std::size_t out_left = sizeof out;
      iconv(cd, &in_p, &in_left, &out_p, &out_left);
      EXPECT_EQ(std::string(out, out_p), std::string(1, static_cast<char>(letter)))
          << "byte " << int(*byte);
    }
    EXPECT_EQ(cp437_takes_mark(letter), takes) << char(letter);
  }
  iconv_close(cd);
  std::setlocale(LC_CTYPE, locale_before.c_str());
  // The accented letters are bytes 128 to 154 and 160 to 165, less æ Æ (no
  // accent) and the currency signs.
  std::set<int> want;
  for (int b = 0x80; b <= 0xA5; ++b) {
    if (b != 0x91 && b != 0x92 && (b < 0x9B || b > 0x9F)) want.insert(b);
  }
  EXPECT_EQ(composed, want);
  EXPECT_FALSE(cp437_takes_mark(0x00E9));
  EXPECT_FALSE(cp437_takes_mark(U' '));
}

}  // namespace
}  // namespace plaxel
