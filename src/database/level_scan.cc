/*
 * Finds the places whose levels hold a name number in a given range and words the message about
 * them. One pass goes over the individuals and then the marriages, both adding to the same
 * LevelUse, so the first place named is an individual's whenever there is one. event_name and
 * levels_taken_over then turn that result into text.
 */
#include "database/level_scan.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

// Records read at a time: few calls, little memory.
constexpr std::size_t kChunkRecords = 4096;

void check(int result, int statement) {
  if (result != 0) throw Failure(result, statement);
}

// Looks through one file's data records; stops counting nothing, so that the
// number of places is whole.
void scan_file(const Database& db, const char* name, int record_length, std::span<const int> places,
               bool marriage, long first, long last, int statement, LevelUse* use) {
  std::unique_ptr<File> file;
  const int opened = db.fs.open(db.path_of(name), OpenMode::kReadOnly, &file);
  if (opened == code::kFileNotFound && marriage) return;  // created empty when a pass opens it
  check(opened, statement);
  std::uint64_t length = 0;
  check(file->size(&length), statement);
  // The division drops an incomplete record at the end; a file with only its header gives 1, so
  // the loop from record 2 does not run.
  const long records = static_cast<long>(length / static_cast<std::uint64_t>(record_length));
  std::vector<std::uint8_t> chunk(kChunkRecords * static_cast<std::size_t>(record_length));
  for (long start = 2; start <= records; start += static_cast<long>(kChunkRecords)) {
    // With 4102 records the first piece takes records 2 to 4097 and the second, from 4098, the
    // remaining 4102 - 4098 + 1 = 5.
    const long count = std::min<long>(static_cast<long>(kChunkRecords), records - start + 1);
    const std::size_t bytes = static_cast<std::size_t>(count) * record_length;
    std::size_t done = 0;
    check(file->read_at(static_cast<std::uint64_t>(start - 1) * record_length, chunk.data(), bytes,
                        &done),
          statement);
    if (done < bytes) throw Failure(code::kDeviceIo, statement);  // the file shrank meanwhile
    for (long i = 0; i < count; ++i) {
      const auto record = std::span<const std::uint8_t>(chunk).subspan(
          static_cast<std::size_t>(i) * record_length, static_cast<std::size_t>(record_length));
      for (std::size_t p = 0; p < places.size(); ++p) {
        for (int level = 1; level <= kPlaceLevels; ++level) {
          const long value =
              load_uint16(record, static_cast<std::size_t>(level_position(places[p], level) - 1));
          // Zero levels stay out only while `first` is at least 1.
          if (value < first || value > last) continue;
          // The count rises with each place, but the details are written only while it was still
          // 0.
          if (use->places++ == 0) {
            use->marriage = marriage;
            use->number = start + i - 1;
            use->event = static_cast<int>(p);
            use->level = level;
          }
          break;  // one place counts once
        }
      }
    }
  }
}

}  // namespace

const char* event_name(const LevelUse& use) {
  static constexpr const char* kEvents[] = {"BIRT", "CHR", "DEAT", "BURI"};
  // The flag decides first: a marriage's event is 0 too and would read as BIRT.
  return use.marriage ? "MARR" : kEvents[use.event];
}

std::string levels_taken_over(const LevelUse& use) {
  return std::to_string(use.places) + (use.places == 1 ? " place holds" : " places hold") +
         " a name number that no word of NAME2.DAT has yet and that a word added now would "
         "take (the first: " +
         (use.marriage ? "MRIN " : "RIN ") + std::to_string(use.number) + " " + event_name(use) +
         " level " + std::to_string(use.level) + ")";
}

LevelUse find_levels_holding(const Database& db, long first, long last, int statement) {
  LevelUse use;
  scan_file(db, kIndividualFileName, kIndividualLength, kEventPlaces, false, first, last, statement,
            &use);
  scan_file(db, kMarriageFileName, kMarriageLength, kMarriagePlaces, true, first, last, statement,
            &use);
  return use;
}

}  // namespace plaxel
