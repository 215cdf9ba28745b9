#include "county/county_pass.h"

#include <span>
#include <string>
#include <string_view>

#include "database/name_tree.h"
#include "database/record_layout.h"
#include "platform/failure.h"

namespace plaxel {

namespace {
constexpr char kMarriageFile[] = "marr2.dat";
constexpr int kMarriagePlaces[] = {kMarriagePlace};
constexpr int kNumberColumn = 48;
constexpr int kQueryHertz = 1000;
constexpr int kQueryTicks = 8;
// The width the query rows are blanked to where no question was asked.
constexpr int kBlankedWidth = 76;

int first_query_row(int progress_row) { return progress_row + 2; }

void write_at(ConsoleScreen& c, int row, int column, std::string_view text) {
  c.locate(row, column);
  c.print_line(text);
}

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

void write_county(Session& session, const PlaceWindow& window, const CountyRequest& request) {
  session.file1.write_int16(window.county, request.county_record - 1, stmt::kCountyExamine);
}

// Visits records 2 to the record count of file 1, examining the places that
// begin at `places` in each, and writes every record back.
void pass_file(Session& session, const CountyRequest& request, int progress_row,
               std::span<const int> places) {
  RecordFile& file = session.file1;
  ConsoleScreen& c = session.console;
  long count = file.record_count(stmt::kCountyRecordCount);
  for (long n = 2; n <= count; ++n) {
    c.locate(progress_row, kNumberColumn);
    c.print_number(n, true);
    file.get(n, stmt::kCountyReadRecord);
    for (int place : places) {
      examine_place(session, place_window(place, request.county_level), request, progress_row);
    }
    file.put(n, stmt::kCountyWriteRecord);
  }
}
}  // namespace

PlaceWindow place_window(int place, int county_level) {
  return PlaceWindow{level_position(place, county_level - 1), level_position(place, county_level),
                     level_position(place, county_level + 1)};
}

void examine_place(Session& session, const PlaceWindow& window, const CountyRequest& request,
                   int progress_row) {
  const RecordFile& file = session.file1;
  // Levels are name numbers, read unsigned; a record number is one more.
  long city = static_cast<long>(file.read_uint16(window.city, stmt::kCountyExamine)) + 1;
  long county = static_cast<long>(file.read_uint16(window.county, stmt::kCountyExamine)) + 1;
  long state = static_cast<long>(file.read_uint16(window.state, stmt::kCountyExamine)) + 1;

  if (city != request.city_record || state != request.state_record) return;
  if (county == 1) {
    write_county(session, window, request);
    return;
  }
  if (county == request.county_record) {
    blank_query_rows(session.console, progress_row);
    return;
  }
  switch (request.policy) {
    case OverwritePolicy::kBypass:
      blank_query_rows(session.console, progress_row);
      break;
    case OverwritePolicy::kOverwrite:
      write_county(session, window, request);
      blank_query_rows(session.console, progress_row);
      break;
    case OverwritePolicy::kQuery:
      // The query clears every row it used itself.
      if (ask_replacement(session, county, request, progress_row)) {
        write_county(session, window, request);
      }
      break;
  }
}

bool ask_replacement(Session& session, long existing_record, const CountyRequest& request,
                     int progress_row) {
  std::string existing =
      NameTree(session.file2).text_of(existing_record, stmt::kCountyReadExistingWord);
  ConsoleScreen& c = session.console;
  c.tone(kQueryHertz, kQueryTicks);

  std::string place = "                    Place is now " + request.city_word + ", " + existing +
                      ", " + request.state_word;
  std::string question = "                Do you want to replace " + existing + " with " +
                         request.county_word + " ?  [Y/N] ";
  int first_row = first_query_row(progress_row);
  c.locate(first_row, 1);
  c.print_line(place);
  c.print_line(question);

  bool yes;
  for (;;) {
    std::string k = c.wait_key();
    if (is_letter_key(k, 'Y')) {
      yes = true;
      break;
    }
    if (is_letter_key(k, 'N')) {
      yes = false;
      break;
    }
  }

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

void run_county_pass(Session& session, const CountyRequest& request) {
  ConsoleScreen& c = session.console;
  c.clear();
  write_at(c, 5, 28, "******  STANDBY  *******");
  write_at(c, 7, 24, "Inserting County Name \"" + request.county_word + "\"");
  write_at(c, 8, 24, "Between \"" + request.city_word + "\" and \"" + request.state_word + "\"");
  write_at(c, kCountyIndividualRow, 24, "Checking/Correcting RIN# ");
  pass_file(session, request, kCountyIndividualRow, kEventPlaces);

  session.file1.close(stmt::kCountyCloseIndividuals);
  session.file1.open(session.fs, session.path_of(kMarriageFile), kMarriageLength,
                     stmt::kCountyOpenMarriages);
  write_at(c, kCountyMarriageRow, 23, "Checking/Correcting MRIN# ");
  pass_file(session, request, kCountyMarriageRow, kMarriagePlaces);

  // Every change is on the disk before the completion prompt says so.
  session.file1.flush(stmt::kCountyFlush);
  session.file2.flush(stmt::kCountyFlush);
}

}  // namespace plaxel
