/*
 * Feeds hand-made key events through translate_console_key and ConsoleKeyDecoder and compares the
 * resulting key texts and refusals with tables of expected values, with no real console involved.
 * The translation tests treat each event by itself and check both outputs, the text and the
 * refused flag. The decoder tests also supply the clock, as plain millisecond numbers, so that
 * holding a letter back for a combining mark is tested without sleeping. A last test pins the
 * signal numbers given for console control events.
 */
#include "platform/win32_console.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "platform/pc_keys.h"

namespace plaxel {
namespace {

using pc_key::extended;
// A std::string and not a C string: an extended key's text begins with character 0, so a
// comparison that stops at the first NUL would take every extended key for an empty text.
const std::string kUnknown = extended(pc_key::kUnknown);

// Builds a key press, key_down keeping its default of true. The state comes before the scan code,
// so a key with a scan code and no modifiers needs an explicit 0 between them, as in
// key(VK_RETURN, u'\r', 0, 0x1C).
ConsoleKeyEvent key(unsigned short vk, char16_t ch, unsigned long state = 0,
                    unsigned short scan = 0) {
  ConsoleKeyEvent e;
  e.virtual_key = vk;
  e.character = ch;
  e.control_state = state;
  e.scan_code = scan;
  return e;
}

// The same keys give the same text as translate_key gives them on Linux
// (key_decoder_test.cc), whatever the console puts beside them.
TEST(Win32ConsoleKeyTest, KeysGiveTheTextTheyGiveOnLinux) {
  // For many extended keys the expected code equals the scan code: Up has 0x48, which is 72, and
  // F1 has 0x3B, which is 59. The function keys break that pattern: F11 has scan code 0x57, 87,
  // but must give 133, and with Shift, F1 to F10 move up by 25 (59 to 84, 68 to 93) while F12
  // moves only by 2 (134 to 136).
  struct Case {
    // Added to the failure message, since all the rows fail at the same source line.
    const char* what;
    ConsoleKeyEvent event;
    std::string text;
  } cases[] = {
      {"letter", key('A', u'a', 0, 0x1E), "a"},
      {"capital", key('A', u'A', SHIFT_PRESSED, 0x1E), "A"},
      {"digit on the keypad", key(VK_NUMPAD7, u'7', NUMLOCK_ON, 0x47), "7"},
      {"blank", key(VK_SPACE, u' '), " "},
      {"Enter", key(VK_RETURN, u'\r', 0, 0x1C), "\r"},
      {"keypad Enter", key(VK_RETURN, u'\r', ENHANCED_KEY, 0x1C), "\r"},
      {"Backspace", key(VK_BACK, u'\b', 0, 0x0E), "\b"},
      {"Ctrl+Backspace", key(VK_BACK, 127, LEFT_CTRL_PRESSED, 0x0E), "\b"},
      {"Tab", key(VK_TAB, u'\t', 0, 0x0F), "\t"},
      {"Shift+Tab", key(VK_TAB, u'\t', SHIFT_PRESSED, 0x0F), extended(15)},
      // wine gives Esc no character; Windows gives it 27.
      {"Esc under wine", key(VK_ESCAPE, 0, 0, 0x01), "\x1b"},
      {"Esc", key(VK_ESCAPE, 27, 0, 0x01), "\x1b"},
      {"Ctrl+C as a key", key('C', 3, LEFT_CTRL_PRESSED, 0x2E), "\x03"},
      {"Ctrl+A", key('A', 1, RIGHT_CTRL_PRESSED, 0x1E), "\x01"},
      {"Ctrl+Z", key('Z', 26, LEFT_CTRL_PRESSED, 0x2C), "\x1a"},
      {"Ctrl+@", key('2', 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED, 0x03), extended(3)},
      {"Up", key(VK_UP, 0, ENHANCED_KEY, 0x48), extended(72)},
      {"Down", key(VK_DOWN, 0, ENHANCED_KEY, 0x50), extended(80)},
      {"Left", key(VK_LEFT, 0, ENHANCED_KEY, 0x4B), extended(75)},
      {"Right", key(VK_RIGHT, 0, ENHANCED_KEY, 0x4D), extended(77)},
      {"Home", key(VK_HOME, 0, ENHANCED_KEY, 0x47), extended(71)},
      {"End", key(VK_END, 0, ENHANCED_KEY, 0x4F), extended(79)},
      {"Page Up", key(VK_PRIOR, 0, ENHANCED_KEY, 0x49), extended(73)},
      {"Page Down", key(VK_NEXT, 0, ENHANCED_KEY, 0x51), extended(81)},
      {"keypad 5 without Num Lock", key(VK_CLEAR, 0, 0, 0x4C), extended(76)},
      {"Insert", key(VK_INSERT, 0, ENHANCED_KEY, 0x52), extended(82)},
      {"Delete", key(VK_DELETE, 0, ENHANCED_KEY, 0x53), extended(83)},
      {"Delete with Ctrl", key(VK_DELETE, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY, 0x53), extended(83)},
      {"F1", key(VK_F1, 0, 0, 0x3B), extended(59)},
      {"F10", key(VK_F10, 0, 0, 0x44), extended(68)},
      {"F11", key(VK_F11, 0, 0, 0x57), extended(133)},
      {"F12", key(VK_F12, 0, 0, 0x58), extended(134)},
      {"Shift+F1", key(VK_F1, 0, SHIFT_PRESSED, 0x3B), extended(84)},
      {"Shift+F10", key(VK_F10, 0, SHIFT_PRESSED, 0x44), extended(93)},
      {"Shift+F12", key(VK_F12, 0, SHIFT_PRESSED, 0x58), extended(136)},
      {"F13, as Linux names Shift+F1", key(VK_F13, 0, 0, 0x64), extended(84)},
      {"F24, as Linux names Shift+F12", key(VK_F24, 0, 0, 0x76), extended(136)},
      // Keys that Linux gets from the terminal as sequences it has no PC
      // code for: one unknown key each, never Esc and text.
      {"Ctrl+F1", key(VK_F1, 0, LEFT_CTRL_PRESSED, 0x3B), kUnknown},
      {"Alt+F1", key(VK_F1, 0, LEFT_ALT_PRESSED, 0x3B), kUnknown},
      {"Ctrl+F12", key(VK_F12, 0, RIGHT_CTRL_PRESSED, 0x58), kUnknown},
      {"Alt+A", key('A', u'a', LEFT_ALT_PRESSED, 0x1E), kUnknown},
      {"Alt+1", key('1', u'1', RIGHT_ALT_PRESSED, 0x02), kUnknown},
      {"Ctrl+H, as the terminal's Backspace", key('H', 8, LEFT_CTRL_PRESSED, 0x23), "\b"},
      // AltGr (Ctrl and Alt together) types characters.
      {"AltGr+Q on a German keyboard", key('Q', u'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, 0x10),
       "@"},
      // Code page 437, as on Linux.
      {"e acute", key(0, u'\u00e9'), "\x82"},
      {"U umlaut", key(0, u'\u00dc', SHIFT_PRESSED), "\x9a"},
      {"sharp s", key(VK_OEM_4, u'\u00df', 0, 0x0C), "\xe1"},
      {"pound", key('3', u'\u00a3', SHIFT_PRESSED, 0x04), "\x9c"},
      {"box drawing", key(0, u'\u2591'), "\xb0"},
      // A key without a name of its own on Linux: the console's unknown key
      // (a sequence wine does not know) among them.
      {"unknown key", key(0, 0), kUnknown},
      {"Attn, a key Linux has no name for", key(VK_ATTN, 0), kUnknown},
  };
  for (const Case& c : cases) {
    // Starts as true so that the check below proves the function writes false itself; a
    // translation that left the flag alone would fail here.
    bool refused = true;
    EXPECT_EQ(translate_console_key(c.event, &refused), c.text) << c.what;
    EXPECT_FALSE(refused) << c.what;
  }
}

TEST(Win32ConsoleKeyTest, KeysOfNoMeaningGiveNothing) {
  // key() makes only presses, so a release has to be changed by hand. It keeps the character 'a',
  // which shows that key_down decides and not the lack of a character.
  ConsoleKeyEvent released = key('A', u'a');
  released.key_down = false;
  // No expected text here: each row must give the empty string.
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
  } cases[] = {
      {"a key let go", released},
      {"Shift alone", key(VK_SHIFT, 0, SHIFT_PRESSED, 0x2A)},
      {"Ctrl alone", key(VK_CONTROL, 0, LEFT_CTRL_PRESSED, 0x1D)},
      {"Alt alone", key(VK_MENU, 0, LEFT_ALT_PRESSED, 0x38)},
      {"Caps Lock", key(VK_CAPITAL, 0, CAPSLOCK_ON, 0x3A)},
      {"Num Lock", key(VK_NUMLOCK, 0, NUMLOCK_ON, 0x45)},
      {"Windows key", key(VK_LWIN, 0, ENHANCED_KEY, 0x5B)},
      {"Pause", key(VK_PAUSE, 0, 0, 0x45)},
      {"Ctrl+Break's key, which comes as a control event", key(VK_CANCEL, 0, LEFT_CTRL_PRESSED)},
      {"volume", key(VK_VOLUME_UP, 0, ENHANCED_KEY)},
      {"a dead key (the accent before its letter)", key(VK_OEM_6, 0, 0, 0x0D)},
      {"Ctrl with a key that has no control character", key('1', 0, LEFT_CTRL_PRESSED, 0x02)},
      {"the second half of a character beyond 16 bits", key(0, 0xDE00)},
  };
  for (const Case& c : cases) {
    // An empty text is also what a refused character gives, so the flag is what tells a silent key
    // from a beep. It starts as true to show that it gets cleared.
    bool refused = true;
    EXPECT_EQ(translate_console_key(c.event, &refused), "") << c.what;
    EXPECT_FALSE(refused) << c.what;
  }
}

// A character code page 437 lacks is refused (the console beeps), as on
// Linux; so are the glyphs of the control bytes, which are keys of their own.
TEST(Win32ConsoleKeyTest, CharactersWithoutACodePageByteAreRefused) {
  // The first half of a surrogate pair is refused here, while the second half gives nothing in the
  // test above, so a character beyond 16 bits beeps once and not twice.
  struct Case {
    const char* what;
    char16_t ch;
  } cases[] = {
      {"euro", u'\u20ac'},
      {"e with caron", u'\u011b'},
      {"smiley, the glyph of byte 1", u'\u263a'},
      {"house, the glyph of byte 127", u'\u2302'},
      {"the first half of a character beyond 16 bits", 0xD83D},
  };
  for (const Case& c : cases) {
    // The opposite start from the two tests above, because here the function has to set the flag
    // to true.
    bool refused = false;
    EXPECT_EQ(translate_console_key(key(0, c.ch), &refused), "") << c.what;
    EXPECT_TRUE(refused) << c.what;
  }
}

// What a run of key events gives, as the console model reads it: keys
// by their text, a refused character as "beep".
std::vector<std::string> decode(const std::vector<ConsoleKeyEvent>& events, long long gap_ms) {
  ConsoleKeyDecoder decoder;
  // An arbitrary start; only the differences between times matter to the decoder.
  long long now = 1000;
  for (const ConsoleKeyEvent& e : events) {
    decoder.feed(e, now);
    now += gap_ms;
  }
  // Releases a letter still kept at the end of the run. With a lone "e" and a gap of 1 it arrives
  // at 1000, now ends at 1001, and this tick at 1026 is past the deadline of 1025. Without it the
  // last letter would be missing from the result.
  decoder.tick(now + ConsoleKeyDecoder::kMarkDelayMs);
  std::vector<std::string> keys;
  ConsoleKeyDecoder::Key k;
  while (decoder.take(&k)) keys.push_back(k.refused ? "beep" : k.text);
  return keys;
}

TEST(Win32ConsoleKeyDecoderTest, ALetterAndACombiningMarkAreTheAccentedLetter) {
  // A real keyboard sends a release between the letter and what follows; it must neither let the
  // kept letter go nor stand between it and its mark.
  ConsoleKeyEvent released_e = key('E', u'e');
  released_e.key_down = false;
  const ConsoleKeyEvent acute = key(0, u'\u0301');
  const ConsoleKeyEvent diaeresis = key(0, u'\u0308');
  using Keys = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<ConsoleKeyEvent> events;
    // Milliseconds from one event to the next. It has to stay below kMarkDelayMs (25) for a mark
    // to find its letter still kept; the rows use 1.
    long long gap_ms;
    Keys keys;
  } cases[] = {
      {"Cafe and an acute",
       {key('C', u'C'), key('A', u'a'), key('F', u'f'), key('E', u'e'), acute},
       1,
       {"C", "a", "f", "\x82"}},
      {"u and a diaeresis", {key('U', u'u'), diaeresis}, 1, {"\x81"}},
      {"A and a diaeresis", {key('A', u'A', SHIFT_PRESSED), diaeresis}, 1, {"\x8e"}},
      {"the key let go between them", {key('E', u'e'), released_e, acute}, 1, {"\x82"}},
      {"a letter alone comes all the same", {key('E', u'e')}, 1, {"e"}},
      {"two letters", {key('E', u'e'), key('E', u'e')}, 1, {"e", "e"}},
      {"E with acute, which code page 437 has",
       {key('E', u'E', SHIFT_PRESSED), acute},
       1,
       {"\x90"}},
      // What code page 437 lacks is refused, as the mark alone would be.
      {"E with grave, which it lacks",
       {key('E', u'E', SHIFT_PRESSED), key(0, u'\u0300')},
       1,
       {"E", "beep"}},
      {"x takes no mark", {key('X', u'x'), acute}, 1, {"x", "beep"}},
      {"a mark alone", {acute}, 1, {"beep"}},
      {"a mark after Enter", {key(VK_RETURN, u'\r'), acute}, 1, {"\r", "beep"}},
      {"Alt+E is no letter", {key('E', u'e', LEFT_ALT_PRESSED), acute}, 1, {kUnknown, "beep"}},
  };
  // Compares whole lists, so the order and the number of keys count too: a joined letter must
  // leave one key, not the plain letter as well.
  for (const Case& c : cases) EXPECT_EQ(decode(c.events, c.gap_ms), c.keys) << c.what;
}

TEST(Win32ConsoleKeyDecoderTest, AKeptLetterGoesWhenItsTimeIsUp) {
  ConsoleKeyDecoder decoder;
  decoder.feed(key('E', u'e'), 1000);
  ConsoleKeyDecoder::Key k;
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.deadline_ms(), 1000 + ConsoleKeyDecoder::kMarkDelayMs);
  // One millisecond early, at 1024, the letter must still be held; at 1025, the deadline itself,
  // it must go. The pair pins the limit as inclusive.
  decoder.tick(1000 + ConsoleKeyDecoder::kMarkDelayMs - 1);
  EXPECT_FALSE(decoder.take(&k));
  decoder.tick(1000 + ConsoleKeyDecoder::kMarkDelayMs);
  // ASSERT and not EXPECT: when take gives false there is no new key in k, and the checks after it
  // would read an old value.
  ASSERT_TRUE(decoder.take(&k));
  EXPECT_EQ(k.text, "e");
  EXPECT_FALSE(decoder.waiting());
  // A mark that comes too late is a key of its own: refused.
  decoder.feed(key(0, u'\u0301'), 2000);
  ASSERT_TRUE(decoder.take(&k));
  EXPECT_TRUE(k.refused);
  // finish lets a kept letter go at once.
  decoder.feed(key('A', u'a'), 3000);
  // No tick and no later time is given, so only finish can have released the letter.
  decoder.finish();
  ASSERT_TRUE(decoder.take(&k));
  EXPECT_EQ(k.text, "a");
}

TEST(Win32ConsoleKeyTest, ControlEventsEndWithTheSignalNumbersOfLinux) {
  // 0 means that no signal belongs to the event, and callers must handle it apart:
  // on_control_event in win32_end_signals.cc turns it into SIGINT.
  EXPECT_EQ(signal_for_control_event(CTRL_C_EVENT), 0);  // a key, 3
  EXPECT_EQ(signal_for_control_event(CTRL_BREAK_EVENT), 2);
  // Plain numbers are used because the C runtime on Windows defines no SIGHUP.
  EXPECT_EQ(signal_for_control_event(CTRL_CLOSE_EVENT), 1);
  EXPECT_EQ(signal_for_control_event(CTRL_LOGOFF_EVENT), 15);
  EXPECT_EQ(signal_for_control_event(CTRL_SHUTDOWN_EVENT), 15);
}

}  // namespace
}  // namespace plaxel
