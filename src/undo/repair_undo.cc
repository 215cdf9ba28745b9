#include "undo/repair_undo.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "database/database_diff.h"
#include "database/database_snapshot.h"
#include "database/place_listing.h"
#include "database/record_layout.h"
#include "platform/failure.h"
#include "undo/repair_history.h"
#include "undo/undo_log_format.h"

namespace plaxel {

namespace {

constexpr char kProgram[] = "plaxel-db";

std::optional<std::size_t> file_index(const std::string& name) {
  for (std::size_t f = 0; f < std::size(kRepairFiles); ++f) {
    if (name == kRepairFiles[f].name) return f;
  }
  return std::nullopt;
}

// One record of the repair: the writes it had, in order, and, once the
// files are read, what it held before the first and after the last.
struct Restore {
  std::size_t file = 0;
  long record = 0;
  std::size_t record_length = 0;
  std::vector<const LoggedWrite*> writes;
  bool appended = false;         // the repair's first write ran past the file's end
  std::uint64_t old_length = 0;  // the file's length then, when appended
  std::string original;          // short (or empty) where the record ran past the file's end
  std::string final_bytes;

  std::size_t length() const { return record_length; }
  std::uint64_t offset() const { return static_cast<std::uint64_t>(record - 1) * length(); }

  // From the bytes it holds now, what the record held before the repair and
  // after it; false when they are neither what the repair left nor (when
  // `resumed`, an undo having been stopped) what it found.
  bool resolve(const std::string& held, bool resumed) {
    if (appended) {
      // Both are in the log: what the file held there, and the writes.
      original = writes.front()->held;
      final_bytes = original;
      for (const LoggedWrite* w : writes) final_bytes = w->written_over(std::move(final_bytes));
      // A stopped undo may have cut the file back, and not yet put back the
      // trailing bytes it had.
      return held == final_bytes ||
             (resumed && (held == original || held == final_bytes.substr(0, original.size())));
    }
    if (writes.back()->wrote(held)) {
      final_bytes = held;
      original = held;
      for (auto w = writes.rbegin(); w != writes.rend(); ++w)
        original = (*w)->found_under(std::move(original));
      return true;
    }
    if (!resumed) return false;
    std::string bytes = held;
    for (const LoggedWrite* w : writes) {
      if (!w->found(bytes)) return false;
      bytes = w->written_over(std::move(bytes));
    }
    original = held;
    final_bytes = std::move(bytes);
    return true;
  }
};

// A database file as the undo finds it: missing, or open with its bytes.
struct DatabaseFile {
  std::string path;
  std::unique_ptr<File> file;  // null when missing
  std::string bytes;
  bool written = false;  // the undo writes it
};

std::string where(std::size_t file, long record) {
  std::string text = std::string(kRepairFiles[file].name) + " record " + std::to_string(record);
  if (record == 1) return text + " (its header)";
  if (file == kIndividuals) return text + " (RIN " + std::to_string(record - 1) + ")";
  if (file == kMarriages) return text + " (MRIN " + std::to_string(record - 1) + ")";
  return text + " (name number " + std::to_string(record - 1) + ")";
}

// The 16-bit value at `at`; 0 past the end, as a record past the end reads.
unsigned uint16_in(const std::string& bytes, std::uint64_t at) {
  if (at + 2 > bytes.size()) return 0;
  return load_uint16(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     static_cast<std::size_t>(at));
}

class Undo {
 public:
  Undo(FileSystem& fs, std::string directory, std::ostream& out, std::ostream& err)
      : fs_(fs), directory_(std::move(directory)), out_(out), err_(err) {}

