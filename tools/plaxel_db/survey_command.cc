/*
 * Carries the survey command from its words to its output. parse_survey_request fills the request,
 * check_survey_plan tries the plan's path before the database is read, and write_survey does the
 * rest: it loads the reference data, builds a model of the places from the snapshot, runs the
 * survey, and writes first the plan, if one is asked for, and then the report. Both texts take the
 * wording of a finding from describe and its repair lines from plan_line, and both number findings
 * by their position in the result, so [7] means the same finding in either.
 */
#include "tools/plaxel_db/survey_command.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>

#include "database/database_check.h"
#include "database/database_diff.h"
#include "database/place_listing.h"
#include "database/record_layout.h"
#include "flow/request_line.h"
#include "platform/cp437.h"
#include "platform/environment.h"
#include "platform/program_folder.h"
#include "survey/survey.h"
#include "tools/plaxel_db/database_tool.h"

namespace plaxel {

namespace {

constexpr char kProgram[] = "plaxel-db";
// The report shows this many questions of a class, and lines of a
// question, in full: the plan holds them all.
constexpr long kQuestionsShown = 100;
constexpr std::size_t kLinesShown = 5;

// Converts from code page 437, in which the words are stored, to UTF-8. A quote inside the word is
// not escaped, so this form is for sentences; the lines that apply reads are made by plan_line.
std::string shown(std::string_view stored) { return "\"" + cp437_to_utf8(stored) + "\""; }

std::string places(long n) { return counted(n, "place"); }

// ---- The reference data's line -----------------------------------------

struct Reference {
  std::optional<ReferenceData> data;
  std::string line;  // the report's first line
};

// Going without reference data is not an error: the survey then runs with no data, and the
// returned line, which heads the report and stands among the plan's opening comments, tells why.
Reference load_reference(FileSystem& fs, const SurveyRequest& request,
                         const SurveySettings& settings) {
  Reference reference;
  const std::string none = "Reference data: none (";
  const std::string alone = "); the findings rest on the database's own evidence alone";
  if (request.no_reference) {
    reference.line = none + "--no-reference" + alone;
    return reference;
  }
  ReferenceLoad load = load_reference_data(fs, settings.reference_folder);
  if (!load.data) {
    // A nonzero failure is a code that failure_text puts into words; with a failure of 0 and no
    // data, the reason is already text, in fault.
    const std::string why = load.failure != 0 ? failure_text(load.failure) : load.fault;
    reference.line = none + load.file + ": " + why + alone;
    return reference;
  }
  reference.data = std::move(load.data);
  reference.line = "Reference data: ISO 3166 codes from " + settings.reference_folder;
  return reference;
}

// ---- Words for findings -------------------------------------------------

const char* class_title(FindingClass cls) {
  // With no default here, a compiler that warns of unhandled enumerators points at this switch
  // when a class is added. The return below the switch serves kNotice and keeps the function from
  // ending without a value.
  switch (cls) {
    case FindingClass::kWordLevel:
      return "Words out of their level";
    case FindingClass::kSpelling:
      return "One name, several spellings, at one level";
    case FindingClass::kMissingCounty:
      return "Missing counties";
    case FindingClass::kNotice:
      break;
  }
  return "Other findings";
}

const char* class_name(FindingClass cls) {
  switch (cls) {
    case FindingClass::kWordLevel:
      return "word out of its level";
    case FindingClass::kSpelling:
      return "several spellings";
    case FindingClass::kMissingCounty:
      return "missing county";
    case FindingClass::kNotice:
      break;
  }
  return "notice";
}

// The array is read from index 1 so that the index is the level itself. Counts of 0, 3, 0 and 12
// give "levels 1 to 4 hold it in 0, 3, 0, 12".
std::string level_counts(const Finding& f) {
  std::string text = "levels 1 to 4 hold it in";
  for (int level = 1; level <= 4; ++level)
    text += (level == 1 ? " " : ", ") + std::to_string(f.at_levels[level]);
  return text;
}

// What the reference data says a name is, as "a country (US)".
std::string reference_says(const ReferenceEntry& entry) {
  // The entry must have at least one name and one code, as front() of an empty list is undefined;
  // the first of each is the one shown. A subdivision of US with the code MA ends in "(US-MA)".
  const std::string name = shown(entry.names.front());
  switch (entry.rank) {
    case ReferenceRank::kCountry:
      return "a country, " + name + " (" + entry.codes.front() + ")";
    case ReferenceRank::kSubdivision:
      return "a state or province of " + entry.country + ", " + name + " (" + entry.country + "-" +
             entry.codes.front() + ")";
    case ReferenceRank::kCountryWithin:
      break;
  }
  return "a country within " + entry.country + ", " + name + " (" + entry.country + "-" +
         entry.codes.front() + ")";
}

// Gives one reason, the first that applies: the reference data, then the name being a county's,
// then the count of places alone. The order matters, since a finding with a reference entry may
// also point to the county level, and the entry is the reason to name.
std::string why_its_level(const Finding& f, const PlaceForm& form) {
  const std::string level =
      "level " + std::to_string(f.to_level) + " (" + level_name(form, f.to_level) + ")";
  const std::string held = std::to_string(f.at_levels[f.to_level]) + " places hold it there";
  if (f.reference)
    return "the reference data gives it as " + reference_says(*f.reference) + ", which is " +
           level + ", and " + held;
  // For findings that are not moves the county name is the whole reason; for a move the next line
  // adds how many places already hold the word at that level.
  if (f.to_level == form.county && f.to_level != 0 && f.kind != FindingKind::kMove)
    return "its name is a county's, which is " + level;
  if (f.to_level == form.county) return "its name is a county's, " + level + ", and " + held;
  return held + ", at least 3 times as many as at any other level";
}

// These are clauses to be set into a sentence that describe_level, describe_level_group or
// describe_county has begun, so they start in lower case and have no full stop. kNone gives the
// empty text.
std::string doubt_text(Doubt doubt) {
  switch (doubt) {
    case Doubt::kFewPlaces:
      return "but only 1 place shows it";
    case Doubt::kSameName:
      return "but the county bears the name of the city or of the state";
    case Doubt::kCityIsCounty:
      return "but the city's word is itself a county of that state";
    case Doubt::kCityOfSeveral:
      return "but the city's word stands with several counties in one state elsewhere";
    case Doubt::kReferenceBothWays:
      return "the reference data gives it both as a country and as a state";
    case Doubt::kCountryWithin:
      return "the reference data gives it as a country within a country, written at either level";
    case Doubt::kNotClear:
      return "no level clearly holds most of the places";
    case Doubt::kNone:
      break;
  }
  return {};
}

const char* link_text(SpellingLink link) {
  switch (link) {
    case SpellingLink::kLetters:
      return "equal once blanks and punctuation are set aside";
    case SpellingLink::kCountyWord:
      return "a county written with and without its word for county";
    case SpellingLink::kCode:
      return "a code and the name the reference data gives it for";
    case SpellingLink::kOneLetter:
      break;
  }
  return "one letter apart";
}

// Lists at most `most` words, starting at index `first`, so that a caller can leave out a word it
// has already named. Of 12 words with first 1 and most 8, it writes those at 1 to 8 and then "and
// 3 more".
std::string word_list(const std::vector<WordCount>& words, std::size_t first, std::size_t most) {
  std::string text;
  for (std::size_t i = first; i < words.size() && i < first + most; ++i) {
    if (i > first) text += ", ";
    text += shown(words[i].word) + " (" + std::to_string(words[i].places) + ")";
  }
  // This test also keeps the unsigned subtraction below from wrapping round when the list is
  // short.
  if (words.size() > first + most)
    text += " and " + std::to_string(words.size() - first - most) + " more";
  return text;
}

// What the words of a grouped finding are by their names.
std::string names_put_them(const Finding& f) {
  if (!f.reference) return "their names are counties'";
  switch (f.reference->rank) {
    case ReferenceRank::kCountry:
      return "the reference data gives them as countries";
    case ReferenceRank::kSubdivision:
      return "the reference data gives them as states or provinces";
    case ReferenceRank::kCountryWithin:
      break;
  }
  return "the reference data gives them as countries within countries";
}

std::string subdivisions(const std::vector<ReferenceEntry>& entries) {
  std::string text;
  // A code may belong to subdivisions of many countries, so the list is cut: of 6 entries, 4 are
  // written, followed by "and 2 more".
  constexpr std::size_t kMost = 4;
  for (std::size_t i = 0; i < entries.size() && i < kMost; ++i) {
    text += (i > 0 ? ", " : "") + shown(entries[i].names.front()) + " (" + entries[i].country +
            "-" + entries[i].codes.front() + ")";
  }
  if (entries.size() > kMost) text += " and " + std::to_string(entries.size() - kMost) + " more";
  return text;
}

// A question of the first class about several words at once.
std::string describe_level_group(const Finding& f, const PlaceForm& form) {
  // The counts by level that describe_level adds are left out here. A kind without a case of its
  // own, kMove among them, gets only the count of places and the words, of which at most 12 are
  // listed.
  const std::string from = "level " + std::to_string(f.level);
  const std::string to = "level " + std::to_string(f.to_level);
  const std::string empty = " with " + to + " empty";
  const std::string list = ": " + word_list(f.words, 0, 12);
  const std::string held = places(f.places) + " hold one of these words at " + from;
  const std::string level_of = "their level is " + std::to_string(f.to_level);
  switch (f.kind) {
    case FindingKind::kLevelTaken:
      return held + ", where level " + std::to_string(f.to_level) +
             ", their level, holds another word: told, not moved" + list;
    case FindingKind::kLevelsDisagree:
      return held + "," + empty + ": " + names_put_them(f) + " (" + to + ", " +
             level_name(form, f.to_level) + "), but the places hold them mostly elsewhere" + list;
    case FindingKind::kLevelUnclear:
      return held + "," + empty + ": most of their places hold them at " + to + ", but " +
             doubt_text(f.doubt) + list;
    case FindingKind::kStateCode:
      return places(f.places) + " hold one of these codes at " + from +
             ": the reference data gives them for states or provinces, whose level is " +
             std::to_string(f.to_level) + list;
    case FindingKind::kNamesake:
      return held + "," + empty + ": " + level_of + ", but they are also " +
             level_name(form, f.level) + " names here, so which is meant cannot be told" + list;
    case FindingKind::kOrderWouldChange:
      return held + "," + empty + ": " + level_of +
             ", but a word stands between the two levels in some of the places" + list;
    default:
      break;
  }
  return held + list;
}

// The finding must hold at least one word, as front() is taken below; with two or more, the
// wording for groups is used instead.
std::string describe_level(const Finding& f, const PlaceForm& form) {
  if (f.words.size() > 1) return describe_level_group(f, form);
  const std::string from = "level " + std::to_string(f.level);
  const std::string to = "level " + std::to_string(f.to_level);
  const std::string empty = " with " + to + " empty";
  const std::string word = shown(f.words.front().word);
  const std::string where = word + " at " + from + " in " + places(f.places);
  // at_levels is indexed by level, so these counts can be set beside the from and to levels in the
  // sentence. They let the reader weigh the evidence for every kind handled below.
  const std::string counts = " (" + level_counts(f) + ")";
  switch (f.kind) {
    case FindingKind::kMove:
      return where + empty + ": its level is " + std::to_string(f.to_level) + ": " +
             why_its_level(f, form) + counts;
    case FindingKind::kLevelTaken:
      return where + " where " + to + ", its level, holds another word: told, not moved" + counts;
    case FindingKind::kNamesake:
      return where + empty + ": its level is " + std::to_string(f.to_level) +
             ", but it is also a " + level_name(form, f.level) +
             " of its own here (places hold it at " + from + " with " + to +
             " taken), so which is meant cannot be told" + counts;
    case FindingKind::kOrderWouldChange:
      return where + empty + ": its level is " + std::to_string(f.to_level) +
             ", but a word stands between the two levels in some of them, and the move would put "
             "it on the other side" +
             counts;
    case FindingKind::kLevelsDisagree:
      return where + empty + ": " + why_its_level(f, form) +
             ", but the places hold it mostly at another level" + counts;
    case FindingKind::kLevelUnclear:
      return where + empty + ", while most of its places hold it at " + to + ": " +
             doubt_text(f.doubt) + counts;
    case FindingKind::kStateCode:
      return where + ": the reference data gives it as the code of a state or province (" +
             subdivisions(f.candidates) + "), whose level is " + std::to_string(f.to_level) +
             counts;
    default:
      break;
  }
  return where;
}

std::string describe_spelling(const Finding& f) {
  const std::string level = " at level " + std::to_string(f.level);
  switch (f.kind) {
    case FindingKind::kRename:
    case FindingKind::kOtherContext: {
      // words[0] is the main spelling and words[1] the one that differs from it, so both kinds
      // need two words. The differing one is named first, as it is the one in question.
      std::string text = shown(f.words[1].word) + " (" + places(f.words[1].places) + ") and " +
                         shown(f.words[0].word) + " (" + places(f.words[0].places) + ")" + level +
                         " are one name: " + link_text(f.link);
      if (f.link == SpellingLink::kCode && f.reference)
        text += " (" + reference_says(*f.reference) + ")";
      if (f.kind == FindingKind::kOtherContext)
        return text + "; but the places of " + shown(f.words[1].word) +
               " stand below other words than those of " + shown(f.words[0].word) + " do";
      // For a code the sentence must not say that the main spelling is the one used most: the name
      // is chosen because it is written out.
      const bool written_out = f.link == SpellingLink::kCode;
      return text + "; the main spelling is " + shown(f.words[0].word) +
             (written_out ? ", the name written out" : ", the one the places use most");
    }
    case FindingKind::kMainUnclear:
      return word_list(f.words, 0, 8) + level +
             " are one name, but no spelling is clearly the main one (it needs at least 3 "
             "places and twice as many as any other)";
    case FindingKind::kOneLetterApart:
      return shown(f.words[1].word) + " (" + places(f.words[1].places) +
             ") is one letter apart from " + shown(f.words[0].word) + " (" +
             places(f.words[0].places) + ")" + level +
             ", below the same words: a slip of the pen, or two places?";
    case FindingKind::kCodeOfSeveral:
      // Here words[0] is the code and the names it may stand for follow it, so the list starts at
      // index 1.
      return shown(f.words[0].word) + " (" + places(f.words[0].places) + ")" + level +
             " is a code that the reference data gives for several names the level holds: " +
             word_list(f.words, 1, 8);
    default:
      break;
  }
  return {};
}

std::string describe_county(const Finding& f) {
  // f.level is the county's level, with the city one below it and the state one above. For a
  // county at level 2, the city is shown at level 1 and the state at level 3.
  const std::string pair = shown(f.city) + " (level " + std::to_string(f.level - 1) + ") and " +
                           shown(f.state) + " (level " + std::to_string(f.level + 1) + ")";
  const std::string without = " stand without a county in " + places(f.places);
  if (f.kind == FindingKind::kSeveralCounties)
    return pair + without + ", and with several counties: " + word_list(f.words, 0, 8);
  // A finding of one county must still carry that county as its first word, with the number of
  // places that show city, county and state together.
  std::string text = pair + without + ", and with " + shown(f.words.front().word) + " in " +
                     places(f.words.front().places);
  if (f.kind == FindingKind::kCountyUncertain) text += ", " + doubt_text(f.doubt);
  return text;
}

std::string describe_notice(const Finding& f, const std::string& directory) {
  switch (f.kind) {
    case FindingKind::kUnusedWords:
      // For this kind, and for kBlankLedWords below, f.places holds a number of words and not of
      // places, which is why it is counted as "word".
      return counted(f.places, "word") + " of NAME2.DAT " + (f.places == 1 ? "is" : "are") +
             " held by no place: " + word_list(f.words, 0, 10);
    case FindingKind::kLevelsWithoutWord:
      return places(f.places) + " hold a name number that names no word; plaxel-db check " +
             directory + " names them";
    case FindingKind::kTreeDamaged:
      return "NAME2.DAT's word tree is damaged (plaxel-db check " + directory +
             " says where), so its search may not find a word by its text: no repair is "
             "proposed, every finding is a question";
    case FindingKind::kBlankLedWords:
      return counted(f.places, "word") +
             " of NAME2.DAT begin with a blank, which the "
             "lookup of a word to move passes over: no move is proposed (" +
             word_list(f.words, 0, 5) + ")";
    default:
      break;
  }
  return {};
}

// The one way from a finding to its sentence, used for the plan and the report alike, so a change
// of wording below reaches both. The directory is needed only by notices, which name a command to
// run on it.
std::string describe(const Finding& f, const PlaceForm& form, const std::string& directory) {
  switch (f.cls) {
    case FindingClass::kWordLevel:
      return describe_level(f, form);
    case FindingClass::kSpelling:
      return describe_spelling(f);
    case FindingClass::kMissingCounty:
      return describe_county(f);
    case FindingClass::kNotice:
      break;
  }
  return describe_notice(f, directory);
}

// ---- Places -------------------------------------------------------------

// The levels `place` had when it was read, from the files' copy.
PlaceLevels levels_read(const DatabaseSnapshot& db, const SurveyPlace& place) {
  // Undoes what survey_model did: number is the record less one, so number 7 is read from record
  // 8, and event is the index of the slot in kPlaceSlots. The levels are fetched from the snapshot
  // because the model passed along with the findings is the planned one, whose levels need not be
  // those that were read.
  return place_levels(db, kPlaceSlots[static_cast<std::size_t>(place.event)],
                      static_cast<long>(place.number) + 1);
}

// A place as `places` writes it: kind, RIN or MRIN, event, the four levels,
// as they were read.
std::string place_row(const DatabaseSnapshot& db, const SurveyPlace& place) {
  // The fields are parted by tabs, so a word that contains blanks or commas still stands as one
  // field. The marriage flag decides which numbering the number belongs to, so the letter has to
  // come with it.
  std::string row = std::string(place.marriage ? "M" : "I") + "\t" + std::to_string(place.number) +
                    "\t" + event_tag(place.event);
  for (unsigned n : levels_read(db, place)) row += "\t" + level_word(db, n);
  return row;
}

// The same joined as diff joins it, for a comment of the plan.
std::string place_text(const DatabaseSnapshot& db, const SurveyPlace& place) {
  return std::string(place.marriage ? "M " : "I ") + std::to_string(place.number) + " " +
         event_tag(place.event) + "  " + joined_place(place_words(db, levels_read(db, place)));
}

// ---- The plan ------------------------------------------------------------

std::string command_line(const SurveyRequest& request) {
  // Uses the words as they were given, kept by parse_survey_request, and quotes each, so that a
  // folder name with a blank in it can be copied from the plan into a shell.
  std::string line = "plaxel-db survey";
  for (const std::string& word : request.words) line += " " + quoted_word(word);
  return line;
}

// Comment lines of `text`, each at most about 76 characters, after `lead`
// (the first) and `more` (the rest).
void comment(std::ostream& out, const std::string& text, const std::string& lead,
             const std::string& more) {
  // The width includes the lead and counts bytes: a letter that takes two bytes in UTF-8 counts as
  // two, so such lines break a little early.
  constexpr std::size_t kWidth = 78;
  std::string line = lead;
  bool first = true;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view word(text.data() + start, end - start);
    // Steps over the blank. After the last word, start is one past the size of the text, which
    // ends the loop.
    start = end + 1;
    // Blanks in a row give empty words, which are dropped, so a stored name with two blanks shows
    // only one here. The repair lines do not pass through this function and keep their blanks.
    if (word.empty()) continue;
    // `first` is true while the line holds only its lead. A word too long for the width is then
    // written all the same, so no line is left with a lead alone. With 70 bytes in the line, a
    // word of 7 still fits (70 + 1 + 7 = 78) and one of 8 starts a new line.
    if (!first && line.size() + 1 + word.size() > kWidth) {
      out << line << '\n';
      line = more;
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
  }
  // Writes the line still being filled; for an empty text this is the lead by itself.
  out << line << '\n';
}

std::string plan_text(const SurveyResult& result, const SurveyModel& model,
                      const DatabaseSnapshot& db, const SurveyRequest& request,
                      const SurveySettings& settings, const std::string& reference_line) {
  std::ostringstream out;
  out << "# Repairs proposed by plaxel-db survey, to run with plaxel-db apply.\n"
      << "# Database: " << request.directory << '\n'
      << "# Written: " << settings.now << '\n'
      << "# Command: " << command_line(request) << '\n'
      << "# " << reference_line << '\n'
      << "# Each line is a proposal; the questions at the end are comments only: to take\n"
      << "# one up, remove the \"# \" before its line. Preview the whole with\n"
      << "#   plaxel-db apply " << quoted_word(request.directory) << ' '
      << quoted_word(request.plan) << " --dry-run\n";
  // Counts every finding, proposal or question, from 1. write_report counts in the same way, and
  // the two must stay in step for the numbers in the report to lead to the right entry here.
  std::size_t number = 0;
  for (const Finding& f : result.findings) {
    ++number;
    out << "\n";
    const std::string head = "# [" + std::to_string(number) + "] " +
                             (f.proposal ? "" : "question, ") + class_name(f.cls) + ": ";
    comment(out, describe(f, request.form, request.directory), head, "#     ");
    // An example place; the report shows up to three.
    if (!f.examples.empty())
      out << "#     e.g. " << place_text(db, model.places[f.examples.front()]) << '\n';
    // A proposal's lines are written bare, ready to run. A question's lines get "# " before them,
    // which makes each a comment until the user removes it, as the opening lines of the plan
    // explain.
    for (const RepairLine& line : f.lines)
      out << (f.proposal ? "" : "# ") << plan_line(line) << '\n';
  }
  return out.str();
}

int write_plan(FileSystem& fs, const std::string& path, const std::string& text,
               std::ostream& err) {
  std::unique_ptr<File> file;
  int result = fs.open(path, OpenMode::kReadWrite, &file);
  // Truncating first matters when the file exists already: without it, a new plan shorter than the
  // old one would be followed by the old one's last lines, which apply could then run. Each step
  // is tried only if the one before it gave 0, so the message names the first failure.
  if (result == 0) result = file->truncate(0);
  // Not forced onto the disk: a plan lost with the power is made again.
  if (result == 0) result = file->write_at(0, text.data(), text.size());
  if (result == 0) return kToolOk;
  err << kProgram << ": " << path << ": the plan cannot be written (" << failure_text(result)
      << ")\n";
  return kToolError;
}

// ---- The report -----------------------------------------------------------

void write_report(std::ostream& out, const SurveyResult& result, const SurveyModel& model,
                  const DatabaseSnapshot& db, const SurveyRequest& request,
                  const std::string& reference_line) {
  long individual = 0, marriage = 0;
  // The conditional picks one of the two counters itself, not a copy of it, and the ++ after the
  // parentheses raises the one picked.
  for (const SurveyPlace& place : model.places) (place.marriage ? marriage : individual)++;
  out << reference_line << '\n'
      << "Survey of " << request.directory << ": " << places(individual + marriage) << " ("
      << individual << " of individuals, " << marriage << " of marriages), "
      << counted(model.word_count(), "word") << "; levels " << level_name(request.form, 1) << ", "
      << level_name(request.form, 2) << ", " << level_name(request.form, 3) << ", "
      << level_name(request.form, 4) << '\n';
  long proposals = 0, questions = 0;
  // The classes are written in this order, and the value of the enumerator is printed as the
  // number of the heading. Renumbering the enum would therefore change the report.
  for (FindingClass cls : {FindingClass::kWordLevel, FindingClass::kSpelling,
                           FindingClass::kMissingCounty, FindingClass::kNotice}) {
    long in_class = 0, proposed = 0;
    // A pass of its own for the counts, because the heading that shows them comes before the
    // findings.
    for (const Finding& f : result.findings) {
      if (f.cls != cls) continue;
      ++in_class;
      if (f.proposal) ++proposed;
    }
    out << '\n'
        << static_cast<int>(cls) << ". " << class_title(cls) << ": " << counted(in_class, "finding")
        << " (" << counted(proposed, "proposal") << ", " << counted(in_class - proposed, "question")
        << ")\n";
    proposals += proposed;
    questions += in_class - proposed;
    // Starts again for each class and is raised before findings of other classes are skipped, so
    // it is the position in the whole result and not within the class. If the third finding is the
    // first of its class, it is still [3].
    std::size_t number = 0;
    long asked = 0;
    for (const Finding& f : result.findings) {
      ++number;
      if (f.cls != cls) continue;
      // Proposals never reach the ++, so they are all shown and do not use up the limit. Questions
      // past the limit are skipped but still counted: with 130, the first 100 are written and the
      // line after the loop tells of 30 more.
      if (!f.proposal && ++asked > kQuestionsShown) continue;
      out << "  [" << number << "] " << (f.proposal ? "proposal" : "question") << ": "
          << describe(f, request.form, request.directory) << '\n';
      std::size_t shown_lines = 0;
      for (const RepairLine& line : f.lines) {
        // With 8 lines, 5 are written and the sixth turn writes "and 3 more lines like these" and
        // stops. The examples below are still written.
        if (++shown_lines > kLinesShown) {
          out << "      and " << f.lines.size() - kLinesShown << " more lines like these\n";
          break;
        }
        out << "      " << (f.proposal ? "" : "would be: ") << plan_line(line) << '\n';
      }
      for (std::size_t p : f.examples) out << "      " << place_row(db, model.places[p]) << '\n';
    }
    if (asked > kQuestionsShown)
      out << "  and " << counted(asked - kQuestionsShown, "question")
          << " more, in the plan (--plan FILE) with all the others\n";
  }
  out << "\nPlan: " << counted(proposals, "line") << " and " << counted(questions, "question");
  // An empty plan can only mean that none was asked for, since parse_survey_request refuses an
  // empty file name.
  if (request.plan.empty()) {
    out << "; no plan file written (give --plan FILE to write one)\n";
  } else {
    out << ", written to " << request.plan << "; preview it with plaxel-db apply "
        << quoted_word(request.directory) << ' ' << quoted_word(request.plan) << " --dry-run\n";
  }
}

}  // namespace

SurveySettings survey_settings_from_environment() {
  SurveySettings settings;
  settings.reference_folder = reference_folder(native_environment(), program_folder());
  const std::time_t now = std::time(nullptr);
  char text[32];
  // gmtime gives the time in UTC, so the letters UTC in the format are true in any time zone. The
  // text takes 20 characters and its closing null, which fits the 32.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  settings.now = text;
  return settings;
}

// Returns the empty text when the words make a request, or else the first mistake met, in which
// case *request is only partly filled. It is reset at the start, so `words` must not be a view of
// request->words.
std::string parse_survey_request(std::span<const std::string> words, SurveyRequest* request) {
  *request = SurveyRequest{};
  request->words.assign(words.begin(), words.end());
  bool options_end = false, form_given = false;
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Words shorter than two characters, such as "-" or an empty one, are operands, and so is
    // everything after "--". That is how a directory whose name begins with a dash can be given.
    if (options_end || word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (word == "--no-reference") {
      if (request->no_reference) return "--no-reference is given twice";
      request->no_reference = true;
    } else if (word == "--plan" || word == "--form") {
      if (i + 1 == words.size()) return word + " needs a value";
      // The next word is taken as the value whatever it looks like, and ++i keeps the loop from
      // reading it again: in "--plan --form", the plan is a file called --form.
      const std::string& value = words[++i];
      if (word == "--plan") {
        // The file name can serve as its own sign of having been given only because the next line
        // refuses an empty one.
        if (!request->plan.empty()) return "--plan is given twice";
        if (value.empty()) return "--plan needs a file name";
        request->plan = value;
      } else {
        // The form needs a flag, since request->form has a value before any option is read and so
        // cannot show whether one was given.
        if (form_given) return "--form is given twice";
        form_given = true;
        if (std::string mistake = parse_place_form(value, &request->form); !mistake.empty())
          return mistake;
      }
    } else {
      return "unknown option " + word + " for survey";
    }
  }
  if (operands.size() != 1) return "survey takes one directory";
  request->directory = operands.front();
  return {};
}

// Has to be called before the database is read: the message says that nothing has been read, and
// the point is to learn of a bad path before the long work. Without --plan there is nothing to
// check. write_plan still reports its own failure, as the path may have changed by then.
int check_survey_plan(FileSystem& fs, const SurveyRequest& request, std::ostream& err) {
  if (request.plan.empty()) return kToolOk;
  if (int result = fs.check_writable(request.plan)) {
    err << kProgram << ": " << request.plan << ": the plan cannot be written ("
        << failure_text(result) << "); nothing has been read\n";
    return kToolError;
  }
  return kToolOk;
}

SurveyModel survey_model(const DatabaseSnapshot& db) {
  SurveyModel model;
  // The first record holds no word, so word n is in record n + 1 and there is one word fewer than
  // records; a file of one record or none gives 0.
  const long words = db.names.record_count() > 1 ? db.names.record_count() - 1 : 0;
  model.words.reserve(static_cast<std::size_t>(words) + 1);
  for (long n = 1; n <= words; ++n) model.words.push_back(db.stored_text(n + 1));
  // In the order of collect_places: individuals, their four events in
  // record order, then marriages; read from the bytes of whole records.
  for (const char kind : {'I', 'M'}) {
    const RecordSnapshot& records = kind == 'M' ? db.marriages : db.individuals;
    const std::span<const std::uint8_t> bytes = records.bytes();
    const auto length = static_cast<std::size_t>(records.record_length());
    // Room for the most places there can be, four slots for an individual and one for a marriage:
    // 100 records of individuals, the first of which holds no person, give 99 * 4 = 396. Empty
    // slots are skipped below, so fewer may be used.
    model.places.reserve(model.places.size() +
                         static_cast<std::size_t>(std::max(0L, records.record_count() - 1)) *
                             (kind == 'M' ? 1 : 4));
    for (long record = 2; record <= records.record_count(); ++record) {
      // Records are counted from 1, so record 2 begins one record length into the bytes. The
      // file's bytes must cover every record counted, or subspan would reach past their end.
      const std::span<const std::uint8_t> data =
          bytes.subspan(static_cast<std::size_t>(record - 1) * length, length);
      for (const PlaceSlot& slot : kPlaceSlots) {
        if (slot.kind != kind) continue;
        SurveyPlace place;
        for (int level = 1; level <= kPlaceLevels; ++level)
          place.at(level) =
              load_uint16(data, static_cast<std::size_t>(level_position(slot.position, level) - 1));
        // Slots with no word at any level are not places and are left out, so they do not count in
        // the report's totals either.
        if (place.levels == SurveyLevels{}) continue;
        place.marriage = kind == 'M';
        place.number = static_cast<std::uint32_t>(record - 1);
        // The event is the slot's index in the table, so PlaceEvent and kPlaceSlots must keep the
        // same order. The loop has to take the slot by reference, since the address of a copy
        // would give no index.
        place.event = static_cast<PlaceEvent>(&slot - kPlaceSlots);
        model.places.push_back(place);
      }
    }
  }
  // check_name_tree returns the faults it finds, so an empty result means that the tree is sound.
  model.name_tree_sound = check_name_tree(db).empty();
  return model;
}

std::string plan_line(const RepairLine& line) {
  // As history writes a request: one way of quoting, and of guarding a
  // word that starts with a dash, for every line that apply reads.
  if (line.kind == RepairLine::Kind::kCounty) {
    // The policy is set here for every county line and does not come from the finding. The level
    // comes from the line, since the place form decides where counties stand.
    CountyRequest county;
    county.city_word = line.city;
    county.county_word = line.county;
    county.state_word = line.state;
    county.county_level = line.county_level;
    county.policy = OverwritePolicy::kBypass;
    return county_request_line(county);
  }
  // Any kind but kCounty is written as a move. One line may carry several pairs, each with the
  // word to look for and the word to put in its place.
  std::vector<MovePair> pairs(line.pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    pairs[i].from_word = line.pairs[i].first;
    pairs[i].to_word = line.pairs[i].second;
  }
  // The members are filled by position, so the four flags of the line must be in the order in
  // which EventExclusions declares them.
  const EventExclusions exclusions{line.excluded[0], line.excluded[1], line.excluded[2],
                                   line.excluded[3]};
  return move_request_line(line.from_level, line.to_level, pairs, exclusions);
}

int write_survey(FileSystem& fs, const SurveyRequest& request, const DatabaseSnapshot& db,
                 std::ostream& out, std::ostream& err, const SurveySettings& settings) {
  // Must outlive the survey: options.reference points into this object, or is null when there is
  // no data, and nothing is copied when it is set.
  const Reference reference = load_reference(fs, request, settings);
  SurveyOptions options;
  options.form = request.form;
  options.reference = reference.data ? &*reference.data : nullptr;
  const SurveyResult result = run_survey(survey_model(db), options);
  // The places keep their kind, number and event; their levels as read come
  // from `db`.
  const SurveyModel& model = result.planned;
  // The plan goes first because the report says that it has been written. If the writing fails,
  // its status is returned and no report appears, so the user is not sent to a file that is
  // missing or cut short.
  if (!request.plan.empty()) {
    const std::string text = plan_text(result, model, db, request, settings, reference.line);
    if (int status = write_plan(fs, request.plan, text, err)) return status;
  }
  write_report(out, result, model, db, request, reference.line);
  return kToolOk;
}

}  // namespace plaxel
