/*
 * Turns a tab-separated table of places into the three database files, as byte strings, as files
 * on disk or as a snapshot. read_place_table parses the rows, and place_table_files does the
 * building that both write_place_table_database and place_table_snapshot rely on. It first gathers
 * the words into a name image, then translates each row's levels into name numbers, and finally
 * adds the records in number order. The words must come first because the records refer to them by
 * number.
 */
#include "testing/place_table.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "database/name_file_image.h"
#include "database/record_layout.h"
#include "testing/database_fixture.h"

namespace plaxel {

namespace {

// The position here is the event's index within an individual's places and also its argument
// position in add_individual, so the two orders must agree.
constexpr const char* kEvents[] = {"BIRT", "CHR", "DEAT", "BURI"};

// Keeps empty fields, including a last one: a tab, a tab and "x" give "", "" and "x". This matters
// because an unused level is an empty field and must still count towards the seven.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

std::vector<PlaceRow> read_place_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<PlaceRow> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    // The stream is binary, so a line ending in CR LF still carries its CR, which would otherwise
    // become part of the last level.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> fields = split_tabs(line);
    // Seven fields are the kind, number, event and four levels. An empty line splits into one
    // field and is therefore refused too.
    if (fields.size() != 7 || fields[0].size() != 1)
      throw std::runtime_error(path + ": not a row: " + line);
    PlaceRow row;
    row.kind = fields[0][0];
    row.number = std::stol(fields[1]);
    row.event = fields[2];
    std::copy(fields.begin() + 3, fields.end(), row.levels.begin());
    rows.push_back(std::move(row));
  }
  return rows;
}

PlaceTableFiles place_table_files(const std::vector<PlaceRow>& rows) {
  // Repeated words stay in the list, so index i here is the same i that record_of(i) takes.
  std::vector<std::string> words;
  for (const PlaceRow& row : rows) {
    for (const std::string& word : row.levels) {
      if (!word.empty()) words.push_back(word);
    }
  }
  const NameFileImage image(words);
  // Name numbers by the position of each word's first use.
  std::map<std::string, unsigned> number_of;
  // A name number is one less than its record number: record 5 gives 4. emplace keeps the first
  // entry when a spelling comes again.
  for (std::size_t i = 0; i < words.size(); ++i)
    number_of.emplace(words[i], static_cast<unsigned>(image.record_of(i) - 1));
  auto levels_of = [&](const PlaceRow& row) {
    PlaceLevels levels{};
    // Zero marks an empty level. at() finds every other word, since the list was made from these
    // same rows.
    for (int l = 0; l < 4; ++l) levels[l] = row.levels[l].empty() ? 0 : number_of.at(row.levels[l]);
    return levels;
  };

  // The highest number of each kind sets the number of records, so rows may come in any order and
  // leave gaps.
  long last_individual = 0, last_marriage = 0;
  for (const PlaceRow& row : rows)
    (row.kind == 'M' ? last_marriage : last_individual) =
        std::max(row.kind == 'M' ? last_marriage : last_individual, row.number);
  std::vector<std::array<PlaceLevels, 4>> individuals(static_cast<std::size_t>(last_individual));
  std::vector<PlaceLevels> marriages(static_cast<std::size_t>(last_marriage));
  std::vector<bool> married(static_cast<std::size_t>(last_marriage), false);
  for (const PlaceRow& row : rows) {
    // Table numbers count from 1, vector positions from 0.
    const auto at = static_cast<std::size_t>(row.number - 1);
    if (row.kind == 'M') {
      // The first row of a marriage takes its own slot and later ones go to the end. If the
      // highest number is 5, the first repeated row, say for marriage 3, becomes record 6.
      if (married[at]) {
        marriages.push_back(levels_of(row));
      } else {
        marriages[at] = levels_of(row);
        married[at] = true;
      }
      continue;
    }
    const auto event = std::find(std::begin(kEvents), std::end(kEvents), row.event);
    if (event == std::end(kEvents)) throw std::runtime_error("unknown event " + row.event);
    // A second row for the same person and event replaces the first.
    individuals[at][static_cast<std::size_t>(event - std::begin(kEvents))] = levels_of(row);
  }
  // Records are added in slot order, gaps included, so that a record's position matches its table
  // number.
  DatabaseFixture records;
  for (const auto& events : individuals)
    records.add_individual(events[0], events[1], events[2], events[3]);
  for (const PlaceLevels& place : marriages) records.add_marriage(place);
  const std::vector<std::uint8_t>& names = image.bytes();
  return {records.individuals_bytes(), records.marriages_bytes(),
          std::string(names.begin(), names.end())};
}

void write_place_table_database(const std::vector<PlaceRow>& rows, const std::string& directory) {
  const PlaceTableFiles files = place_table_files(rows);
  const std::pair<const char*, const std::string*> parts[] = {
      {kIndividualFileName, &files.individuals},
      {kMarriageFileName, &files.marriages},
      {kNameFileName, &files.names},
  };
  for (const auto& [name, bytes] : parts) {
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!out) throw std::runtime_error("cannot write " + directory + "/" + name);
  }
}

DatabaseSnapshot place_table_snapshot(const std::vector<PlaceRow>& rows) {
  const PlaceTableFiles files = place_table_files(rows);
  DatabaseSnapshot db;
  db.individuals = RecordSnapshot(kIndividualLength, bytes_of(files.individuals));
  db.marriages = RecordSnapshot(kMarriageLength, bytes_of(files.marriages));
  db.names = RecordSnapshot(kNameLength, bytes_of(files.names));
  return db;
}

}  // namespace plaxel