  int run(const StateDirectory& state, bool dry_run) {
    UndoFolder folder;
    UndoLogNumbers numbers;
    if (StateProblem problem = find_recorded_repairs(fs_, state, directory_, &folder, &numbers)) {
      err_ << kProgram << ": cannot read the repairs recorded for " << directory_ << ": "
           << problem.text << '\n';
      return kUndoStatusFailed;
    }
    // Newest first, down to the first repair not undone yet. A log that
    // cannot be trusted on the way stops the undo there: the repairs below
    // it may hold records it changed.
    bool any = false;
    for (long n = numbers.last; n >= 1 && !repair_; --n) {
      RecordedRepair repair;
      if (int code = read_recorded_repair(fs_, folder, numbers, n, &repair))
        return error(repair.path + ": cannot be read", code);
      if (!repair.missing && !repair.log.holds_repair()) continue;
      any = true;
      if (std::string trouble = log_trouble(repair); !trouble.empty()) {
        repair_ = std::move(repair);
        return refuse(trouble);
      }
      if (state_of(repair) == RepairState::kUndone) continue;
      repair_ = std::move(repair);
    }
    if (!repair_) {
      err_ << kProgram << ": "
           << (!any ? "no repairs are recorded for " : "every repair recorded for ") << directory_
           << (!any ? "" : " is undone") << "; nothing to undo\n";
      return kUndoStatusRefused;
    }
    resuming_ = repair_->log.undo_begun;
    if (!plan()) return refuse("its log cannot be trusted (" + repair_->path + ")");
    if (int status = open_files(dry_run)) return status;
    drop_unwritten_last();
    if (std::string differs = check(); !differs.empty()) {
      return refuse(differs + "; the database was changed since the repair");
    }
    if (dry_run) return show();
    return restore();
  }

 private:
  int error(const std::string& what, int code) {
    err_ << kProgram << ": " << what << ": " << failure_text(code) << '\n';
    return kUndoStatusFailed;
  }

  int in_use() {
    err_ << kProgram << ": the database in " << directory_ << " is in use by another program\n";
    return kUndoStatusFailed;
  }

  int refuse(const std::string& why) {
    err_ << kProgram << ": cannot undo repair " << repair_title(*repair_) << ": " << why
         << ". Nothing was changed.\n";
    return kUndoStatusRefused;
  }

  // The records of the repair, from its log; false for a log that names a
  // file this program does not write or records of the wrong length.
  bool plan() {
    const UndoLogContents& log = repair_->log;
    writes_ = log.writes;
    // An undo that was stopped took back what it found written: the same
    // writes again.
    if (resuming_) writes_.resize(static_cast<std::size_t>(log.undo_writes));
    for (const LoggedWrite& w : writes_) {
      auto f = file_index(w.file);
      if (!f || w.length != static_cast<std::size_t>(kRepairFiles[*f].record_length)) return false;
    }
    build_restores();
    return true;
  }

  void build_restores() {
    restores_.clear();
    std::map<std::pair<std::size_t, long>, std::size_t> index;
    for (const LoggedWrite& w : writes_) {
      const std::size_t f = *file_index(w.file);
      auto [it, first] = index.emplace(std::pair{f, w.record}, restores_.size());
      if (first) {
        Restore r;
        r.file = f;
        r.record = w.record;
        r.record_length = w.length;
        r.appended = w.past_end;
        r.old_length = w.old_length;
        restores_.push_back(std::move(r));
      }
      restores_[it->second].writes.push_back(&w);
    }
  }

  // Opens the three files: INDIV2.DAT for writing (the database's lock)
  // unless only looking, the others for writing where the undo writes them,
  // and reads every one that is there.
  int open_files(bool dry_run) {
    std::array<bool, 3> writes{};
    for (const Restore& r : restores_) writes[r.file] = true;
    for (std::size_t f = 0; f < 3; ++f) {
      DatabaseFile& file = files_[f];
      file.path = database_file_path(directory_, kRepairFiles[f].name);
      // Read under the shared lock, as every command reads: a database that
      // another program holds for writing is not touched.
      std::unique_ptr<File> probe;
      int code = fs_.open(file.path, OpenMode::kReadShared, &probe);
      if (code == code::kFileNotFound && f != kIndividuals) continue;  // missing
      if (code == code::kPermissionDenied) return in_use();
      if (code != 0) return error(file.path + ": cannot be read", code);
      // INDIV2.DAT is opened for writing in every real undo: that is the
      // database's lock.
      if (dry_run || !(writes[f] || f == kIndividuals)) {
        file.file = std::move(probe);
      } else {
        probe.reset();
        code = fs_.open(file.path, OpenMode::kReadWrite, &file.file);
        if (code == code::kPermissionDenied) return in_use();
        if (code != 0) return error(file.path + ": cannot be written", code);
        file.written = writes[f];
      }
      if ((code = read_from_start(*file.file, &file.bytes)) != 0)
        return error(file.path + ": cannot be read", code);
    }
    return 0;
  }

