/*
 * Turns a command line into one run of a database command and an exit status. The words are first
 * parsed into a Command, and a mistake there ends the run before the database is touched. Then the
 * directories are checked, and control goes to the repairs, to undo or history, or to the commands
 * that print from a snapshot held in memory. Parsing helpers return a text, empty for success,
 * while the functions that run something return the status. A Failure thrown while repairing or
 * while reading a snapshot is caught here and becomes a message and a status.
 */
#include "tools/plaxel_db/database_tool.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <span>

#include "database/database.h"
#include "database/database_check.h"
#include "database/database_diff.h"
#include "database/database_snapshot.h"
#include "database/place_listing.h"
#include "database/word_listing.h"
#include "flow/request_line.h"
#include "platform/failure.h"
#include "platform/state_directory.h"
#include "plaxel_version.h"
#include "tools/plaxel_db/county_question.h"
#include "tools/plaxel_db/repair_request.h"
#include "tools/plaxel_db/repair_runner.h"
#include "tools/plaxel_db/shell_words.h"
#include "tools/plaxel_db/survey_command.h"
#include "tools/plaxel_db/text_file.h"
#include "undo/repair_history.h"
#include "undo/repair_undo.h"
#include "undo/undo_log.h"

namespace plaxel {

// The result of undo_newest_repair is returned as the exit status without translation, so both
// sets of constants must have the same values. If one of them moves, the build stops here instead
// of undo ending with a status that means something else.
static_assert(kUndoStatusDone == kToolOk && kUndoStatusRefused == kToolRefused &&
              kUndoStatusFailed == kToolError);

namespace {

constexpr char kProgram[] = "plaxel-db";

// Nothing ties this text to the parser: a command or option added in parse shows up here only when
// it is written in by hand. Adjacent literals join into one string, so each line has to carry its
// own newline.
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
    "with status 2. So does a DIR that is empty, not there or not a directory.\n"
    "Options may stand anywhere after the command's name; \"--\" ends them, so\n"
    "that a directory or a word after it may start with a dash:\n"
    "  plaxel-db move --dry-run -- -old-copy 3,4 -USA,USA\n"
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
    "  move     moves words from level FROM to level TO, written as two digits\n"
    "           from 1 to 4 and a comma, as 3,4 (the same level twice renames\n"
    "           where the word stands). Each PAIR is one argument \"word to\n"
    "           move,word to enter\", split at its first comma; the word to\n"
    "           enter is cut to 16 characters, blanks are kept. Words to move\n"
    "           that are not in NAME2.DAT (none is longer than 16 characters)\n"
    "           are reported and their pairs dropped; words to enter are added\n"
    "           when missing. Any number of pairs: they run ten at a time, in\n"
    "           order, as in the dialogue. --exclude leaves events alone: a\n"
    "           comma list of BIRT, CHR, DEAT and BURI.\n"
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
    "           lines and lines starting with # are skipped. FILE is UTF-8,\n"
    "           with or without its byte-order mark, or UTF-16 with its mark;\n"
    "           lines may end in CR LF. Every line is checked before anything\n"
    "           is written, one of --policy ask also for a terminal to ask on;\n"
    "           then the lines run in order, and a line that is refused stops\n"
    "           the list there.\n"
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
    "A repair stopped in its pass, by a failure, Ctrl+C or a termination\n"
    "signal, still prints the places it changed until then, says where it\n"
    "stopped, and names plaxel-db undo DIR, which takes it back.\n"
    "\n"
    "Every repair, of plaxel as of plaxel-db, is recorded so that it can be\n"
    "taken back, in $PLAXEL_STATE_DIR, or else $XDG_STATE_HOME/plaxel, or else\n"
    "~/.local/state/plaxel (on Windows %LOCALAPPDATA%\\plaxel): a folder per\n"
    "database, never the database's own.\n"
    "\n"
    "  history  the repairs recorded for the database, newest first, one line\n"
    "           each, separated by tabs: number, time, program, the request\n"
    "           (\"--\" before its words where one starts with a dash),\n"
    "           records changed per file, words added, and its state: complete,\n"
    "           interrupted, running, undone, undo interrupted, damaged (and\n"
    "           why), missing, or another database's.\n"
    "             plaxel-db history sample\n"
    "  undo     takes back the newest repair not undone yet, interrupted ones\n"
    "           too, byte for byte, and cuts the words it added off NAME2.DAT.\n"
    "           Refused, with nothing changed, when a record the repair wrote\n"
    "           has changed since (undo the newer repairs first), or when a log\n"
    "           on the way is damaged, missing or another database's. A\n"
    "           stopped undo is finished by the next one. --dry-run shows what\n"
    "           it would put back, as diff does, and writes nothing.\n"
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
    "1 check found a fault, undo was refused (nothing to undo, the database\n"
    "changed since, or a log on the way cannot be trusted), or a repair was\n"
    "refused while running (the reason on standard error; nothing of that\n"
    "request was written, earlier lines of a list stay done);\n"
    "2 before any write: the command line or a line of the list is wrong, DIR\n"
    "is not a directory, a file cannot be read or written, the database is in\n"
    "use, no undo record can be kept (without --no-undo); or the output could\n"
    "not be written, or a failure stopped a pass (the message says where);\n"
    "a repair stopped by Ctrl+C or a signal ends with 128 + the signal's number.\n";

// What went wrong, for the file that `statement` was reading in `directory`.
std::string describe(const Failure& failure, const std::string& directory) {
  // Set by each case that goes on; the default case returns, so the path below is never built from
  // a null pointer.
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
      // A statement other than the three reads gives no file to name, so the failure's own text
      // has to do.
      return failure.what();
  }
  std::string path = database_file_path(directory, file);
  // The same code can mean different things to a user depending on what was opened, so the message
  // names the directory where the directory is at fault and the full path where the file is.
  switch (failure.code()) {
    case code::kPathNotFound:
      return directory_in_messages(directory) + ": no such directory";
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

// The parsed command line, one struct for all commands. Fields that a command does not use keep
// their defaults, and parse turns down a flag given to a command it does not belong to, so code
// further on can read a flag without checking the name again.
struct Command {
  std::string name;
  // DIR comes first. For move and county it is the only entry, since their other words go into
  // `request`; apply adds the path of its list, and diff has the old directory before the new one.
  std::vector<std::string> operands;  // for a repair: the words after DIR
  bool all = false;
  bool used = false;
  bool dry_run = false;
  // Only the parser of the repair commands sets this. To the other commands --no-undo is an
  // unknown option.
  bool no_undo = false;
  bool help = false;
  bool version = false;
  // Stays at its default for apply, whose requests come from the lines of its file.
  RepairRequest request;  // move and county
  SurveyRequest survey;
};

// apply is not counted, because it has no request of its own on the command line. Callers that
// mean every writing repair command have to test for it as well.
bool is_repair(const std::string& name) { return name == "move" || name == "county"; }

// Parses the repair commands: DIR, their first operand, then the request
// (or, for apply, the list). --dry-run and --no-undo stand anywhere, and
// the request's options too; after "--" every word is an operand, so that
// "--" before DIR lets it start with a dash.
std::string parse_repair_command(const std::vector<std::string>& args, Command& command) {
  const bool apply = command.name == "apply";
  std::optional<std::string> directory;
  std::vector<std::string> words;  // the request's, "--" kept to end its options
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Once "--" has been seen this is false for every later word. With "move --dry-run --
    // -old-copy 3,4 -USA,USA", the dry run is noted, "-old-copy" becomes the directory, and the
    // words passed on are "--", "3,4" and "-USA,USA".
    const bool option = !options_end && like_an_option(arg);
    if (option && arg == "--") {
      options_end = true;
      // The request is parsed a second time by parse_repair_request, which needs the "--" to take
      // "-USA,USA" as an operand too. apply has no second parser, and there the mark would be
      // counted as one more file name.
      if (!apply) words.push_back(arg);
    } else if (option && arg == "--dry-run") {
      command.dry_run = true;
    } else if (option && arg == "--no-undo") {
      command.no_undo = true;
    } else if (option && apply) {
      // Level, policy and excluded events belong to the single lines of a list, so apply itself
      // knows only the two options handled above.
      return "unknown option " + arg + " for apply";
    } else if (option) {
      words.push_back(arg);
      // The value travels with its option, or it could be taken for the directory: in "county
      // --level 2 DIR ..." the 2 is the first word without a dash. An option at the very end is
      // passed on alone, for the request parser to judge.
      if (repair_option_takes_value(arg) && i + 1 < args.size()) words.push_back(args[++i]);
    } else if (!directory) {
      // The first word that is neither an option nor an option's value is DIR, wherever it stands;
      // later ones belong to the request.
      directory = arg;
    } else {
      words.push_back(arg);
    }
  }
  if (!directory) return command.name + " takes the directory first";
  command.operands = {*directory};
  if (apply) {
    // Exactly one word may remain after DIR, the list's path; both a missing file and a second one
    // end here.
    if (words.size() != 1) return "apply takes a directory and a file";
    command.operands.push_back(words[0]);
    return {};
  }
  return parse_repair_request(command.name, words, &command.request);
}

// An empty directory name would be the current directory to the system:
// refused, as a script's unset variable gives it.
std::string empty_directory(const Command& command) {
  // The second operand of apply is a file and is not looked at here. The loop is also bounded by
  // the number of operands, so it stays in range if fewer were given.
  const std::size_t directories = command.name == "diff" ? 2 : 1;
  for (std::size_t i = 0; i < directories && i < command.operands.size(); ++i) {
    if (command.operands[i].empty())
      return "the directory is an empty name; give . for the current directory";
  }
  return {};
}

// Why `directory` cannot hold a database, the same for every command: it is
// not there, or it is not a directory. The empty text otherwise, also where
// the system says something else: the command tells that in its own words.
std::string directory_mistake(FileSystem& fs, std::string directory) {
  // "file/" is the file's name too; "/" and "C:\" stay.
  while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\') &&
         directory[directory.size() - 2] != ':')
    directory.pop_back();
  // Receives the resolved path, which is not used: only the returned codes decide. The loop above
  // removes repeated separators, so "sample//" is looked up as "sample".
  std::string canonical;
  const int found = fs.canonical_path(directory, &canonical);
  if (found == code::kFileNotFound || found == code::kPathNotFound)
    return directory_in_messages(directory) + ": no such directory";
  // A code other than the two "not found" ones does not show that the directory is wrong, so it
  // passes here and the command that opens the files reports it.
  if (found != 0) return {};
  // Something is there; a file in it is out of reach only when it is no
  // directory.
  if (fs.canonical_path(database_file_path(directory, kIndividualFileName), &canonical) ==
      code::kPathNotFound)
    return directory_in_messages(directory) + ": not a directory";
  // A directory that merely lacks the individuals' file gets here too, because the probe reacts to
  // kPathNotFound alone. The missing file is reported when it is opened, with its full path.
  return {};
}

// Parses `args` into `command`; on a mistake returns its description.
std::string parse(const std::vector<std::string>& args, Command& command) {
  if (args.empty()) return "no command given";
  // Help and version win over any other mistake, so "places --bogus --help" prints the help. They
  // return before a name or an operand is stored, which is why run_database_tool must test both
  // flags before it uses operands. After "--" the same words are ordinary operands.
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
    // The first word that does not look like an option is the name, and all others keep their
    // order. "places --all DIR" and "--all places DIR" both give the name places and the rest
    // "--all", "DIR".
    if (command.name.empty() && !like_an_option(arg)) {
      command.name = arg;
    } else {
      rest.push_back(arg);
    }
  }
  if (is_repair(command.name) || command.name == "apply") {
    // The name is the first word without a dash, so a different args[0] means that an option came
    // before it. The repair commands refuse that, since some of their options take a value, and a
    // value in front would be read as the command's name.
    if (args[0] != command.name)
      return command.name + " takes its options after the word " + command.name;
    // This has to run before the check for an empty directory, as it is what fills `operands`.
    if (std::string mistake = parse_repair_command(rest, command); !mistake.empty()) return mistake;
    return empty_directory(command);
  }
  if (command.name == "survey") {
    if (args[0] != command.name) return "survey takes its options after the word survey";
    std::string mistake = parse_survey_request(rest, &command.survey);
    // Copied so that the directory checks and the reading in run_database_tool find the survey's
    // directory where they find the others'. A mistake of the survey's own parser is reported
    // ahead of an empty name.
    command.operands = {command.survey.directory};
    return mistake.empty() ? empty_directory(command) : mistake;
  }
  // Flags are collected here whatever the command is; whether they fit it is settled below, once
  // the name is known to be a valid one.
  bool options_end = false;
  for (const std::string& arg : rest) {
    if (options_end) {
      command.operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--all") {
      command.all = true;
    } else if (arg == "--used") {
      command.used = true;
    } else if (arg == "--dry-run") {
      command.dry_run = true;
    } else if (like_an_option(arg)) {
      return "unknown option " + arg;
    } else {
      command.operands.push_back(arg);
    }
  }
  // Given a value in each branch that does not return, so it is set by the time the operands are
  // counted.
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
  // These checks come after the one for unknown commands, so a mistyped name is reported as such
  // and not as a misplaced option.
  if (command.all && command.name != "places") return "--all belongs to places only";
  if (command.used && command.name != "words") return "--used belongs to words only";
  // move, county and apply have returned above with their own --dry-run, so undo is the only
  // command left here that may have it.
  if (command.dry_run && command.name != "undo") return "--dry-run belongs to the repairs and undo";
  // run_database_tool indexes `operands` without a check of its own and relies on this count.
  if (command.operands.size() != wanted)
    return command.name + " takes " + (wanted == 1 ? "one directory" : "two directories");
  return empty_directory(command);
}

