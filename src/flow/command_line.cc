/*
 * Decides from the arguments alone whether the dialogue runs, or the program answers with a text
 * and an exit status.
 */
#include "flow/command_line.h"

#include <string_view>

#include "plaxel_version.h"

namespace plaxel {

namespace {

// Must stay one line without a newline, since it is set in parentheses inside the error message.
constexpr char kUsage[] = "usage: plaxel [--help | --version]";

constexpr char kHelp[] =
    "usage: plaxel\n"
    "       plaxel --help | --version\n"
    "\n"
    "Repairs the place names of a PAF 2.x database in place: moves words\n"
    "between place levels, or inserts missing county names. plaxel is a\n"
    "dialogue in a terminal of at least 80 columns and 25 rows; it asks for\n"
    "the directory that holds INDIV2.DAT, MARR2.DAT and NAME2.DAT and rewrites\n"
    "their place levels, nothing else. Copy the database before a repair;\n"
    "plaxel-db diff shows what a repair changed.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the release number and the licence, and exit\n"
    "\n"
    "Exit status: 0 when the dialogue ends as it says, 1 when it cannot start\n"
    "(no terminal, or one it cannot drive), 2 for a wrong argument, 128 + N\n"
    "when ended by signal N. See plaxel(1).\n";

}  // namespace

std::optional<int> handle_command_line(std::span<const char* const> args, std::ostream& out,
                                       std::ostream& err) {
  // Has to come first: args[0] does not exist in an empty span.
  if (args.empty()) return std::nullopt;
  std::string_view first = args[0];
  if (args.size() == 1 && (first == "--help" || first == "--version")) {
    if (first == "--help") {
      out << kHelp;
    } else {
      out << "plaxel " << kReleaseVersion << '\n' << kCopyrightNotice;
    }
    // Buffered text may meet a full disk only when flushed, so the stream is tested after this;
    // otherwise a lost text could return 0.
    out.flush();
    if (out) return 0;
    err << "plaxel: cannot write to standard output\n";
    return 1;
  }
  // A lone option has returned above, so args[1] exists here: "--help sample" blames "sample", and
  // "sample --help" blames "sample" too.
  std::string_view wrong = first == "--help" || first == "--version" ? args[1] : first;
  err << "plaxel: unexpected argument \"" << wrong << "\" (" << kUsage << ")\n";
  return kCommandLineMisuse;
}

}  // namespace plaxel