  // What a record holds now: fewer bytes where the file ends inside it.
  std::string now(std::size_t file, long record, std::size_t length) const {
    const std::string& bytes = files_[file].bytes;
    const std::uint64_t offset = static_cast<std::uint64_t>(record - 1) * length;
    if (!files_[file].file || offset >= bytes.size()) return {};
    return bytes.substr(static_cast<std::size_t>(offset), length);
  }
  std::string now(const Restore& r) const { return now(r.file, r.record, r.length()); }

  // A repair stopped in mid-pass logged its last record before writing it,
  // and may have been stopped in between: where that record does not hold
  // what was logged for it, the write never happened.
  void drop_unwritten_last() {
    if (resuming_ || repair_->log.complete || writes_.empty()) return;
    const LoggedWrite& last = writes_.back();
    if (last.wrote(now(*file_index(last.file), last.record, last.length))) return;
    unwritten_ = last;
    writes_.pop_back();
    build_restores();
  }

  // The first thing that is not as the repair left it, or the empty text.
  // Learns what each record held before the repair and after it.
  std::string check() {
    if (unwritten_) {
      const std::size_t f = *file_index(unwritten_->file);
      if (!unwritten_->found(now(f, unwritten_->record, unwritten_->length)))
        return where(f, unwritten_->record) + " is not as it was left";
    }
    for (Restore& r : restores_) {
      if (!files_[r.file].file) return std::string(kRepairFiles[r.file].name) + " is missing";
      const std::string held = now(r);
      if (!r.resolve(held, resuming_))
        return where(r.file, r.record) + " is not as the repair left it";
    }
    for (std::size_t f = 0; f < 3; ++f) {
      const std::optional<std::uint64_t> cut = cut_length(f);
      if (!cut) continue;
      const std::uint64_t length = files_[f].bytes.size();
      const std::uint64_t end = repaired_length(f);
      if (length == end || (resuming_ && length == *cut)) continue;
      const long next = static_cast<long>(end / kRepairFiles[f].record_length) + 1;
      return std::string(kRepairFiles[f].name) +
             " has records after those the repair added (from " + where(f, next) + " on)";
    }
    return named_added_word();
  }

  // The length a file had before the repair added records to it; nothing
  // for a file it added none to.
  std::optional<std::uint64_t> cut_length(std::size_t f) const {
    std::optional<std::uint64_t> cut;
    for (const Restore& r : restores_) {
      if (r.file == f && r.appended) cut = std::min(cut.value_or(r.old_length), r.old_length);
    }
    return cut;
  }

  // The file's length as the repair left it, where it added records.
  std::uint64_t repaired_length(std::size_t f) const {
    std::uint64_t end = 0;
    for (const Restore& r : restores_) {
      if (r.file == f && r.appended) end = std::max(end, r.offset() + r.length());
    }
    return end;
  }

  // A place or a link outside the repair that names a word the repair
  // added: the undo would leave it naming nothing.
  std::string named_added_word() const {
    std::set<unsigned> added;
    std::set<std::pair<std::size_t, long>> repaired;
    for (const Restore& r : restores_) {
      repaired.insert({r.file, r.record});
      if (r.file == kNames && r.appended) added.insert(static_cast<unsigned>(r.record - 1));
    }
    if (added.empty()) return {};
    for (std::size_t f : {kIndividuals, kMarriages}) {
      const std::string& bytes = files_[f].bytes;
      const auto length = static_cast<std::uint64_t>(kRepairFiles[f].record_length);
      for (long record = 2; static_cast<std::uint64_t>(record) * length <= bytes.size(); ++record) {
        if (repaired.count({f, record})) continue;
        for (const PlaceSlot& slot : kPlaceSlots) {
          if ((slot.kind == 'M') != (f == kMarriages)) continue;
          for (int level = 1; level <= kPlaceLevels; ++level) {
            const std::uint64_t at =
                (record - 1) * length + level_position(slot.position, level) - 1;
            const unsigned n = uint16_in(bytes, at);
            if (added.count(n))
              return where(f, record) + " " + std::string(slot.event) + " names word " +
                     std::to_string(n) + ", which the repair added";
          }
        }
      }
    }
    const std::string& names = files_[kNames].bytes;
    const std::uint64_t kept = cut_length(kNames).value_or(names.size()) / kNameLength;
    for (long record = 2; static_cast<std::uint64_t>(record) <= kept; ++record) {
      if (repaired.count({kNames, record})) continue;
      const std::uint64_t at = static_cast<std::uint64_t>(record - 1) * kNameLength;
      for (int link : {kLeftLink, kRightLink}) {
        const unsigned n = uint16_in(names, at + link - 1);
        if (added.count(n))
          return where(kNames, record) + " links to word " + std::to_string(n) +
                 ", which the repair added";
      }
    }
    return {};
  }

