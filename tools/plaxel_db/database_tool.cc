#include "tools/plaxel_db/database_tool.h"

#include "platform/failure.h"
#include "tools/plaxel_db/database_check.h"
#include "tools/plaxel_db/database_diff.h"
#include "tools/plaxel_db/database_snapshot.h"
#include "tools/plaxel_db/place_listing.h"
#include "plaxel_version.h"

namespace plaxel {

namespace {

constexpr char kProgram[] = "plaxel-db";

const char kHelp[] =
    "usage: plaxel-db places [--all] DIR\n"
    "       plaxel-db check DIR\n"
    "       plaxel-db diff OLD_DIR NEW_DIR\n"
    "       plaxel-db --help | --version\n"
    "\n"
    "Shows, checks and compares the places of a PAF database in the directory\n"
    "DIR (the one that holds INDIV2.DAT, MARR2.DAT and NAME2.DAT). The files are\n"
    "opened for reading only; nothing is ever written. A database that another\n"
    "program holds for writing, as plaxel does while it repairs one, is not\n"
    "read: the command says so and ends with status 2.\n"
    "\n"
    "  places   every place of every individual event and marriage, one line\n"
    "           each, separated by tabs: I or M, the RIN or MRIN, the event\n"
    "           (BIRT, CHR, DEAT, BURI or MARR) and the four levels as words.\n"
    "           An empty level shows as nothing. A level whose word cannot be\n"
    "           shown as a stored word shows as a mark, longer than any stored\n"
    "           word (17 characters), so that no word can look like one:\n"
    "             <name number N: no word>      N is past the end of NAME2.DAT\n"
    "             <name number N: above 32767>  N is no name number\n"
    "             <name number N: empty word>   the word of N has no text\n"
    "           Places whose four levels are empty are left out unless --all\n"
    "           is given.\n"
    "  check    checks the three files and names, with record numbers, every\n"
    "           fault found: a length that is not a whole number of records,\n"
    "           a wrong word count in the name file's header, links that lead\n"
    "           past the last record, above 32767 or to a record a second time,\n"
    "           words out of order or not reached from the root, more words\n"
    "           than name numbers reach, and place levels that name no word.\n"
    "  diff     everything that differs between two copies of a database.\n"
    "           Copy a database, repair the copy, and diff the two to see what\n"
    "           the repair did. It writes, in this order:\n"
    "           - one line per place whose name numbers or words differ:\n"
    "           M 37 MARR  Boston, , MA -> Boston, Suffolk, MA  [4 0 9 0 -> 4 3 9 0]\n"
    "             I or M, the RIN or MRIN, the event, the place before and\n"
    "             after (levels joined by \", \", trailing empty ones left out,\n"
    "             marks as in places), and in brackets the four name numbers\n"
    "             before and after (0 is an empty level);\n"
    "           - \"Words changed in NAME2.DAT: N\", then a line per word whose\n"
    "             text changed in place: its name number, \"old\" -> \"new\";\n"
    "           - \"Words added to NAME2.DAT: N\", then a line per new word: its\n"
    "             name number and \"word\" (\"Words removed\" likewise, when the\n"
    "             new name file is shorter);\n"
    "           - \"Written by word insertions: N\", the bytes an insertion\n"
    "             writes: each new word's record, its parent's link (from 0 to\n"
    "             the new word) and the word count in the header;\n"
    "           - \"Other changes outside the place levels: N\", every other\n"
    "             changed byte of the three files;\n"
    "             a line of these two lists names the file, the record, the\n"
    "             bytes within it (1-based) and their offset from the start of\n"
    "             the file, and what they held before and after; the first 20\n"
    "             of each list are shown, then \"and N more\";\n"
    "           - the count of changed places per event and in all:\n"
    "             \"Changed places: BIRT n, CHR n, DEAT n, BURI n, MARR n; N in all\".\n"
    "           A repair changes only place levels and adds words, so after one\n"
    "           the other changes are 0.\n"
    "\n"
    "Exit status: 0 done (check: sound), 1 check found a fault, 2 a file could\n"
    "not be read, the database is held by another program, the output could\n"
    "not be written, or the command was wrong.\n";

// What went wrong, for the file that `statement` was reading in `directory`.
std::string describe(const Failure& failure, const std::string& directory) {
  const char* file = nullptr;
  switch (failure.statement()) {
    case stmt::kToolReadIndividuals:
      file = kIndividualFileName;
      break;
    case stmt::kToolReadMarriages:
      file = kMarriageFileName;
      break;
    case stmt::kToolReadNames:
      file = kNameFileName;
      break;
    default:
      return failure.what();
  }
  std::string path = database_file_path(directory, file);
  switch (failure.code()) {
    case code::kPathNotFound:
      return directory + ": no such directory";
    case code::kFileNotFound:
      return path + ": no such file, or not a regular file";
    case code::kPermissionDenied:
      // Only the lock refuses a shared read so: a program holds the file for
      // writing, and what could be read now may be half repaired.
      return directory + " is being repaired by another program";
    case code::kPathFileAccess:
      return path + ": cannot be opened for reading: access denied, or a directory";
    case code::kDeviceIo:
      return path + ": cannot be read: input/output error";
    case code::kTooManyFiles:
      return path + ": cannot be opened: too many files are open";
    case code::kBadFileName:
      return path + ": cannot be opened: the name is too long";
    case code::kOutOfMemory:
      return path + ": cannot be read: out of memory";
    default:
      return path + ": cannot be read (failure " + std::to_string(failure.code()) + ")";
  }
}

struct Command {
  std::string name;
  std::vector<std::string> operands;
  bool all = false;
  bool help = false;
  bool version = false;
};

// Parses `args` into `command`; on a mistake returns its description.
std::string parse(const std::vector<std::string>& args, Command& command) {
  if (args.empty()) return "no command given";
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      command.help = true;
    } else if (arg == "--version") {
      command.version = true;
    } else if (arg == "--all") {
      command.all = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.operands.push_back(arg);
    }
  }
  if (command.help || command.version) return {};
  std::size_t wanted;
  if (command.name == "places" || command.name == "check") {
    wanted = 1;
  } else if (command.name == "diff") {
    wanted = 2;
  } else if (command.name.empty()) {
    return "no command given";
  } else {
    return "unknown command " + command.name;
  }
  if (command.all && command.name != "places") return "--all belongs to places only";
  if (command.operands.size() != wanted)
    return command.name + " takes " + (wanted == 1 ? "one directory" : "two directories");
  return {};
}

}  // namespace

const char* database_tool_help() { return kHelp; }

int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err) {
  Command command;
  std::string mistake = parse(args, command);
  if (!mistake.empty()) {
    err << kProgram << ": " << mistake << " (try " << kProgram << " --help)\n";
    return kToolError;
  }
  if (command.help) {
    out << kHelp;
    return kToolOk;
  }
  if (command.version) {
    out << kProgram << ' ' << kReleaseVersion << '\n';
    return kToolOk;
  }
  std::string reading;  // the directory being read, for the message
  try {
    reading = command.operands[0];
    DatabaseSnapshot db = read_database(fs, reading);
    if (command.name == "places") {
      write_place_listing(out, db, command.all);
      return kToolOk;
    }
    if (command.name == "check") {
      CheckReport report = check_database(db);
      write_check_report(out, report);
      return report.sound() ? kToolOk : kToolUnsound;
    }
    reading = command.operands[1];
    DatabaseSnapshot new_db = read_database(fs, reading);
    write_diff(out, diff_databases(db, new_db));
    return kToolOk;
  } catch (const Failure& failure) {
    out.flush();
    err << kProgram << ": " << describe(failure, reading) << '\n';
    return kToolError;
  }
}

}  // namespace plaxel