// One repair of a list, with the line it came from.
struct ListedRepair {
  // Counted from 1 in the list's file, blank and comment lines included. It is 0 for a repair
  // given on the command line, where no message uses it.
  int line;
  std::string text;  // the line, without blanks around it
  RepairRequest request;
};

// Reads and checks the repair list `path`: every line is checked, a line
// of --policy ask also for a terminal to ask on (through `runner`), and each
// wrong one named on `err`. False when the file cannot be read or a line is
// wrong.
bool read_repair_list(const std::string& path, RepairRunner& runner,
                      std::vector<ListedRepair>* repairs, std::ostream& err) {
  // Through the C++ library, not the database's file system: a list may
  // come through a pipe, as <(...) gives it.
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  // Read to the end without asking for a size, which a pipe could not tell. The stream is binary,
  // so the bytes reach decode_text_file unaltered, as UTF-16 text needs.
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The first test finds a file that did not open, the second a read that broke off. Reaching the
  // end is no error, so an empty file passes and gives a list without repairs.
  if (!in.is_open() || in.bad()) {
    err << kProgram << ": " << path << ": cannot be read\n";
    return false;
  }
  std::string text;
  if (std::string mistake = decode_text_file(bytes, &text); !mistake.empty()) {
    err << kProgram << ": " << path << ": " << mistake << "; nothing has been done\n";
    return false;
  }
  // A wrong line clears this and the loop goes on, so one run names all the wrong lines. The
  // caller drops the whole list when it is false, even though the good lines are already in
  // `repairs`.
  bool sound = true;
  // Has three states: unset while no line has needed a terminal, an empty text when questions can
  // be asked, and otherwise the reason they cannot. The runner is therefore asked at most once,
  // however many lines have --policy ask.
  std::optional<std::string> no_terminal;  // why, once asked
  std::size_t start = 0;
  // The number grows with each line, also with those skipped below, so messages match what an
  // editor shows. For "a\nb\n" the starts are 0 and 2, and the next start, 4, equals the size: the
  // final newline opens no third line.
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A view into `text`, which must not change while the loop runs. What outlives the loop is
    // copied into the repair.
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    ListedRepair repair{number, {}, {}};
    bool blank = false;
    std::string mistake = parse_repair_line(line, &repair.request, &blank);
    if (mistake.empty() && repair.request.asks()) {
      if (!no_terminal) {
        std::string why;
        no_terminal = runner.can_ask(&why) ? std::string() : why;
      }
      if (!no_terminal->empty())
        mistake = "--policy ask needs a terminal to ask on: " + *no_terminal;
    }
    if (!mistake.empty()) {
      err << kProgram << ": " << path << ":" << number << ": " << mistake << '\n';
      sound = false;
      continue;
    }
    // Tested after the mistakes, so a line that is skipped leaves no repair but has still used up
    // its number.
    if (blank) continue;
    // Trims for display only; the request was parsed from the whole line. In "  move 3,4 USA,USA
    // \r" first is 2 and last is 17, which leaves the 16 characters "move 3,4 USA,USA". The
    // carriage return counts at the end because lines are split at the newline alone.
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r");
    repair.text = line.substr(first, last - first + 1);
    repairs->push_back(std::move(repair));
  }
  if (!sound) err << kProgram << ": " << path << ": nothing has been done\n";
  return sound;
}

