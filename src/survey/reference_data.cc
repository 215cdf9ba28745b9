#include "survey/reference_data.h"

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

// The text of `key` in the object `item`, empty when it has none.
std::string text_of(const Json& item, const char* key) {
  auto found = item.find(key);
  if (found == item.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

// A name as a stored word would hold it: in code page 437, cut to 16
// characters; nothing when the code page lacks one of its characters.
std::optional<std::string> stored_form(std::string_view name) {
  std::optional<std::string> bytes = cp437_from_utf8(name);
  if (!bytes || bytes->empty()) return std::nullopt;
  if (bytes->size() > kStoredLength) bytes->resize(kStoredLength);
  while (!bytes->empty() && bytes->back() == ' ') bytes->pop_back();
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

// The array `list` of the file's top object, or null.
const Json* list_of(const Json& root, const char* list) {
  if (!root.is_object()) return nullptr;
  auto found = root.find(list);
  if (found == root.end() || !found->is_array()) return nullptr;
  return &*found;
}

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
    const Json root = Json::parse(read.text, nullptr, false);
    if (root.is_discarded()) {
      load.fault = "not JSON text";
      return load;
    }
    const bool countries = part.countries;
    const Json* list = list_of(root, part.list);
    if (list == nullptr) {
      load.fault = std::string("holds no list \"") + part.list + "\"";
      return load;
    }
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      ReferenceEntry entry;
      if (countries) {
        entry.country = text_of(item, "alpha_2");
        for (const char* key : {"common_name", "name", "official_name"}) {
          if (std::string text = text_of(item, key); !text.empty()) add_names(text, &entry);
        }
        for (const char* key : {"alpha_2", "alpha_3"}) {
          if (std::string code = text_of(item, key); !code.empty()) entry.codes.push_back(code);
        }
      } else {
        // A subdivision below another (an English county below England)
        // has no level of its own under the form.
        if (item.contains("parent")) continue;
        const std::string code = text_of(item, "code");
        const std::size_t dash = code.find('-');
        if (dash == std::string::npos) continue;
        entry.country = code.substr(0, dash);
        entry.codes.push_back(code.substr(dash + 1));
        entry.rank = text_of(item, "type") == "Country" ? ReferenceRank::kCountryWithin
                                                        : ReferenceRank::kSubdivision;
        add_names(text_of(item, "name"), &entry);
      }
      if (!entry.names.empty()) data.add(std::move(entry));
    }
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
