/*
 * Builds a name file, an individual file and a marriage file whose contents follow from a seed and
 * a few sizes. One writer deals a fixed table of curated places to the records; the other makes
 * places by chance and tallies, as it goes, how many each example request matches. In both, the
 * words come first, because a place is stored as name numbers, which are known only once the name
 * tree is laid out. Individuals and marriages are then filled in memory as RecordImage and written
 * whole. Each run draws from a single SampleRandom, so the order of the draws is part of the
 * result.
 */
#include "tools/plaxel_sample/sample_database.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "database/name_file_image.h"
#include "database/name_tree.h"
#include "database/record_file.h"
#include "database/record_layout.h"
#include "platform/failure.h"
#include "platform/sample_random.h"

namespace plaxel {

namespace {

using PlaceWords = std::array<std::string_view, kPlaceLevels>;
using PlaceNumbers = std::array<long, kPlaceLevels>;  // name numbers, 0 = empty level

// Words stand level 1 first; an empty word means an empty level and becomes name number 0.
struct CuratedPlace {
  PlaceWords words;
  int uses;  // how many places of the sample are this one
};

// The uses add up to the number of places dealt, which must be at least kSampleMarriagePlaces.
// They also determine the counts documented with kSampleMove, kSampleRename and the county
// examples, so after a change to a row those constants need counting again.
constexpr CuratedPlace kCuratedPlaces[] = {
#include "tools/plaxel_sample/sample_places.inc"
};

// The seed of the sample; chosen so that the replacement query meets places
// in both files.
constexpr std::uint64_t kSampleSeed = 4;
// Marriages of the sample that have a place; the rest of the curated places
// go to individuals' events.
constexpr long kSampleMarriagePlaces = 90;
// How the individuals' places spread over birth, christening, death and
// burial, in percent.
constexpr int kEventShare[4] = {40, 15, 25, 20};

std::string path_in(const std::string& directory, std::string_view file_name) {
  return directory + "/" + std::string(file_name);
}

// The first nonzero result skips the later steps and is the one thrown, with the statement number
// of the record writes. Data goes in from offset 0, on the understanding that the directory holds
// no older file of that name. Syncing before the return lets a late write error be reported rather
// than lost.
void write_file(FileSystem& fs, const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<File> file;
  int result = fs.open(path, OpenMode::kReadWrite, &file);
  if (result == 0 && !bytes.empty()) result = file->write_at(0, bytes.data(), bytes.size());
  if (result == 0) result = file->sync();
  if (result != 0) throw Failure(result, stmt::kSampleWriteRecords);
}

// A record file in memory: header record, then data records 2, 3, ...
class RecordImage {
 public:
  // One extra record makes room for the header, so data record n is record n + 1 of the file.
  // Everything starts as zero, which is also what an empty place level holds. The header keeps two
  // bytes of the count: 100000 records are stored as 34464, which is 100000 - 65536.
  RecordImage(int record_length, long data_records)
      : length_(record_length),
        bytes_(static_cast<std::size_t>(data_records + 1) * static_cast<std::size_t>(record_length),
               0) {
    // Header: the data record count; the program never reads it.
    store_uint16(bytes_, 0, static_cast<unsigned>(data_records));
  }

