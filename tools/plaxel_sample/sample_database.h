// The sample database and the large generated databases: an INDIV2.DAT,
// MARR2.DAT and NAME2.DAT made from real place names, with places that both
// repairs have work to do on.
//
// Both are deterministic: the sample always comes out the same, byte for
// byte, and a large database is fixed by its options, seed included. Places
// are four name numbers each (NAME2.DAT record number - 1, 0 for an empty
// level); the bytes the program never interprets hold varied record-like
// data, and the headers of INDIV2.DAT and MARR2.DAT hold their data record
// count (its low 16 bits) at bytes 1 and 2.
//
// Requests described here (`MoveExample`, `CountyExample`) carry how many
// places they change on a freshly written database, counted for INDIV2.DAT
// event places and MARR2.DAT places apart.
#ifndef PLAXEL_TOOLS_PLAXEL_SAMPLE_SAMPLE_DATABASE_H_
#define PLAXEL_TOOLS_PLAXEL_SAMPLE_SAMPLE_DATABASE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plaxel {

// Statement numbers of the writes, for the one-line message of a failure.
namespace stmt {
inline constexpr int kSampleWriteNames = 9000;
inline constexpr int kSampleWriteRecords = 9040;
}  // namespace stmt

struct PlaceCount {
  long individual = 0;  // event places of INDIV2.DAT
  long marriage = 0;    // places of MARR2.DAT
  long total() const { return individual + marriage; }
};

// A move request with no events excluded and one pair, and the places whose
// from level holds `from_word` with the to level empty (or the same level):
// the places it changes.
struct MoveExample {
  int from_level = 0;
  int to_level = 0;
  std::string_view from_word;
  std::string_view to_word;
  PlaceCount changed;
};

// A county request and the places of its city and state, by what their
// county level holds: nothing (filled under every policy), another word
// (asked about one by one with the query policy, in record order, birth
// before christening, death and burial; replaced with overwrite; left with
// bypass) or the county already (never changed, never asked about).
struct CountyExample {
  std::string_view city;
  std::string_view county;
  std::string_view state;
  int county_level = 0;
  PlaceCount empty;
  PlaceCount other;
  PlaceCount holding;
};

// The sample: 300 individuals, 120 marriages, every word of its places in a
// name file built with NameTree::find and NameTree::insert in shuffled order.
inline constexpr long kSampleIndividuals = 300;
inline constexpr long kSampleMarriages = 120;

// Country words at level 3 with level 4 empty: moved to level 4.
inline constexpr MoveExample kSampleMove = {3, 4, "USA", "USA", {40, 17}};
// A misspelt county at level 2, renamed where it stands; the same misspelling
// at level 3 is left alone.
inline constexpr MoveExample kSampleRename = {2, 2, "Berkshsire", "Berkshire", {3, 1}};
// City at level 1, state at level 3: Boston places without their county,
// some with another county, and a Boston in another state.
inline constexpr CountyExample kSampleCounty = {"Boston", "Suffolk", "Massachusetts", 2,
                                                {6, 5},   {2, 1},    {7, 1}};
// City at level 2, state at level 4.
inline constexpr CountyExample kSampleCountyLevel3 = {"Windsor", "Berkshire", "England", 3,
                                                      {5, 1},    {0, 0},      {8, 3}};

struct SampleSummary {
  long individuals = 0;
  long marriages = 0;
  long words = 0;
  long places = 0;  // non-empty places, both files
};

// Writes the sample into `directory` (a host directory that exists and holds
// none of the three files). Failures of file access throw Failure.
SampleSummary write_sample_database(FileSystem& fs, const std::string& directory);

enum class NameOrder {
  kRandom,  // words inserted in shuffled order: a tree of about log2(W) levels
  kSorted,  // words inserted in word order: every word the right child of the
            // one before, a tree W levels deep, the slowest to search
};

struct LargeOptions {
  long individuals = 100000;  // 0 to kLargeMaximumRecords
  long marriages = 40000;     // 0 to kLargeMaximumRecords
  long words = 32767;         // from kLargeMinimumWords to 32767
  NameOrder order = NameOrder::kRandom;
  std::uint64_t seed = 1;
};

// The words every large database needs for its two requests.
inline constexpr long kLargeMinimumWords = 5;
// The most individuals, and the most marriages, a large database may have.
inline constexpr long kLargeMaximumRecords = 1000000;

struct LargeSummary {
  long individuals = 0;
  long marriages = 0;
  long words = 0;
  MoveExample move;      // levels 3,4, USA,USA, with its counts
  CountyExample county;  // Boston, Suffolk, Massachusetts at level 2, with its counts
  // Depth in the name tree (records a search compares) of each request word.
  long depth_usa = 0;
  long depth_boston = 0;
  long depth_suffolk = 0;
  long depth_massachusetts = 0;
  long deepest = 0;  // depth of the deepest word
};

// Writes a large database into `directory` (as for the sample). About one
// place in ten matches the move request and one in ten the county request.
// Throws std::invalid_argument for options out of range, Failure for
// failures of file access.
LargeSummary write_large_database(FileSystem& fs, const std::string& directory,
                                  const LargeOptions& options);

// The name of the first of INDIV2.DAT, MARR2.DAT and NAME2.DAT that already
// exists in `directory`, letter case not counted; empty when none does.
std::string existing_database_file(FileSystem& fs, const std::string& directory);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_SAMPLE_SAMPLE_DATABASE_H_
