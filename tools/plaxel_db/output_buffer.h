// OutputBuffer: plaxel-db's standard output, written through C stdio, that
// keeps the reason of the first write that failed, so that a full disk can be
// told apart from a file that could not be read.
#ifndef PLAXEL_TOOLS_PLAXEL_DB_OUTPUT_BUFFER_H_
#define PLAXEL_TOOLS_PLAXEL_DB_OUTPUT_BUFFER_H_

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace plaxel {

class OutputBuffer : public std::streambuf {
 public:
  // Writes to `file`, which stays open; with `gathered`, in pieces of a
  // buffer of its own (for a file or a pipe: a terminal shows each line as
  // it comes, through stdio's own line buffering).
  OutputBuffer(std::FILE* file, bool gathered);

  // Flushes what is buffered. Returns 0 when every write succeeded, else the
  // errno of the first that failed; after a failure nothing more is written.
  int finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool failed(bool ok);
  // Hands what is buffered to the file; false once a write failed.
  bool empty_buffer();

  std::FILE* file_;
  int error_ = 0;
  // A report has a line for every place changed, tens of thousands: they
  // are gathered here and handed on in pieces, not one call a word.
  char buffer_[64 * 1024];
};

// The exit status of a command that ended with `status` and whose output got
// `output_error` from OutputBuffer::finish. A failed write is told on `err` in
// one line and gives status 2, except a closed pipe (a reader such as
// `head -1` that has read enough), which ends quietly.
int status_after_output(int status, int output_error, std::ostream& err);

}  // namespace plaxel

#endif  // PLAXEL_TOOLS_PLAXEL_DB_OUTPUT_BUFFER_H_
