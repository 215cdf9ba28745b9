/*
 * Applies a resolved move request to the individual file and then to the marriage file.
 * run_move_pass gives the shared record pass a table of the two files and a MoveSteps object,
 * which draws the progress rows, changes the record in the buffer and tells whether going on is
 * worthwhile. Each change goes through apply_move_rule, so the pairs need their record numbers
 * before the pass starts.
 */
#include "move/move_pass.h"

#include <span>

#include "database/record_layout.h"
#include "database/record_pass.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

constexpr int kTitleRow = 5;
constexpr int kTitleColumn = 28;
constexpr int kNumberColumn = 48;

constexpr PassPhase kPhases[] = {
    {kIndividualFileName, kIndividualLength, stmt::kMoveReopenIndividuals, stmt::kMoveReadRecord,
     stmt::kMoveWriteRecord, stmt::kMoveCloseFile},
    {kMarriageFileName, kMarriageLength, stmt::kMoveOpenMarriages, stmt::kMoveReadRecord,
     stmt::kMoveWriteRecord, stmt::kMoveCloseFile},
};
// Progress rows and label columns of the two phases.
constexpr int kRows[] = {8, 10};
// The RIN label is one character shorter than the MRIN label; starting one column later, both end
// in column 46.
constexpr int kLabelColumns[] = {24, 23};
constexpr const char* kLabels[] = {"Checking/Modifying RIN#", "Checking/Modifying MRIN#"};

// Two bytes per level make the valid offsets 0, 2, 4 and 6.
bool is_level_offset(int offset) {
  return offset >= 0 && offset <= 2 * (kPlaceLevels - 1) && offset % 2 == 0;
}

class MoveSteps : public PassSteps {
 public:
  MoveSteps(ConsoleScreen& console, const MoveRequest& request)
      : console_(console),
        request_(request),
        excluded_{request.exclusions.birth, request.exclusions.christening,
                  request.exclusions.death, request.exclusions.burial},
        // Nothing can match: one record of each file is still visited.
        can_match_(request.pair_count > request.missing_from_count) {}

  void begin_phase(std::size_t phase) override {
    // Cleared only once, so that the finished RIN row stays visible during the marriages.
    if (phase == 0) {
      console_.clear();
      console_.print_line_at(kTitleRow, kTitleColumn, "***** STANDBY *****");
    }
    console_.print_line_at(kRows[phase], kLabelColumns[phase], kLabels[phase]);
  }

  void show_progress(std::size_t phase, long record) override {
    // The screen shows the RIN or MRIN: the record number less the header.
    console_.locate(kRows[phase], kNumberColumn);
    console_.print_number(record - 1, true);
  }

  void change_record(std::size_t phase, RecordFile& file) override {
    // Marriage places are never excluded.
    static constexpr bool kNeverExcluded[] = {false};
    std::span<const int> places =
        phase == 0 ? std::span<const int>(kEventPlaces) : std::span<const int>(kMarriagePlaces);
    std::span<const bool> excluded =
        phase == 0 ? std::span<const bool>(excluded_) : std::span<const bool>(kNeverExcluded);
    // Pairs form the outer loop, so a later pair sees what an earlier one wrote: renaming A to B
    // and then B to C turns A into C.
    for (int i = 0; i < request_.pair_count; ++i) {
      for (std::size_t p = 0; p < places.size(); ++p) {
        if (!excluded[p]) apply_move_rule(file, places[p], request_, request_.pairs[i]);
      }
    }
  }

  bool go_on() const override { return can_match_; }

 private:
  ConsoleScreen& console_;
  // Kept by reference, so the request must outlive the steps.
  const MoveRequest& request_;
  // Indexed together with kEventPlaces, so both must keep the same order of events.
  const bool excluded_[4];
  const bool can_match_;
};

}  // namespace

void apply_move_rule(RecordFile& file, int place, const MoveRequest& request,
                     const MovePair& pair) {
  if (!is_level_offset(request.from_offset) || !is_level_offset(request.to_offset))
    throw Failure(code::kIllegalFunctionCall, stmt::kMoveRule);
  // Without this, record 0 would give name number -1 and match a level holding -1.
  if (pair.from_record == 0) return;
  const int from_position = place + request.from_offset;
  const int to_position = place + request.to_offset;
  // Both levels are read before either is written, so a refused move leaves the buffer untouched.
  const int from_level = file.read_int16(from_position, stmt::kMoveRule);
  const int to_level = file.read_int16(to_position, stmt::kMoveRule);
  const bool rename = request.from_offset == request.to_offset;
  if (from_level != pair.from_record - 1 || !(to_level == 0 || rename)) return;
  // On a rename the second write replaces the first.
  file.write_int16(from_position, 0, stmt::kMoveRule);
  file.write_int16(to_position, pair.to_record - 1, stmt::kMoveRule);
}

void run_move_pass(Database& db, ConsoleScreen& console, const MoveRequest& request) {
  MoveSteps steps(console, request);
  run_record_pass(db, kPhases, steps, stmt::kMoveFlushNameFile);
}

}  // namespace plaxel
