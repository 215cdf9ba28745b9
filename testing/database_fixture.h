// DatabaseFixture: builds small databases byte by byte for tests, as
// snapshots in memory or as files in a directory.
//
// Every byte that a place does not cover is filled from the record number and
// position, so that a test comparing bytes sees any stray change. The name
// file's tree is laid out by hand with set_links, so a test can build damaged
// trees as easily as sound ones.
#ifndef PLAXEL_TESTING_DATABASE_FIXTURE_H_
#define PLAXEL_TESTING_DATABASE_FIXTURE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/database_snapshot.h"
#include "database/place_listing.h"
#include "database/record_layout.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {

class DatabaseFixture {
 public:
  DatabaseFixture()
      : individuals_(record(kIndividualLength, 1)),
        marriages_(record(kMarriageLength, 1)),
        names_(kNameLength, 0) {
    names_[0] = 7;  // byte 1 is not the count's; keep it non-zero
  }

  // Appends a word with no links and returns its name number.
  unsigned add_word(const std::string& text) {
    std::vector<std::uint8_t> rec(kNameLength, 0);
    for (std::size_t i = 0; i < text.size() && i < kNameTextLength; ++i)
      rec[kNameText - 1 + i] = static_cast<std::uint8_t>(text[i]);
    names_.insert(names_.end(), rec.begin(), rec.end());
    return static_cast<unsigned>(names_.size() / kNameLength - 1);
  }
  // Sets the links of the word with name number n.
  void set_links(unsigned n, unsigned left, unsigned right) {
    put16(names_, n + 1, kNameLength, kLeftLink, left);
    put16(names_, n + 1, kNameLength, kRightLink, right);
  }
  // Writes `digits` into the header from byte 2 on; by default names_bytes
  // writes the true word count there.
  void set_header_digits(const std::string& digits) { header_digits_ = digits; }

  // Appends an individual and returns its record number; its four events get
  // the given places, level 1 first.
  long add_individual(PlaceLevels birth = {}, PlaceLevels christening = {}, PlaceLevels death = {},
                      PlaceLevels burial = {}) {
    long n = static_cast<long>(individuals_.size() / kIndividualLength) + 1;
    std::vector<std::uint8_t> rec = record(kIndividualLength, n);
    individuals_.insert(individuals_.end(), rec.begin(), rec.end());
    const PlaceLevels* places[4] = {&birth, &christening, &death, &burial};
    for (int e = 0; e < 4; ++e)
      set_place(individuals_, n, kIndividualLength, kEventPlaces[e], *places[e]);
    return n;
  }
  long add_marriage(PlaceLevels place = {}) {
    long n = static_cast<long>(marriages_.size() / kMarriageLength) + 1;
    std::vector<std::uint8_t> rec = record(kMarriageLength, n);
    marriages_.insert(marriages_.end(), rec.begin(), rec.end());
    set_place(marriages_, n, kMarriageLength, kMarriagePlace, place);
    return n;
  }

  // Bytes appended after the last whole record of a file.
  void append_to_individuals(const std::string& bytes) { extra_individuals_ = bytes; }
  void append_to_marriages(const std::string& bytes) { extra_marriages_ = bytes; }
  void append_to_names(const std::string& bytes) { extra_names_ = bytes; }

  std::string individuals_bytes() const { return text(individuals_) + extra_individuals_; }
  std::string marriages_bytes() const { return text(marriages_) + extra_marriages_; }
  std::string names_bytes() const {
    std::string bytes = text(names_);
    std::string digits =
        header_digits_ ? *header_digits_ : std::to_string(names_.size() / kNameLength - 1);
    bytes.replace(kHeaderCount - 1, digits.size(), digits);
    return bytes + extra_names_;
  }

  DatabaseSnapshot snapshot() const {
    DatabaseSnapshot db;
    db.individuals = RecordSnapshot(kIndividualLength, bytes_of(individuals_bytes()));
    db.marriages = RecordSnapshot(kMarriageLength, bytes_of(marriages_bytes()));
    db.names = RecordSnapshot(kNameLength, bytes_of(names_bytes()));
    return db;
  }
  void write_to(const ScopedTempDir& dir) const {
    dir.write(kIndividualFileName, individuals_bytes());
    dir.write(kMarriageFileName, marriages_bytes());
    dir.write(kNameFileName, names_bytes());
  }

 private:
  // A record whose every byte is taken from its number and position.
  static std::vector<std::uint8_t> record(int length, long n) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(length));
    for (int p = 0; p < length; ++p) rec[p] = static_cast<std::uint8_t>(n * 31 + p * 7 + 1);
    return rec;
  }
  static void put16(std::vector<std::uint8_t>& bytes, long n, int length, int position,
                    unsigned value) {
    store_uint16(bytes, static_cast<std::size_t>(n - 1) * length + position - 1, value);
  }
  static void set_place(std::vector<std::uint8_t>& bytes, long n, int length, int place,
                        const PlaceLevels& levels) {
    for (int level = 1; level <= kPlaceLevels; ++level)
      put16(bytes, n, length, level_position(place, level), levels[level - 1]);
  }
  static std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }
  static std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }

  std::vector<std::uint8_t> individuals_;
  std::vector<std::uint8_t> marriages_;
  std::vector<std::uint8_t> names_;
  std::optional<std::string> header_digits_;
  std::string extra_individuals_, extra_marriages_, extra_names_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_DATABASE_FIXTURE_H_
