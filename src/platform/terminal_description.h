// Whether the terminal database describes a terminal type.
//
// Kept apart from the terminal itself: the terminfo header defines a macro
// for every capability name (tone, columns, lines, ...), which would rename
// ordinary names in any file that includes it.
#ifndef PLAXEL_PLATFORM_TERMINAL_DESCRIPTION_H_
#define PLAXEL_PLATFORM_TERMINAL_DESCRIPTION_H_

namespace plaxel {

// True when `type` (nullptr: the TERM environment variable) has a
// description that ncurses can load. Loads it and lets it go again; changes
// nothing on the terminal.
bool has_terminal_description(const char* type);

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_TERMINAL_DESCRIPTION_H_