  // The files as the undo leaves them.
  std::array<std::string, 3> undone_bytes() const {
    std::array<std::string, 3> bytes;
    for (std::size_t f = 0; f < 3; ++f) bytes[f] = files_[f].bytes;
    for (const Restore& r : restores_) {
      if (!r.appended)
        bytes[r.file].replace(static_cast<std::size_t>(r.offset()), r.length(), r.original);
    }
    for (std::size_t f = 0; f < 3; ++f) {
      const std::optional<std::uint64_t> cut = cut_length(f);
      if (!cut) continue;
      bytes[f].resize(std::min<std::size_t>(bytes[f].size(), static_cast<std::size_t>(*cut)));
      for (const Restore& r : restores_) {
        if (r.file == f && r.appended && !r.original.empty())
          bytes[f].replace(static_cast<std::size_t>(r.offset()), r.original.size(), r.original);
      }
    }
    return bytes;
  }

  int show() {
    const std::array<std::string, 3> after = undone_bytes();
    auto snapshot = [](const std::array<const std::string*, 3>& bytes) {
      DatabaseSnapshot db;
      RecordSnapshot* files[3] = {&db.individuals, &db.marriages, &db.names};
      for (std::size_t f = 0; f < 3; ++f)
        *files[f] = RecordSnapshot(kRepairFiles[f].record_length,
                                   std::vector<std::uint8_t>(bytes[f]->begin(), bytes[f]->end()));
      return db;
    };
    const DatabaseSnapshot before =
        snapshot({&files_[0].bytes, &files_[1].bytes, &files_[2].bytes});
    const DatabaseSnapshot undone = snapshot({&after[0], &after[1], &after[2]});
    out_ << "Undoing repair " << repair_title(*repair_) << " would change:\n";
    write_diff(out_, diff_databases(before, undone));
    for (std::size_t f : created_files(after))
      out_ << kRepairFiles[f].name << ", which the repair created, would be removed\n";
    return kUndoStatusDone;
  }

  // The files the repair created (they were not there when it began) that
  // the undo leaves empty: they go again.
  std::vector<std::size_t> created_files(const std::array<std::string, 3>& after) const {
    std::vector<std::size_t> created;
    for (std::size_t f : {kMarriages, kNames}) {
      if ((repair_->log.header.absent_files & (1u << f)) != 0 && files_[f].file && after[f].empty())
        created.push_back(f);
    }
    return created;
  }

  // Puts the records back, marking the log before and after, so that an
  // undo stopped anywhere is finished by the next one; then removes the
  // files the repair created and says what was done.
  int restore() {
    const std::vector<std::size_t> created = created_files(undone_bytes());
    if (int code = fs_.open_exact(repair_->path, OpenMode::kReadWrite, &log_))
      return error(repair_->path + ": cannot be written", code);
    // What a stopped writer left half-written is no part of the log.
    log_length_ = repair_->log.whole_length;
    if (int code = log_->truncate(log_length_))
      return error(repair_->path + ": cannot be written", code);
    if (!resuming_) {
      if (int code = mark(kUndoSlotBegun))
        return error(repair_->path + ": cannot be written", code);
    }
    // From here a failure leaves the undo for the next one to finish.
    WriteFailure failed = put_records_back();
    if (failed.code == 0 && (failed.code = mark(kUndoSlotDone)) != 0) failed.path = repair_->path;
    if (failed.code != 0) {
      err_ << kProgram << ": " << failed.path << ": cannot be written (failure " << failed.code
           << "); the undo of repair " << repair_->number << " stopped half-way: run " << kProgram
           << " undo again to finish it\n";
      return kUndoStatusFailed;
    }
    const std::vector<std::size_t> removed = remove_created(created);
    out_ << "Undid repair " << repair_title(*repair_) << ": " << what_was_undone(removed) << ".\n";
    return kUndoStatusDone;
  }

  struct WriteFailure {
    std::string path;
    int code = 0;
  };

