#include "tools/plaxel_db/database_tool.h"

#include <fstream>
#include <span>

#include "platform/failure.h"
#include "platform/state_directory.h"
#include "plaxel_version.h"
#include "tools/plaxel_db/database_check.h"
#include "tools/plaxel_db/database_diff.h"
#include "tools/plaxel_db/database_snapshot.h"
#include "tools/plaxel_db/place_listing.h"
#include "tools/plaxel_db/repair_history.h"
#include "tools/plaxel_db/repair_request.h"
#include "tools/plaxel_db/repair_runner.h"
#include "tools/plaxel_db/repair_undo.h"
#include "tools/plaxel_db/shell_words.h"
#include "tools/plaxel_db/survey_command.h"
#include "tools/plaxel_db/terminal_question.h"
#include "tools/plaxel_db/word_listing.h"

namespace plaxel {

namespace {

constexpr char kProgram[] = "plaxel-db";

const char kHelp[] =
    "usage: plaxel-db places [--all] DIR\n"
    "       plaxel-db check DIR\n"
    "       plaxel-db diff OLD_DIR NEW_DIR\n"
    "       plaxel-db words DIR [--used]\n"
    "       plaxel-db move DIR FROM,TO PAIR... [--exclude EVENTS] [--dry-run]\n"
    "                 [--no-undo]\n"
    "       plaxel-db county DIR CITY COUNTY STATE --level 2|3\n"
    "                 [--policy bypass|overwrite|ask] [--dry-run] [--no-undo]\n"
    "       plaxel-db apply DIR FILE [--dry-run] [--no-undo]\n"
    "       plaxel-db history DIR\n"
    "       plaxel-db undo DIR [--dry-run]\n"
    "       plaxel-db survey DIR [--plan FILE] [--form LEVELS] [--no-reference]\n"
    "       plaxel-db --help | --version\n"
    "\n"
    "Shows, checks, compares and repairs the places of a PAF database in the\n"
    "directory DIR (the one that holds INDIV2.DAT, MARR2.DAT and NAME2.DAT).\n"
    "places, check, diff, words and history open the files for reading only\n"
    "and write nothing. A database that another program holds for writing, as plaxel\n"
    "does while it repairs one, is not read: the command says so and ends\n"
    "with status 2.\n"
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
    "  words    every word of NAME2.DAT, one line each, separated by tabs: the\n"
    "           name number, the word, and how many places hold it at level 1,\n"
    "           2, 3 and 4. --used leaves out the words no place holds.\n"
    "             plaxel-db words sample --used | head\n"
    "\n"
    "The repairs are the dialogue's, and leave the files exactly as the same\n"
    "request through plaxel leaves them. Each prints every place it changes\n"
    "and the words it adds, as diff does, and diff's count of changed places.\n"
    "With --dry-run it prints the same and writes nothing: no byte and no\n"
    "modification time of any file changes (the words it would add are marked\n"
    "\"(would be added)\"). Each request of a real run is recorded, so that\n"
    "undo can take it back (see history below); where no record can be kept\n"
    "the repair is refused, unless --no-undo lets it run without one. Copy\n"
    "the database first all the same.\n"
    "\n"
    "  move     moves words from level FROM to level TO (1 to 4; the same\n"
    "           level twice renames where the word stands). Each PAIR is one\n"
    "           argument \"word to move,word to enter\", split at its first\n"
    "           comma; the word to enter is cut to 16 characters, blanks are\n"
    "           kept. Words to move that are not in NAME2.DAT are reported and\n"
    "           their pairs dropped; words to enter are added when missing. Any\n"
    "           number of pairs: they run ten at a time, in order, as in the\n"
    "           dialogue. --exclude leaves events alone: a comma list of BIRT,\n"
    "           CHR, DEAT and BURI.\n"
    "             plaxel-db move sample 3,4 USA,USA --dry-run\n"
    "             plaxel-db move sample 2,2 Berkshsire,Berkshire --exclude BURI\n"
    "  county   puts COUNTY into the places whose levels around it hold CITY\n"
    "           and STATE: --level 2 for city, county, state at levels 1 to 3,\n"
    "           --level 3 for levels 2 to 4. CITY and STATE must be words of\n"
    "           NAME2.DAT; COUNTY (cut to 16 characters) is added when missing.\n"
    "           Where the county level holds another word, --policy bypass (the\n"
    "           default) leaves it, overwrite replaces it, and ask shows the\n"
    "           place on the terminal and reads one key, y or n.\n"
    "             plaxel-db county sample Boston Suffolk Massachusetts --level 2\n"
    "  apply    runs the repairs of FILE, one per line, written as after DIR in\n"
    "           move and county, split into words as the shell splits them\n"
    "           (double and single quotes, backslash; no expansions). Blank\n"
    "           lines and lines starting with # are skipped. Every line is\n"
    "           checked before anything is written; then the lines run in\n"
    "           order, and a line that is refused stops the list there.\n"
    "             # repairs.txt\n"
    "             move 3,4 USA,USA \"United States,USA\"\n"
    "             county Boston Suffolk Massachusetts --level 2 --policy ask\n"
    "             plaxel-db apply sample repairs.txt --dry-run\n"
    "\n"
    "A repair holds the database as plaxel does: a database in use by another\n"
    "program is refused. It checks that all three files can be written before\n"
    "its first write, and refuses before any write a request the dialogue\n"
    "would refuse (a missing city or state, a damaged or full name file), one\n"
    "whose word to enter or county is empty or blank, and one whose new words\n"
    "would take name numbers that places already hold (see check).\n"
    "\n"
    "Every repair, of plaxel as of plaxel-db, is recorded so that it can be\n"
    "taken back, in $PLAXEL_STATE_DIR, or else $XDG_STATE_HOME/plaxel, or else\n"
    "~/.local/state/plaxel: a folder per database, never the database's own.\n"
    "\n"
    "  history  the repairs recorded for the database, newest first, one line\n"
    "           each, separated by tabs: number, time, program, the request,\n"
    "           records changed per file, words added, and complete,\n"
    "           interrupted or undone.\n"
    "             plaxel-db history sample\n"
    "  undo     takes back the newest repair not undone yet, interrupted ones\n"
    "           too, byte for byte, and cuts the words it added off NAME2.DAT.\n"
    "           Refused, with nothing changed, when a record the repair wrote\n"
    "           has changed since (undo the newer repairs first). A stopped\n"
    "           undo is finished by the next one. --dry-run shows what it would\n"
    "           put back, as diff does, and writes nothing.\n"
    "             plaxel-db undo sample --dry-run\n"
    "\n"
    "  survey   reads the whole database, under the shared lock, and finds what\n"
    "           needs mending in its places, by class:\n"
    "           1. a word out of its level: a word's level is where the places\n"
    "              mostly hold it, when its name agrees (a country or a state of\n"
    "              the reference data, a county's word for county); the places\n"
    "              alone settle only the country level, where it holds at least\n"
    "              3 places and 3 times as many as any other level. Places that\n"
    "              hold the word elsewhere, its level empty and nothing between,\n"
    "              are moved (move FROM,TO W,W); places whose level is taken are\n"
    "              told, not moved; a word is not moved off the city level where\n"
    "              it is also a city of its own;\n"
    "           2. one name, several spellings, at one level: equal once blanks\n"
    "              and punctuation are set aside, a code the reference data gives\n"
    "              for the name, a county with and without \" County\" or \" Co.\".\n"
    "              They are renamed (move L,L OTHER,MAIN) to the name written out\n"
    "              where the level also holds its code, else to the spelling the\n"
    "              places use most, where it has 3 places or more and twice as\n"
    "              many as any other, and only where the places stand below the\n"
    "              same words (a code: in the same country). Words one letter\n"
    "              apart (6 letters or more, the main 3 times as common) are\n"
    "              questions;\n"
    "           3. a missing county: a city and state that stand with one county\n"
    "              (in 2 places or more) and without one elsewhere get it (county\n"
    "              CITY COUNTY STATE --level L --policy bypass) where the state is\n"
    "              a state, the county bears neither's name and the city is no\n"
    "              county itself; several counties are a question;\n"
    "           4. words no place holds, levels that name no word, a damaged name\n"
    "              file.\n"
    "           The first line names the reference data: ISO 3166 from the folder\n"
    "           $PLAXEL_ISO_CODES, else (Windows) iso-codes beside plaxel-db.exe,\n"
    "           else /usr/share/iso-codes/json; none with --no-reference or where\n"
    "           it cannot be read. --form names what levels 1 to 4 hold (default\n"
    "           city,county,state,country; - for none). The proposals are planned\n"
    "           in an order that can run, each on the places as the earlier ones\n"
    "           leave them; --plan FILE writes them as a list for apply, with the\n"
    "           questions as comments. The survey writes nothing else.\n"
    "             plaxel-db survey sample --plan plan.txt\n"
    "\n"
    "Exit status: 0 done (check: sound; a repair also when nothing matched;\n"
    "a survey whatever it found);\n"
    "1 check found a fault, undo was refused (nothing to undo, or the database\n"
    "changed since), or a repair was refused while running (the reason\n"
    "on standard error; nothing of that request was written, earlier lines of\n"
    "a list stay done); 2 before any write: the command line or a line of the\n"
    "list is wrong, a file cannot be read or written, the database is in use,\n"
    "no undo record can be kept (without --no-undo), or the output could not\n"
    "be written. A failure in the middle of a pass\n"
    "says where it stopped (status 2);\n"
    "an interrupted county query ends with 128 + the signal's number.\n";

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
    default:
      return path + ": cannot be read: " + failure_text(failure.code());
  }
}

