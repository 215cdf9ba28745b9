/*
 * Turns a repair request into one command line that can be typed again. The two request functions
 * gather raw UTF-8 operands and ready-made option words, then pass both to joined(), which settles
 * their order and quotes the operands. Text from a request must be converted from code page 437
 * before that point, since quoting and the dash test work on the final bytes.
 */
#include "flow/request_line.h"

#include <vector>

#include "platform/cp437.h"

namespace plaxel {

namespace {

// Bytes of a multi-byte UTF-8 character match none of these ranges, so a word with an umlaut is
// quoted.
bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view(",.-_+/:@%").find(c) != std::string_view::npos;
}

// The command, its operands (UTF-8, not yet quoted) and its options (words
// that need no quotes): the options after the operands, as they are usually
// typed; but before them, and "--" between, where an operand would be read
// as an option.
std::string joined(std::string_view command, const std::vector<std::string>& operands,
                   const std::vector<std::string>& options) {
  bool dashed = false;
  // Tested on the unquoted word, because the shell strips quotes: "-New York" still arrives with
  // its dash.
  for (const std::string& word : operands) dashed = dashed || like_an_option(word);
  std::string line(command);
  if (dashed) {
    for (const std::string& option : options) line += " " + option;
    line += " --";
  }
  for (const std::string& word : operands) line += " " + quoted_word(word);
  if (!dashed) {
    for (const std::string& option : options) line += " " + option;
  }
  return line;
}

}  // namespace

// The size test comes first, so an empty word is never indexed.
bool like_an_option(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

std::string quoted_word(std::string_view word) {
  // Unquoted, an empty word would vanish and the operands after it would move up one place.
  bool needs_quotes = word.empty();
  for (char c : word) needs_quotes = needs_quotes || !plain(c);
  if (!needs_quotes) return std::string(word);
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string move_request_line(const MoveRequest& request) {
  // pair_count must lie between 0 and the size of pairs; first() requires it.
  return move_request_line(
      request.from_level, request.to_level,
      std::span(request.pairs).first(static_cast<std::size_t>(request.pair_count)),
      request.exclusions);
}

std::string move_request_line(int from_level, int to_level, std::span<const MovePair> pairs,
                              const EventExclusions& exclusions) {
  std::vector<std::string> operands = {std::to_string(from_level) + "," + std::to_string(to_level)};
  // Each pair is joined before quoting, so it stays one operand: New York and NY give "New
  // York,NY".
  for (const MovePair& pair : pairs)
    operands.push_back(cp437_to_utf8(pair.from_word + "," + pair.to_word));
  const EventExclusions& ex = exclusions;
  std::string events;
  for (auto [excluded, name] : {std::pair{ex.birth, "BIRT"}, std::pair{ex.christening, "CHR"},
                                std::pair{ex.death, "DEAT"}, std::pair{ex.burial, "BURI"}}) {
    if (!excluded) continue;
    if (!events.empty()) events += ",";
    events += name;
  }
  std::vector<std::string> options;
  // Letters and commas need no quotes, as joined() expects of options.
  if (!events.empty()) options = {"--exclude", events};
  return joined("move", operands, options);
}

std::string county_request_line(const CountyRequest& request) {
  const char* policy = request.policy == OverwritePolicy::kBypass      ? "bypass"
                       : request.policy == OverwritePolicy::kOverwrite ? "overwrite"
                                                                       : "ask";
  return joined("county",
                {cp437_to_utf8(request.city_word), cp437_to_utf8(request.county_word),
                 cp437_to_utf8(request.state_word)},
                {"--level", std::to_string(request.county_level), "--policy", policy});
}

}  // namespace plaxel