// Runs one request, or all those of a list, through a single RepairRunner and returns the exit
// status. The order is open, begin_list for a list, run for each request, end_list, close. A list
// is read and checked in full before open, so a wrong line ends the command while the database is
// still unopened.
int run_repairs(const Command& command, FileSystem& fs, std::ostream& out, std::ostream& err,
                QuestionSource& questions, const StateDirectory& state_directory) {
  // Made before the list is read, because read_repair_list asks it whether questions can be put to
  // a terminal.
  RepairRunner runner(fs, command.operands[0], command.dry_run, questions, out, err,
                      UndoLogging{state_directory, !command.no_undo});
  std::vector<ListedRepair> repairs;
  const bool listed = command.name == "apply";
  // For move and county this is bound to DIR just to have something to refer to; each use below is
  // reached only for a list.
  const std::string& list = listed ? command.operands[1] : command.operands[0];
  if (listed) {
    if (!read_repair_list(list, runner, &repairs, err)) return kToolError;
  } else {
    // A single request is treated as a list of one, so both forms share the loop below.
    repairs.push_back({0, {}, command.request});
  }
  // The line that runs, for what is said when the list stops there.
  const ListedRepair* running = nullptr;
  // Captures by reference and so sees whichever line is running when it is called. It dereferences
  // `running`, so for a list it may be called only after the loop has started its first line.
  auto stopped_at = [&](bool part_done) {
    if (!listed) return;
    const std::string at = "line " + std::to_string(running->line);
    err << kProgram << ": " << list << ": ";
    // A dry run has written nothing for the earlier lines either, so none of the wording about
    // finished lines below would be true of it.
    if (command.dry_run) {
      err << "the dry run stopped at " << at << ", as the repair would; nothing has been written\n";
      return;
    }
    // Comparing addresses is enough, since `repairs` does not change any more once it has been
    // read. For the first line there are no earlier ones to speak of.
    const bool first = running == &repairs.front();
    if (!part_done) {
      if (first) {
        err << "nothing has been done\n";
      } else {
        err << "the lines before " << at << " are done; " << at
            << " and the lines after it are not\n";
      }
      return;
    }
    if (!first) err << "the lines before " << at << " are done; ";
    err << at << " stopped part-way, and the lines after it are not done\n";
  };
  try {
    // No line has started yet, so a refusal here returns at once, without a word about where the
    // list stopped.
    if (int status = runner.open()) return status;
    if (listed) {
      // The whole list is one repair: one undo takes it back. Its log takes
      // room for each request as it comes, and for all their starts now.
      RepairExtent extent;
      // The size is taken from the line rebuilt out of the parsed request, not from the text as it
      // was typed in the file.
      for (const ListedRepair& repair : repairs)
        extent.line_bytes += line_item_size(repair_request_line(repair.request));
      runner.begin_list("apply " + quoted_word(list), extent);
    }
    for (const ListedRepair& repair : repairs) {
      // Set before the request runs, so that a Failure thrown inside it is reported for this line.
      running = &repair;
      std::string where;
      if (listed) {
        where = list + ":" + std::to_string(repair.line) + ": ";
        // Written ahead of the run, so the changed places that follow stand under the line that
        // caused them.
        out << "line " << repair.line << ": " << repair.text << '\n';
      }
      // A status other than 0 is a refusal and stops the list here, while the lines before it stay
      // done. That is why the list is ended and the runner closed on this path just as after a
      // full run.
      if (int status = runner.run(repair.request, where)) {
        stopped_at(false);
        if (listed) runner.end_list();
        runner.close();
        return status;
      }
    }
    if (listed) runner.end_list();
    runner.close();
    return kToolOk;
  } catch (const Failure& failure) {
    // Comes first because its answer, whether the request had already begun to write, decides
    // between the two messages of stopped_at.
    const bool part_done = runner.write_stop(failure);
    // A Failure thrown by open or begin_list leaves `running` null, and then there is no line to
    // name.
    if (running != nullptr) stopped_at(part_done);
    // Follows the shell's convention for a process ended by a signal: 15 gives 143. An end request
    // without a signal number counts as an interrupt, 2, and gives 130.
    if (failure.is_end_request())
      return 128 + (failure.signal_number() != 0 ? failure.signal_number() : 2);
    return kToolError;
  }
}

