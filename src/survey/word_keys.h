// The keys by which the survey compares the words of a name file: each is a
// stored text (code page 437 bytes) reduced to what the comparison keeps, so
// that words that compare alike meet in one hash map instead of being set
// against one another.
#ifndef PLAXEL_SURVEY_WORD_KEYS_H_
#define PLAXEL_SURVEY_WORD_KEYS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plaxel {

// The name file's own comparison form (normalised_name): words the name
// file takes for one word have one search key.
std::string search_key(std::string_view text);

// The search key without blanks, full stops, hyphens, apostrophes and double
// quotes: "U.S.A." and "USA", "St. Louis" and "St Louis", "Leicester-House"
// and "Leicester House" have one spelling key. Every other mark is kept: a
// "?" says the genealogist was unsure, "(" opens a remark.
std::string spelling_key(std::string_view text);

// For a county's name written with its word for county, the spelling key of
// the name without it: "Suffolk County", "Suffolk Co." and "Suffolk Co" give
// the key of "Suffolk", and so does a 16-character "Barnstable Count", cut
// where a stored word ends. Nothing for any other word, or for a word that
// is nothing but the suffix.
std::optional<std::string> county_name_key(std::string_view text);

// True when every letter of `text` is a capital and it holds 2 or 3 of
// them, as codes are written: "USA", "VA", "Va." is not one.
bool written_as_code(std::string_view text);

// The letters of a spelling key that count for "one letter apart": keys of
// fewer than this many characters are never compared so.
inline constexpr std::size_t kOneLetterShortest = 6;

// Hashes of `key` and of the keys made by leaving out one of its characters,
// the whole key's first: two keys one letter apart (one left out, added or
// changed, or two neighbours swapped) always share one of them, so that a
// sort of all the hashes brings such words together without comparing every
// word with every other. Each hash of a shorter key is made from the hashes
// of its two parts, in time linear in the key's length.
// They are appended to *hashes.
void deletion_hashes(std::string_view key, std::vector<std::uint64_t>* hashes);

// True when `a` and `b` differ by exactly one letter left out, added or
// changed, or by two neighbouring letters swapped.
bool one_letter_apart(std::string_view a, std::string_view b);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_WORD_KEYS_H_
