// The arguments of plaxel. The program is a dialogue and takes none; it only
// answers --help and --version, without touching the terminal or any file,
// so that both work with no terminal at all.
#ifndef PLAXEL_FLOW_COMMAND_LINE_H_
#define PLAXEL_FLOW_COMMAND_LINE_H_

#include <optional>
#include <ostream>
#include <span>

namespace plaxel {

// Exit status for arguments the program does not take.
inline constexpr int kCommandLineMisuse = 2;

// Handles `args`, the words after the program's name. Returns no value when
// there are none: the dialogue is to run. Otherwise the program is to end
// with the returned status: exactly "--help" or "--version" writes its text to
// `out` and gives 0 (1 when `out` cannot take it, with a line on `err`);
// anything else writes a one-line usage to `err` and gives
// kCommandLineMisuse.
std::optional<int> handle_command_line(std::span<const char* const> args, std::ostream& out,
                                       std::ostream& err);

}  // namespace plaxel

#endif  // PLAXEL_FLOW_COMMAND_LINE_H_