int write_history_of(FileSystem& fs, const StateDirectory& state_directory,
                     const std::string& directory, std::ostream& out, std::ostream& err) {
  std::vector<RecordedRepair> repairs;
  // The problem tests true only when the records could not be read, which keeps that case apart
  // from a database that has none.
  if (StateProblem problem = read_recorded_repairs(fs, state_directory, directory, &repairs)) {
    err << kProgram << ": cannot read the repairs recorded for " << directory << ": "
        << problem.text << '\n';
    return kToolError;
  }
  // Having no records is a normal answer, so it goes to `out` and ends with kToolOk.
  if (repairs.empty()) {
    out << "No repairs are recorded for " << directory << ".\n";
    return kToolOk;
  }
  write_history(out, repairs);
  return kToolOk;
}

}  // namespace

// Points at the constant text that --help prints; it stays valid for the whole run and must not be
// freed.
const char* database_tool_help() { return kHelp; }

// Takes the place of the undo records from the environment and puts questions to the terminal. The
// question source is passed on by reference, and the local object lives until the run has
// returned.
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err) {
  TerminalQuestions terminal;
  return run_database_tool(args, fs, out, err, terminal, state_directory_from_environment());
}

// Differs from the overload above only in that the caller says where the undo records are kept;
// the environment is not asked for it.
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err, const StateDirectory& state_directory) {
  TerminalQuestions terminal;
  return run_database_tool(args, fs, out, err, terminal, state_directory);
}

