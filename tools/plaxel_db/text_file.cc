/*
 * Tells a file's encoding from its first bytes alone, then copies the rest as it is or converts it
 * from UTF-16 one code point at a time. A mistake comes back as the returned sentence and the
 * empty string means success. After a mistake *text may hold the part converted so far, so callers
 * must look at the result first.
 */
#include "tools/plaxel_db/text_file.h"

#include "platform/cp437.h"

namespace plaxel {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
// The length is given because a view made from the literal alone would end at its first zero byte,
// leaving just the UTF-16 mark.
constexpr std::string_view kUtf32LittleMark{"\xFF\xFE\0\0", 4};
constexpr std::string_view kUtf32BigMark{"\0\0\xFE\xFF", 4};

constexpr char kSaveAsUtf8[] = "; save it as UTF-8";

// UTF-16 `units` (after the mark) as UTF-8, or the mistake.
std::string utf16_to_utf8(std::string_view units, bool big_endian, const char* name,
                          std::string* text) {
  if (units.size() % 2 != 0)
    return std::string(name) + " text cut short (an odd number of bytes)" + kSaveAsUtf8;
  auto unit = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(units[i]);
    const auto second = static_cast<unsigned char>(units[i + 1]);
    return static_cast<char32_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  text->reserve(units.size() / 2);
  for (std::size_t i = 0; i < units.size(); i += 2) {
    char32_t cp = unit(i);
    // The size is even, so i + 2 < size means both bytes of the next unit are there. D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < units.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair is past 0xFFFF by now, so a value still in this range had no partner. The 2
    // added to i counts the mark, making the offset one into the file.
    if (cp >= 0xD800 && cp <= 0xDFFF)
      return std::string(name) + " text with a lone surrogate at offset " + std::to_string(i + 2) +
             kSaveAsUtf8;
    append_utf8(cp, text);
  }
  return {};
}

}  // namespace

std::string decode_text_file(std::string_view bytes, std::string* text) {
  text->clear();
  // Tested before UTF-16, whose little-endian mark is also the start of the UTF-32 one.
  if (bytes.starts_with(kUtf32LittleMark) || bytes.starts_with(kUtf32BigMark))
    return std::string("UTF-32 text") + kSaveAsUtf8;
  std::string mistake;
  if (bytes.starts_with(kUtf8Mark)) {
    text->assign(bytes.substr(kUtf8Mark.size()));
  } else if (bytes.starts_with(kUtf16LittleMark)) {
    mistake = utf16_to_utf8(bytes.substr(2), false, "UTF-16", text);
  } else if (bytes.starts_with(kUtf16BigMark)) {
    mistake = utf16_to_utf8(bytes.substr(2), true, "UTF-16 (big endian)", text);
  } else {
    text->assign(bytes);
    if (text->find('\0') != std::string::npos)
      return std::string("holds NUL bytes, as UTF-16 text without its byte-order mark does") +
             kSaveAsUtf8;
  }
  // Reached with a NUL just for marked text, since unmarked text with one has returned above.
  if (mistake.empty() && text->find('\0') != std::string::npos) mistake = "holds a NUL character";
  return mistake;
}

}  // namespace plaxel
