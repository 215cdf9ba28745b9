/*
 * Passes output on to stdio, either gathered in the object's own buffer or directly, and remembers
 * the first error. A null pbase() marks the direct mode in each method. Once error_ is set, later
 * writes are refused, and finish() reports it after a last flush.
 */
#include "tools/plaxel_db/output_buffer.h"

#include <cerrno>
#include <cstring>

#include "tools/plaxel_db/database_tool.h"

namespace plaxel {

// EIO stands in when errno is 0, so a failure is never stored as 0, which means success.
bool OutputBuffer::failed(bool ok) {
  // errno is read at once: anything called later may change it.
  if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return !ok;
}

OutputBuffer::OutputBuffer(std::FILE* file, bool gathered) : file_(file) {
  if (gathered) setp(buffer_, buffer_ + sizeof buffer_);
}

bool OutputBuffer::empty_buffer() {
  if (error_ != 0) return false;
  const auto count = static_cast<std::size_t>(pptr() - pbase());
  if (pbase() == nullptr) return true;  // nothing gathered: stdio has it all
  // The count is taken before this reset, which forgets the bytes even if the write then fails:
  // they are not tried again.
  setp(buffer_, buffer_ + sizeof buffer_);
  if (count == 0) return true;
  errno = 0;
  return !failed(std::fwrite(buffer_, 1, count, file_) == count);
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  const bool gathered = pbase() != nullptr;
  if (!empty_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (gathered) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  errno = 0;
  if (failed(std::fputc(traits_type::to_char_type(c), file_) != EOF)) return traits_type::eof();
  return c;
}

std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n) {
  if (pbase() != nullptr) return std::streambuf::xsputn(s, n);
  if (error_ != 0) return 0;
  errno = 0;
  const std::size_t done = std::fwrite(s, 1, static_cast<std::size_t>(n), file_);
  failed(done == static_cast<std::size_t>(n));
  return static_cast<std::streamsize>(done);
}

int OutputBuffer::sync() {
  if (!empty_buffer()) return -1;
  errno = 0;
  // A full disk may show only here, as fwrite can succeed into stdio's own buffer.
  return failed(std::fflush(file_) == 0) ? -1 : 0;
}

int OutputBuffer::finish() {
  sync();
  return error_;
}

int status_after_output(int status, int output_error, std::ostream& err) {
  if (output_error == 0) return status;
  // A closed pipe skips only the message; the status still becomes kToolError.
  if (output_error != EPIPE)
    err << "plaxel-db: cannot write the output: " << std::strerror(output_error) << '\n';
  return kToolError;
}

}  // namespace plaxel
