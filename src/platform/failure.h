// A failure of a file or text operation, on its way to the one error trap.
//
// Every failure carries the failure code (what went wrong) and the statement
// number (which step of the program failed). It is thrown where the failure is
// found and caught only by the trap at the top of the flow, which never resumes
// the failed step.
#ifndef PLAXEL_PLATFORM_FAILURE_H_
#define PLAXEL_PLATFORM_FAILURE_H_

#include <stdexcept>
#include <string>

namespace plaxel {

// Failure codes. The trap tests only the first four.
namespace code {
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
// Not in the failure table: the program was asked to end (see end_request).
inline constexpr int kEndRequest = -1;
}  // namespace code

// Statement numbers (namespace stmt) live with the units whose steps they
// name. Each failing step has its own number; 640 belongs to the existence
// test alone, because the trap keys on it.

class Failure : public std::runtime_error {
 public:
  Failure(int failure_code, int statement)
      : std::runtime_error("failure " + std::to_string(failure_code) + " at " +
                           std::to_string(statement)),
        code_(failure_code),
        statement_(statement) {}

  // Not a failure of any step: the program is to end now. `signal_number` is
  // the signal that asked for it (SIGTERM, SIGHUP, SIGINT; SIGINT also for
  // Ctrl+C where no line input takes it), or 0 for an end that the dialogue
  // itself describes ("*Break*" in line input). It travels to the trap like a
  // failure, so that every way out is the trap's.
  static Failure end_request(int signal_number) {
    Failure f(code::kEndRequest, 0);
    f.signal_ = signal_number;
    return f;
  }

  int code() const { return code_; }
  int statement() const { return statement_; }
  bool is_end_request() const { return code_ == code::kEndRequest; }
  int signal_number() const { return signal_; }

 private:
  int code_;
  int statement_;
  int signal_ = 0;
};

// What a failure code means, in a few words ("the disk is full"), for the
// messages of every program.
std::string failure_text(int failure_code);

}  // namespace plaxel

#endif  // PLAXEL_PLATFORM_FAILURE_H_