// The overload that does the work, with the question source and the state directory handed in. The
// order matters: parse first, then help and version, which have no operands, then the directory
// checks, and only then a command that opens files.
int run_database_tool(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      std::ostream& err, QuestionSource& questions,
                      const StateDirectory& state_directory) {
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
    out << kProgram << ' ' << kReleaseVersion << '\n' << kCopyrightNotice;
    return kToolOk;
  }
  // parse has already made sure that this many operands exist. The list file of apply is left out,
  // since it is opened and reported on its own.
  const std::size_t directories = command.name == "diff" ? 2 : 1;
  for (std::size_t i = 0; i < directories; ++i) {
    if (std::string mistake = directory_mistake(fs, command.operands[i]); !mistake.empty()) {
      err << kProgram << ": " << mistake << '\n';
      return kToolError;
    }
  }
  // The repairs leave before the snapshot is read below, because they work on the files through
  // their runner and catch their own failures.
  if (is_repair(command.name) || command.name == "apply")
    return run_repairs(command, fs, out, err, questions, state_directory);
  // undo and history also work from the recorded repairs and need no snapshot. Their result is the
  // exit status as it stands.
  if (command.name == "undo")
    return undo_newest_repair(fs, state_directory, command.operands[0], command.dry_run, out, err);
  if (command.name == "history")
    return write_history_of(fs, state_directory, command.operands[0], out, err);
  if (command.name == "survey") {
    // Done before the database is read, so trouble with the plan ends the run ahead of the survey
    // itself.
    if (int status = check_survey_plan(fs, command.survey, err)) return status;
  }
  // Declared outside the try block so that the handler can still see it. It has to be updated
  // before each read, or describe would name the wrong directory.
  std::string reading;  // the directory being read, for the message
  try {
    reading = command.operands[0];
    // The one read that all the remaining commands share; for diff it is the old database.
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
      // A fault in the database is a result and not an error of the tool: the report goes to
      // `out`, and the separate status lets a script tell the two apart.
      return report.sound() ? kToolOk : kToolUnsound;
    }
    // Only diff gets this far, as each of the other commands has returned. From here on a failure
    // concerns the new directory.
    reading = command.operands[1];
    DatabaseSnapshot new_db = read_database(fs, reading);
    // Both databases are in memory before the first line is written, so a read that fails leaves
    // no half of a diff on `out`.
    write_diff(out, diff_databases(db, new_db));
    return kToolOk;
  } catch (const Failure& failure) {
    // Sends what is still buffered on its way before the message, so the two appear in order when
    // both streams go to the same terminal.
    out.flush();
    err << kProgram << ": " << describe(failure, reading) << '\n';
    return kToolError;
  }
}

}  // namespace plaxel
