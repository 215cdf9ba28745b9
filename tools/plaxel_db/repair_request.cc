/*
 * Turns the words of a move or county repair into a RepairRequest, and a request back into one
 * line. A line of text is split into words first and then takes the same path as words from the
 * command line: options are set apart from operands, and the operands go to the parser of the
 * command. Mistakes travel back as text, with the empty text for success. The first mistake ends
 * the parsing, so a request is complete only when the returned text is empty.
 */
#include "tools/plaxel_db/repair_request.h"

#include <optional>

#include "database/record_layout.h"
#include "flow/request_line.h"
#include "platform/cp437.h"
#include "tools/plaxel_db/shell_words.h"

namespace plaxel {

namespace {

std::string shown(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Ties a name to its flag through a member pointer, so that one loop can both recognize an event
// and set its exclusion.
struct EventName {
  std::string_view name;
  bool EventExclusions::*flag;
};
constexpr EventName kEvents[] = {
    {"BIRT", &EventExclusions::birth},
    {"CHR", &EventExclusions::christening},
    {"DEAT", &EventExclusions::death},
    {"BURI", &EventExclusions::burial},
};

// Changes a to z alone, whatever the locale; other bytes, such as those of UTF-8 characters, pass
// through as they are.
std::string upper(std::string_view text) {
  std::string up(text);
  for (char& c : up) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return up;
}

// Sets a flag for each name in a list split at commas, in either case: "buri,BIRT" gives BURI,
// then start is 5 and the rest is BIRT. An empty name is an unknown event, so an empty list or a
// trailing comma is refused. A repeated name just sets its flag again.
std::string parse_exclusions(std::string_view list, EventExclusions* exclusions) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string name =
        upper(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
    bool known = false;
    for (const EventName& e : kEvents) {
      if (name == e.name) {
        exclusions->*e.flag = true;
        known = true;
      }
    }
    if (!known) return "--exclude: unknown event " + shown(name) + " (BIRT, CHR, DEAT or BURI)";
    // No comma after this name means it was the last; the test stands after the lookup so that the
    // last name is checked too.
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

// A word in code page 437, or the mistake.
std::string to_word(const std::string& text, std::string* bytes) {
  std::string mistake;
  if (!utf8_to_cp437(text, bytes, &mistake)) return shown(text) + ": " + mistake;
  return {};
}

// Checks levels, then pairs, then exclusions, so of several mistakes the one named is the first in
// that order. `exclude` is null where the option was not given.
std::string parse_move(const std::vector<std::string>& operands, const std::string* exclude,
                       RepairRequest* request) {
  if (operands.size() < 2) return "move takes the levels FROM,TO and at least one pair";
  // One form only, on the command line and in a list alike: no blanks, signs
  // or leading zeros, which the shell's quoting would otherwise let through
  // unseen.
  const std::string& levels = operands[0];
  auto level = [](char c) { return c >= '1' && c < '1' + kPlaceLevels; };
  // The length is tested first, which keeps the three indexes within the text.
  if (levels.size() != 3 || !level(levels[0]) || levels[1] != ',' || !level(levels[2]))
    return "levels " + shown(levels) +
           ": give FROM,TO as two digits from 1 to 4 and a comma, nothing else, as 3,4";
  request->from_level = levels[0] - '0';
  request->to_level = levels[2] - '0';
  for (std::size_t i = 1; i < operands.size(); ++i) {
    std::string line;
    // Converted before it is split and cut: in code page 437 a character is one byte, so the cut
    // below counts characters and cannot split one.
    if (std::string mistake = to_word(operands[i], &line); !mistake.empty()) return mistake;
    // As the dialogue splits a typed line: the first comma, the word to
    // enter cut to 16 characters, blanks kept.
    const std::size_t comma = line.find(',');
    // Must come before the split: with no comma, comma + 1 would wrap to 0 and the whole text
    // would become the word to enter.
    if (comma == std::string::npos)
      return "pair " + shown(operands[i]) + " has no comma: give \"word to move,word to enter\"";
    MovePair pair;
    pair.from_word = line.substr(0, comma);
    // Nothing after the comma gives an empty word, which is accepted here.
    pair.to_word = line.substr(comma + 1, kMaxWordLength);
    request->pairs.push_back(std::move(pair));
  }
  if (exclude) return parse_exclusions(*exclude, &request->exclusions);
  return {};
}

// `level` is null where --level was not given, which is a mistake; a null `policy` means bypass.
std::string parse_county(const std::vector<std::string>& operands, const std::string* level,
                         const std::string* policy, RepairRequest* request) {
  if (operands.size() != 3 || level == nullptr)
    return "county takes CITY COUNTY STATE and --level 2 or 3";
  CountyRequest& county = request->county;
  // In the order of the operands, CITY COUNTY STATE, since the loop matches them by index.
  std::string* words[] = {&county.city_word, &county.county_word, &county.state_word};
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::string mistake = to_word(operands[i], words[i]); !mistake.empty()) return mistake;
  }
  // Tested first because resize would pad a shorter word with zero bytes. "A very long county
  // name" becomes "A very long coun".
  if (county.county_word.size() > static_cast<std::size_t>(kMaxWordLength))
    county.county_word.resize(kMaxWordLength);
  if (*level == "2" || *level == "3") {
    county.county_level = *level == "2" ? 2 : 3;
  } else {
    return "--level " + shown(*level) + ": the county is at level 2 or 3";
  }
  county.policy = OverwritePolicy::kBypass;
  if (policy != nullptr) {
    // Policies are matched exactly, unlike event names, so "Ask" is refused.
    if (*policy == "bypass") {
      county.policy = OverwritePolicy::kBypass;
    } else if (*policy == "overwrite") {
      county.policy = OverwritePolicy::kOverwrite;
    } else if (*policy == "ask") {
      county.policy = OverwritePolicy::kQuery;
    } else {
      return "--policy " + shown(*policy) + ": give bypass, overwrite or ask";
    }
  }
  return {};
}

// parse_repair_request uses these by position, so a change of order here must be matched in its
// option table and in the values it hands on.
constexpr std::string_view kValueOptions[] = {"--exclude", "--level", "--policy"};

}  // namespace

std::string parse_repair_request(std::string_view command, std::span<const std::string> words,
                                 RepairRequest* request) {
  *request = RepairRequest{};
  // Any command other than "move" is taken as county, so the caller must have checked the word, as
  // parse_repair_line does.
  const bool move = command == "move";
  request->kind = move ? RepairRequest::Kind::kMove : RepairRequest::Kind::kCounty;
  // The options each command takes, and what was given for them.
  struct Option {
    std::string_view name;
    bool for_move;
    // Points into `words`; null means not given, so that an empty value still counts as given.
    const std::string* value = nullptr;
  } options[] = {{kValueOptions[0], true}, {kValueOptions[1], false}, {kValueOptions[2], false}};
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // With options_end tested first, a second "--" is an operand like any other word.
    if (options_end || !like_an_option(word)) {
      operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    Option* found = nullptr;
    for (Option& o : options) {
      // An option of the other command is not found, so --level is unknown to move.
      if (word == o.name && o.for_move == move) found = &o;
    }
    if (found == nullptr) return "unknown option " + word + " for " + std::string(command);
    if (found->value != nullptr) return word + " is given twice";
    if (i + 1 == words.size()) return word + " needs a value";
    // The next word is the value whatever it looks like, and ++i keeps it from being read again as
    // an option or operand. In "--exclude buri,BIRT 2,2 A,B" the operands are 2,2 and A,B.
    found->value = &words[++i];
  }
  if (move) return parse_move(operands, options[0].value, request);
  return parse_county(operands, options[1].value, options[2].value, request);
}

bool repair_option_takes_value(std::string_view word) {
  for (std::string_view option : kValueOptions) {
    if (word == option) return true;
  }
  return false;
}

std::string parse_repair_line(std::string_view line, RepairRequest* request, bool* blank) {
  std::vector<std::string> words;
  *blank = false;
  if (std::string mistake = split_shell_words(line, &words); !mistake.empty()) return mistake;
  // A blank line, like one that cannot be split, leaves *request untouched.
  if (words.empty()) {
    *blank = true;
    return {};
  }
  if (words[0] != "move" && words[0] != "county")
    return "unknown repair " + words[0] + " (move or county)";
  for (const std::string& word : words) {
    // What follows "--" is an operand, so "--dry-run" may stand there as a word.
    if (word == "--") break;
    if (word == "--dry-run" || word == "--no-undo")
      return word + " belongs to apply, not to a line";
  }
  return parse_repair_request(words[0], std::span(words).subspan(1), request);
}

// Writes the fields of the request's own kind; anything set for the other kind is left out of the
// line.
std::string repair_request_line(const RepairRequest& request) {
  if (request.kind == RepairRequest::Kind::kCounty) return county_request_line(request.county);
  return move_request_line(request.from_level, request.to_level, request.pairs, request.exclusions);
}

}  // namespace plaxel
