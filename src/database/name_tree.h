// NameTree: the words of NAME2.DAT, kept as an unbalanced binary search tree
// of 21-byte records rooted at record 2.
//
// Nothing is cached: every step of a search reads its record from the file,
// and an insertion takes the record count from the file length at that moment.
// Words compare by their normalised names (every byte above 96 lowered by 32),
// byte by byte as unsigned values, a prefix being the lower.
#ifndef PLAXEL_DATABASE_NAME_TREE_H_
#define PLAXEL_DATABASE_NAME_TREE_H_

#include <string>
#include <string_view>

#include "database/record_file.h"
#include "platform/file_system.h"

namespace plaxel {

enum class Side { kLeft, kRight };

struct NameSearchResult {
  long found_record = 0;           // record holding the word, 0 when there is none
  long parent_record = 0;          // when not found: last record compared, 0 when none
  Side parent_side = Side::kLeft;  // when not found: the empty link that ended the search
  // The search met a link outside the file or above 32767, or went on longer
  // than the file has records (a loop). found_record is then 0 and the tree
  // must not be written to.
  bool damaged = false;
};

// The comparison form of a text: every byte above 96 lowered by 32, once.
std::string normalised_name(std::string_view text);

// True for a word that shows nothing: empty, or blanks only. Stored, it would
// make a place look unchanged while it no longer is empty, so no repair adds
// such a word or enters it into a place.
bool is_blank_word(std::string_view word);

class NameTree {
 public:
  // Works on `file`, the session's file number 2.
  explicit NameTree(RecordFile& file) : file_(file) {}

  // Opens `data_directory` followed by `file_name` as the name file.
  void open(FileSystem& fs, const std::string& data_directory, std::string_view file_name,
            int statement);

  // Searches for `word`. With `skip_leading_blanks`, blanks at the start of
  // each stored text are dropped before comparing; the word's own blanks stay.
  NameSearchResult find(std::string_view word, bool skip_leading_blanks, int statement);

  // The number of words: the record count less the header, 0 for an empty
  // file.
  long word_count(int statement);

  // True when the file already holds the most words a name number can reach.
  bool full(int statement);

  // True when the links from the root lead only to records of the file and
  // reach none of them twice: no link past the end or above 32767, no loop,
  // no two links into one branch. Such damage off a search's path goes
  // unnoticed by the search, but a word appended below it would stand in two
  // branches, or be reached by a link that led nowhere before. Reads every
  // record the root reaches, once.
  bool well_formed(int statement);

  // Adds `word` (at most 16 bytes, stored as given) as a new leaf where `where`
  // (a search for the same word that found nothing and met no damage) says it
  // belongs, and returns its record number. Writes the new record, then the
  // parent's link, then the header's word count. Into an empty file the word
  // goes in as the root, after a header record. Returns 0 and writes nothing
  // when the file is full.
  //
  // The new record goes at record count + 1, so in a file that ends in a
  // partial record it replaces those trailing bytes.
  //
  // A longer word, or a `where` that found the word, met damage or names a
  // parent outside the file's records, fails with code 5 before anything is
  // written.
  long insert(std::string_view word, const NameSearchResult& where, int statement);

  // The stored text of `record`: its text bytes before the first NUL, as
  // stored. A record beyond the end of the file gives the empty text.
  std::string text_of(long record, int statement);

 private:
  RecordFile& file_;
};

}  // namespace plaxel

#endif  // PLAXEL_DATABASE_NAME_TREE_H_
