#include "survey/reference_data.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/failure.h"
#include "platform/native_file_system.h"
#include "survey/word_keys.h"
#include "testing/scoped_temp_dir.h"

namespace plaxel {
namespace {

// A few entries as iso-codes writes them, with what the loader must mind:
// a usual name beside the formal one, a name longer than a stored word, a
// character code page 437 lacks, other names in brackets, a subdivision
// below another, one that ISO calls a country; and what is no entry or no
// name of one (a name that is a number, names deeper in an entry, an entry
// that is no object).
constexpr char kCountries[] = R"({"3166-1": [
  {"alpha_2": "US", "alpha_3": "USA", "name": "United States",
   "official_name": "United States of America", "numeric": "840"},
  {"alpha_2": "BO", "alpha_3": "BOL", "common_name": "Bolivia",
   "name": "Bolivia, Plurinational State of"},
  {"alpha_2": "AX", "alpha_3": "ALA", "name": "Åland Islands"},
  {"alpha_2": "ZZ", "alpha_3": "ZZZ", "name": "Ǝǝ"},
  {"alpha_2": "TD", "alpha_3": "TCD", "name": 148, "common_name": "Chad",
   "other": {"name": "Nowhere", "list": [{"name": "Nowhere"}]}},
  "not an entry",
  ["an", {"alpha_2": "XX", "name": "Nowhere"}]
]})";
constexpr char kSubdivisions[] = R"({"3166-2": [
  {"code": "US-VA", "name": "Virginia", "type": "State"},
  {"code": "US-DC", "name": "District of Columbia", "type": "District"},
  {"code": "GB-ENG", "name": "England", "type": "Country"},
  {"code": "GB-WLS", "name": "Wales [Cymru GB-CYM]", "type": "Country"},
  {"code": "GB-BKM", "name": "Buckinghamshire", "parent": "GB-ENG", "type": "Two-tier county"},
  {"code": "DE-BW", "name": "Baden-Württemberg", "type": "Land"}
]})";

class ReferenceDataTest : public ::testing::Test {
 protected:
  void write(const std::string& countries, const std::string& subdivisions) {
    dir_.write(kCountryFile, countries);
    dir_.write(kSubdivisionFile, subdivisions);
  }
  ReferenceLoad load() { return load_reference_data(fs_, dir_.path()); }
  // The entry named `name`, which must be the only one.
  const ReferenceEntry& named(const ReferenceData& data, const std::string& name) {
    const auto found = data.named(search_key(name));
    EXPECT_EQ(found.size(), 1u) << name;
    static const ReferenceEntry none;
    return found.empty() ? none : data.entry(found.front());
  }
  NativeFileSystem fs_;
  ScopedTempDir dir_;
};

TEST_F(ReferenceDataTest, NamesAsStoredWordsHoldThemAndCodes) {
  write(kCountries, kSubdivisions);
  ReferenceLoad loaded = load();
  ASSERT_TRUE(loaded.data) << loaded.file << ": " << loaded.failure << " " << loaded.fault;
  const ReferenceData& data = *loaded.data;
  // US, BO, AX, TD; VA, DC, ENG, WLS, BW: the county below England and the
  // country no name of which the code page holds are left out.
  EXPECT_EQ(data.size(), 9u);
  EXPECT_EQ(named(data, "Chad").names, std::vector<std::string>{"Chad"});
  EXPECT_TRUE(data.named(search_key("Nowhere")).empty());

  const ReferenceEntry& us = named(data, "united states");  // compared as the name file compares
  EXPECT_EQ(us.rank, ReferenceRank::kCountry);
  EXPECT_EQ(us.codes, (std::vector<std::string>{"US", "USA"}));
  EXPECT_EQ(&named(data, "United States of"), &us);  // cut to 16 characters
  ASSERT_EQ(data.coded(spelling_key("U.S.A.")).size(), 1u);
  EXPECT_EQ(&data.entry(data.coded("USA").front()), &us);

  EXPECT_EQ(named(data, "Bolivia").names.front(), "Bolivia");  // the usual name first
  EXPECT_EQ(named(data,
                  "\x8F"
                  "land Islands")
                .country,
            "AX");  // Å in code page 437
  const ReferenceEntry& virginia = named(data, "Virginia");
  EXPECT_EQ(virginia.rank, ReferenceRank::kSubdivision);
  EXPECT_EQ(virginia.country, "US");
  EXPECT_EQ(virginia.codes, std::vector<std::string>{"VA"});
  EXPECT_EQ(named(data, "District of Colu").codes, std::vector<std::string>{"DC"});
  EXPECT_EQ(named(data, "England").rank, ReferenceRank::kCountryWithin);
  EXPECT_EQ(&named(data, "Cymru"), &named(data, "Wales"));
  EXPECT_TRUE(data.named(search_key("Buckinghamshire")).empty());
  EXPECT_EQ(named(data, "Baden-W\x81rttember").country, "DE");
}

TEST_F(ReferenceDataTest, FilesThatCannotServeGiveNoDataAndSayWhy) {
  struct Case {
    const char* countries;  // nullptr: no file
    const char* subdivisions;
    const char* file;
    int failure;
    const char* fault;
  };
  const Case cases[] = {
      {nullptr, kSubdivisions, kCountryFile, code::kFileNotFound, ""},
      {kCountries, nullptr, kSubdivisionFile, code::kFileNotFound, ""},
      {"{\"3166-1\": [", kSubdivisions, kCountryFile, 0, "not JSON text"},
      {"[]", kSubdivisions, kCountryFile, 0, "holds no list \"3166-1\""},
      {kCountries, "{\"3166-2\": {}}", kSubdivisionFile, 0, "holds no list \"3166-2\""},
      {kCountries, "{\"x\": {\"3166-2\": []}}", kSubdivisionFile, 0, "holds no list \"3166-2\""},
      {kCountries, "{\"3166-2\": []} []", kSubdivisionFile, 0, "not JSON text"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    if (c.countries) dir.write(kCountryFile, c.countries);
    if (c.subdivisions) dir.write(kSubdivisionFile, c.subdivisions);
    const ReferenceLoad load = load_reference_data(fs_, dir.path());
    EXPECT_FALSE(load.data) << c.file;
    // Joined as the folder is written: C:\TEMP\x takes a backslash.
    const bool dos = dir.path().find('/') == std::string::npos;
    EXPECT_EQ(load.file, dir.path() + (dos ? "\\" : "/") + c.file);
    EXPECT_EQ(load.failure, c.failure) << c.file;
    EXPECT_EQ(load.fault, c.fault) << c.file;
  }
  const ReferenceLoad nowhere = load_reference_data(fs_, dir_.file("nowhere"));
  EXPECT_FALSE(nowhere.data);
  EXPECT_EQ(nowhere.failure, code::kPathNotFound);
}

TEST(ReferenceFolderTest, TheVariableThenBesideTheProgramThenDebians) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string program_folder;
    std::string folder;
  };
  const Case cases[] = {
      {{{"PLAXEL_ISO_CODES", "/opt/iso"}}, "C:\\plaxel", "/opt/iso"},
      {{{"PLAXEL_ISO_CODES", ""}}, "", "/usr/share/iso-codes/json"},
      {{}, "C:\\Program Files\\plaxel", "C:\\Program Files\\plaxel\\iso-codes"},
      {{}, "/opt/plaxel/", "/opt/plaxel/iso-codes"},
      {{}, "", "/usr/share/iso-codes/json"},
  };
  for (const Case& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(reference_folder(lookup, c.program_folder), c.folder);
  }
}

}  // namespace
}  // namespace plaxel