struct Command {
  std::string name;
  std::vector<std::string> operands;  // for a repair: the words after DIR
  bool all = false;
  bool used = false;
  bool dry_run = false;
  bool no_undo = false;
  bool help = false;
  bool version = false;
  RepairRequest request;  // move and county
  SurveyRequest survey;
};

bool is_repair(const std::string& name) { return name == "move" || name == "county"; }

// Parses the repair commands: DIR first, then the request (or, for apply,
// the list), with --dry-run anywhere before "--".
std::string parse_repair_command(const std::vector<std::string>& args, Command& command) {
  std::vector<std::string> words;
  bool options_end = false;
  for (const std::string& arg : args) {
    if (arg == "--") options_end = true;
    if (!options_end && arg == "--dry-run") {
      command.dry_run = true;
    } else if (!options_end && arg == "--no-undo") {
      command.no_undo = true;
    } else {
      words.push_back(arg);
    }
  }
  const bool apply = command.name == "apply";
  if (words.empty() || (words[0].size() > 1 && words[0][0] == '-'))
    return command.name + " takes the directory first";
  command.operands = words;
  if (apply) return words.size() == 2 ? std::string() : "apply takes a directory and a file";
  return parse_repair_request(command.name, std::span(words).subspan(1), &command.request);
}

// Parses `args` into `command`; on a mistake returns its description.
std::string parse(const std::vector<std::string>& args, Command& command) {
  if (args.empty()) return "no command given";
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      command.help = true;
      return {};
    }
    if (arg == "--version") {
      command.version = true;
      return {};
    }
  }
  // The command is the first word; the reading commands also take their
  // options before it.
  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    if (command.name.empty() && !(arg.size() > 1 && arg[0] == '-')) {
      command.name = arg;
    } else {
      rest.push_back(arg);
    }
  }
  if (is_repair(command.name) || command.name == "apply") {
    if (args[0] != command.name) return command.name + " takes its options after the directory";
    return parse_repair_command(rest, command);
  }
  if (command.name == "survey") {
    if (args[0] != command.name) return "survey takes its options after the command";
    std::string mistake = parse_survey_request(rest, &command.survey);
    command.operands = {command.survey.directory};
    return mistake;
  }
  for (const std::string& arg : rest) {
    if (arg == "--all") {
      command.all = true;
    } else if (arg == "--used") {
      command.used = true;
    } else if (arg == "--dry-run") {
      command.dry_run = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      command.operands.push_back(arg);
    }
  }
  std::size_t wanted;
  if (command.name == "places" || command.name == "check" || command.name == "words" ||
      command.name == "history" || command.name == "undo") {
    wanted = 1;
  } else if (command.name == "diff") {
    wanted = 2;
  } else if (command.name.empty()) {
    return "no command given";
  } else {
    return "unknown command " + command.name;
  }
  if (command.all && command.name != "places") return "--all belongs to places only";
  if (command.used && command.name != "words") return "--used belongs to words only";
  if (command.dry_run && command.name != "undo") return "--dry-run belongs to the repairs and undo";
  if (command.operands.size() != wanted)
    return command.name + " takes " + (wanted == 1 ? "one directory" : "two directories");
  return {};
}

