#include "flow/program_flow.h"

#include <chrono>

#include "county/county_dialogue.h"
#include "county/county_pass.h"
#include "database/name_resolution.h"
#include "database/record_layout.h"
#include "flow/error_trap.h"
#include "platform/failure.h"
#include "move/move_dialogue.h"
#include "move/move_pass.h"

namespace plaxel {

namespace {
constexpr char kEsc = 27;
// How long the banner waits between repaints of its last rows.
constexpr auto kBannerRepaint = std::chrono::milliseconds(250);

void write_at(ConsoleScreen& c, int row, int column, std::string_view text) {
  c.locate(row, column);
  c.print_line(text);
}

Next step(Session& session, Next next) {
  switch (next) {
    case Next::kBanner:
      return show_banner(session);
    case Next::kDirectoryPrompt:
      return ask_data_directory(session);
    case Next::kOpenDatabase:
      return open_database(session);
    case Next::kReopenDatabase:
      return reopen_database(session);
    case Next::kMainMenu:
      return show_main_menu(session);
    case Next::kMoveRepair:
      return run_move_repair(session);
    case Next::kCountyRepair:
      return run_county_repair(session);
    case Next::kCompletionPrompt:
      return run_completion_prompt(session);
    case Next::kNewOrSame:
      return ask_new_or_same(session);
    case Next::kEnd:
      break;
  }
  return Next::kEnd;
}
}  // namespace

int run_program(Session& session) {
  Next next = Next::kBanner;
  while (next != Next::kEnd) {
    try {
      next = step(session, next);
    } catch (const Failure& failure) {
      next = handle_failure(session, failure);
    }
  }
  session.file1.abandon();
  session.file2.abandon();
  session.console.present();
  return session.exit_status;
}

void reset_flow_state(Session& session) {
  session.file1.abandon();
  session.file2.abandon();
  session.data_directory.clear();
}

Next show_banner(Session& session) {
  reset_flow_state(session);
  ConsoleScreen& c = session.console;
  c.clear();
  write_at(c, 2, 30, "PLAXEL ");
  write_at(c, 3, 25, "Version 2.3a, 6 Dec 1995 ");
  write_at(c, 4, 15, "Place name repair for PAF 2.x databases");
  write_at(c, 6, 15, "Moves PAF names between place name levels");
  for (;;) {
    write_at(c, 7, 17, "with possible name change during move.");
    write_at(c, 9, 20, "Press any key to continue...");
    std::string k = c.wait_key_for(kBannerRepaint);
    if (k.empty()) continue;
    return k == std::string(1, kEsc) ? Next::kEnd : Next::kDirectoryPrompt;
  }
}

Next ask_data_directory(Session& session) {
  ConsoleScreen& c = session.console;
  c.clear();
  c.print_line();
  c.print_line();
  std::string answer = c.read_line("Enter drive:/path of PAF Data Files : ");
  if (!answer.empty()) {
    session.data_directory = answer;
  } else if (session.data_directory.empty()) {
    return Next::kBanner;
  }
  if (session.data_directory.back() != '\\') session.data_directory += '\\';
  // From here on every failure goes to the trap, which run_program holds.
  return Next::kOpenDatabase;
}

Next open_database(Session& session) {
  std::unique_ptr<File> probe;
  int result = session.fs.open(session.path_of(kIndividualFileName), OpenMode::kReadOnly, &probe);
  if (result != 0) throw Failure(result, stmt::kExistenceTest);
  probe.reset();
  return reopen_database(session);
}

Next reopen_database(Session& session) {
  session.file1.open(session.fs, session.path_of(kIndividualFileName), kIndividualLength,
                     stmt::kOpenIndividuals);
  return Next::kMainMenu;
}

Next show_main_menu(Session& session) {
  ConsoleScreen& c = session.console;
  c.clear();
  c.print_line();
  c.print_line("            Would you like to:  ");
  c.print_line();
  c.print_line("               1> Move names between place levels. ");
  c.print_line("               2> Insert missing county names. ");
  c.print_line("               3> Quit ");
  c.print_line();
  c.print_line("            Select by number... ");
  for (;;) {
    std::string k = c.wait_key();
    if (k == "1") return Next::kMoveRepair;
    if (k == "2") return Next::kCountyRepair;
    if (k == "3") {
      session.close_files(stmt::kMenuQuit);
      return Next::kEnd;
    }
  }
}

Next run_move_repair(Session& session) {
  MoveRequest request = run_move_dialogue(session.console);
  if (resolve_move_names(session, request) == Resolution::kAbandoned) return Next::kMainMenu;
  run_move_pass(session, request);
  return Next::kCompletionPrompt;
}

Next run_county_repair(Session& session) {
  std::optional<CountyRequest> request = run_county_dialogue(session);
  if (!request) return Next::kMainMenu;
  run_county_pass(session, *request);
  return Next::kCompletionPrompt;
}

Next run_completion_prompt(Session& session) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_line("              All Done.  Do you want to <R>un again or <Q>uit ?");
  std::string k = c.wait_key();
  session.close_files(stmt::kCompletionClose);
  if (is_letter_key(k, 'Q')) return Next::kEnd;
  return Next::kNewOrSame;
}

Next ask_new_or_same(Session& session) {
  ConsoleScreen& c = session.console;
  c.print_line();
  c.print_line("              <N>ew or <S>ame Data Base ? ");
  for (;;) {
    std::string k = c.wait_key();
    if (is_letter_key(k, 'N')) return Next::kDirectoryPrompt;
    if (is_letter_key(k, 'S')) return Next::kReopenDatabase;
  }
}

}  // namespace plaxel
