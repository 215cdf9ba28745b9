#include "undo/repair_log.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "database/record_layout.h"
#include "platform/failure.h"
#include "undo/undo_log_format.h"

namespace plaxel {

namespace {

// Whether the open log holds a repair, or what is left of one: not when it
// is empty, zeros, or cut short inside the first append.
int holds_repair(File& file, bool* holds) {
  std::vector<std::uint8_t> bytes;
  if (int code = read_from_start(file, &bytes)) return code;
  *holds = parse_undo_log(bytes).holds_repair();
  return 0;
}

// The changed bytes of a record lie within the span of its places: from the
// first byte of the first place to the last of the last.
constexpr std::size_t kIndividualSpan = kEventPlaces[3] + 2 * kPlaceLevels - kEventPlaces[0];  // 44
constexpr std::size_t kMarriageSpan = 2 * kPlaceLevels;

}  // namespace

RepairLog::RepairLog(Database& db, const StateDirectory& state, std::string program,
                     std::string request, RepairExtent extent)
    : db_(db) {
  problem_ = start(state, std::move(program), std::move(request), extent);
  if (problem_) {
    writer_.reset();
    path_.clear();
    return;
  }
  for (auto [file, chain] : {std::pair{&db_.file1, &chain1_}, std::pair{&db_.file2, &chain2_}}) {
    chain->log = writer_.get();
    chain->next = file->listener();
    file->set_listener(chain);
  }
}

RepairLog::~RepairLog() {
  if (!writer_) return;
  db_.file1.set_listener(chain1_.next);
  db_.file2.set_listener(chain2_.next);
}

StateProblem RepairLog::open_log(FileSystem& fs, const UndoFolder& folder,
                                 std::unique_ptr<File>* file) {
  long number = read_undo_counter(fs, folder);
  if (number == 0) {
    UndoLogNumbers numbers;
    if (int code = list_undo_logs(fs, folder, &numbers))
      return {code, folder.path + ": cannot be read: " + state_failure_text(fs, folder.path, code)};
    number = numbers.last;
  }
  // The last log is used again when it holds nothing; a number whose log
  // is missing is never given again.
  if (number > 0) {
    path_ = undo_log_path(folder, number);
    std::unique_ptr<File> last;
    if (fs.open_exact(path_, OpenMode::kReadOnly, &last) == 0) {
      bool holds = true;
      if (int code = holds_repair(*last, &holds))
        return {code, path_ + ": cannot be read: " + state_failure_text(fs, path_, code)};
      last.reset();
      if (!holds) {
        if (int code = fs.open_exact(path_, OpenMode::kReadWrite, file))
          return {code, path_ + ": " + state_failure_text(fs, path_, code)};
        if (int code = (*file)->truncate(0))
          return {code, path_ + ": " + state_failure_text(fs, path_, code)};
        return {};
      }
    }
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    path_ = undo_log_path(folder, number + 1);
    if (int code = fs.open_exact(path_, OpenMode::kReadWrite, file))
      return {code, path_ + ": cannot be made: " + state_failure_text(fs, path_, code)};
    std::uint64_t length = 0;
    if (int code = (*file)->size(&length))
      return {code, path_ + ": cannot be read: " + state_failure_text(fs, path_, code)};
    if (length == 0) {
      // Counted before anything is logged, so that the number is known as
      // given from now on, whatever becomes of the log.
      if (int code = write_undo_counter(fs, folder, number + 1))
        return {code,
                folder.path + ": cannot be written: " + state_failure_text(fs, folder.path, code)};
      return {};
    }
    // A log of that number that the counter did not know of is another
    // repair's: the next free number is found from the logs themselves.
    file->reset();
    UndoLogNumbers numbers;
    if (int code = list_undo_logs(fs, folder, &numbers))
      return {code, folder.path + ": cannot be read: " + state_failure_text(fs, folder.path, code)};
    number = std::max(number + 1, numbers.last);
  }
  return {code::kPermissionDenied, path_ + ": another program is making logs in this folder"};
}

StateProblem RepairLog::start(const StateDirectory& state, std::string program, std::string request,
                              RepairExtent extent) {
  FileSystem& fs = db_.fs;
  UndoFolder folder;
  if (StateProblem problem = find_undo_folder(fs, state, db_.path_of(""), true, &folder))
    return problem;

  // What the files hold now: how much the passes can write, and which of
  // them the repair will create.
  UndoHeader header{static_cast<std::int64_t>(std::time(nullptr)), folder.database,
                    std::move(program), std::move(request)};
  for (std::size_t f = 0; f < std::size(kRepairFiles); ++f) {
    std::unique_ptr<File> probe;
    std::uint64_t size = 0;
    const int code = fs.open(db_.path_of(kRepairFiles[f].name), OpenMode::kReadOnly, &probe);
    if (code == code::kFileNotFound) header.absent_files |= static_cast<std::uint8_t>(1u << f);
    if (code == 0 && probe->size(&size) == 0)
      records_[f] = size / static_cast<unsigned>(kRepairFiles[f].record_length);
  }

  std::unique_ptr<File> file;
  if (StateProblem problem = open_log(fs, folder, &file)) return problem;

  const std::uint64_t room = log_frame_size(header) + room_for(extent);
  writer_ = std::make_unique<UndoLogWriter>(std::move(file), std::move(header));
  state_folder_ = state.path;
  return take_room(room, "this repair's");
}

std::uint64_t RepairLog::room_for(const RepairExtent& extent) const {
  const auto passes = static_cast<std::uint64_t>(extent.passes < 1 ? 1 : extent.passes);
  const auto words = static_cast<std::uint64_t>(extent.words < 0 ? 0 : extent.words);
  return passes *
             (records_[kIndividuals] *
                  max_write_item_size(kIndividualLength, kIndividualSpan, false) +
              records_[kMarriages] * max_write_item_size(kMarriageLength, kMarriageSpan, false)) +
         words * (max_write_item_size(kNameLength, kNameLength, true) +
                  2 * max_write_item_size(kNameLength, kNameLength, false)) +
         extent.line_bytes;
}

StateProblem RepairLog::take_room(std::uint64_t bytes, const std::string& whose) {
  const int code = writer_->reserve(bytes);
  if (code == 0) return {};
  const std::uint64_t kib = (bytes + 1023) / 1024;
  return {code, state_folder_ + ": no room for " + whose + " undo log (" + std::to_string(kib) +
                    " KiB): " + state_failure_text(db_.fs, state_folder_, code)};
}

StateProblem RepairLog::reserve_more(const RepairExtent& extent) {
  if (!writer_) return {};
  return take_room(room_for(extent), "this request's part of the list's");
}

void RepairLog::complete() {
  if (writer_) writer_->complete();
}

}  // namespace plaxel
