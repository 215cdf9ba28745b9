#include "county/county_pass.h"

#include <span>
#include <string>
#include <string_view>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "database/record_pass.h"
#include "platform/failure.h"

namespace plaxel {

namespace {
constexpr char kIndividualFile[] = "indiv2.dat";
constexpr char kMarriageFile[] = "marr2.dat";
constexpr int kNumberColumn = 48;
constexpr int kQueryHertz = 1000;
constexpr int kQueryTicks = 8;
// The width the query rows are blanked to where no question was asked.
constexpr int kBlankedWidth = 76;

constexpr PassPhase kPhases[] = {
    {kIndividualFile, kIndividualLength, stmt::kCountyReopenIndividuals, stmt::kCountyReadRecord,
     stmt::kCountyWriteRecord, stmt::kCountyCloseIndividuals},
    {kMarriageFile, kMarriageLength, stmt::kCountyOpenMarriages, stmt::kCountyReadRecord,
     stmt::kCountyWriteRecord, stmt::kCountyFlush},
};
constexpr int kProgressRows[] = {kCountyIndividualRow, kCountyMarriageRow};

int first_query_row(int progress_row) { return progress_row + 2; }

// Rows that `length` characters and a line end take from column 1.
int rows_taken(std::size_t length) {
  if (length == 0) return 1;
  return static_cast<int>((length + ConsoleScreen::kColumns - 1) / ConsoleScreen::kColumns);
}

void blank_query_rows(ConsoleScreen& c, int progress_row) {
  // Made once: a pass blanks these rows at every place that holds a county.
  static const std::string blanks(kBlankedWidth, ' ');
  c.locate(first_query_row(progress_row), 1);
  c.print_line(blanks);
  c.print_line(blanks);
}

void write_county(RecordFile& record, const PlaceWindow& window, const CountyRequest& request) {
  record.write_int16(window.county, request.county_record - 1, stmt::kCountyExamine);
}

class CountySteps : public PassSteps {
 public:
  CountySteps(RecordFile& names, ConsoleScreen& console, const CountyRequest& request,
              ReplacementQuestion* question)
      : names_(names), console_(console), request_(request), question_(question) {}

  void begin_phase(std::size_t phase) override {
    if (phase == 0) {
      console_.clear();
      console_.print_line_at(5, 28, "******  STANDBY  *******");
      console_.print_line_at(7, 24, "Inserting County Name \"" + request_.county_word + "\"");
      console_.print_line_at(
          8, 24, "Between \"" + request_.city_word + "\" and \"" + request_.state_word + "\"");
      console_.print_line_at(kCountyIndividualRow, 24, "Checking/Correcting RIN# ");
    } else {
      // The individuals' row keeps its last record number.
      console_.print_line_at(kCountyMarriageRow, 23, "Checking/Correcting MRIN# ");
    }
  }

  void show_progress(std::size_t phase, long record) override {
    // The number shown is the record number itself.
    console_.locate(kProgressRows[phase], kNumberColumn);
    console_.print_number(record, true);
  }

  void change_record(std::size_t phase, RecordFile& file) override {
    std::span<const int> places =
        phase == 0 ? std::span<const int>(kEventPlaces) : std::span<const int>(kMarriagePlaces);
    // Each place starts from its own window; one place has no effect on the next.
    for (int place : places) {
      examine_place(file, names_, console_, place_window(place, request_.county_level), request_,
                    kProgressRows[phase], question_);
    }
  }

 private:
  RecordFile& names_;
  ConsoleScreen& console_;
  const CountyRequest& request_;
  ReplacementQuestion* question_;
};
}  // namespace

PlaceWindow place_window(int place, int county_level) {
  return PlaceWindow{level_position(place, county_level - 1), level_position(place, county_level),
                     level_position(place, county_level + 1)};
}

void examine_place(RecordFile& record, RecordFile& names, ConsoleScreen& console,
                   const PlaceWindow& window, const CountyRequest& request, int progress_row,
                   ReplacementQuestion* question) {
  // Levels are name numbers, read unsigned; a record number is one more.
  long city = static_cast<long>(record.read_uint16(window.city, stmt::kCountyExamine)) + 1;
  long county = static_cast<long>(record.read_uint16(window.county, stmt::kCountyExamine)) + 1;
  long state = static_cast<long>(record.read_uint16(window.state, stmt::kCountyExamine)) + 1;

  if (city != request.city_record || state != request.state_record) return;
  if (county == 1) {
    write_county(record, window, request);
    return;
  }
  if (county == request.county_record) {
    blank_query_rows(console, progress_row);
    return;
  }
  switch (request.policy) {
    case OverwritePolicy::kBypass:
      blank_query_rows(console, progress_row);
      break;
    case OverwritePolicy::kOverwrite:
      write_county(record, window, request);
      blank_query_rows(console, progress_row);
      break;
    case OverwritePolicy::kQuery:
      if (question != nullptr) {
        if (question->replace(names, county, request)) write_county(record, window, request);
        blank_query_rows(console, progress_row);
        break;
      }
      // The query clears every row it used itself.
      if (ask_replacement(names, console, county, request, progress_row)) {
        write_county(record, window, request);
      }
      break;
  }
}

bool ask_replacement(RecordFile& names, ConsoleScreen& c, long existing_record,
                     const CountyRequest& request, int progress_row) {
  std::string existing = NameTree(names).text_of(existing_record, stmt::kCountyReadExistingWord);
  c.tone(kQueryHertz, kQueryTicks);

  std::string place = "                    Place is now " + request.city_word + ", " + existing +
                      ", " + request.state_word;
  std::string question = "                Do you want to replace " + existing + " with " +
                         request.county_word + " ?  [Y/N] ";
  int first_row = first_query_row(progress_row);
  c.locate(first_row, 1);
  c.print_line(place);
  c.print_line(question);

  const bool yes = c.wait_choice("YN") == 0;

  // Long words wrap either row onto the next ones; blank all of them whole so
  // that nothing of the question is left behind. The cursor then stands where
  // blanking two rows leaves it, wherever the question ended, so that what
  // follows the pass does not move with the length of the words.
  int rows = rows_taken(place.size()) + rows_taken(question.size());
  std::string blank_row(ConsoleScreen::kColumns, ' ');
  for (int i = 0; i < rows; ++i) {
    c.locate(first_row + i, 1);
    c.print(blank_row);
  }
  c.locate(first_row + 2, 1);
  return yes;
}

void run_county_pass(Database& db, ConsoleScreen& console, const CountyRequest& request,
                     ReplacementQuestion* question) {
  CountySteps steps(db.file2, console, request, question);
  run_record_pass(db, kPhases, steps, stmt::kCountyFlush);
}

}  // namespace plaxel
