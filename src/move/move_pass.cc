#include "move/move_pass.h"

#include <span>

#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

constexpr int kTitleRow = 5;
constexpr int kTitleColumn = 28;
constexpr int kIndividualRow = 8;
constexpr int kIndividualLabelColumn = 24;
constexpr int kMarriageRow = 10;
constexpr int kMarriageLabelColumn = 23;
constexpr int kNumberColumn = 48;

bool is_level_offset(int offset) {
  return offset >= 0 && offset <= 2 * (kPlaceLevels - 1) && offset % 2 == 0;
}

// Visits records 2 to N of the open file 1, showing r = record - 1 on `row`,
// and applies every pair to each of `places` whose `excluded` flag is clear.
void pass_file(Session& session, const MoveRequest& request, long record_count, int row,
               std::span<const int> places, std::span<const bool> excluded) {
  ConsoleScreen& console = session.console;
  RecordFile& file = session.file1;
  // Nothing can match: one record is still visited, then the file is done.
  const bool can_match = request.pair_count > request.missing_from_count;
  for (long r = 1; r < record_count; ++r) {
    console.locate(row, kNumberColumn);
    console.print_number(r, true);
    file.get(r + 1, stmt::kMoveReadRecord);
    for (int i = 0; i < request.pair_count; ++i) {
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (!excluded[p]) apply_move_rule(file, places[p], request, request.pairs[i]);
      }
    }
    file.put(r + 1, stmt::kMoveWriteRecord);
    if (!can_match) break;
  }
  file.close(stmt::kMoveCloseFile);
}

}  // namespace

void apply_move_rule(RecordFile& file, int place, const MoveRequest& request,
                     const MovePair& pair) {
  if (!is_level_offset(request.from_offset) || !is_level_offset(request.to_offset))
    throw Failure(code::kIllegalFunctionCall, stmt::kMoveRule);
  if (pair.from_record == 0) return;
  const int from_position = place + request.from_offset;
  const int to_position = place + request.to_offset;
  const int from_level = file.read_int16(from_position, stmt::kMoveRule);
  const int to_level = file.read_int16(to_position, stmt::kMoveRule);
  const bool rename = request.from_offset == request.to_offset;
  if (from_level != pair.from_record - 1 || !(to_level == 0 || rename)) return;
  // On a rename the second write replaces the first.
  file.write_int16(from_position, 0, stmt::kMoveRule);
  file.write_int16(to_position, pair.to_record - 1, stmt::kMoveRule);
}

void run_move_pass(Session& session, const MoveRequest& request) {
  ConsoleScreen& console = session.console;
  RecordFile& file = session.file1;

  file.close(stmt::kMoveReopenIndividuals);
  file.open(session.fs, session.path_of(kIndividualFileName), kIndividualLength,
            stmt::kMoveReopenIndividuals);
  long count = file.record_count(stmt::kMoveReopenIndividuals);

  console.clear();
  console.locate(kTitleRow, kTitleColumn);
  console.print_line("***** STANDBY *****");
  console.locate(kIndividualRow, kIndividualLabelColumn);
  console.print_line("Checking/Modifying RIN#");

  const EventExclusions& ex = request.exclusions;
  const bool excluded[] = {ex.birth, ex.christening, ex.death, ex.burial};
  pass_file(session, request, count, kIndividualRow, kEventPlaces, excluded);

  file.open(session.fs, session.path_of(kMarriageFileName), kMarriageLength,
            stmt::kMoveOpenMarriages);
  count = file.record_count(stmt::kMoveOpenMarriages);
  console.locate(kMarriageRow, kMarriageLabelColumn);
  console.print_line("Checking/Modifying MRIN#");
  // Marriage places are never excluded.
  static constexpr int kMarriagePlaces[] = {kMarriagePlace};
  static constexpr bool kNeverExcluded[] = {false};
  pass_file(session, request, count, kMarriageRow, kMarriagePlaces, kNeverExcluded);

  // Words added by name resolution reach the disk before the completion
  // prompt, as the record files already have on closing.
  if (session.file2.is_open()) session.file2.flush(stmt::kMoveFlushNameFile);
}

}  // namespace plaxel