// One repair of a list, with the line it came from.
struct ListedRepair {
  int line;
  std::string text;  // the line, without blanks around it
  RepairRequest request;
};

// Reads and checks the repair list `path`: every line is checked, and each
// wrong one named on `err`. False when the file cannot be read or a line is
// wrong.
bool read_repair_list(const std::string& path, std::vector<ListedRepair>* repairs,
                      std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << kProgram << ": " << path << ": cannot be read\n";
    return false;
  }
  bool sound = true;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> words;
    std::string mistake = split_shell_words(line, &words);
    ListedRepair repair{number, {}, {}};
    if (mistake.empty() && words.empty()) continue;
    if (mistake.empty() && !is_repair(words[0])) {
      mistake = "unknown repair " + words[0] + " (move or county)";
    }
    if (mistake.empty()) {
      for (const std::string& word : words) {
        if (word == "--dry-run" || word == "--no-undo")
          mistake = word + " belongs to apply, not to a line";
      }
    }
    if (mistake.empty()) {
      mistake = parse_repair_request(words[0], std::span(words).subspan(1), &repair.request);
    }
    if (!mistake.empty()) {
      err << kProgram << ": " << path << ":" << number << ": " << mistake << '\n';
      sound = false;
      continue;
    }
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r");
    repair.text = line.substr(first, last - first + 1);
    repairs->push_back(std::move(repair));
  }
  if (in.bad()) {
    err << kProgram << ": " << path << ": cannot be read\n";
    return false;
  }
  if (!sound) err << kProgram << ": " << path << ": nothing has been done\n";
  return sound;
}

