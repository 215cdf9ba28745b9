// plaxel: repairs the place names of a PAF 2.x database in place.
#include <cstdio>
#include <iostream>
#include <memory>

#include "flow/command_line.h"
#include "flow/program_main.h"
#include "platform/native_file_system.h"
#include "platform/state_directory.h"
#ifdef _WIN32
#include "platform/win32_console.h"
#else
#include <unistd.h>

#include <csignal>

#include "platform/curses_terminal.h"
#endif

int main(int argc, char** argv) {
  // --help and --version are answered before the terminal is looked at.
  if (auto status = plaxel::handle_command_line({argv + 1, argv + argc}, std::cout, std::cerr))
    return *status;
#ifdef _WIN32
  using Terminal = plaxel::Win32Console;
#else
  using Terminal = plaxel::CursesTerminal;
  // Refuse before touching any file: the program is a dialogue and needs a
  // terminal on both ends.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "plaxel: needs a terminal (standard input and output must be a tty)\n");
    return 1;
  }
  // A file-size limit then refuses a write with EFBIG, which reaches the trap
  // as a full disk, instead of ending the program in mid-pass with the
  // terminal left as the program set it.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::unique_ptr<plaxel::ConsoleBackend> terminal;
  try {
    terminal = std::make_unique<Terminal>();
  } catch (const plaxel::TerminalUnavailable& e) {
    std::fprintf(stderr, "plaxel: %s\n", e.what());
    return 1;
  }
  plaxel::NativeFileSystem files;
  return plaxel::run_main(std::move(terminal), files, std::cerr,
                          plaxel::state_directory_from_environment());
}
