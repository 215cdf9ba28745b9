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
//   S  the undo's slot, once, right after the header, always 14 bytes
//        framed: u8 the undo's state (kUndoSlot*), u32 how many of the W
//        items, from the first, it takes back (all but the last when the
//        repair was stopped before writing that one). The undo writes it
//        over in place, so that it needs no room the state folder may not
//        have; a write this small is never cut short by a kill.
//   W  a record about to be written whose bytes change:
//        u8 the file (kUndoFileCodes; 0: a text of u8 length, the file's
//        name in upper case, follows), u32 record number, u16 record length
//        L, u16 count B of the bytes the record held (less than L where the
//        file ended inside the record, 0 for a record appended), only when B
//        is less than L a u64 the file's length before the write and the B
//        bytes the record held, then the u32 CRC-32 of the record written,
//        u8 R and R runs (u16 start, u16 count N, the N bytes the record
//        held there, zeros past B, and the N bytes written over them). A
//        repair changes a few bytes of a record: the log keeps those and
//        knows the rest by its CRC.
//        Version 1 logs keep instead, after the u64, the B bytes held
//        whatever B is, then u8 R and R runs of the bytes written only
//        (u16 start, u16 count N, N bytes), laid over them in turn.
//   C  the repair's pass ended and the files it wrote were flushed
// Version 1 logs have no slot; their undo appends its marks instead:
//   B  an undo of the repair began, and records may be put back from here
//      on: u32 how many of the W items it takes back
//   U  the undo ended: every record is as it was before the repair
#ifndef PLAXEL_DATABASE_UNDO_LOG_FORMAT_H_
#define PLAXEL_DATABASE_UNDO_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace plaxel {

inline constexpr std::size_t kUndoItemHeader = 8;  // length and CRC
inline constexpr std::uint8_t kUndoLogVersion = 2;
inline constexpr std::uint8_t kUndoLogFirstVersion = 1;  // still read

inline constexpr char kUndoHeader = 'H';
inline constexpr char kUndoSlot = 'S';
inline constexpr char kUndoWrite = 'W';
inline constexpr char kUndoComplete = 'C';
inline constexpr char kUndoBegun = 'B';
inline constexpr char kUndoDone = 'U';

// The undo's states in its slot.
inline constexpr std::uint8_t kUndoSlotNone = 0;
inline constexpr std::uint8_t kUndoSlotBegun = 1;  // records may be put back from here on
inline constexpr std::uint8_t kUndoSlotDone = 2;   // every record is as it was before the repair

// The file codes of W items, 1 on: the three files a repair writes.
inline constexpr const char* kUndoFileCodes[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

// An item's payload is never longer: a header's three texts at most, or a
// record of at most 65535 bytes three times.
inline constexpr std::uint32_t kUndoMaxPayload = 1u << 18;
inline constexpr int kUndoMaxRuns = 255;

// The log files of one database are numbered from 1 in its folder:
// "repair-000001.log", ...
inline constexpr char kUndoLogPrefix[] = "repair-";
inline constexpr char kUndoLogSuffix[] = ".log";
inline constexpr int kUndoLogDigits = 6;

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_UNDO_LOG_FORMAT_H_