  // A mark is on the disk before the undo goes on. It goes over the log's
  // slot, which needs no room on a disk that is full; a log of the first
  // version has none, and takes its marks at its end.
  int mark(std::uint8_t state) {
    const UndoLogContents& contents = repair_->log;
    const long taken_back = static_cast<long>(writes_.size());
    int code = 0;
    if (contents.slot_offset != 0) {
      const std::string item = encode_undo_slot(
          UndoSlot{state, taken_back, contents.slot.complete, contents.slot.writes},
          contents.version);
      code = log_->write_at(contents.slot_offset, item.data(), item.size());
    } else {
      const std::string item =
          state == kUndoSlotBegun ? encode_undo_begun(taken_back) : encode_undo_mark(kUndoDone);
      code = log_->write_at(log_length_, item.data(), item.size());
      log_length_ += item.size();
    }
    return code != 0 ? code : log_->sync();
  }

  // Every record as it was before the repair, the files it added to cut
  // back, and the files forced onto the disk.
  WriteFailure put_records_back() {
    for (const Restore& r : restores_) {
      if (r.appended) continue;
      DatabaseFile& file = files_[r.file];
      // What the record holds now was read at the start, so a refused
      // write can be taken back without reading it again.
      const std::string held = now(r);
      if (int code = file.file->overwrite_at(r.offset(), r.original.data(), r.original.size(),
                                             held.data(), held.size()))
        return {file.path, code};
    }
    for (std::size_t f = 0; f < 3; ++f) {
      const std::optional<std::uint64_t> cut = cut_length(f);
      if (!cut) continue;
      DatabaseFile& file = files_[f];
      if (int code = file.file->truncate(*cut)) return {file.path, code};
      for (const Restore& r : restores_) {
        if (r.file != f || !r.appended || r.original.empty()) continue;
        if (int code = file.file->write_at(r.offset(), r.original.data(), r.original.size()))
          return {file.path, code};
      }
    }
    for (DatabaseFile& file : files_) {
      if (!file.written) continue;
      if (int code = file.file->sync()) return {file.path, code};
    }
    return {};
  }

  // Every record is back; what is left of the files the repair created is
  // nothing, and they go too. One that cannot be removed is only empty.
  std::vector<std::size_t> remove_created(const std::vector<std::size_t>& created) {
    std::vector<std::size_t> removed;
    for (std::size_t f : created) {
      files_[f].file.reset();
      if (int code = fs_.remove_file(files_[f].path)) {
        err_ << kProgram << ": " << files_[f].path << ", which the repair created, is empty but "
             << "cannot be removed: " << failure_text(code) << '\n';
      } else {
        removed.push_back(f);
      }
    }
    return removed;
  }

  // "6 records of INDIV2.DAT and 5 of MARR2.DAT put back; 1 word removed".
  std::string what_was_undone(const std::vector<std::size_t>& removed) const {
    const RepairCounts counts = count_changes(writes_);
    std::string put_back;
    for (std::size_t i = 0; i < counts.changed.size(); ++i) {
      const auto& [name, count] = counts.changed[i];
      if (i > 0) put_back += i + 1 == counts.changed.size() ? " and " : ", ";
      put_back += std::to_string(count) +
                  (i == 0 ? (count == 1 ? " record of " : " records of ") : " of ") + name;
    }
    std::string text = (put_back.empty() ? std::string("no record") : put_back) + " put back; " +
                       (counts.words_added == 0   ? std::string("no word")
                        : counts.words_added == 1 ? std::string("1 word")
                                                  : std::to_string(counts.words_added) + " words") +
                       " removed";
    for (std::size_t f : removed) text += std::string("; ") + kRepairFiles[f].name + " removed";
    return text;
  }

  FileSystem& fs_;
  const std::string directory_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<RecordedRepair> repair_;  // the repair to undo, once found
  bool resuming_ = false;
  std::vector<LoggedWrite> writes_;       // those that reached the files
  std::optional<LoggedWrite> unwritten_;  // the last one logged, when it did not
  std::vector<Restore> restores_;
  std::array<DatabaseFile, 3> files_;
  std::unique_ptr<File> log_;     // open for the undo's marks
  std::uint64_t log_length_ = 0;  // where a first version's marks go
};

}  // namespace

int undo_newest_repair(FileSystem& fs, const StateDirectory& state, const std::string& directory,
                       bool dry_run, std::ostream& out, std::ostream& err) {
  return Undo(fs, directory, out, err).run(state, dry_run);
}

}  // namespace plaxel