  // Byte offset of 1-based `position` in record `record`.
  std::size_t at(long record, int position) const {
    // Records and positions both count from 1. With a record length of 100, position 5 of record 3
    // is byte 2 * 100 + 4 = 204.
    return static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(length_) +
           static_cast<std::size_t>(position - 1);
  }
  void set16(long record, int position, long value) {
    store_uint16(bytes_, at(record, position), static_cast<unsigned>(value));
  }
  void set8(long record, int position, long value) {
    bytes_[at(record, position)] = static_cast<std::uint8_t>(value & 0xFF);
  }
  void set_place(long record, int place, const PlaceNumbers& numbers) {
    for (int level = 1; level <= kPlaceLevels; ++level)
      set16(record, level_position(place, level), numbers[static_cast<std::size_t>(level - 1)]);
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  int length_;
  std::vector<std::uint8_t> bytes_;
};

// Dates, links and codes in the bytes the program never interprets, varied
// from record to record so that a change the program had no business making
// shows in a comparison.
void set_date(RecordImage& image, long record, int position, SampleRandom& random) {
  // A date takes four bytes: two for the year, then one each for month and day. The day stops at
  // 28 so that it exists in every month.
  image.set16(record, position, random.between(1620, 1990));
  image.set8(record, position + 2, random.between(1, 12));
  image.set8(record, position + 3, random.between(1, 28));
}

void fill_individual(RecordImage& image, long record, long individuals, long marriages,
                     SampleRandom& random) {
  // Positions 16 to 23, 28 to 35, 40 to 47 and 52 to 59 are not written here and stay zero: that
  // is the room for the four event places, eight bytes each, which the caller sets afterwards.
  // Each value drawn moves the generator on, so adding or dropping a field changes the records
  // that follow as well.
  const long rin = record - 1;
  image.set16(record, 1, rin);
  for (int position = 3; position <= 7; position += 2)  // name links
    image.set16(record, position, random.between(1, 9999));
  image.set8(record, 9, random.chance(50) ? 'M' : 'F');
  set_date(image, record, 10, random);
  image.set16(record, 14, random.between(0, 255));
  set_date(image, record, 24, random);  // before each event place but the first
  set_date(image, record, 36, random);
  set_date(image, record, 48, random);
  // With no records to point at, 0 is stored and nothing is drawn; otherwise the value never
  // exceeds the number of records there are.
  image.set16(record, 60, individuals > 0 ? random.between(0, individuals) : 0);  // father
  image.set16(record, 62, individuals > 0 ? random.between(0, individuals) : 0);  // mother
  image.set16(record, 64, marriages > 0 ? random.between(0, marriages) : 0);
  // A reference code of capitals and digits, then assorted flag bytes.
  for (int position = 66; position <= 75; ++position)
    image.set8(record, position,
               random.chance(60) ? 'A' + random.between(0, 25) : '0' + random.between(0, 9));
  for (int position = 76; position <= kIndividualLength; ++position)
    image.set8(record, position, random.between(0, 255));
}

void fill_marriage(RecordImage& image, long record, long individuals, long marriages,
                   SampleRandom& random) {
  // Positions 11 to 18 are left alone for the place. Husband and wife are drawn from 1 upwards, so
  // the test for zero individuals is what keeps the range from being 1 to 0. The two next
  // marriages may come out as 0.
  image.set16(record, 1, individuals > 0 ? random.between(1, individuals) : 0);  // husband
  image.set16(record, 3, individuals > 0 ? random.between(1, individuals) : 0);  // wife
  set_date(image, record, 5, random);
  image.set16(record, 9, random.between(0, 12));                              // children
  image.set16(record, 19, marriages > 0 ? random.between(0, marriages) : 0);  // next marriages
  image.set16(record, 21, marriages > 0 ? random.between(0, marriages) : 0);
  for (int position = 23; position <= kMarriageLength; ++position)
    image.set8(record, position, random.between(0, 255));
}

// The distinct words of the curated places (the first spelling of each
// normalised name), in table order.
std::vector<std::string> curated_words() {
  // Duplicates are judged by normalised name, the same key under which the writers later look
  // words up, so two spellings with one normalised name give one entry. Empty levels are passed
  // over, as they are not words.
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const CuratedPlace& place : kCuratedPlaces)
    for (std::string_view word : place.words)
      if (!word.empty() && seen.insert(normalised_name(word)).second) words.emplace_back(word);
  return words;
}

// Individuals 1..count taken `share` at a time, at random: which of them have
// a place for one event.
std::vector<bool> pick(long count, long share, SampleRandom& random) {
  // Shuffling the whole range and marking its first entries gives the wanted number of distinct
  // indexes without redrawing. With count 5, share 2 and a shuffled order of 3, 0, 4, 1, 2,
  // entries 3 and 0 become true. A share above count marks them all.
  std::vector<long> order(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  random.shuffle(order);
  std::vector<bool> chosen(static_cast<std::size_t>(count), false);
  for (long i = 0; i < std::min(share, count); ++i)
    chosen[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
  return chosen;
}

// Invented English-looking place names to fill a large name file.
std::string invented_word(SampleRandom& random) {
  // Repeated empty entries act as weights: 10 of the 24 prefixes and 5 of the 24 middles are
  // empty, so many names are just a head and a tail.
  static constexpr std::string_view kPrefixes[] = {
      "",      "",      "",       "",       "",        "",       "",       "",
      "",      "",      "New ",   "Old ",   "Little ", "Great ", "North ", "South ",
      "East ", "West ", "Upper ", "Lower ", "Fort ",   "Port ",  "Mount ", "St "};
  static constexpr std::string_view kHeads[] = {
      "Ald",  "Ash",  "Bar",   "Bel",   "Black", "Brad", "Bram", "Brook", "Cal", "Car",   "Chad",
      "Chip", "Clay", "Cor",   "Dal",   "Dor",   "Dun",  "Ed",   "Elm",   "Els", "Fair",  "Fen",
      "Gar",  "Glen", "Grant", "Green", "Hal",   "Har",  "Hart", "Hol",   "Ick", "Ips",   "Jar",
      "Kel",  "Ken",  "Kings", "Lang",  "Lin",   "Long", "Mal",  "Mar",   "Mel", "Mid",   "Nor",
      "Oak",  "Ot",   "Pen",   "Pol",   "Quen",  "Rad",  "Red",  "Rich",  "Ros", "Salt",  "Sel",
      "Stan", "Sut",  "Tam",   "Thorn", "Ux",    "Ven",  "Ver",  "Wal",   "Wes", "White", "Wil",
      "Win",  "Wood", "Yar",   "York",  "Zel"};
  static constexpr std::string_view kMiddles[] = {
      "",    "",     "",   "",    "",   "a", "ber",  "ble", "den",  "e",   "er",   "es",
      "ing", "ling", "ly", "mer", "ne", "o", "ring", "s",   "sing", "ton", "well", "y"};
  static constexpr std::string_view kTails[] = {
      "bank",   "borough", "bourne", "bridge", "brook", "burn",    "bury",    "by",
      "caster", "chester", "cliff",  "combe",  "cote",  "croft",   "dale",    "den",
      "don",    "field",   "ford",   "gate",   "ham",   "hampton", "hill",    "holm",
      "hurst",  "ington",  "land",   "ley",    "low",   "mere",    "minster", "moor",
      "mouth",  "port",    "ridge",  "shaw",   "stead", "stoke",   "stone",   "thorpe",
      "ton",    "vale",    "ville",  "well",   "wick",  "wood",    "worth"};
  // A name that is too long is dropped whole and drawn again. The parts are added in separate
  // statements so that the draws happen in a fixed order, which the operands of one long sum would
  // not guarantee. Results can repeat; the caller discards those it has already seen.
  for (;;) {
    std::string word(kPrefixes[random.below(std::size(kPrefixes))]);
    word += kHeads[random.below(std::size(kHeads))];
    word += kMiddles[random.below(std::size(kMiddles))];
    word += kTails[random.below(std::size(kTails))];
    if (word.size() <= static_cast<std::size_t>(kMaxWordLength)) return word;
  }
}

}  // namespace

// A successful read-only open is the sign that a file exists. The answer is the constant, not the
// spelling on disk, so marr2.dat is reported as MARR2.DAT. When several are present the order of
// the list decides which one is named.
std::string existing_database_file(FileSystem& fs, const std::string& directory) {
  for (std::string_view name : {kIndividualFileName, kMarriageFileName, kNameFileName}) {
    std::unique_ptr<File> file;
    if (fs.open(path_in(directory, name), OpenMode::kReadOnly, &file) == 0)
      return std::string(name);
  }
  return {};
}

SampleSummary write_sample_database(FileSystem& fs, const std::string& directory) {
  // Adding, removing or moving a draw changes what comes after it, and with it the counts
  // documented for the example requests, since these depend on which file each place lands in.
  SampleRandom random(kSampleSeed);

  // The name file, built the way the program adds words, from shuffled words
  // so that the tree has a few levels rather than one long chain.
  std::vector<std::string> words = curated_words();
  random.shuffle(words);
  std::map<std::string, long> name_number;  // by normalised name
  {
    RecordFile file;
    file.open(fs, path_in(directory, kNameFileName), kNameLength, stmt::kSampleWriteNames);
    NameTree tree(file);
    for (const std::string& word : words) {
      // find gives either the record of the word or, with found_record 0, the position that insert
      // needs, so the two calls belong together. Words start at record 2, after the header; record
      // - 1 therefore gives name numbers from 1 and leaves 0 free for an empty level.
      NameSearchResult where = tree.find(word, false, stmt::kSampleWriteNames);
      long record = where.found_record;
      if (record == 0) record = tree.insert(word, where, stmt::kSampleWriteNames);
      name_number[normalised_name(word)] = record - 1;
    }
    file.close(stmt::kSampleWriteNames);
  }
  // The lookup cannot miss, because name_number was filled from the words of the same table under
  // the same normalised key. If the two ever drifted apart, at() would throw instead of storing a
  // wrong number.
  auto numbers_of = [&](const CuratedPlace& place) {
    PlaceNumbers numbers{};
    for (int level = 0; level < kPlaceLevels; ++level) {
      std::string_view word = place.words[static_cast<std::size_t>(level)];
      numbers[static_cast<std::size_t>(level)] =
          word.empty() ? 0 : name_number.at(normalised_name(word));
    }
    return numbers;
  };

  // Every curated place as often as it is used, dealt at random to the
  // marriages and events that have a place.
  std::vector<int> deck;
  // The deck holds table indexes, one card per use: a place with 3 uses puts its index in three
  // times.
  for (int i = 0; i < static_cast<int>(std::size(kCuratedPlaces)); ++i)
    deck.insert(deck.end(), static_cast<std::size_t>(kCuratedPlaces[i].uses), i);
  random.shuffle(deck);
  const long event_places = static_cast<long>(deck.size()) - kSampleMarriagePlaces;
  std::vector<bool> has_place[4];
  long dealt_shares = 0;
  for (int event = 0; event < 4; ++event) {
    // Whole-number division drops fractions, so the last event takes what is left instead of its
    // own percentage. With 333 event places the shares would be 133, 49, 83 and 68, which add up
    // to 333 again.
    long share = event < 3 ? event_places * kEventShare[event] / 100 : event_places - dealt_shares;
    dealt_shares += share;
    has_place[event] = pick(kSampleIndividuals, share, random);
  }
  std::vector<bool> marriage_has_place = pick(kSampleMarriages, kSampleMarriagePlaces, random);
  // One position in the deck serves both loops below: individuals take their cards first, event by
  // event, and marriages go on from there. The shares and the marriage places add up to the deck
  // size, so the cards come out exactly as long as no share exceeds the number of individuals.
  std::size_t next_card = 0;

  RecordImage individuals(kIndividualLength, kSampleIndividuals);
  for (long rin = 1; rin <= kSampleIndividuals; ++rin) {
    fill_individual(individuals, rin + 1, kSampleIndividuals, kSampleMarriages, random);
    for (int event = 0; event < 4; ++event)
      if (has_place[event][static_cast<std::size_t>(rin - 1)])
        individuals.set_place(rin + 1, kEventPlaces[event],
                              numbers_of(kCuratedPlaces[deck[next_card++]]));
  }
  RecordImage marriages(kMarriageLength, kSampleMarriages);
  for (long mrin = 1; mrin <= kSampleMarriages; ++mrin) {
    fill_marriage(marriages, mrin + 1, kSampleIndividuals, kSampleMarriages, random);
    if (marriage_has_place[static_cast<std::size_t>(mrin - 1)])
      marriages.set_place(mrin + 1, kMarriagePlace, numbers_of(kCuratedPlaces[deck[next_card++]]));
  }
  write_file(fs, path_in(directory, kIndividualFileName), individuals.bytes());
  write_file(fs, path_in(directory, kMarriageFileName), marriages.bytes());

  SampleSummary summary;
  summary.individuals = kSampleIndividuals;
  summary.marriages = kSampleMarriages;
  summary.words = static_cast<long>(name_number.size());
  summary.places = static_cast<long>(next_card);
  return summary;
}

LargeSummary write_large_database(FileSystem& fs, const std::string& directory,
                                  const LargeOptions& options) {
  // Options are checked before anything is drawn or opened, so a refused request leaves the
  // directory as it was.
  for (long count : {options.individuals, options.marriages})
    if (count < 0 || count > kLargeMaximumRecords)
      throw std::invalid_argument("the numbers of individuals and marriages must be from 0 to " +
                                  std::to_string(kLargeMaximumRecords));
  if (options.words < kLargeMinimumWords || options.words > kMaxNameNumber)
    throw std::invalid_argument("the number of words must be from " +
                                std::to_string(kLargeMinimumWords) + " to " +
                                std::to_string(kMaxNameNumber));
  SampleRandom random(options.seed);

  LargeSummary summary;
  summary.individuals = options.individuals;
  summary.marriages = options.marriages;
  summary.words = options.words;
  summary.move = {3, 4, "USA", "USA", {}};
  summary.county = {"Boston", "Suffolk", "Massachusetts", 2, {}, {}, {}};

  // The request words first, then the real place words, then invented ones.
  enum Required { kUsa, kBoston, kSuffolk, kMassachusetts, kMiddlesex, kRequired };
  // The order must match the enumerators above, which index this list and later number_of. With
  // these words in front, even the smallest vocabulary can serve both requests.
  std::vector<std::string> vocabulary = {"USA", "Boston", "Suffolk", "Massachusetts", "Middlesex"};
  static_assert(kRequired == kLargeMinimumWords);
  std::set<std::string> seen;
  for (const std::string& word : vocabulary) seen.insert(normalised_name(word));
  std::vector<std::string> more = curated_words();
  // Only words not seen before count towards the total. Curated words are used up first, then
  // invented ones are drawn until there are enough distinct names; a curated word that is also a
  // request word is passed over. With options.words at 5 the loop does not run at all.
  for (std::size_t i = 0; static_cast<long>(vocabulary.size()) < options.words; ++i) {
    std::string word = i < more.size() ? more[i] : invented_word(random);
    if (seen.insert(normalised_name(word)).second) vocabulary.push_back(std::move(word));
  }
  // order[k] is the vocabulary index of the word inserted at position k. The vocabulary itself is
  // never rearranged, so the enumerators stay valid as indexes.
  std::vector<std::size_t> order(vocabulary.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (options.order == NameOrder::kRandom) {
    random.shuffle(order);
  } else {
    std::vector<std::string> keys;
    for (const std::string& word : vocabulary) keys.push_back(normalised_name(word));
    // The normalised names are all different, so there are no ties and the result cannot depend on
    // how std::sort places equal elements.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  }
  std::vector<std::string> insertion;
  for (std::size_t i : order) insertion.push_back(vocabulary[i]);
  NameFileImage image(insertion);
  std::vector<long> number_of(vocabulary.size());  // name number by vocabulary index
  // record_of takes a position in insertion order, while places are made from vocabulary indexes;
  // this turns one into the other. If order is 2, 0, 1, then record_of(0) belongs to vocabulary
  // word 2.
  for (std::size_t k = 0; k < order.size(); ++k) number_of[order[k]] = image.record_of(k) - 1;
  summary.depth_usa = image.depth_of(number_of[kUsa] + 1);
  summary.depth_boston = image.depth_of(number_of[kBoston] + 1);
  summary.depth_suffolk = image.depth_of(number_of[kSuffolk] + 1);
  summary.depth_massachusetts = image.depth_of(number_of[kMassachusetts] + 1);
  // Word records run from 2 to word_count() + 1, as record 1 is the header.
  for (long r = 2; r < image.word_count() + 2; ++r)
    summary.deepest = std::max(summary.deepest, image.depth_of(r));

  // Any word but the request words, which then appear only where meant to.
  const std::size_t fillers = vocabulary.size() - kRequired;
  // Drawing from behind the request words keeps the tallies exact: a filler cannot put USA at
  // level 3 or Boston at level 1 by accident. With just the five request words there is nothing to
  // draw from, and filler levels stay empty.
  auto filler = [&]() {
    return fillers == 0 ? 0
                        : number_of[kRequired + static_cast<std::size_t>(random.below(fillers))];
  };
  auto make_place = [&](bool marriage) {
    auto add = [marriage](PlaceCount& count) { ++(marriage ? count.marriage : count.individual); };
    PlaceNumbers place{};
    // One roll decides the kind of place: 0 to 9 matches the move, 10 to 19 the county request, 20
    // to 44 leaves the place empty and 45 to 99 gives plain words. The tally is made here rather
    // than when the place is stored, so each result must be stored exactly once.
    std::uint64_t roll = random.below(100);
    if (roll < 10) {  // County, State, USA with the country a level too high
      // A braced list is evaluated from left to right, so the two filler draws keep a fixed order.
      place = {filler(), filler(), number_of[kUsa], 0};
      add(summary.move.changed);
    } else if (roll < 20) {  // Boston, [county], Massachusetts, USA
      std::uint64_t county = random.below(10);
      // Of ten such places about seven lack the county, two hold Middlesex and one holds Suffolk,
      // or 7, 2 and 1 in a hundred of all places. USA stands at level 4 here, so none of them also
      // matches the move.
      long county_number = county < 7   ? 0
                           : county < 9 ? number_of[kMiddlesex]
                                        : number_of[kSuffolk];
      place = {number_of[kBoston], county_number, number_of[kMassachusetts], number_of[kUsa]};
      add(county < 7   ? summary.county.empty
          : county < 9 ? summary.county.other
                       : summary.county.holding);
    } else if (roll < 45) {  // no place
    } else {
      // Levels fill from 1 upwards without gaps: a draw of 2 gives two words followed by two
      // zeros.
      long levels = random.between(1, kPlaceLevels);
      for (long level = 0; level < levels; ++level)
        place[static_cast<std::size_t>(level)] = filler();
    }
    return place;
  };

  RecordImage individuals(kIndividualLength, options.individuals);
  for (long rin = 1; rin <= options.individuals; ++rin) {
    fill_individual(individuals, rin + 1, options.individuals, options.marriages, random);
    // Each event place gets a roll of its own, so one person can match both requests or neither.
    for (int place : kEventPlaces) individuals.set_place(rin + 1, place, make_place(false));
  }
  RecordImage marriages(kMarriageLength, options.marriages);
  for (long mrin = 1; mrin <= options.marriages; ++mrin) {
    fill_marriage(marriages, mrin + 1, options.individuals, options.marriages, random);
    marriages.set_place(mrin + 1, kMarriagePlace, make_place(true));
  }

  // All three files are complete in memory before the first is opened, so a failure while building
  // them leaves nothing on disk.
  write_file(fs, path_in(directory, kNameFileName), image.bytes());
  write_file(fs, path_in(directory, kIndividualFileName), individuals.bytes());
  write_file(fs, path_in(directory, kMarriageFileName), marriages.bytes());
  return summary;
}

}  // namespace plaxel
