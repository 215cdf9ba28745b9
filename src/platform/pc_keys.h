// Extended keys as the console model receives them: character 0 and the
// code the PC keyboard gives the key (its scan code, or for F11, F12 and the
// shifted function keys the code the PC BIOS gives them). Every console
// backend speaks these codes.
#ifndef PLAXEL_PLATFORM_PC_KEYS_H_
#define PLAXEL_PLATFORM_PC_KEYS_H_

#include <string>

namespace plaxel::pc_key {

inline constexpr int kCtrlAt = 3;  // Ctrl+@, which types character 0
inline constexpr int kShiftTab = 15;
inline constexpr int kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kCenter = 76;  // keypad 5
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kShiftF1 = 84;  // Shift+F1 to Shift+F10 are 84 to 93
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kShiftF11 = 135;
inline constexpr int kShiftF12 = 136;

// A key that the PC keyboard has no code for, or that the terminal does not
// name (an escape sequence nobody described, Alt with a key): one key all the
// same, so that no part of it reads as Esc or as typed text. The PC gives no
// key this code, and no question takes an extended key as its answer.
inline constexpr int kUnknown = 255;

// The key text of the extended key `code`.
inline std::string extended(int code) { return std::string{'\0', static_cast<char>(code)}; }

}  // namespace plaxel::pc_key

#endif  // PLAXEL_PLATFORM_PC_KEYS_H_
