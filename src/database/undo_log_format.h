// Layout of an undo log: the file that lets one repair be taken back byte for
// byte. Every number is little-endian.
//
// The file is a sequence of items, each
//   bytes 0..3   n, the length of the payload
//   bytes 4..7   the CRC-32 of the payload (the polynomial of zip and PNG)
//   bytes 8..    the payload: a kind byte, then the kind's fields
// An item the file ends inside, or whose CRC does not match, was being
// written when the program stopped: it and whatever follows are not part of
// the log. Every item is written whole with one write, ahead of what it
// describes, so a record written to the database is always logged.
//
// The kinds, in the order they come:
//   H  the header, once, first:
//        u8 version (kUndoLogVersion), u64 seconds since 1970 UTC when the
//        repair began, then three texts (u16 length, then UTF-8 bytes): the
//        database directory's canonical path, the program, the request
//   W  a record about to be written whose bytes change:
//        u8 the file (kUndoFileCodes; 0: a text of u8 length, the file's
//        name in upper case, follows), u32 record number, u16 record length
//        L, u16 count B of the bytes the record held (less than L where the
//        file ended inside the record, 0 for a record appended), only when B
//        is less than L a u64 the file's length before the write, the B
//        bytes the record held, then u8 P and P patches (u16 start, u16
//        length, the bytes): the record written is the bytes it held, zeros
//        up to L, with each patch laid over them in turn. A repair changes a
//        few bytes of a record, so the log holds its old bytes whole and its
//        new ones as the runs that differ.
//   C  the repair's pass ended and the files it wrote were flushed
//   B  an undo of the repair began, and records may be put back from here
//      on: u32 how many of the W items, from the first, it takes back (all
//      but the last when the repair was stopped before writing that one)
//   U  the undo ended: every record is as it was before the repair
#ifndef PLAXEL_DATABASE_UNDO_LOG_FORMAT_H_
#define PLAXEL_DATABASE_UNDO_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace plaxel {

inline constexpr std::size_t kUndoItemHeader = 8;  // length and CRC
inline constexpr std::uint8_t kUndoLogVersion = 1;

inline constexpr char kUndoHeader = 'H';
inline constexpr char kUndoWrite = 'W';
inline constexpr char kUndoComplete = 'C';
inline constexpr char kUndoBegun = 'B';
inline constexpr char kUndoDone = 'U';

// The file codes of W items, 1 on: the three files a repair writes.
inline constexpr const char* kUndoFileCodes[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};
inline constexpr int kUndoMaxPatches = 255;

// An item's payload is never longer: a header's three texts at most, or a
// record of at most 65535 bytes twice.
inline constexpr std::uint32_t kUndoMaxPayload = 1u << 18;

// The log files of one database are numbered from 1 in its folder:
// "repair-000001.log", ...
inline constexpr char kUndoLogPrefix[] = "repair-";
inline constexpr char kUndoLogSuffix[] = ".log";
inline constexpr int kUndoLogDigits = 6;

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_UNDO_LOG_FORMAT_H_
