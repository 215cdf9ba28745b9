// From what the terminal library reads to the keys of the console model.
//
// ncurses turns the escape sequences its terminal description names into key
// codes and hands over every other byte as it came. What is left to decode
// here, as a pure function of those inputs and the time they arrive:
// - characters in the encoding of the locale (LC_CTYPE) of the moment,
//   however many bytes each takes, so that no key is lost in any locale; a
//   byte sequence the locale cannot read is one refused key;
// - a letter followed by a combining mark, which is the one accented letter
//   of code page 437 when it has it;
// - escape sequences the description does not name: ncurses hands them over
//   as Esc and the rest of their bytes, which together are one key
//   (pc_key::kUnknown), never Esc and text. Esc is a key of its own only
//   when nothing follows it within the escape delay.
#ifndef PLAXEL_PLATFORM_KEY_DECODER_H_
#define PLAXEL_PLATFORM_KEY_DECODER_H_

#include <cwchar>
#include <deque>
#include <optional>
#include <string>

namespace plaxel {

// The key text for one key: `result` is KEY_CODE_YES for an ncurses key code
// `ch`, or OK for a character `ch` (a Unicode code point). Empty when the
// key means nothing to this program (a resize, a mouse report). *refused is
// set to true for a character that code page 437 cannot hold as a byte from
// 128 up (the glyphs of bytes below 32 and of 127 are keys of their own, so
// typing them is refused too), and to false otherwise.
std::string translate_key(int result, unsigned ch, bool* refused);

// One decoded key: its key text (as ConsoleBackend::read_key gives it), or a
// refused character that gets the short beep.
struct DecodedKey {
  std::string text;
  bool refused = false;
};

class KeyDecoder {
 public:
  // Long enough for a terminal's escape sequences and a letter's combining
  // mark to arrive whole, short enough that a lone Esc feels immediate.
  static constexpr long kEscDelayMs = 25;

  // Takes one input that arrived at `now_ms` (any clock that only moves
  // forward): a byte 0 to 255, or an ncurses key code (KEY_MIN and up).
  // What was waiting for more ends first when kEscDelayMs have passed since
  // the input before.
  void feed(int input, long now_ms);
  // Ends what waits for more once kEscDelayMs have passed since the last
  // input; call it when a wait for input ends without one.
  void tick(long now_ms);
  // Ends what waits for more now, as it stands: for when what comes next
  // must not join it.
  void finish();

  // True while an input waits for more (Esc, part of a sequence or of a
  // character, a letter that a mark may follow): wait for the next input at
  // most until deadline_ms(), then tick.
  bool waiting() const;
  long deadline_ms() const { return last_input_ms_ + kEscDelayMs; }

  // Moves the oldest decoded key to *key; false when there is none.
  bool take(DecodedKey* key);

 private:
  enum class Escape {
    kNone,
    kEsc,           // ESC
    kEscEsc,        // ESC ESC: Alt with a key that sends ESC itself
    kControl,       // ESC [ and parameters, up to a final byte
    kControlFirst,  // ESC [ and nothing yet
    kLinuxConsole,  // ESC [ [ and one final byte
    kSingleShift,   // ESC O and parameters, up to a final byte
  };

  // `continues_refusal`: the byte came at once after a byte the locale
  // cannot read.
  void feed_byte(unsigned char byte, bool continues_refusal);
  // The byte in an escape sequence under way; true when the sequence took
  // it, false when it ended the sequence (or none was under way) and is to
  // be read as a character.
  bool feed_escape(unsigned char byte);
  // The byte as part of a character in the locale's encoding, or the Esc
  // that starts a sequence.
  void feed_character(unsigned char byte, bool continues_refusal);
  void take_character(char32_t character);
  void emit_character(char32_t character);
  void end_escape();
  void release_letter();
  void refuse();
  void emit(std::string text);

  std::deque<DecodedKey> keys_;
  long last_input_ms_ = 0;
  Escape escape_ = Escape::kNone;
  // Bytes of a character taken so far, in the locale's encoding.
  std::mbstate_t character_state_{};
  bool in_character_ = false;
  // The character being read came right after Esc (Alt with a key): it ends
  // as the unknown key.
  bool character_after_escape_ = false;
  // The last input was a byte the locale cannot read: bytes from 128 up that
  // follow it at once belong to the same character and its one refusal.
  bool refusing_ = false;
  // A letter kept back until it shows whether a combining mark follows.
  std::optional<char32_t> letter_;
};

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_KEY_DECODER_H_