int run_repairs(const Command& command, FileSystem& fs, std::ostream& out, std::ostream& err,
                QuestionSource& questions, const std::string& state_directory) {
  std::vector<ListedRepair> repairs;
  const bool listed = command.name == "apply";
  if (listed) {
    if (!read_repair_list(command.operands[1], &repairs, err)) return kToolError;
  } else {
    repairs.push_back({0, {}, command.request});
  }
  RepairRunner runner(fs, command.operands[0], command.dry_run, questions, out, err,
                      UndoLogging{state_directory, !command.no_undo});
  try {
    if (int status = runner.open()) return status;
    for (const ListedRepair& repair : repairs) {
      std::string where;
      if (listed) {
        where = command.operands[1] + ":" + std::to_string(repair.line) + ": ";
        out << "line " << repair.line << ": " << repair.text << '\n';
      }
      if (int status = runner.run(repair.request, where)) {
        if (listed) {
          err << kProgram << ": " << command.operands[1] << ": the lines before line "
              << repair.line << " are done; line " << repair.line
              << " and the lines after it are not\n";
        }
        runner.close();
        return status;
      }
    }
    runner.close();
    return kToolOk;
  } catch (const Failure& failure) {
    out.flush();
    err << kProgram << ": " << runner.describe(failure) << '\n';
    if (failure.is_end_request())
      return 128 + (failure.signal_number() != 0 ? failure.signal_number() : 2);
    return kToolError;
  }
}

int write_history_of(FileSystem& fs, const std::string& state_directory,
                     const std::string& directory, std::ostream& out, std::ostream& err) {
  std::vector<RecordedRepair> repairs;
  if (state_directory.empty()) {
    err << kProgram << ": no state folder to find the repairs in: set PLAXEL_STATE_DIR or HOME\n";
    return kToolError;
  }
  if (int code = read_recorded_repairs(fs, state_directory, directory, &repairs)) {
    err << kProgram << ": cannot read the repairs recorded for " << directory << " (failure "
        << code << ")\n";
    return kToolError;
  }
  if (repairs.empty()) {
    out << "No repairs are recorded for " << directory << ".\n";
    return kToolOk;
  }
  write_history(out, repairs);
  return kToolOk;
}

}  // namespace

std::string failure_text(int failure_code) {
  switch (failure_code) {
    case code::kFileNotFound:
      return "no such file, or not a regular file";
    case code::kPathNotFound:
      return "no such directory";
    case code::kPathFileAccess:
      return "access denied";
    case code::kPermissionDenied:
      return "in use by another program";
    case code::kDiskFull:
      return "the disk is full";
    case code::kDeviceIo:
      return "input/output error";
    case code::kOutOfMemory:
      return "out of memory";
    case code::kTooManyFiles:
      return "too many open files";
    case code::kBadFileName:
      return "bad file name";
    default:
      return "failure " + std::to_string(failure_code);
  }
}

const char* database_tool_help() { return kHelp; }

int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err) {
  TerminalQuestions terminal;
  return run_database_tool(args, fs, out, err, terminal, state_directory_from_environment());
}

int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err, const std::string& state_directory) {
  TerminalQuestions terminal;
  return run_database_tool(args, fs, out, err, terminal, state_directory);
}

int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err, QuestionSource& questions,
                      const std::string& state_directory) {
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
  if (is_repair(command.name) || command.name == "apply")
    return run_repairs(command, fs, out, err, questions, state_directory);
  if (command.name == "undo")
    return undo_newest_repair(fs, state_directory, command.operands[0], command.dry_run, out, err);
  if (command.name == "history")
    return write_history_of(fs, state_directory, command.operands[0], out, err);
  if (command.name == "survey") {
    if (int status = check_survey_plan(fs, command.survey, err)) return status;
  }
  std::string reading;  // the directory being read, for the message
  try {
    reading = command.operands[0];
    DatabaseSnapshot db = read_database(fs, reading);
    if (command.name == "survey")
      return write_survey(fs, command.survey, db, out, err, survey_settings_from_environment());
    if (command.name == "places") {
      write_place_listing(out, db, command.all);
      return kToolOk;
    }
    if (command.name == "words") {
      write_word_listing(out, db, command.used);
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
