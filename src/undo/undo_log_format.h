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
//        repair began, then three texts (u32 length, then UTF-8 bytes): the
//        database directory's canonical path, the program, the request; then
//        u8 the files that were not there when the repair began (bit i for
//        kRepairFiles[i]), which an undo removes again once they are
//        empty. The header alone may be longer than kUndoMaxPayload: a
//        request has no length limit of its own.
//   S  the slot, once, right after the header, always 19 bytes framed:
//        u8 the undo's state (kUndoSlot*), u32 how many of the W items, from
//        the first, it takes back (all but the last when the repair was
//        stopped before writing that one), u8 1 once the repair is complete
//        (0 before), u32 then the number of W items the repair logged. The
//        repair writes it over in place when it completes, and the undo when
//        it begins and ends, so that it needs no room the state folder may
//        not have; a write this small is never cut short by a kill. A
//        complete log whose items do not reach what its slot counts has
//        been damaged since.
//   W  a record about to be written whose bytes change:
//        u8 the file (kRepairFiles, 1 on; 0: a text of u8 length, the file's
//        name in upper case, follows), u32 record number, u16 record length
//        L, u16 count B of the bytes the record held (less than L where the
//        file ended inside the record, 0 for a record appended), only when B
//        is less than L a u64 the file's length before the write and the B
//        bytes the record held, then the u32 CRC-32 of the record written,
//        u8 R and R runs (u16 start, u16 count N, the N bytes the record
//        held there, zeros past B, and the N bytes written over them). A
//        repair changes a few bytes of a record: the log keeps those and
//        knows the rest by its CRC.
//   L  where the repair is a list of requests (plaxel-db apply), the start
//        of one of them, before its first W item: u32 length, then the
//        request in one line, UTF-8. A request that writes nothing has none.
//        The W items of every request are the repair's, undone together.
//   C  the repair's pass ended and the files it wrote were flushed
// After the last whole item a killed writer leaves at most the start of one
// more item and zeros (room taken ahead for appends); a whole item found
// after bytes that are not one means that the log was damaged.
//
// Version 2 logs have texts of u16 length, no byte of files not there, and
// a slot of 14 bytes framed, without the repair's part. Version 1 logs keep
// instead of a W item's runs, after the u64, the B bytes held whatever B
// is, then u8 R and R runs of the bytes written only (u16 start, u16 count
// N, N bytes), laid over them in turn; they have no slot, and their undo
// appends its marks:
//   B  an undo of the repair began, and records may be put back from here
//      on: u32 how many of the W items it takes back
//   U  the undo ended: every record is as it was before the repair
#ifndef PLAXEL_UNDO_UNDO_LOG_FORMAT_H_
#define PLAXEL_UNDO_UNDO_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "database/record_layout.h"

namespace plaxel {

inline constexpr std::size_t kUndoItemHeader = 8;  // length and CRC
inline constexpr std::uint8_t kUndoLogVersion = 3;
inline constexpr std::uint8_t kUndoLogFirstVersion = 1;   // still read
inline constexpr std::uint8_t kUndoLogSecondVersion = 2;  // still read

inline constexpr char kUndoHeader = 'H';
inline constexpr char kUndoSlot = 'S';
inline constexpr char kUndoWrite = 'W';
inline constexpr char kUndoComplete = 'C';
inline constexpr char kUndoLine = 'L';
inline constexpr char kUndoBegun = 'B';
inline constexpr char kUndoDone = 'U';

// The undo's states in its slot.
inline constexpr std::uint8_t kUndoSlotNone = 0;
inline constexpr std::uint8_t kUndoSlotBegun = 1;  // records may be put back from here on
inline constexpr std::uint8_t kUndoSlotDone = 2;   // every record is as it was before the repair

// The three files a repair writes. Their order is the log's: a W item's
// file code is the index plus 1, and bit `index` of the header's absent
// files is that file's.
struct RepairFile {
  const char* name;
  int record_length;
};
inline constexpr std::size_t kIndividuals = 0, kMarriages = 1, kNames = 2;
inline constexpr RepairFile kRepairFiles[] = {{kIndividualFileName, kIndividualLength},
                                              {kMarriageFileName, kMarriageLength},
                                              {kNameFileName, kNameLength}};

// An item's payload is never longer, but for the header's: a record of at
// most 65535 bytes three times.
inline constexpr std::uint32_t kUndoMaxPayload = 1u << 18;
// The header's, which holds the request whole.
inline constexpr std::uint32_t kUndoMaxHeaderPayload = 1u << 30;
inline constexpr int kUndoMaxRuns = 255;

// The log files of one database are numbered from 1 in its folder:
// "repair-000001.log", ... (more digits past 999999). A number is given to
// one repair only: the folder's counter file holds the highest given so far,
// as decimal digits and a line end, so that a log that is missing is known
// as missing, the newest too.
inline constexpr char kUndoLogPrefix[] = "repair-";
inline constexpr char kUndoLogSuffix[] = ".log";
inline constexpr int kUndoLogDigits = 6;
inline constexpr char kUndoCounterFile[] = "last-repair";

}  // namespace plaxel

#endif  // PLAXEL_UNDO_UNDO_LOG_FORMAT_H_
