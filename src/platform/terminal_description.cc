#include "platform/terminal_description.h"

#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace plaxel {

bool has_terminal_description(const char* type) {
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace plaxel
