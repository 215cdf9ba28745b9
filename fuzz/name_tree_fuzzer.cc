// Fuzzes the name tree and name resolution with arbitrary name files and
// words, held in memory.
//
// Input: one byte of flags, then up to three words (a length byte, taken
// modulo 24, and that many bytes each), then the bytes of NAME2.DAT.
//   flags bit 0: search with skip_leading_blanks
//   flags bit 1: run name resolution instead of NameTree::find and insert
//   flags bit 2: with bit 1, resolve a county request instead of a move
//
// What must hold, or the fuzzer stops with a message:
//   - every search ends, reading at most one record per word of the file;
//   - find agrees with a separate walk of the tree on the result and on
//     whether the tree is damaged (a link outside the file or above 32767, or
//     a loop);
//   - after a search that met damage, insert refuses and changes nothing;
//   - after a clean search that found nothing, insert changes the file into
//     exactly the old whole records, with the parent's link and the header's
//     digits set, plus the one new record; the word is then found there;
//   - name resolution either abandons or fails with nothing changed, or
//     completes with every record number naming its word and with only the
//     changes a repair may make (ChangeAudit).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "console/console_screen.h"
#include "database/name_tree.h"
#include "database/record_layout.h"
#include "flow/repair_names.h"
#include "flow/session.h"
#include "platform/failure.h"
#include "testing/change_audit.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/scripted_backend.h"

namespace plaxel {
namespace {

constexpr char kDirectory[] = "C:\\PAF\\";
constexpr char kPath[] = "C:\\PAF\\NAME2.DAT";
constexpr int kStatement = 100;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "name tree fuzzer: %s\n", what);
  std::abort();
}
void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

struct Input {
  bool skip_leading_blanks = false;
  bool resolution = false;
  bool county = false;
  std::vector<std::string> words;
  std::string file;
};

Input parse(const std::uint8_t* data, std::size_t size) {
  Input in;
  std::size_t at = 0;
  if (at < size) {
    std::uint8_t flags = data[at++];
    in.skip_leading_blanks = flags & 1;
    in.resolution = flags & 2;
    in.county = flags & 4;
  }
  for (int w = 0; w < 3 && at < size; ++w) {
    std::size_t length = data[at++] % 24;
    std::string word;
    for (std::size_t i = 0; i < length && at < size; ++i)
      word.push_back(static_cast<char>(data[at++]));
    in.words.push_back(word);
  }
  if (in.words.empty()) in.words.emplace_back();
  in.file.assign(reinterpret_cast<const char*>(data) + at, size - at);
  return in;
}

unsigned link_of(const std::string& file, long record, int position) {
  std::size_t at = static_cast<std::size_t>(record - 1) * kNameLength + position - 1;
  return static_cast<unsigned char>(file[at]) |
         static_cast<unsigned>(static_cast<unsigned char>(file[at + 1])) << 8;
}

// The text of `record` as the search prepares it.
std::string search_text(const std::string& file, long record, bool skip_leading_blanks) {
  std::string field = file.substr(
      static_cast<std::size_t>(record - 1) * kNameLength + kNameText - 1, kNameTextLength);
  field = field.substr(0, field.find('\0'));
  if (skip_leading_blanks) field.erase(0, field.find_first_not_of(' '));
  return normalised_name(field);
}

// The search done another way: walks the links remembering every record
// seen, so that a loop shows as a record seen twice.
NameSearchResult reference_find(const std::string& file, const std::string& word,
                                bool skip_leading_blanks) {
  const long count = static_cast<long>(file.size() / kNameLength);
  NameSearchResult result;
  if (count < 2) return result;
  const std::string wanted = normalised_name(word);
  std::set<long> seen;
  for (long record = 2;;) {
    if (!seen.insert(record).second) return NameSearchResult{.damaged = true};
    const std::string text = search_text(file, record, skip_leading_blanks);
    if (wanted == text) return NameSearchResult{.found_record = record};
    const bool left = wanted < text;
    result.parent_record = record;
    result.parent_side = left ? Side::kLeft : Side::kRight;
    const unsigned link = link_of(file, record, left ? kLeftLink : kRightLink);
    if (link == 0) return result;
    if (link > static_cast<unsigned>(kMaxNameNumber) || static_cast<long>(link) + 1 > count)
      return NameSearchResult{.damaged = true};
    record = static_cast<long>(link) + 1;
  }
}

// What insert must make of `file`: its whole records (a header of NUL bytes
// when it has none), the parent's link to the new record, the header's
// digits, and the new record.
std::string expected_after_insert(const std::string& file, const std::string& word,
                                  const NameSearchResult& where) {
  long count = static_cast<long>(file.size() / kNameLength);
  std::string made = file.substr(0, static_cast<std::size_t>(count) * kNameLength);
  if (count == 0) {
    made.assign(kNameLength, '\0');
    count = 1;
  }
  if (where.parent_record != 0) {
    std::size_t at = static_cast<std::size_t>(where.parent_record - 1) * kNameLength +
                     (where.parent_side == Side::kLeft ? kLeftLink : kRightLink) - 1;
    made[at] = static_cast<char>(count & 0xFF);
    made[at + 1] = static_cast<char>(count >> 8);
  }
  const std::string digits = std::to_string(count);
  made.replace(kHeaderCount - 1, digits.size(), digits);
  std::string record(kNameLength, '\0');
  record.replace(kNameText - 1, word.size(), word);
  return made + record;
}

