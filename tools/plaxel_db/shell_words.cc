/*
 * Cuts one line into words in a single pass: each turn of the loop looks at the character at i,
 * adds what it stands for to the word being built, and moves i past what it used, so quoted and
 * plain pieces that touch join into one word.
 */
#include "tools/plaxel_db/shell_words.h"

namespace plaxel {

std::string split_shell_words(std::string_view line, std::vector<std::string>* words) {
  words->clear();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string word;
  bool in_word = false;  // a word has begun, perhaps an empty quoted one
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words->push_back(std::move(word));
      // A moved-from string has no promised content, so it is cleared before the next word is
      // built in it.
      word.clear();
      in_word = false;
      ++i;
    } else if (c == '#' && !in_word) {
      break;
    } else if (c == '\\') {
      if (i + 1 == line.size()) return "a backslash ends the line";
      word += line[i + 1];
      in_word = true;
      i += 2;
    } else if (c == '\'') {
      std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return "a single quote is not closed";
      word.append(line.substr(i + 1, close - i - 1));
      in_word = true;
      i = close + 1;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j == line.size()) return "a double quote is not closed";
        if (line[j] == '"') break;
        // Before any other character the backslash is itself kept: "c\d" gives c\d.
        if (line[j] == '\\' && j + 1 < line.size()) {
          const char next = line[j + 1];
          if (next == '$' || next == '`' || next == '"' || next == '\\') {
            word += next;
            ++j;
            continue;
          }
        }
        word += line[j];
      }
      in_word = true;
      i = j + 1;
    } else {
      word += c;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words->push_back(std::move(word));
  return {};
}

}  // namespace plaxel
