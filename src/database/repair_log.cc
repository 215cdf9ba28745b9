/*
 * Opens a log file for one repair and hangs a Chain before the listeners of files 1 and 2, so that
 * their record writes pass through the log first. The constructor does both, complete marks the
 * end, and the destructor unhooks the chains. A start that fails leaves the listeners as they
 * were.
 */
#include "database/repair_log.h"

#include <ctime>
#include <vector>

#include "database/undo_folder.h"
#include "database/undo_log_format.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

// Whether the open log holds the beginning of a repair: not when it is
// empty or cut short inside its first item, the header.
int holds_repair(File& file, bool* holds) {
  // The first item is at most this long, so a long log need not be read whole to see its header.
  std::vector<std::uint8_t> bytes;
  if (int code = read_from_start(file, &bytes, kUndoItemHeader + kUndoMaxPayload)) return code;
  *holds = parse_undo_log(bytes).has_header;
  return 0;
}

}  // namespace

RepairLog::RepairLog(Database& db, const std::string& state_root, std::string program,
                     std::string request)
    : db_(db) {
  start_failure_ = start(state_root, std::move(program), std::move(request));
  if (start_failure_ != 0) {
    writer_.reset();
    // start sets path_ before it opens the log, so a failure can leave a name there that is not in
    // use.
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

int RepairLog::start(const std::string& state_root, std::string program, std::string request) {
  UndoFolder folder;
  if (int code = find_undo_folder(db_.fs, state_root, db_.path_of(""), true, &folder)) return code;
  long number = last_undo_log(db_.fs, folder);
  std::unique_ptr<File> file;
  if (number > 0) {
    path_ = undo_log_path(folder, number);
    if (int code = db_.fs.open(path_, OpenMode::kReadWrite, &file)) return code;
    bool holds = true;
    if (int code = holds_repair(*file, &holds)) return code;
    if (holds) {
      // When log 3 holds a repair, number + 1 names log 4 below. When log 3 is empty, it stays
      // open, is cut to length 0 and becomes this repair's.
      file.reset();
    } else if (int code = file->truncate(0)) {
      return code;
    }
  }
  if (!file) {
    path_ = undo_log_path(folder, number + 1);
    if (int code = db_.fs.open(path_, OpenMode::kReadWrite, &file)) return code;
    // A log of that number that appeared meanwhile is not this repair's.
    std::uint64_t length = 0;
    if (int code = file->size(&length)) return code;
    if (length != 0) return code::kPermissionDenied;
  }
  UndoHeader header{static_cast<std::int64_t>(std::time(nullptr)), folder.database,
                    std::move(program), std::move(request)};
  writer_ = std::make_unique<UndoLogWriter>(std::move(file), std::move(header));
  return 0;
}

void RepairLog::complete() {
  if (writer_) writer_->complete();
}

}  // namespace plaxel