void fuzz_tree(const Input& in) {
  MemoryFileSystem memory;
  memory.set_contents(kPath, in.file);
  FaultyFileSystem counted(memory);  // never armed: it only counts the reads
  RecordFile file;
  file.open(counted, kPath, kNameLength, kStatement);
  NameTree tree(file);
  const std::string& word = in.words[0];
  const long count = static_cast<long>(in.file.size() / kNameLength);

  counted.reset_counts();
  const NameSearchResult found = tree.find(word, in.skip_leading_blanks, kStatement);
  require(counted.calls(FileOperation::kRead) <= std::max(count - 1, 0L),
          "a search read more records than the file has words");
  const NameSearchResult reference = reference_find(in.file, word, in.skip_leading_blanks);
  require(found.damaged == reference.damaged, "find and the reference walk disagree on damage");
  require(found.found_record == reference.found_record, "find and the reference walk disagree");
  if (!found.damaged && found.found_record == 0) {
    require(found.parent_record == reference.parent_record &&
                found.parent_side == reference.parent_side,
            "find and the reference walk end at different links");
  }

  if (found.damaged) {
    bool refused = false;
    try {
      tree.insert(word.substr(0, kMaxWordLength), found, kStatement);
    } catch (const Failure& failure) {
      refused = failure.code() == code::kIllegalFunctionCall;
    }
    require(refused, "insert did not refuse after a search that met damage");
    require(memory.contents(kPath) == in.file, "insert wrote into a damaged tree");
    return;
  }
  if (found.found_record != 0 || word.size() > static_cast<std::size_t>(kMaxWordLength) ||
      tree.full(kStatement))
    return;

  const long added = tree.insert(word, found, kStatement);
  const long new_count = std::max(count, 1L) + 1;
  require(added == new_count, "insert did not append the new record");
  require(memory.contents(kPath) == expected_after_insert(in.file, word, found),
          "insert changed more than the parent's link, the header's digits and the new record");

  // Stored as given, cut at its first NUL, the word is found where it went
  // unless that cut, or blanks the search drops from stored texts only, make
  // it another text.
  const bool findable = word.find('\0') == std::string::npos &&
                        !(in.skip_leading_blanks && !word.empty() && word[0] == ' ');
  if (findable) {
    const NameSearchResult again = tree.find(word, in.skip_leading_blanks, kStatement);
    require(!again.damaged && again.found_record == added, "the new word is not found");
  }
}

DatabaseSnapshot names_only(const std::string& bytes) {
  DatabaseSnapshot db;
  db.names = RecordSnapshot(kNameLength, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return db;
}

// The record `record` holds `word` as a search with `skip_leading_blanks`
// compares it.
bool names_word(NameTree& tree, long record, const std::string& word, bool skip_leading_blanks) {
  std::string text = tree.text_of(record, kStatement);
  if (skip_leading_blanks) text.erase(0, text.find_first_not_of(' '));
  return normalised_name(text) == normalised_name(word);
}

void fuzz_resolution(Input in) {
  // Words reach resolution from line input, which takes no NUL byte.
  for (std::string& word : in.words) {
    for (char& c : word)
      if (c == '\0') c = 'N';
  }
  while (in.words.size() < 3) in.words.emplace_back("Word");

  MemoryFileSystem memory;
  memory.set_contents(kPath, in.file);
  // Record files of a header each: a request that adds a word first looks
  // through every place level for the numbers the word would take.
  memory.set_contents(std::string(kDirectory) + kIndividualFileName,
                      std::string(kIndividualLength, '\0'));
  memory.set_contents(std::string(kDirectory) + kMarriageFileName,
                      std::string(kMarriageLength, '\0'));
  ScriptedBackend keys;
  keys.press(" ");  // for the key an abandoned request waits for
  ConsoleScreen console(keys);
  Session session(console, memory);
  session.db.directory = kDirectory;

  MoveRequest move;
  CountyRequest county;
  Resolution resolution = Resolution::kAbandoned;
  bool failed = false;
  try {
    if (in.county) {
      county.city_word = in.words[0];
      county.county_word = in.words[1];
      county.state_word = in.words[2];
      resolution = resolve_county_request(session, county);
    } else {
      move.pair_count = 2;
      move.pairs[0].from_word = in.words[0];
      move.pairs[0].to_word = in.words[1];
      move.pairs[1].from_word = in.words[1];
      move.pairs[1].to_word = in.words[2];
      resolution = resolve_move_request(session, move);
    }
  } catch (const Failure& failure) {
    require(failure.code() == code::kIllegalFunctionCall, "resolution failed with another code");
    failed = true;
  }
  const std::string after = memory.contents(kPath);
  if (failed || resolution == Resolution::kAbandoned) {
    require(after == in.file, "an abandoned or failed resolution changed the name file");
    return;
  }

  const AuditReport audit = audit_confined_changes(names_only(in.file), names_only(after));
  if (!audit.clean()) {
    std::fprintf(stderr, "%s", audit.summary().c_str());
    fail("resolution made a change no repair may make");
  }
  NameTree tree(session.db.file2);
  if (in.county) {
    require(names_word(tree, county.city_record, county.city_word, false) &&
                names_word(tree, county.state_record, county.state_word, false) &&
                names_word(tree, county.county_record, county.county_word, false),
            "a county request's record does not hold its word");
    return;
  }
  for (int i = 0; i < move.pair_count; ++i) {
    const MovePair& pair = move.pairs[static_cast<std::size_t>(i)];
    if (pair.from_record == 0) continue;
    require(names_word(tree, pair.from_record, pair.from_word, true) &&
                names_word(tree, pair.to_record, pair.to_word, false),
            "a move pair's record does not hold its word");
  }
}

}  // namespace
}  // namespace plaxel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plaxel::Input in = plaxel::parse(data, size);
  if (in.resolution) {
    plaxel::fuzz_resolution(std::move(in));
  } else {
    plaxel::fuzz_tree(in);
  }
  return 0;
}
