#include "county/county_dialogue.h"

#include "database/name_resolution.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {
constexpr char kNameFile[] = "name2.dat";
constexpr char kIndividualFile[] = "indiv2.dat";

// Waits until a digit from `first` to `last` arrives and returns its value;
// every other key is ignored without a sign on the screen.
int wait_for_digit(ConsoleScreen& c, char first, char last) {
  for (;;) {
    std::string k = c.wait_key();
    if (k.size() == 1 && k[0] >= first && k[0] <= last) return k[0] - '0';
  }
}
}  // namespace

std::optional<CountyRequest> run_county_dialogue(Session& session) {
  ConsoleScreen& c = session.console;
  CountyRequest request;

  c.print_line();
  request.city_word = c.read_line("          Enter name of City: ");
  request.county_word = c.read_line("          Enter name of County: ");
  request.state_word = c.read_line("          Enter name of State: ");
  // Only the county is stored, so only it must fit a name record.
  if (request.county_word.size() > kMaxWordLength) request.county_word.resize(kMaxWordLength);

  c.print_line();
  c.print_line("       Enter Place Level your County is in <2> or <3> : ");
  request.county_level = wait_for_digit(c, '2', '3');

  c.print_line();
  c.print_line("          Would you like to:  ");
  c.print_line();
  c.print_line("             1> Bypass if county name already entered.");
  c.print_line("             2> Overwrite if county name already entered.");
  c.print_line("             3> Be queried on Bypass or Overwrite.");
  c.print_line();
  c.print_line("          Select by number...");
  switch (wait_for_digit(c, '1', '3')) {
    case 1:
      request.policy = OverwritePolicy::kBypass;
      break;
    case 2:
      request.policy = OverwritePolicy::kOverwrite;
      break;
    default:
      request.policy = OverwritePolicy::kQuery;
      break;
  }

  NameTree(session.file2)
      .open(session.fs, session.data_directory, kNameFile, stmt::kCountyOpenNameFile);
  if (resolve_county_names(session, request) == Resolution::kAbandoned) return std::nullopt;

  session.file1.close(stmt::kCountyReopenIndividuals);
  session.file1.open(session.fs, session.path_of(kIndividualFile), kIndividualLength,
                     stmt::kCountyReopenIndividuals);
  return request;
}

}  // namespace plaxel
