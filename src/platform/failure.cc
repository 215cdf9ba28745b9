/*
 * Turns a failure code into a short phrase for messages, from a fixed table.
 */
#include "platform/failure.h"

namespace plaxel {

std::string failure_text(int failure_code) {
  switch (failure_code) {
    case code::kFileNotFound:
      return "no such file, or not a regular file";
    case code::kPathNotFound:
      return "no such directory";
    case code::kPathFileAccess:
      return "access denied";
    case code::kPermissionDenied:
      // Code 70 tells of a file held elsewhere; "access denied" is kept for 75.
      return "in use by another program";
    case code::kDiskFull:
      return "the disk is full";
    case code::kDeviceIo:
      return "input/output error";
    case code::kOutOfMemory:
      return "out of memory";
    case code::kTooManyFiles:
      return "too many open files";
    case code::kBadFileName:
      return "bad file name";
    // Codes without a phrase show their number: kOverflow gives "failure 6".
    default:
      return "failure " + std::to_string(failure_code);
  }
}

}  // namespace plaxel
