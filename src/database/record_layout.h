// Layouts of the three database files, as far as this program uses them.
// Positions are 1-based byte positions within a record; every number is a
// 16-bit little-endian value.
#ifndef PLAXEL_DATABASE_RECORD_LAYOUT_H_
#define PLAXEL_DATABASE_RECORD_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace plaxel {

// The 16-bit little-endian value at 0-based `offset` of `bytes`, and storing
// one there (its low 16 bits); the two bytes must lie within `bytes`.
constexpr unsigned load_uint16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<unsigned>(bytes[offset]) | static_cast<unsigned>(bytes[offset + 1]) << 8;
}
constexpr void store_uint16(std::span<std::uint8_t> bytes, std::size_t offset, unsigned value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline constexpr char kIndividualFileName[] = "INDIV2.DAT";
inline constexpr char kMarriageFileName[] = "MARR2.DAT";
inline constexpr char kNameFileName[] = "NAME2.DAT";

// INDIV2.DAT: 92-byte records, record 1 a header never touched.
inline constexpr int kIndividualLength = 92;
inline constexpr int kBirthPlace = 16;        // 16..23
inline constexpr int kChristeningPlace = 28;  // 28..35
inline constexpr int kDeathPlace = 40;        // 40..47
inline constexpr int kBurialPlace = 52;       // 52..59
inline constexpr int kEventPlaces[4] = {kBirthPlace, kChristeningPlace, kDeathPlace, kBurialPlace};

// MARR2.DAT: 28-byte records, record 1 a header never touched.
inline constexpr int kMarriageLength = 28;
inline constexpr int kMarriagePlace = 11;  // 11..18
inline constexpr int kMarriagePlaces[1] = {kMarriagePlace};

// A PlaceField: four 2-byte levels, level 1 first. Level L of a field that
// begins at p lies at p + 2L - 2.
inline constexpr int kPlaceLevels = 4;
// The byte distance of level L's value from the start of its PlaceField.
constexpr int level_offset(int level) { return 2 * level - 2; }
constexpr int level_position(int place, int level) { return place + level_offset(level); }

// NAME2.DAT: 21-byte records. Record 1 is the header: byte 1 is left alone,
// the word count is written in decimal digits from byte 2 on. From record 2
// (the root) each record is a node of the name tree:
inline constexpr int kNameLength = 21;
inline constexpr int kLeftLink = 1;  // 1..2   name number of the left child, 0 none
inline constexpr int kNameText = 3;  // 3..19  the word, NUL-padded
inline constexpr int kNameTextLength = 17;
inline constexpr int kRightLink = 20;   // 20..21 name number of the right child, 0 none
inline constexpr int kHeaderCount = 2;  // first digit of the word count in record 1
inline constexpr int kMaxWordLength = 16;
// Name numbers (record number - 1) run from 1 to 32767.
inline constexpr int kMaxNameNumber = 32767;

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_RECORD_LAYOUT_H_
