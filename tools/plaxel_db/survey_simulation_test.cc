// The survey's simulation of the repairs against the repairs themselves:
// random move and county lines, each carried out on the model by
// RepairSimulation and on the files by plaxel-db, must leave the same words
// in the same places, add the same words, and be refused alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "survey/repair_simulation.h"
#include "testing/place_table.h"
#include "testing/scoped_temp_dir.h"
#include "testing/test_random.h"
#include "tools/plaxel_db/survey_test_support.h"

namespace plaxel {
namespace {

constexpr const char* kEvents[] = {"BIRT", "CHR", "DEAT", "BURI"};

class Lines {
 public:
  Lines(const SurveyModel& model, std::uint64_t seed) : model_(model), random_(seed) {}

  // A word of the model, now and then one it lacks.
  std::string word() {
    if (random_.one_in(8)) return "Nowhere " + std::to_string(random_.below(4));
    return model_.words[1 + random_.below(static_cast<std::uint64_t>(model_.word_count()))];
  }
  // A word that stands at `level` of some place.
  std::string word_at(int level) {
    for (;;) {
      const SurveyPlace& place = model_.places[random_.below(model_.places.size())];
      if (place.at(level) != 0) return model_.words[place.at(level)];
    }
  }

  RepairLine next() {
    RepairLine line;
    if (random_.one_in(3)) {
      const int level = random_.one_in(2) ? 2 : 3;
      line = RepairLine::county_line(
          random_.one_in(10) ? word() : word_at(level - 1),
          random_.one_in(5) ? "County " + std::to_string(random_.below(3)) : word(),
          word_at(level + 1), level);
      if (random_.one_in(12)) line.county = "  ";
      return line;
    }
    line.kind = RepairLine::Kind::kMove;
    line.from_level = static_cast<int>(random_.between(1, 4));
    line.to_level = random_.one_in(4) ? line.from_level : static_cast<int>(random_.between(1, 4));
    // Now and then more than ten pairs, which run ten at a time.
    const long pairs = random_.one_in(5) ? random_.between(11, 14) : random_.between(1, 3);
    for (long i = 0; i < pairs; ++i) {
      std::string to = random_.one_in(4) ? "Added " + std::to_string(random_.below(30)) : word();
      if (random_.one_in(30)) to = " ";
      std::string from = random_.one_in(3) ? word() : word_at(line.from_level);
      // A word to enter of an earlier pair: found by a later ten, which
      // runs after the earlier ten has added it, but not by its own ten.
      if (i > 0 && random_.one_in(3))
        from = line.pairs[static_cast<std::size_t>(random_.below(static_cast<std::uint64_t>(i)))]
                   .second;
      line.pairs.emplace_back(from, to);
    }
    for (bool& excluded : line.excluded) excluded = random_.one_in(6);
    return line;
  }

 private:
  const SurveyModel& model_;
  TestRandom random_;
};

std::vector<std::string> arguments(const RepairLine& line, const std::string& dir) {
  std::vector<std::string> args;
  if (line.kind == RepairLine::Kind::kCounty) {
    args = {"county",
            dir,
            cp437_to_utf8(line.city),
            cp437_to_utf8(line.county),
            cp437_to_utf8(line.state),
            "--level",
            std::to_string(line.county_level)};
  } else {
    args = {"move", dir, std::to_string(line.from_level) + "," + std::to_string(line.to_level)};
    for (const auto& [from, to] : line.pairs) args.push_back(cp437_to_utf8(from + "," + to));
    std::string events;
    for (std::size_t e = 0; e < 4; ++e) {
      if (line.excluded[e]) events += (events.empty() ? "" : ",") + std::string(kEvents[e]);
    }
    if (!events.empty()) args.insert(args.end(), {"--exclude", events});
  }
  args.push_back("--no-undo");
  return args;
}

TEST(SurveySimulationTest, RandomLinesChangeTheModelAsTheRepairsChangeTheFiles) {
  const std::vector<PlaceRow> rows = read_place_table(place_table_path("washington"));
  for (std::uint64_t seed : {1, 2, 3}) {
    ScopedTempDir dir;
    write_place_table_database(rows, dir.path());
    NativeFileSystem fs;
    SurveyModel model = survey_model(read_database(fs, dir.path()));
    RepairSimulation simulation(model);
    Lines lines(model, seed);
    long refused = 0, changed = 0, added = 0;
    for (int n = 0; n < 40; ++n) {
      const RepairLine line = lines.next();
      const std::vector<SurveyPlace> places_before = model.places;
      const RepairSimulation::Outcome outcome = simulation.apply(line);
      // The places it says it changed, with their levels before: exactly
      // those whose levels differ, a place of two runs of ten once.
      std::vector<std::size_t> differing;
      std::vector<SurveyLevels> levels_before;
      for (std::size_t p = 0; p < model.places.size(); ++p) {
        if (model.places[p].levels == places_before[p].levels) continue;
        differing.push_back(p);
        levels_before.push_back(places_before[p].levels);
      }
      EXPECT_EQ(outcome.changed, differing);
      EXPECT_EQ(outcome.before, levels_before);
      const std::vector<std::string> args = arguments(line, dir.path());
      const ToolOutcome real = run_plaxel_db(args);
      std::string command;
      for (const std::string& a : args) command += " " + a;
      SCOPED_TRACE("seed " + std::to_string(seed) + ", line " + std::to_string(n) + ":" + command);
      ASSERT_EQ(real.status != 0, outcome.refused) << real.err;
      const SurveyModel now = survey_model(read_database(fs, dir.path()));
      ASSERT_EQ(places_in_words(now), places_in_words(model));
      ASSERT_EQ(now.words, model.words);
      refused += outcome.refused;
      changed += static_cast<long>(outcome.changed.size());
      added += static_cast<long>(outcome.added.size());
    }
    // The lines did all that a line can do.
    EXPECT_GT(refused, 0);
    EXPECT_GT(changed, 100);
    EXPECT_GT(added, 0);
  }
}

}  // namespace
}  // namespace plaxel
