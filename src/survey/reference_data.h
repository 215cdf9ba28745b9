// ReferenceData: the countries of ISO 3166-1 and the first-order
// subdivisions of ISO 3166-2 (US states, Canadian provinces, the nations of
// the United Kingdom and the like), read at run time from the JSON files of
// Debian's iso-codes, and held as the survey compares them: every name in
// code page 437, cut to 16 characters as a stored word is, and every code.
//
// Nothing of it is written into the program: without the files the survey
// works from the database alone.
#ifndef PLAXEL_SURVEY_REFERENCE_DATA_H_
#define PLAXEL_SURVEY_REFERENCE_DATA_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/state_directory.h"

namespace plaxel {

// Where an entry belongs among the levels of a place.
enum class ReferenceRank {
  kCountry,      // a country of ISO 3166-1
  kSubdivision,  // a first-order subdivision: a state, a province
  // A first-order subdivision that ISO 3166-2 calls a country (England,
  // Scotland, Wales): genealogists write it at either level.
  kCountryWithin,
};

struct ReferenceEntry {
  ReferenceRank rank = ReferenceRank::kCountry;
  // Its names in code page 437, cut to 16 characters, the usual one first
  // (a name with a character the code page lacks is left out).
  std::vector<std::string> names;
  // Its codes: alpha-2 and alpha-3 of a country, the part after "US-" of a
  // subdivision.
  std::vector<std::string> codes;
  std::string country;  // the alpha-2 code of its country
};

// Hashes a key of either kind, so that a lookup makes no copy of it.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};

class ReferenceData {
 public:
  // The entries one of whose names has the search key `key` (word_keys.h).
  std::span<const std::size_t> named(std::string_view key) const;
  // The entries one of whose codes has the spelling key `key`.
  std::span<const std::size_t> coded(std::string_view key) const;
  const ReferenceEntry& entry(std::size_t i) const { return entries_[i]; }
  std::size_t size() const { return entries_.size(); }

  // Adds an entry and indexes it; the loader's and the tests' way in.
  void add(ReferenceEntry entry);

 private:
  std::vector<ReferenceEntry> entries_;
  using Index = std::unordered_map<std::string, std::vector<std::size_t>, KeyHash, std::equal_to<>>;
  Index by_name_;
  Index by_code_;
};

// The file names the data is read from, in the folder.
inline constexpr char kCountryFile[] = "iso_3166-1.json";
inline constexpr char kSubdivisionFile[] = "iso_3166-2.json";

// What reading the folder gave: the data, or why there is none.
struct ReferenceLoad {
  std::optional<ReferenceData> data;
  std::string file;   // when there is no data: the file that failed (its path)
  int failure = 0;    // and the file system's failure code, or 0 ...
  std::string fault;  // ... when the file was read: what is wrong in it
};

// Reads the two files of `folder` (kReadOnly). No failure is thrown: a
// missing file, one that cannot be read, is not JSON or does not hold the
// lists of iso-codes gives a load without data.
ReferenceLoad load_reference_data(FileSystem& fs, const std::string& folder);

// The folder the data is read from: $PLAXEL_ISO_CODES when set and not
// empty; otherwise, for a program that keeps its data beside itself (a
// `program_folder` that is not empty), the folder iso-codes there; otherwise
// /usr/share/iso-codes/json, where Debian installs it.
std::string reference_folder(const EnvironmentLookup& lookup, const std::string& program_folder);

}  // namespace plaxel

#endif  // PLAXEL_SURVEY_REFERENCE_DATA_H_
