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
    "           (BIRT, CHR, DEAT, BURI or MARR) and the four levels as words;\n"
    "           #N is a name number N that leads to no word. Places whose four\n"
    "           levels are empty are left out unless --all is given.\n"
    "  check    checks the three files and names, with record numbers, every\n"
    "           fault found: a length that is not a whole number of records,\n"
    "           a wrong word count in the name file's header, links that lead\n"
    "           nowhere or reach a record twice, words out of order or reached\n"
    "           by no link, and place levels that name no word.\n"
    "  diff     the places whose words differ between two copies of a\n"
    "           database, the words added to the name file and the number of\n"
    "           changed places per event. Copy a database, repair the copy,\n"
    "           and diff the two to see what the repair did.\n"
    "\n"
    "Exit status: 0 done (check: sound), 1 check found a fault, 2 a file could\n"
    "not be read, the database is held by another program, or the command was\n"
    "wrong.\n";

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
      return path + ": no such file";
    case code::kPermissionDenied:
      // Only the lock refuses a shared read so: a program holds the file for
      // writing, and what could be read now may be half repaired.
      return directory + " is being repaired by another program";
    case code::kPathFileAccess:
      return path + ": cannot be read: access denied";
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
