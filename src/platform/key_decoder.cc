/*
 * Decodes terminal input into key texts and refusals, queued for take. KeyDecoder::feed first ends
 * what a pause has cut off, then offers a byte to the escape state machine; a byte declined there
 * goes through the locale's multibyte conversion and the joining of a letter with its combining
 * mark. An ncurses key code skips both and goes to translate_key, where decoded characters arrive
 * too. Whatever is held back is queued before anything that came after it, so keys leave in typing
 * order.
 */
#include "platform/key_decoder.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

// Both take effect only when defined before curses.h: the first asks for the wide-character
// declarations, the second keeps curses from defining function macros such as move, which would
// collide with std::move.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace plaxel {

namespace {

constexpr unsigned char kEscByte = 0x1B;

// ECMA-48: a control sequence is ESC [, parameter bytes 0x30 to 0x3F,
// intermediate bytes 0x20 to 0x2F and one final byte 0x40 to 0x7E.
bool is_parameter_or_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool is_parameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

std::string translate_key(int result, unsigned ch, bool* refused) {
  using pc_key::extended;
  *refused = false;
  if (result == KEY_CODE_YES) {
    switch (ch) {
      case KEY_BACKSPACE:
        return "\b";
      case KEY_ENTER:
        return "\r";
      case KEY_UP:
        return extended(pc_key::kUp);
      case KEY_DOWN:
        return extended(pc_key::kDown);
      case KEY_LEFT:
        return extended(pc_key::kLeft);
      case KEY_RIGHT:
        return extended(pc_key::kRight);
      case KEY_HOME:
      case KEY_A1:
        return extended(pc_key::kHome);
      case KEY_END:
      case KEY_C1:
        return extended(pc_key::kEnd);
      case KEY_PPAGE:
      case KEY_A3:
        return extended(pc_key::kPageUp);
      case KEY_NPAGE:
      case KEY_C3:
        return extended(pc_key::kPageDown);
      case KEY_B2:
        return extended(pc_key::kCenter);
      case KEY_IC:
        return extended(pc_key::kInsert);
      case KEY_DC:
        return extended(pc_key::kDelete);
      case KEY_BTAB:
        return extended(pc_key::kShiftTab);
      case KEY_RESIZE:
      // Empty text with *refused false makes feed queue nothing, neither a key nor a beep.
      case KEY_MOUSE:
        return {};
      default:
        break;
    }
    // F1 to F10, then F11 and F12; terminals report Shift+F1 to Shift+F12 as
    // F13 to F24.
    if (ch >= static_cast<unsigned>(KEY_F(1)) && ch <= static_cast<unsigned>(KEY_F(24))) {
      // The PC codes lie in four runs, each counted from its own first key: KEY_F(12) gives n = 12
      // and kF11 + 1, KEY_F(22) gives n = 22 and kShiftF1 + 9.
      int n = static_cast<int>(ch) - KEY_F(0);
      if (n <= 10) return extended(pc_key::kF1 + n - 1);
      if (n <= 12) return extended(pc_key::kF11 + n - 11);
      if (n <= 22) return extended(pc_key::kShiftF1 + n - 13);
      return extended(pc_key::kShiftF11 + n - 23);
    }
    // A key the terminal names but the PC keyboard lacks is still one key.
    return extended(pc_key::kUnknown);
  }
  if (result != OK) return {};
  // Terminals differ in which byte Backspace sends. DEL must be caught before the ASCII line
  // below, which would pass it on as byte 127.
  if (ch == 127 || ch == 8) return "\b";
  if (ch == 0) return extended(pc_key::kCtrlAt);
  if (ch < 128) return std::string(1, static_cast<char>(ch));
  std::optional<unsigned char> byte = unicode_to_cp437(static_cast<char32_t>(ch));
  if (!byte || *byte < 128) {
    *refused = true;
    return {};
  }
  return std::string(1, static_cast<char>(*byte));
}

void KeyDecoder::feed(int input, long now_ms) {
  // Measured before last_input_ms_ moves on. A gap of exactly kEscDelayMs already counts as a
  // pause, as it does in tick.
  long gap_ms = now_ms - last_input_ms_;
  if (waiting() && gap_ms >= kEscDelayMs) finish();
  last_input_ms_ = now_ms;
  // Read, then cleared: only an unreadable byte sets refusing_ again, so any other input ends the
  // run of bytes that share one refusal.
  bool continues_refusal = refusing_ && gap_ms < kEscDelayMs;
  refusing_ = false;
  if (input >= 0 && input <= 0xFF) {
    feed_byte(static_cast<unsigned char>(input), continues_refusal);
    return;
  }
  // A key code. Right after Esc it is Alt with that key: one key.
  if (escape_ == Escape::kEsc || escape_ == Escape::kEscEsc) {
    escape_ = Escape::kNone;
    emit(pc_key::extended(pc_key::kUnknown));
    return;
  }
  // A key code cannot continue a sequence, a character or a letter, so these come out ahead of it.
  finish();
  bool refused = false;
  std::string text = translate_key(KEY_CODE_YES, static_cast<unsigned>(input), &refused);
  if (!text.empty()) emit(std::move(text));
}

void KeyDecoder::tick(long now_ms) {
  if (waiting() && now_ms - last_input_ms_ >= kEscDelayMs) finish();
}

bool KeyDecoder::waiting() const {
  return escape_ != Escape::kNone || in_character_ || letter_.has_value();
}

bool KeyDecoder::take(DecodedKey* key) {
  if (keys_.empty()) return false;
  *key = std::move(keys_.front());
  keys_.pop_front();
  return true;
}

void KeyDecoder::feed_byte(unsigned char byte, bool continues_refusal) {
  if (feed_escape(byte)) return;
  feed_character(byte, continues_refusal);
}

// While a sequence is open, letter_ is empty and no character is half read, because feed_character
// releases the letter before it enters kEsc.
bool KeyDecoder::feed_escape(unsigned char byte) {
  switch (escape_) {
    case Escape::kNone:
      break;
    case Escape::kEsc:
    case Escape::kEscEsc:
      if (byte == kEscByte) {
        // A third Esc closes the pair as one key and opens a new sequence of its own.
        if (escape_ == Escape::kEscEsc) emit(pc_key::extended(pc_key::kUnknown));
        escape_ = escape_ == Escape::kEsc ? Escape::kEscEsc : Escape::kEsc;
        return true;
      }
      if (byte == '[') {
        escape_ = Escape::kControlFirst;
        return true;
      }
      if (byte == 'O') {
        escape_ = Escape::kSingleShift;
        return true;
      }
      escape_ = Escape::kNone;
      // A byte from 0x80 up may be the first of several, so it cannot be swallowed here as a whole
      // key.
      if (byte < 0x80) {
        emit(pc_key::extended(pc_key::kUnknown));  // Alt with an ASCII or control key
        return true;
      }
      character_after_escape_ = true;  // Alt with a character: read it whole
      break;
    // A second '[' is special only in this position. It lies in the final-byte range, so without
    // this state ESC [ [ A would end at the second '[' and type an A.
    case Escape::kControlFirst:
      if (byte == '[') {
        escape_ = Escape::kLinuxConsole;
        return true;
      }
      [[fallthrough]];
    case Escape::kControl:
      if (is_parameter_or_intermediate(byte)) {
        escape_ = Escape::kControl;
        return true;
      }
      if (is_final(byte)) {
        escape_ = Escape::kNone;
        emit(pc_key::extended(pc_key::kUnknown));
        return true;
      }
      end_escape();  // cut short; the byte starts something new
      break;
    case Escape::kSingleShift:
      if (is_parameter(byte)) return true;
      if (is_final(byte)) {
        escape_ = Escape::kNone;
        emit(pc_key::extended(pc_key::kUnknown));
        return true;
      }
      end_escape();
      break;
    case Escape::kLinuxConsole:
      escape_ = Escape::kNone;
      emit(pc_key::extended(pc_key::kUnknown));
      if (is_final(byte)) return true;
      break;
  }

  // Here escape_ is kNone on every path, so an Esc that cut a sequence short can open the next one
  // in feed_character.
  return false;
}

void KeyDecoder::feed_character(unsigned char byte, bool continues_refusal) {
  if (byte == kEscByte && !in_character_) {
    release_letter();
    escape_ = Escape::kEsc;
    return;
  }
  wchar_t wide = 0;
  char c = static_cast<char>(byte);
  // One byte at a time; character_state_ carries the unfinished part between calls. A NUL byte
  // returns 0 and leaves wide at 0, which becomes Ctrl+@.
  std::size_t n = std::mbrtowc(&wide, &c, 1, &character_state_);
  if (n == static_cast<std::size_t>(-2)) {
    in_character_ = true;
    return;
  }
  if (n == static_cast<std::size_t>(-1)) {
    // After an error the conversion state is unspecified, so it is reset before the next byte.
    character_state_ = {};
    if (in_character_) {
      // The character so far ends unread; this byte starts afresh.
      in_character_ = false;
      release_letter();
      if (character_after_escape_) {
        character_after_escape_ = false;
        emit(pc_key::extended(pc_key::kUnknown));
      } else {
        refuse();
      }
      // Goes round once at most, since in_character_ is now false. Through feed_byte the byte may
      // also be an Esc.
      feed_byte(byte, false);
      return;
    }
    release_letter();
    if (character_after_escape_) {
      character_after_escape_ = false;
      emit(pc_key::extended(pc_key::kUnknown));
    } else if (byte < 0x80 || !continues_refusal) {
      refuse();
    }
    // In the C locale C3 BC gives one refusal: C3 queues it and sets this, and BC, coming at once,
    // adds none.
    refusing_ = byte >= 0x80;
    return;
  }
  in_character_ = false;
  if (character_after_escape_) {
    character_after_escape_ = false;
    emit(pc_key::extended(pc_key::kUnknown));
    return;
  }
  take_character(static_cast<char32_t>(wide));
}

// An 'e' is held; U+0301 after it gives the single byte 0x82, while a second 'e' sends out the
// first and is held in turn. A composed letter is not held, so a further mark stands alone.
void KeyDecoder::take_character(char32_t character) {
  if (letter_) {
    char32_t letter = *letter_;
    letter_.reset();
    if (std::optional<unsigned char> byte = cp437_compose(letter, character)) {
      emit(std::string(1, static_cast<char>(*byte)));
      return;
    }
    emit_character(letter);
  }
  if (cp437_takes_mark(character)) {
    letter_ = character;
    return;
  }
  emit_character(character);
}

void KeyDecoder::emit_character(char32_t character) {
  bool refused = false;
  std::string text = translate_key(OK, static_cast<unsigned>(character), &refused);
  if (refused) {
    refuse();
  } else if (!text.empty()) {
    emit(std::move(text));
  }
}

// The held letter goes before the half-read character because it arrived first: after 'e' and a
// lone 0xCC both are pending.
void KeyDecoder::finish() {
  if (escape_ != Escape::kNone) end_escape();
  release_letter();
  if (in_character_) {
    in_character_ = false;
    // Without this the next byte would be read as a continuation of the abandoned character.
    character_state_ = {};
    if (character_after_escape_) {
      character_after_escape_ = false;
      emit(pc_key::extended(pc_key::kUnknown));
    } else {
      refuse();
    }
  }
}

void KeyDecoder::end_escape() {
  // Esc alone is Esc; anything longer is one key, however it ended.
  emit(escape_ == Escape::kEsc ? std::string(1, static_cast<char>(kEscByte))
                               : pc_key::extended(pc_key::kUnknown));
  escape_ = Escape::kNone;
}

void KeyDecoder::release_letter() {
  if (!letter_) return;
  char32_t letter = *letter_;
  letter_.reset();
  emit_character(letter);
}

void KeyDecoder::refuse() { keys_.push_back(DecodedKey{{}, true}); }

void KeyDecoder::emit(std::string text) { keys_.push_back(DecodedKey{std::move(text), false}); }

}  // namespace plaxel
