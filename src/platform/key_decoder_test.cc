/*
 * Checks translate_key one input at a time, and KeyDecoder by feeding it timed inputs and
 * comparing the keys that come out. The helpers at and key_at build the steps, decode runs them
 * through a fresh decoder, and expect_decodes does so for a table of cases under a named locale.
 * Time is a number in each step, so no test waits on a clock. The locale belongs to the whole
 * process; ScopedLocale sets it and puts the earlier one back, and a locale that cannot be set
 * fails the test.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"

// Defined ahead of curses.h, as in key_decoder.cc, so that the function macros of curses stay out
// of the C++ code below.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace plaxel {
namespace {

std::string ext(int code) { return pc_key::extended(code); }
// Every key without a PC code gives this same text, so a table can show that Alt with q or ESC [ 9
// 9 ; 9 ~ is one key, but not which one.
const std::string unknown = ext(pc_key::kUnknown);

// The pair result and ch is what translate_key takes; an empty key means that the input is no key
// at all.
struct KeyCase {
  const char* name;
  int result;
  unsigned ch;
  std::string key;
};

TEST(TranslateKeyTest, KeysBecomeConsoleKeyTexts) {
  // The scan codes are written as numbers, not as pc_key names, so that a changed constant shows
  // up here. The function keys chosen sit at the ends of each run, where the formula changes: F10
  // is 68 but F11 is 133, Shift+F10 is 93 but Shift+F11 is 135, and F25 is the first one past the
  // range.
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
      {"F25 (Ctrl+F1 on xterm) has no PC key", KEY_CODE_YES, KEY_F(25), unknown},
      {"a named key without a PC code", KEY_CODE_YES, KEY_SUSPEND, unknown},
      {"mouse report is not a key", KEY_CODE_YES, KEY_MOUSE, ""},
      {"resize is not a key", KEY_CODE_YES, KEY_RESIZE, ""},
      {"no key", ERR, 0, ""},
  };
  for (const KeyCase& c : cases) {
    // Starts as true so that the check below proves translate_key cleared it, also for key codes
    // and for ERR.
    bool refused = true;
    EXPECT_EQ(translate_key(c.result, c.ch, &refused), c.key) << c.name;
    EXPECT_FALSE(refused) << c.name;
  }
}

// Two kinds of refusal meet here. The euro sign, 0xF8, 0x100 and 0x1F600 have no byte in code page
// 437; the heart, the smiley and the house (0x2302, the glyph of byte 127) have one, but below
// 128.
TEST(TranslateKeyTest, CharactersWithoutAHighCodePageByteAreRefused) {
  // The heart and the smiley are glyphs of bytes 3 and 1: storing them would
  // turn a typed character into Ctrl+C or a control code.
  for (unsigned ch : {0x20ACu, 0xF8u, 0x100u, 0x2665u, 0x263Au, 0x2302u, 0x1F600u}) {
    bool refused = false;
    EXPECT_EQ(translate_key(OK, ch, &refused), "") << std::hex << ch;
    EXPECT_TRUE(refused) << std::hex << ch;
  }
}

// Sets the encoding of characters for one test and puts the one before back.
class ScopedLocale {
 public:
  // The name is copied into a string because a later setlocale call may overwrite the text that
  // the pointer refers to. LC_CTYPE is enough, as it governs mbrtowc.
  explicit ScopedLocale(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    // A null result means that the system lacks the locale; the one in force then stays, and
    // callers have to check ok() before they rely on it.
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_ = false;
};

// Inputs that arrive together at `at_ms`; none: only time passes.
struct Step {
  long at_ms;
  // Held as int, since ncurses key codes do not fit in a byte.
  std::vector<int> inputs;
};

Step at(long at_ms, std::string_view bytes) {
  Step step{at_ms, {}};
  // Without the cast, 0xC3 would be -61 where char is signed, and feed would take it for a key
  // code. A string_view made from a literal stops at the first NUL, which is why the Ctrl+@ case
  // passes its length.
  for (char c : bytes) step.inputs.push_back(static_cast<unsigned char>(c));
  return step;
}
Step key_at(long at_ms, int key_code) { return Step{at_ms, {key_code}}; }

constexpr char kBeep[] = "<beep>";

// What the steps decode to, a second of quiet after the last one included;
// a refused character shows as kBeep.
std::vector<std::string> decode(const std::vector<Step>& steps) {
  KeyDecoder decoder;
  long last = 0;
  for (const Step& step : steps) {
    // An empty step only lets time pass. Ticking is not input, so it does not push the deadline
    // back.
    if (step.inputs.empty()) decoder.tick(step.at_ms);
    for (int input : step.inputs) decoder.feed(input, step.at_ms);
    last = step.at_ms;
  }
  // Far past the 25 ms delay, so a case may end in the middle of a sequence, a character or a held
  // letter and still give up all its keys.
  decoder.tick(last + 1000);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
  // return.
  EXPECT_FALSE(decoder.waiting());
  std::vector<std::string> keys;
  DecodedKey key;
  while (decoder.take(&key)) keys.push_back(key.refused ? kBeep : key.text);
  return keys;
}

// The keys are compared as a whole list, so a lost key, an extra one or a changed order fails the
// case.
struct DecodeCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> keys;
};

// The locale stays set until the loop is done. A failed ASSERT leaves only this function, so a
// caller should have no work after the call that depends on it.
void expect_decodes(const char* locale, const std::vector<DecodeCase>& cases) {
  ScopedLocale scoped(locale);
  ASSERT_TRUE(scoped.ok()) << "no locale " << locale;
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode(c.steps), c.keys) << c.name;
  }
}

// The delay counts from the input before, not from the start of a sequence: pieces at 0, 20 and 40
// ms join because each gap is 20, though the whole takes 40. With a gap of 100 the open sequence
// ends as the unknown key, and the late "1~" is typed as two characters.
TEST(KeyDecoderTest, EscapeSequencesAreOneKeyAndALoneEscIsEsc) {
  expect_decodes(
      "C.UTF-8",
      {
          {"lone Esc", {at(0, "\x1b")}, {"\x1b"}},
          {"Esc, then a key after the delay", {at(0, "\x1b"), at(40, "q")}, {"\x1b", "q"}},
          {"Esc twice, apart", {at(0, "\x1b"), at(100, "\x1b")}, {"\x1b", "\x1b"}},
          {"ESC [ 9 9 ; 9 ~", {at(0, "\x1b[99;9~")}, {unknown}},
          {"F1 to F4 as some terminals send them, F13, Ctrl+F1, then a key",
           {at(0, "\x1b[11~"), at(200, "\x1b[12~"), at(400, "\x1b[13~"), at(600, "\x1b[14~"),
            at(800, "\x1b[25~"), at(1000, "\x1b[1;5P"), at(1200, "x")},
           {unknown, unknown, unknown, unknown, unknown, unknown, "x"}},
          {"sequences back to back", {at(0, "\x1b[11~\x1b[25~2")}, {unknown, unknown, "2"}},
          {"a reply with a private parameter", {at(0, "\x1b[?1;2c")}, {unknown}},
          {"an intermediate byte", {at(0, "\x1b[1 q")}, {unknown}},
          {"ESC [ and its final byte only", {at(0, "\x1b[Z")}, {unknown}},
          {"SS3 sequence", {at(0, "\x1bOP")}, {unknown}},
          {"SS3 sequence with a modifier", {at(0, "\x1bO5P")}, {unknown}},
          {"Linux console function key", {at(0, "\x1b[[A")}, {unknown}},
          {"a sequence in pieces within the delay",
           {at(0, "\x1b["), at(20, "1"), at(40, "1~")},
           {unknown}},
          {"a sequence cut short by a pause: the rest is typed",
           {at(0, "\x1b[1"), at(100, "1~")},
           {unknown, "1", "~"}},
          {"a sequence cut short by a control key", {at(0, "\x1b[1\r")}, {unknown, "\r"}},
          {"a sequence cut short by a named key",
           {at(0, "\x1b[1"), key_at(0, KEY_UP)},
           {unknown, ext(pc_key::kUp)}},
          {"Esc left unfinished", {at(0, "\x1b["), at(10, "")}, {unknown}},
          {"Alt with a letter", {at(0, "\x1bq")}, {unknown}},
          {"Alt with Enter", {at(0, "\x1b\r")}, {unknown}},
          {"Alt with a named key", {at(0, "\x1b"), key_at(0, KEY_UP)}, {unknown}},
          {"Alt with a sequence", {at(0, "\x1b\x1b[11~")}, {unknown}},
          {"Alt with Esc", {at(0, "\x1b\x1b")}, {unknown}},
          {"Alt with Esc, then Esc", {at(0, "\x1b\x1b\x1b")}, {unknown, "\x1b"}},
          {"Alt with an accented letter", {at(0, "\x1b\xc3\xa9")}, {unknown}},
          {"Alt with a character cut short", {at(0, "\x1b\xc3"), at(100, "a")}, {unknown, "a"}},
          {"a named key", {key_at(0, KEY_F(1))}, {ext(pc_key::kF1)}},
      });
}

// C3 BC is U+00FC and gives byte 0x81; the euro sign takes three bytes and the emoji four, yet
// each gives one beep. A character cut short beeps once, and the byte that cut it is still read.
// Some literals are split before an 'a' because a hex escape takes in every hex digit after it:
// "\xbca" would not be two bytes.
TEST(KeyDecoderTest, CharactersOfEveryLengthAndBytesNoCharacterHas) {
  expect_decodes(
      "C.UTF-8",
      {
          {"ASCII keys",
           {at(0, "q1\r\x7f\x03\x1a\t")},
           {"q", "1", "\r", "\b", "\x03", "\x1a", "\t"}},
          {"Ctrl+@", {at(0, std::string_view("\0", 1))}, {ext(pc_key::kCtrlAt)}},
          {"two-byte characters", {at(0, "Z\xc3\xbcrich")}, {"Z", "\x81", "r", "i", "c", "h"}},
          {"three-byte character", {at(0, "\xe2\x95\x94")}, {"\xc9"}},
          {"characters without a byte",
           {at(0, "\xe2\x82\xac\xf0\x9f\x98\x80z")},
           {kBeep, kBeep, "z"}},
          {"a byte that starts no character",
           {at(0,
               "\xbc"
               "a")},
           {kBeep, "a"}},
          {"a character cut short by a pause", {at(0, "\xc3"), at(100, "a")}, {kBeep, "a"}},
          {"a character cut short by a byte",
           {at(0,
               "\xc3"
               "a")},
           {kBeep, "a"}},
          {"a character cut short by Esc", {at(0, "\xc3\x1b")}, {kBeep, "\x1b"}},
          {"a character cut short by a named key",
           {at(0, "\xc3"), key_at(0, KEY_UP)},
           {kBeep, ext(pc_key::kUp)}},
      });
}

// A mark 20 ms after its letter still joins it, and one after 100 ms finds the letter already sent
// and is refused alone. A letter that came accented, or has just been composed, is not held, so a
// further mark gives a beep.
TEST(KeyDecoderTest, ALetterAndTheCombiningMarkAfterItAreOneLetter) {
  expect_decodes(
      "C.UTF-8",
      {
          {"Cafe and a combining acute", {at(0, "Cafe\xcc\x81")}, {"C", "a", "f", "\x82"}},
          {"capital E and acute", {at(0, "E\xcc\x81")}, {"\x90"}},
          {"n and tilde, then more",
           {at(0,
               "Espan\xcc\x83"
               "a")},
           {"E", "s", "p", "a", "\xa4", "a"}},
          {"the mark a moment later", {at(0, "u"), at(20, "\xcc\x88")}, {"\x81"}},
          {"the mark after the delay", {at(0, "e"), at(100, "\xcc\x81")}, {"e", kBeep}},
          {"a mark the code page has on no such letter", {at(0, "x\xcc\x81")}, {"x", kBeep}},
          {"a second mark", {at(0, "e\xcc\x81\xcc\x81")}, {"\x82", kBeep}},
          {"a mark on an accented letter", {at(0, "\xc3\xa9\xcc\x81")}, {"\x82", kBeep}},
          {"a mark alone", {at(0, "\xcc\x81")}, {kBeep}},
          {"letters that take marks, one after another", {at(0, "ee")}, {"e", "e"}},
          {"a letter and Enter", {at(0, "y\r")}, {"y", "\r"}},
          {"a letter and a sequence", {at(0, "e\x1b[11~")}, {"e", unknown}},
          {"a letter and a named key",
           {at(0, "e"), key_at(0, KEY_DOWN)},
           {"e", ext(pc_key::kDown)}},
      });
}

// In a locale whose encoding has no such characters, a non-ASCII key is
// refused once however many bytes it takes, and no key after it is lost.
TEST(KeyDecoderTest, AnAsciiLocaleRefusesOtherCharactersAndLosesNoKey) {
  // For the two bytes of one character, the second arrives with a gap of 0 and shares the beep of
  // the first; two such characters 100 ms apart beep twice. The combining mark is unreadable here,
  // so the 'e' before it comes out plain.
  expect_decodes(
      "C",
      {
          {"München and Enter",
           {at(0, "M\xc3\xbcnchen\r")},
           {"M", kBeep, "n", "c", "h", "e", "n", "\r"}},
          {"typed at a human pace",
           {at(0, "M"), at(150, "\xc3\xbc"), at(300, "n"), at(450, "\r")},
           {"M", kBeep, "n", "\r"}},
          {"two such keys apart", {at(0, "\xc3\xbc"), at(100, "\xc3\xbc")}, {kBeep, kBeep}},
          {"a Latin-1 byte",
           {at(0,
               "\xfc"
               "a")},
           {kBeep, "a"}},
          {"a letter and a combining mark", {at(0, "Cafe\xcc\x81")}, {"C", "a", "f", "e", kBeep}},
          {"Alt with such a character", {at(0, "\x1b\xc3\xbcx")}, {unknown, "x"}},
      });
}

TEST(KeyDecoderTest, WhatWaitsForMoreComesOutAtTheDelayAndNotBefore) {
  ScopedLocale scoped("C.UTF-8");
  ASSERT_TRUE(scoped.ok());
  // One sample for each thing that can be pending: a lone Esc, a letter that may take a mark, the
  // first byte of a two-byte character, and an open control sequence.
  for (std::string_view bytes : {"\x1b", "e", "\xc3", "\x1b["}) {
    KeyDecoder decoder;
    for (char c : bytes) decoder.feed(static_cast<unsigned char>(c), 1000);
    EXPECT_TRUE(decoder.waiting()) << bytes;
    EXPECT_EQ(decoder.deadline_ms(), 1000 + KeyDecoder::kEscDelayMs);
    DecodedKey key;
    // The inputs came at 1000, so the deadline is 1025: a tick at 1024 must release nothing and
    // one at 1025 must release the key.
    decoder.tick(1000 + KeyDecoder::kEscDelayMs - 1);
    EXPECT_FALSE(decoder.take(&key)) << bytes;
    decoder.tick(1000 + KeyDecoder::kEscDelayMs);
    EXPECT_TRUE(decoder.take(&key)) << bytes;
    EXPECT_FALSE(decoder.waiting()) << bytes;
    // Or at once, when asked to finish.
    KeyDecoder now;
    // The same bytes in a second decoder, ended by finish without any time passing.
    for (char c : bytes) now.feed(static_cast<unsigned char>(c), 1000);
    now.finish();
    EXPECT_FALSE(now.waiting()) << bytes;
    EXPECT_TRUE(now.take(&key)) << bytes;
  }
  // A key that needs nothing more is there at once.
  KeyDecoder decoder;
  // No mark joins a 'q' in code page 437, so it is not held back, unlike the 'e' above.
  decoder.feed('q', 0);
  EXPECT_FALSE(decoder.waiting());
  DecodedKey key;
  ASSERT_TRUE(decoder.take(&key));
  EXPECT_EQ(key.text, "q");
}

}  // namespace
}  // namespace plaxel
