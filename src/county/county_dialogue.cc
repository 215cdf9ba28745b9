#include "county/county_dialogue.h"

#include "database/name_tree.h"
#include "database/record_layout.h"

namespace plaxel {

CountyRequest run_county_dialogue(ConsoleScreen& c) {
  CountyRequest request;

  c.print_line();
  request.city_word = c.read_line("          Enter name of City: ");
  // Only the county is stored, so only it must fit a name record, and it
  // must show: a county of blanks would hide in every place it went into.
  do {
    request.county_word = c.read_line("          Enter name of County: ");
    if (request.county_word.size() > kMaxWordLength) request.county_word.resize(kMaxWordLength);
  } while (is_blank_word(request.county_word));
  request.state_word = c.read_line("          Enter name of State: ");

  c.print_line();
  c.print_line("       Enter Place Level your County is in <2> or <3> : ");
  request.county_level = c.wait_choice("23") == 0 ? 2 : 3;

  c.print_line();
  c.print_line("          Would you like to:  ");
  c.print_line();
  c.print_line("             1> Bypass if county name already entered.");
  c.print_line("             2> Overwrite if county name already entered.");
  c.print_line("             3> Be queried on Bypass or Overwrite.");
  c.print_line();
  c.print_line("          Select by number...");
  static constexpr OverwritePolicy kPolicies[] = {
      OverwritePolicy::kBypass, OverwritePolicy::kOverwrite, OverwritePolicy::kQuery};
  request.policy = kPolicies[c.wait_choice("123")];
  return request;
}

}  // namespace plaxel
