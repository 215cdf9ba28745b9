// Code page 437, the character set of the PC text screen, both ways.
//
// The database and the screen model hold CP437 bytes; the terminal speaks
// Unicode. Byte 0 shows as a blank, and bytes 1 to 31 and 127 show as the
// glyphs the PC screen gives them (smileys, card suits, arrows, the house).
#ifndef PLAXEL_PLATFORM_CP437_H_
#define PLAXEL_PLATFORM_CP437_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plaxel {

// The Unicode code point shown for `byte`.
char32_t cp437_to_unicode(unsigned char byte);

// The byte that shows `code_point`, or nothing when code page 437 has no such
// character. The blank gives byte 32 (not 0), and U+0000 gives byte 0.
std::optional<unsigned char> unicode_to_cp437(char32_t code_point);

// The character that the UTF-8 bytes at `*at` of `text` encode, and `*at`
// past them; nothing for bytes that encode none (a stray byte, an overlong
// form, a surrogate, a sequence cut short), `*at` then past the lead byte
// and the continuation bytes that followed it.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t* at);

// Appends the UTF-8 form of `code_point` (a valid scalar value) to *out.
void append_utf8(char32_t code_point, std::string* out);

// The UTF-8 text that shows the CP437 bytes of `bytes`, one character each.
std::string cp437_to_utf8(std::string_view bytes);

// The code page 437 bytes that show the UTF-8 text `text` (a path the
// system gave) on the screen: each character as its byte, "?" for one the
// code page lacks and for each byte that is not UTF-8.
std::string utf8_to_cp437_shown(std::string_view text);

// The code page 437 bytes of the UTF-8 text `text`, as a word is stored:
// a letter and a combining mark after it (as some systems write "é") are
// the code page's accented letter where it has one. Returns false and puts
// what is wrong in *mistake when it is not UTF-8, or holds a control
// character or a character the code page does not hold.
bool utf8_to_cp437(std::string_view text, std::string* bytes, std::string* mistake);

// The byte of the accented letter that `letter` followed by the combining
// mark `mark` (U+0300 to U+036F) writes, as a keyboard sends "e" and U+0301
// for "é"; nothing when code page 437 has no such letter (È, ø, x with an
// acute). The code page's accented letters are its only composed characters.
std::optional<unsigned char> cp437_compose(char32_t letter, char32_t mark);

// True when some combining mark after `letter` makes a letter of code page
// 437: whoever reads keys keeps such a letter back until the next character
// shows whether a mark follows.
bool cp437_takes_mark(char32_t letter);

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_CP437_H_
