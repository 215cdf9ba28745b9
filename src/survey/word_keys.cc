#include "survey/word_keys.h"

#include <algorithm>
#include <array>

#include "database/name_tree.h"

namespace plaxel {

namespace {

bool set_aside(char c) { return c == ' ' || c == '.' || c == '-' || c == '\'' || c == '"'; }

// The word for county, in search-key capitals, and its shortest cut that
// still reads as it at the end of a 16-character word.
constexpr std::string_view kCountySuffix = " COUNTY";
constexpr std::size_t kShortestCut = 3;  // " CO"
constexpr std::string_view kCountyAbbreviations[] = {" CO.", " CO"};
constexpr std::size_t kStoredLength = 16;

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string search_key(std::string_view text) { return normalised_name(text); }

std::string spelling_key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    // normalised_name's rule, a byte at a time.
    const auto byte = static_cast<unsigned char>(c);
    const char normal = static_cast<char>(byte > 96 ? byte - 32 : byte);
    if (!set_aside(normal)) key.push_back(normal);
  }
  return key;
}

std::optional<std::string> county_name_key(std::string_view text) {
  // Every form of the word for county follows a blank.
  if (text.find(' ') == std::string_view::npos) return std::nullopt;
  const std::string key = normalised_name(text);
  std::string_view name(key);
  std::size_t cut = 0;
  if (ends_with(name, kCountySuffix)) {
    cut = kCountySuffix.size();
  } else {
    for (std::string_view abbreviation : kCountyAbbreviations) {
      if (cut == 0 && ends_with(name, abbreviation)) cut = abbreviation.size();
    }
    for (std::size_t n = kCountySuffix.size() - 1; cut == 0 && n >= kShortestCut; --n) {
      if (text.size() == kStoredLength && ends_with(name, kCountySuffix.substr(0, n))) cut = n;
    }
  }
  if (cut == 0 || cut >= name.size()) return std::nullopt;
  std::string core = spelling_key(name.substr(0, name.size() - cut));
  if (core.empty()) return std::nullopt;
  return core;
}

bool written_as_code(std::string_view text) {
  int letters = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_letter(byte)) continue;
    if (byte >= 'a') return false;
    ++letters;
  }
  return letters >= 2 && letters <= 3;
}

void deletion_hashes(std::string_view key, std::vector<std::uint64_t>* hashes) {
  constexpr std::uint64_t kBase = 1099511628211ull;
  // Stored words are short; a longer key is hashed in its first part.
  constexpr std::size_t kLongest = 31;
  const std::size_t length = std::min(key.size(), kLongest);
  std::array<std::uint64_t, kLongest + 1> prefix{}, power{};
  power[0] = 1;
  for (std::size_t i = 0; i < length; ++i) {
    prefix[i + 1] = prefix[i] * kBase + static_cast<unsigned char>(key[i]) + 1;
    power[i + 1] = power[i] * kBase;
  }
  const std::uint64_t whole = prefix[length];
  hashes->push_back(whole);
  for (std::size_t i = 0; i < length; ++i) {
    // The letters before i, shifted as far as the letters after it need.
    const std::uint64_t after = whole - prefix[i + 1] * power[length - 1 - i];
    hashes->push_back(prefix[i] * power[length - 1 - i] + after);
  }
}

bool one_letter_apart(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() - b.size() > 1 || a == b) return false;
  std::size_t first = 0;
  while (first < b.size() && a[first] == b[first]) ++first;
  if (a.size() > b.size()) return a.substr(first + 1) == b.substr(first);
  // Changed at `first`, or `first` swapped with the letter after it.
  if (a.substr(first + 1) == b.substr(first + 1)) return true;
  return first + 1 < a.size() && a[first] == b[first + 1] && a[first + 1] == b[first] &&
         a.substr(first + 2) == b.substr(first + 2);
}

}  // namespace plaxel
