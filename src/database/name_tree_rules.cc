/*
 * Reads and rewrites the decimal word count that starts at byte kHeaderCount of the header record,
 * staying inside the span it is given.
 */
#include "database/name_tree_rules.h"

namespace plaxel {

std::string header_count_digits(std::span<const std::uint8_t> header) {
  std::string digits;
  for (std::size_t i = kHeaderCount - 1; i < header.size() && i < kNameLength; ++i) {
    if (header[i] < '0' || header[i] > '9') break;
    digits.push_back(static_cast<char>(header[i]));
  }
  return digits;
}

// Ends with no terminator, so digits of a longer old count stay behind.
void write_header_count(std::span<std::uint8_t> header, long words) {
  const std::string digits = std::to_string(words);
  for (std::size_t i = 0; i < digits.size() && kHeaderCount - 1 + i < header.size(); ++i)
    header[kHeaderCount - 1 + i] = static_cast<std::uint8_t>(digits[i]);
}

}  // namespace plaxel
