/*
 * Converts text between code page 437 bytes and Unicode, with UTF-8 as the outside form. Going
 * out, each byte is looked up by position in fixed tables and its code point is encoded as UTF-8.
 * Coming in, one decoder takes a code point at a time from the text, and a sorted reverse table,
 * built at compile time from the same tables, finds its byte. Two callers share that decoder: one
 * replaces what it cannot convert with a question mark, the other stops with a reason and also
 * joins a letter to a combining mark that follows it. The tables are constant, so calls share no
 * changing state.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace plaxel {

namespace {

// Bytes 0 to 31: the PC screen's glyphs for the control codes (0 as a blank).
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Byte 127, the house.
constexpr char32_t kHouse = 0x2302;

// Bytes 128 to 255: accented letters, symbols, box drawing, Greek and maths.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Every non-ASCII character of the table with its byte, sorted by code point
// for a binary search.
using ReverseEntry = std::pair<char32_t, unsigned char>;
// 31 low glyphs, the house and 128 high characters make 160 entries. The count must match what
// make_reverse writes, since spare entries would stay {0, 0} and sort to the front.
constexpr std::size_t kReverseSize = 31 + 1 + kHigh.size();

constexpr std::array<ReverseEntry, kReverseSize> make_reverse() {
  std::array<ReverseEntry, kReverseSize> table{};
  std::size_t n = 0;
  // Starts at 1 because byte 0 shows as a blank, and U+0020 already belongs to byte 32.
  for (std::size_t b = 1; b < kLow.size(); ++b) {
    table[n++] = {kLow[b], static_cast<unsigned char>(b)};
  }
  table[n++] = {kHouse, 127};
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    table[n++] = {kHigh[i], static_cast<unsigned char>(128 + i)};
  }
  // Pairs compare by code point first, the order that the binary search in unicode_to_cp437 relies
  // on.
  std::sort(table.begin(), table.end());
  return table;
}

constexpr std::array<ReverseEntry, kReverseSize> kReverse = make_reverse();

// The accented letters of the code page as a letter and a combining mark.
struct Accented {
  char32_t letter;
  char32_t mark;
  unsigned char byte;
};
// These marks lie within U+0300 to U+036F, the range utf8_to_cp437 tests before it tries to
// compose; a mark outside it would never reach kAccented from there.
constexpr char32_t kGrave = 0x0300;
constexpr char32_t kAcute = 0x0301;
constexpr char32_t kCircumflex = 0x0302;
constexpr char32_t kTilde = 0x0303;
constexpr char32_t kDiaeresis = 0x0308;
constexpr char32_t kRingAbove = 0x030A;
constexpr char32_t kCedilla = 0x0327;
constexpr Accented kAccented[] = {
    {U'C', kCedilla, 0x80},    {U'u', kDiaeresis, 0x81}, {U'e', kAcute, 0x82},
    {U'a', kCircumflex, 0x83}, {U'a', kDiaeresis, 0x84}, {U'a', kGrave, 0x85},
    {U'a', kRingAbove, 0x86},  {U'c', kCedilla, 0x87},   {U'e', kCircumflex, 0x88},
    {U'e', kDiaeresis, 0x89},  {U'e', kGrave, 0x8A},     {U'i', kDiaeresis, 0x8B},
    {U'i', kCircumflex, 0x8C}, {U'i', kGrave, 0x8D},     {U'A', kDiaeresis, 0x8E},
    {U'A', kRingAbove, 0x8F},  {U'E', kAcute, 0x90},     {U'o', kCircumflex, 0x93},
    {U'o', kDiaeresis, 0x94},  {U'o', kGrave, 0x95},     {U'u', kCircumflex, 0x96},
    {U'u', kGrave, 0x97},      {U'y', kDiaeresis, 0x98}, {U'O', kDiaeresis, 0x99},
    {U'U', kDiaeresis, 0x9A},  {U'a', kAcute, 0xA0},     {U'i', kAcute, 0xA1},
    {U'o', kAcute, 0xA2},      {U'u', kAcute, 0xA3},     {U'n', kTilde, 0xA4},
    {U'N', kTilde, 0xA5},
};

// How many bytes follow `lead` in a UTF-8 sequence; -1 for a byte that
// begins none.
int continuation_bytes(unsigned char lead) {
  if (lead < 0x80) return 0;
  // C0 and C1 are left out because they could only begin overlong forms; F5 and above would pass
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

// Defined for every byte: 0x82, for example, reads kHigh[2], which is U+00E9. Byte 0 becomes a
// space, so it comes back from unicode_to_cp437 as 32.
char32_t cp437_to_unicode(unsigned char byte) {
  if (byte < kLow.size()) return kLow[byte];
  if (byte == 127) return kHouse;
  if (byte < 128) return byte;
  return kHigh[byte - 128];
}

std::optional<unsigned char> unicode_to_cp437(char32_t code_point) {
  // Code points below 32 pass through as the same byte, so a caller that wants no control codes
  // must refuse them itself. U+007F goes on to the search and finds nothing, as byte 127 stands
  // for U+2302.
  if (code_point < 127) return static_cast<unsigned char>(code_point);
  // Zero is the lowest second member, so the search lands on the first entry with this code point,
  // if there is one.
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{code_point, 0});
  if (it == kReverse.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

// Expects a valid code point, as neither surrogates nor the upper limit are checked. U+2592 takes
// the three-byte branch and gives E2 96 92.
void append_utf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(cp437_to_unicode(static_cast<unsigned char>(c)), &out);
  return out;
}

// Needs *at below text.size(). The lead byte is always consumed, so a loop over bad text still
// moves on. When a continuation byte is wrong, *at stays on it, and the next call reads it as a
// lead.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t* at) {
  const auto lead = static_cast<unsigned char>(text[*at]);
  const int extra = continuation_bytes(lead);
  ++*at;
  if (extra < 0) return std::nullopt;
  // The lead byte's own bits: 7, 5, 4 or 3 of them.
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k, ++*at) {
    if (*at >= text.size() || (static_cast<unsigned char>(text[*at]) & 0xC0) != 0x80)
      return std::nullopt;
    // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives U+00E9.
    cp = cp << 6 | (static_cast<unsigned char>(text[*at]) & 0x3F);
  }
  // The least code point that needs each length; a smaller one is an overlong form, such as E0 80
  // 80 for 0.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// Never fails: a malformed sequence or a character without a byte becomes one '?'. E2 82 followed
// by 'A' gives "?A", because the decoder stops at the 'A' without consuming it.
std::string utf8_to_cp437_shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> cp = next_code_point(text, &i);
    const std::optional<unsigned char> byte = cp ? unicode_to_cp437(*cp) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

// On false, *bytes holds what was converted before the mistake; *mistake is written only then.
// Empty text succeeds with empty bytes. The text must not view *bytes, which is cleared first.
bool utf8_to_cp437(std::string_view text, std::string* bytes, std::string* mistake) {
  bytes->clear();
  // The last character, while a mark may still follow it; 0 when none may.
  char32_t letter = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    std::optional<char32_t> cp = next_code_point(text, &i);
    if (!cp) {
      *mistake = "not UTF-8 text";
      return false;
    }
    // Checked here because unicode_to_cp437 would let codes below 32 through as bytes.
    if (*cp < 32 || *cp == 127) {
      *mistake = "holds a control character";
      return false;
    }
    // A letter and a combining mark after it, as some systems write "é",
    // are the code page's accented letter where it has one.
    if (*cp >= 0x300 && *cp <= 0x36F && letter != 0) {
      if (std::optional<unsigned char> composed = cp437_compose(letter, *cp)) {
        // The letter's own byte was pushed last, so it is replaced: 'e' then U+0301 leaves the
        // single byte 0x82. Clearing the letter keeps a second mark from composing with it again.
        bytes->back() = static_cast<char>(*composed);
        letter = 0;
        continue;
      }
    }
    std::optional<unsigned char> byte = unicode_to_cp437(*cp);
    // A mark that did not compose also ends here, since the reverse table holds no combining
    // marks; the message then quotes the mark alone.
    if (!byte) {
      *mistake = "the character \"" + std::string(text.substr(start, i - start)) + "\"" +
                 " has no form in code page 437, the character set of the database";
      return false;
    }
    bytes->push_back(static_cast<char>(*byte));
    letter = *cp;
  }
  return true;
}

// The match is exact and case counts: 'a' with an acute gives 0xA0, while 'A' with an acute gives
// nothing.
std::optional<unsigned char> cp437_compose(char32_t letter, char32_t mark) {
  for (const Accented& a : kAccented) {
    if (a.letter == letter && a.mark == mark) return a.byte;
  }
  return std::nullopt;
}

// True when at least one mark composes with the letter, so 'e' qualifies and 'x' does not;
// cp437_compose may still refuse a particular mark.
bool cp437_takes_mark(char32_t letter) {
  return std::any_of(std::begin(kAccented), std::end(kAccented),
                     [letter](const Accented& a) { return a.letter == letter; });
}

}  // namespace plaxel
