// The text of a file as the editors and shells of Windows write it, for the
// repair lists of plaxel-db: UTF-8 with or without the byte-order mark that
// Notepad puts first, or UTF-16 with its mark, as PowerShell's > writes it.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_TEXT_FILE_H_
#define PLAXEL_TOOLS_PLAXEL_DB_TEXT_FILE_H_

#include <string>
#include <string_view>

namespace plaxel {

// Puts the text of `bytes`, a whole file, in *text as UTF-8: a UTF-8
// byte-order mark is dropped, UTF-16 (little or big endian) after its mark
// is turned into UTF-8, and anything else is taken as UTF-8 as it is (its
// words are checked where they are used). Line ends are left as they are.
// Returns the empty text, or what is wrong with the whole file, naming its
// encoding: UTF-16 that is cut short or holds a lone surrogate, UTF-32, or
// NUL bytes (UTF-16 without its mark, most likely).
std::string decode_text_file(std::string_view bytes, std::string* text);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_TEXT_FILE_H_
