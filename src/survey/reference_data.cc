#include "survey/reference_data.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "survey/word_keys.h"

namespace plaxel {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kStoredLength = 16;
constexpr char kSystemFolder[] = "/usr/share/iso-codes/json";

std::string joined(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  const bool dos = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
  return folder + (dos ? '\\' : '/') + name;
}

// A name as a stored word would hold it: in code page 437, cut to 16
// characters; nothing when the code page lacks one of its characters.
std::optional<std::string> stored_form(std::string_view name) {
  std::string bytes, mistake;
  if (!utf8_to_cp437(name, &bytes, &mistake) || bytes.empty()) return std::nullopt;
  if (bytes.size() > kStoredLength) bytes.resize(kStoredLength);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

void add_name(std::string_view name, ReferenceEntry* entry) {
  if (std::optional<std::string> stored = stored_form(name)) entry->names.push_back(*stored);
}

// iso-codes writes a subdivision's other names in brackets after its own,
// each maybe followed by its code: "Wales [Cymru GB-CYM]".
void add_names(const std::string& name, ReferenceEntry* entry) {
  const std::size_t open = name.find(" [");
  if (open == std::string::npos || name.back() != ']') {
    add_name(name, entry);
    return;
  }
  add_name(name.substr(0, open), entry);
  std::string other = name.substr(open + 2, name.size() - open - 3);
  const std::size_t blank = other.rfind(' ');
  const std::string last = blank == std::string::npos ? other : other.substr(blank + 1);
  if (last.find('-') != std::string::npos) {
    other = blank == std::string::npos ? std::string() : other.substr(0, blank);
  }
  if (!other.empty()) add_name(other, entry);
}

// The fields of one item of the list that the loader reads: the texts of
// those it knows, as the item holds them (the last where a key is written
// twice, none where it is not a text).
struct Item {
  std::map<std::string, std::string, std::less<>> texts;
  bool has_parent = false;
  // The text of `key`, empty when it has none.
  std::string text(std::string_view key) const {
    auto found = texts.find(key);
    return found == texts.end() ? std::string() : found->second;
  }
};

// Reads the items of the array `list` of a file's top object as the parser
// meets them, without a tree of the whole file: the subdivisions' file is
// large, and all the survey takes of it is a few texts an item. A list
// written twice counts as the last.
class ListReader : public nlohmann::json_sax<Json> {
 public:
  ListReader(const char* list, std::function<void(const Item&)> take, std::function<void()> restart)
      : list_(list), take_(std::move(take)), restart_(std::move(restart)) {}
  bool found() const { return found_; }

  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr); }
  bool number_integer(number_integer_t) override { return value(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
  bool binary(binary_t&) override { return value(nullptr); }
  bool string(string_t& text) override { return value(&text); }
  bool key(string_t& key) override {
    key_ = key;
    return true;
  }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Depths: 1 inside the top object, 2 inside the list, 3 inside an item.
  bool in_top() const { return depth_ == 1 && top_is_object_; }
  bool in_list() const { return depth_ == 2 && in_list_; }
  bool in_item() const { return depth_ == 3 && in_list_ && in_item_; }

  // A value that is no object or array; `text` when it is a text.
  bool value(const std::string* text) {
    if (in_top() && key_ == list_) {
      found_ = false;  // the list is not an array
    } else if (in_item()) {
      note(text);
    }
    return true;
  }
  bool open(bool array) {
    if (depth_ == 0) {
      top_is_object_ = !array;
    } else if (in_top() && key_ == list_) {
      found_ = array;
      in_list_ = array;
      if (array) restart_();
    } else if (in_list()) {
      in_item_ = !array;
      item_ = Item();
    } else if (in_item()) {
      note(nullptr);
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    if (in_list() && in_item_) {
      take_(item_);
      in_item_ = false;
    } else if (in_top()) {
      in_list_ = false;
    }
    return true;
  }
  void note(const std::string* text) {
    if (key_ == "parent") item_.has_parent = true;
    if (text != nullptr) {
      item_.texts[key_] = *text;
    } else {
      item_.texts.erase(key_);
    }
  }

  const char* list_;
  std::function<void(const Item&)> take_;
  std::function<void()> restart_;
  int depth_ = 0;
  bool top_is_object_ = false;
  bool in_list_ = false;
  bool in_item_ = false;
  bool found_ = false;
  std::string key_;
  Item item_;
};

struct ReadFile {
  std::string text;
  int failure = 0;
};

ReadFile read_file(FileSystem& fs, const std::string& path) {
  ReadFile read;
  std::unique_ptr<File> file;
  read.failure = fs.open(path, OpenMode::kReadOnly, &file);
  if (read.failure == 0) read.failure = read_from_start(*file, &read.text);
  return read;
}

}  // namespace

std::span<const std::size_t> ReferenceData::named(std::string_view key) const {
  auto found = by_name_.find(key);
  if (found == by_name_.end()) return {};
  return found->second;
}

std::span<const std::size_t> ReferenceData::coded(std::string_view key) const {
  auto found = by_code_.find(key);
  if (found == by_code_.end()) return {};
  return found->second;
}

void ReferenceData::add(ReferenceEntry entry) {
  const std::size_t index = entries_.size();
  // An entry is listed once under each key, however many of its names share it.
  auto index_under = [index](std::vector<std::size_t>& list) {
    if (list.empty() || list.back() != index) list.push_back(index);
  };
  for (const std::string& name : entry.names) index_under(by_name_[search_key(name)]);
  for (const std::string& code : entry.codes) index_under(by_code_[spelling_key(code)]);
  entries_.push_back(std::move(entry));
}

ReferenceLoad load_reference_data(FileSystem& fs, const std::string& folder) {
  ReferenceLoad load;
  ReferenceData data;
  struct Part {
    const char* file;
    const char* list;
    bool countries;
  };
  for (const Part& part :
       {Part{kCountryFile, "3166-1", true}, Part{kSubdivisionFile, "3166-2", false}}) {
    const std::string path = joined(folder, part.file);
    ReadFile read = read_file(fs, path);
    load.file = path;
    if (read.failure != 0) {
      load.failure = read.failure;
      return load;
    }
    const bool countries = part.countries;
    std::vector<ReferenceEntry> entries;
    auto take = [&](const Item& item) {
      ReferenceEntry entry;
      if (countries) {
        entry.country = item.text("alpha_2");
        for (const char* key : {"common_name", "name", "official_name"}) {
          if (std::string text = item.text(key); !text.empty()) add_names(text, &entry);
        }
        for (const char* key : {"alpha_2", "alpha_3"}) {
          if (std::string code = item.text(key); !code.empty()) entry.codes.push_back(code);
        }
      } else {
        // A subdivision below another (an English county below England)
        // has no level of its own under the form.
        if (item.has_parent) return;
        const std::string code = item.text("code");
        const std::size_t dash = code.find('-');
        if (dash == std::string::npos) return;
        entry.country = code.substr(0, dash);
        entry.codes.push_back(code.substr(dash + 1));
        entry.rank = item.text("type") == "Country" ? ReferenceRank::kCountryWithin
                                                    : ReferenceRank::kSubdivision;
        add_names(item.text("name"), &entry);
      }
      if (!entry.names.empty()) entries.push_back(std::move(entry));
    };
    ListReader reader(part.list, take, [&] { entries.clear(); });
    if (!Json::sax_parse(read.text, &reader)) {
      load.fault = "not JSON text";
      return load;
    }
    if (!reader.found()) {
      load.fault = std::string("holds no list \"") + part.list + "\"";
      return load;
    }
    for (ReferenceEntry& entry : entries) data.add(std::move(entry));
  }
  load.data = std::move(data);
  load.file.clear();
  return load;
}

std::string reference_folder(const EnvironmentLookup& lookup, const std::string& program_folder) {
  const char* chosen = lookup("PLAXEL_ISO_CODES");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  if (!program_folder.empty()) return joined(program_folder, "iso-codes");
  return kSystemFolder;
}

}  // namespace plaxel
