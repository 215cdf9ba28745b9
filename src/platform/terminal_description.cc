#include "platform/terminal_description.h"

#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace plaxel {

std::string terminal_shortcoming(const char* type) {
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    return "cannot drive this terminal type; check TERM";
  }
  // A hard-copy terminal may still name a way to address the cursor.
  bool places_cursor = cursor_address != nullptr && !hard_copy;
  del_curterm(cur_term);
  if (!places_cursor) return "this terminal type cannot place the cursor; check TERM";
  return {};
}

}  // namespace plaxel
