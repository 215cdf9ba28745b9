// The I/O floor: the reads, writes and flushes that a pass or a search cannot
// do without, made bare with POSIX calls and nothing else, so that the
// program's own cost can be told apart from the cost of its I/O.
//
// Failures throw std::system_error naming the file; these helpers belong to
// the benchmarks, not to the program, and never reach its error trap.
#ifndef PLAXEL_BENCH_IO_FLOOR_H_
#define PLAXEL_BENCH_IO_FLOOR_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/recording_file_system.h"

namespace plaxel::bench {

// What a pass costs at the least on one record file: opens `path` for reading
// and writing, reads each of its whole records from record 2 on (the header
// is never touched) with one pread and writes it back unchanged at the same
// place with one pwrite, forces the file onto the disk with fsync when
// anything was written, and closes it. Trailing bytes of a partial record are
// neither read nor written. Returns the number of records rewritten.
long rewrite_records(const std::string& path, int record_length);

// Reads `length` bytes at each of `offsets` of the open file `fd`, in order,
// with one pread each: what a search costs at the least along its path.
// Returns the bytes read, so that the reads cannot be left out.
std::uint64_t read_blocks(int fd, std::span<const std::uint64_t> offsets, std::size_t length);

// Makes exactly the reads, writes, appends, flushes, sizes and cuts of
// `events` (a recorded run; event.file indexes `paths`; failed calls left
// out), in order, on `paths` opened for reading and writing (created when
// missing) before the first and closed after the last: one pread, pwrite,
// fsync, fstat or ftruncate each, and each append
// a copy into a mapping of the file's end, room for which is taken 256 KiB at
// a time with fallocate and cut back at the next fsync, as the program's
// file system appends. A write or an append writes what the last read left
// in the buffer (zeros beyond it): over a record just read, the record as
// it was; at the end of a log, bytes of the same length. What a pass with
// its undo log costs at the least. Returns the bytes read and written.
std::uint64_t replay_events(const std::vector<std::string>& paths, std::span<const IoEvent> events);

}  // namespace plaxel::bench

#endif  // PLAXEL_BENCH_IO_FLOOR_H_
