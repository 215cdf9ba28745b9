/*
 * Lets a program write to files without changing them: writes are kept in memory as pages laid
 * over the files of the base file system. The first open of a path makes an overlay, which files_
 * keeps, so later opens see earlier writes even after the writing handle is gone. Reads take a
 * page from memory if it is held, otherwise from the file below up to below_end, and zeros after
 * that. The length seen is the overlay's own, not that of the file below.
 */
#include "tools/plaxel_db/dry_run_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/failure.h"
#include "platform/name_case.h"

namespace plaxel {

namespace {

// Small pages: a pass writes back every record, but only changed ones are
// kept, and each costs at most a page.
constexpr std::uint64_t kPage = 512;

// Separators alike and letter case folded as the file systems fold it.
std::string key_of(const std::string& path) {
  std::string key;
  for (char c : path) {
    // Both steps work on the text alone: a\\b//c becomes a/b/c, and nothing is looked up on disk.
    if (c == '\\') c = '/';
    if (c == '/' && !key.empty() && key.back() == '/') continue;
    key += c;
  }
  return fold_case(key);
}

class OverlayFile : public File {
 public:
  OverlayFile(std::shared_ptr<DryRunFileSystem::Overlay> overlay, bool writable)
      : o_(std::move(overlay)), writable_(writable) {}

  int size(std::uint64_t* length) override {
    *length = o_->length;
    return 0;
  }

  int read_at(std::uint64_t offset, void* data, std::size_t count, std::size_t* done) override {
    *done = 0;
    // Reading at or past the end succeeds with *done at 0.
    if (offset >= o_->length) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(count, o_->length - offset);
    auto* out = static_cast<std::uint8_t*>(data);
    // Goes page by page, as each may come from memory or from below: 100 bytes from offset 500 are
    // read as 500 to 512 and 512 to 600.
    for (std::uint64_t at = offset; at < offset + n;) {
      const std::uint64_t page = at / kPage;
      const std::uint64_t end = std::min((page + 1) * kPage, offset + n);
      if (int result = read_page_part(page, at, end, out + (at - offset))) return result;
      at = end;
    }
    *done = static_cast<std::size_t>(n);
    return 0;
  }

  int write_at(std::uint64_t offset, const void* data, std::size_t count) override {
    if (!writable_) return code::kBadFileNumber;
    const auto* in = static_cast<const std::uint8_t*>(data);
    for (std::uint64_t at = offset; at < offset + count;) {
      const std::uint64_t page = at / kPage;
      const std::uint64_t end = std::min<std::uint64_t>((page + 1) * kPage, offset + count);
      auto it = o_->pages.find(page);
      // A page is held whole, so its other bytes must be fetched first, or they would read as
      // zeros afterwards.
      if (it == o_->pages.end()) {
        std::vector<std::uint8_t> bytes(kPage, 0);
        if (int result = read_below(page * kPage, (page + 1) * kPage, bytes.data())) return result;
        it = o_->pages.emplace(page, std::move(bytes)).first;
      }
      std::memcpy(it->second.data() + (at - page * kPage), in + (at - offset), end - at);
      at = end;
    }
    o_->length = std::max<std::uint64_t>(o_->length, offset + count);
    return 0;
  }

  // The caller's before must match what the file holds at offset, since an equal record is dropped
  // without a look at the file.
  int overwrite_at(std::uint64_t offset, const void* data, std::size_t count, const void* before,
                   std::size_t before_count) override {
    // A record written back unchanged costs no memory.
    if (before_count == count && std::memcmp(data, before, count) == 0) {
      return writable_ ? 0 : code::kBadFileNumber;
    }
    return write_at(offset, data, count);
  }

  int sync() override { return 0; }

  int truncate(std::uint64_t length) override {
    if (!writable_) return code::kBadFileNumber;
    // This call only shortens; a greater length changes nothing.
    if (length >= o_->length) return 0;
    // The page the cut falls in keeps its bytes before the cut; every page
    // after it goes, and the file below ends there.
    if (length % kPage != 0) {
      const std::uint64_t page = length / kPage;
      auto it = o_->pages.find(page);
      if (it == o_->pages.end()) {
        std::vector<std::uint8_t> bytes(kPage, 0);
        if (int result = read_below(page * kPage, (page + 1) * kPage, bytes.data())) return result;
        it = o_->pages.emplace(page, std::move(bytes)).first;
      }
      std::fill(it->second.begin() + static_cast<std::ptrdiff_t>(length % kPage), it->second.end(),
                0);
    }
    // Rounding up spares the page that is cut: length 1000 keeps page 1 and erases from page 2, as
    // does length 1024.
    o_->pages.erase(o_->pages.lower_bound((length + kPage - 1) / kPage), o_->pages.end());
    // Never raised again, so bytes cut off stay gone if a later write makes the file longer.
    o_->below_end = std::min(o_->below_end, length);
    o_->length = length;
    return 0;
  }

 private:
  // Bytes [from, to) of one page, as the file shows them now.
  int read_page_part(std::uint64_t page, std::uint64_t from, std::uint64_t to, std::uint8_t* out) {
    auto it = o_->pages.find(page);
    if (it != o_->pages.end()) {
      std::memcpy(out, it->second.data() + (from - page * kPage), to - from);
      return 0;
    }
    return read_below(from, to, out);
  }

  // Bytes [from, to) of the file below; zeros where it has none.
  int read_below(std::uint64_t from, std::uint64_t to, std::uint8_t* out) {
    // Stays 0 without a file below. With below_end at 1000, bytes 512 to 1024 are 488 from the
    // file and 24 zeros.
    std::size_t got = 0;
    if (o_->below && from < o_->below_end) {
      const std::uint64_t until = std::min(to, o_->below_end);
      if (int result = o_->below->read_at(from, out, until - from, &got)) return result;
    }
    std::fill(out + got, out + (to - from), 0);
    return 0;
  }

  std::shared_ptr<DryRunFileSystem::Overlay> o_;
  bool writable_;
};

}  // namespace

// The base is opened with read_mode_ whatever mode is asked for; mode decides only whether this
// handle may write. A failed open stores no overlay, so the next one tries the base again.
int DryRunFileSystem::open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  const std::string key = key_of(path);
  auto it = files_.find(key);
  if (it == files_.end()) {
    auto overlay = std::make_shared<Overlay>();
    int result = base_.open(path, read_mode_, &overlay->below);
    // A missing file opened for writing comes to exist in memory only, and later opens for reading
    // find it.
    if (result == code::kFileNotFound && mode == OpenMode::kReadWrite) {
      overlay->below.reset();
    } else if (result != 0) {
      return result;
    } else if (int sized = overlay->below->size(&overlay->length)) {
      return sized;
    }
    it = files_.emplace(key, std::move(overlay)).first;
  }
  *file = std::make_unique<OverlayFile>(it->second, mode == OpenMode::kReadWrite);
  return 0;
}

// Creates nothing: it succeeds if the base can resolve the path and refuses otherwise.
int DryRunFileSystem::create_directories(const std::string& path) {
  std::string there;
  return base_.canonical_path(path, &there) == 0 ? 0 : code::kPathFileAccess;
}

// Counts whole pages, so one changed byte counts as 512.
std::size_t DryRunFileSystem::held_bytes() const {
  std::size_t held = 0;
  for (const auto& [key, overlay] : files_) held += overlay->pages.size() * kPage;
  return held;
}

// Refuses every path, leaving both the overlay and the file below in place.
int DryRunFileSystem::remove_file(const std::string&) { return code::kPathFileAccess; }

}  // namespace plaxel
