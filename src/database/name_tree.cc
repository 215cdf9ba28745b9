#include "database/name_tree.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/name_tree_rules.h"
#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {

constexpr unsigned char kBlank = ' ';

// The text field of the record in the buffer, up to its first NUL; a field
// without one is taken whole.
std::string stored_text(const RecordFile& file, int statement) {
  std::string field = file.read_bytes(kNameText, kNameTextLength, statement);
  return field.substr(0, field.find('\0'));
}

unsigned char normalised_byte(unsigned char byte) {
  return byte > 96 ? static_cast<unsigned char>(byte - 32) : byte;
}

// The order of `wanted` (a normalised name) against the normalised form of
// `text`: below 0, 0 or above 0. Normalises as it compares, in place in the
// record buffer: a search makes no copy of the texts on its path.
int compare_normalised(std::string_view wanted, std::span<const std::uint8_t> text) {
  const std::size_t common = std::min(wanted.size(), text.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char w = static_cast<unsigned char>(wanted[i]);
    const unsigned char t = normalised_byte(text[i]);
    if (w != t) return w < t ? -1 : 1;
  }
  if (wanted.size() == text.size()) return 0;
  return wanted.size() < text.size() ? -1 : 1;
}

}  // namespace

std::string normalised_name(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(normalised_byte(static_cast<unsigned char>(c)));
  return result;
}

bool is_blank_word(std::string_view word) {
  return word.find_first_not_of(' ') == std::string_view::npos;
}

void NameTree::open(FileSystem& fs, const std::string& data_directory, std::string_view file_name,
                    int statement) {
  file_.open(fs, data_directory + std::string(file_name), kNameLength, statement);
}

NameSearchResult NameTree::find(std::string_view word, bool skip_leading_blanks, int statement) {
  const std::string wanted = normalised_name(word);
  const long count = file_.record_count(statement);
  NameSearchResult result;
  if (count < 2) return result;

  // A sound tree never visits a record twice, so a path longer than the
  // number of words means the links go round in a loop.
  const long most_steps = count - 1;
  long record = 2;
  for (long step = 1; step <= most_steps; ++step) {
    file_.get(record, statement);
    std::span<const std::uint8_t> text =
        std::as_const(file_).buffer().subspan(kNameText - 1, kNameTextLength);
    text =
        text.first(static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
    if (skip_leading_blanks) {
      while (!text.empty() && text.front() == kBlank) text = text.subspan(1);
    }
    int order = compare_normalised(wanted, text);
    if (order == 0) {
      result.found_record = record;
      return result;
    }
    result.parent_record = record;
    result.parent_side = order < 0 ? Side::kLeft : Side::kRight;
    unsigned link = file_.read_uint16(order < 0 ? kLeftLink : kRightLink, statement);
    if (link == 0) return result;
    if (name_number_target(link, count) != NameNumberTarget::kRecord) break;
    record = static_cast<long>(link) + 1;
  }
  return NameSearchResult{.damaged = true};
}

long NameTree::word_count(int statement) {
  long count = file_.record_count(statement);
  return count > 1 ? count - 1 : 0;
}

bool NameTree::full(int statement) { return word_count(statement) >= kMaxNameNumber; }

bool NameTree::well_formed(int statement) {
  // Any fault stops the walk: one is enough to refuse an insertion.
  struct Sound {
    bool sound = true;
    bool reached(const TreeStep&) { return true; }
    bool reached_again(const TreeStep&) { return sound = false; }
    bool bad_link(const TreeStep&, Side, unsigned, NameNumberTarget) { return sound = false; }
  } visitor;
  walk_name_tree(
      file_.record_count(statement),
      [&](long record) {
        file_.get(record, statement);
        return std::pair{file_.read_uint16(kLeftLink, statement),
                         file_.read_uint16(kRightLink, statement)};
      },
      visitor);
  return visitor.sound;
}

long NameTree::insert(std::string_view word, const NameSearchResult& where, int statement) {
  if (word.size() > static_cast<std::size_t>(kMaxWordLength) || where.damaged ||
      where.found_record != 0)
    throw Failure(code::kIllegalFunctionCall, statement);
  long count = file_.record_count(statement);
  const bool empty = count < 2;
  if (empty ? where.parent_record != 0 : where.parent_record < 2 || where.parent_record > count)
    throw Failure(code::kIllegalFunctionCall, statement);
  if (count > kMaxNameNumber) return 0;

  if (count == 0) {
    file_.write_bytes(1, std::string(kNameLength, '\0'), statement);
    file_.put(1, statement);
    count = 1;
  }
  // The new name number is the record count: the new record follows the last
  // whole one.
  const long number = count;

  // The new record first, then the link to it, then the count: cut short at
  // any point, the file holds at worst a word nothing refers to, never a link
  // to a record that is not there.
  std::string record(kNameLength, '\0');
  record.replace(kNameText - 1, word.size(), word);
  file_.write_bytes(1, record, statement);
  file_.put(number + 1, statement);

  if (!empty) {
    file_.get(where.parent_record, statement);
    file_.write_int16(where.parent_side == Side::kLeft ? kLeftLink : kRightLink, number, statement);
    file_.put(where.parent_record, statement);
  }

  file_.get(1, statement);
  write_header_count(file_.buffer(), number);
  file_.put(1, statement);
  return number + 1;
}

std::string NameTree::text_of(long record, int statement) {
  file_.get(record, statement);
  return stored_text(file_, statement);
}

}  // namespace plaxel
