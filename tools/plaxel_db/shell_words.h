// Splitting a line of text into words as the POSIX shell splits a command
// line, for the repair lists of plaxel-db: quotes and backslashes, and
// comments, but no expansion of any kind ($, `, * and ~ are plain
// characters).
#ifndef PLAXEL_TOOLS_PLAXEL_DB_SHELL_WORDS_H_
#define PLAXEL_TOOLS_PLAXEL_DB_SHELL_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace plaxel {

// Splits `line` into *words: blanks and tabs separate words; a backslash
// keeps the character after it as it is; single quotes keep everything up to
// the next single quote; double quotes keep everything up to the next double
// quote that no backslash escapes, and inside them a backslash escapes only
// $, `, " and itself. Quotes may make an empty word (""). An unquoted # that
// begins a word begins a comment that runs to the end of the line. A carriage
// return at the very end is dropped, for files written on Windows.
//
// Returns the empty text, or what is wrong (a quote left open, a backslash at
// the end of the line); *words is then incomplete.
std::string split_shell_words(std::string_view line, std::vector<std::string>* words);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_SHELL_WORDS_H_
