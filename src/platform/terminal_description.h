// What this program needs of a terminal, decided once: a description in the
// terminal database, and cursor addressing, since every frame is drawn at
// given rows and columns (a terminal without it, such as "dumb", would show
// the 25 rows run together). The size is not part of it: it can change while
// the program runs, and the terminal itself waits for it.
//
// Kept apart from the terminal itself: the terminfo header defines a macro
// for every capability name (tone, columns, lines, ...), which would rename
// ordinary names in any file that includes it.
#ifndef PLAXEL_PLATFORM_TERMINAL_DESCRIPTION_H_
#define PLAXEL_PLATFORM_TERMINAL_DESCRIPTION_H_

#include <string>

namespace plaxel {

// The empty text when terminal type `type` (nullptr: the TERM environment
// variable) has all this program needs; else why not, in a few words that
// name TERM. Loads the description and lets it go again; changes nothing on
// the terminal.
std::string terminal_shortcoming(const char* type);

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_TERMINAL_DESCRIPTION_H_
