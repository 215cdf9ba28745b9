/*
 * Tests both audits by building small databases, editing copies of their bytes into states a run
 * might leave, and checking the verdict. MoveCase supplies the same database before and after one
 * repair. Each table entry starts from the before state, changes it by hand or takes pieces from
 * the after state, and names a part of the first fault expected, or none. Further tests cover the
 * repaired and pending counts, leftover header digits and problems that were there from the start.
 */
#include "testing/change_audit.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/database_fixture.h"

namespace plaxel {
namespace {

// The three files as bytes, to be changed by hand.
struct Files {
  std::string individuals, marriages, names;

  static Files of(const DatabaseFixture& db) {
    return {db.individuals_bytes(), db.marriages_bytes(), db.names_bytes()};
  }
  // Converts the current bytes anew on each call, so edits made to the strings beforehand are what
  // the audit sees.
  DatabaseSnapshot snapshot() const {
    DatabaseSnapshot db;
    db.individuals = RecordSnapshot(kIndividualLength, bytes(individuals));
    db.marriages = RecordSnapshot(kMarriageLength, bytes(marriages));
    db.names = RecordSnapshot(kNameLength, bytes(names));
    return db;
  }
  static std::vector<std::uint8_t> bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }
};

// 1-based byte `position` of record n.
std::size_t at(long n, int length, int position) {
  // Turns 1-based record and position into a 0-based offset: record 2, position 1 of a 21-byte
  // record is offset 21.
  return static_cast<std::size_t>(n - 1) * length + position - 1;
}
// Writes the low byte first, as the audit reads links: 259 is stored as 3, then 1.
void set16(std::string& file, long n, int length, int position, unsigned value) {
  file[at(n, length, position)] = static_cast<char>(value & 0xFF);
  file[at(n, length, position + 1)] = static_cast<char>(value >> 8);
}
// Copies record n of `from` into `to`.
void take_record(std::string& to, const std::string& from, long n, int length) {
  // The record must lie within both strings, as replace and substr throw when the start is past
  // the end. It cannot be relied on to extend a file, so the cases append new records with +=
  // instead.
  to.replace(at(n, length, 1), length, from.substr(at(n, length, 1), length));
}

// The words Boston (1, the root) and USA (2, its right child); a move of USA
// from level 3 to level 4 that enters "United States", added as word 3, the
// left child of USA. Individuals 2 and 4 and marriage 3 change.
struct MoveCase {
  // Fills both databases step by step in parallel, so that a record has the same number in each.
  // Records the move leaves alone are added to both in one loop; the others get one version each,
  // with word 2 at level 3 before and word 3 at level 4 after.
  MoveCase() {
    for (DatabaseFixture* db : {&before, &after}) {
      db->add_word("Boston");
      db->add_word("USA");
      db->set_links(1, 0, 2);
    }
    // Only `after` has the third word and USA's left link to it, so its names differ from `before`
    // in the header, record 3 and the extra record 4.
    after.add_word("United States");
    after.set_links(2, 3, 0);
    before.add_individual({1, 0, 2, 0}, {}, {}, {1, 0, 2, 0});
    after.add_individual({1, 0, 0, 3}, {}, {}, {1, 0, 0, 3});
    for (DatabaseFixture* db : {&before, &after}) db->add_individual({1, 0, 0, 1});
    before.add_individual({}, {0, 0, 2, 0});
    after.add_individual({}, {0, 0, 0, 3});
    for (DatabaseFixture* db : {&before, &after}) db->add_marriage({1, 0, 0, 0});
    before.add_marriage({0, 1, 2, 0});
    after.add_marriage({0, 1, 0, 3});
  }
  DatabaseFixture before, after;
};

struct Case {
  const char* name;
  // Receives `seen` as a copy of `before` and edits it in place. Taking all three states lets
  // every case share one signature, even when it ignores some.
  std::function<void(Files& seen, const Files& before, const Files& after)> make;
  const char* fault;  // a part of the first fault, or nullptr when clean
};

// Looks only at faults[0], so an expected text must belong to the check that speaks first, not to
// one that follows from it.
void expect_outcome(const Case& c, const AuditReport& report) {
  if (c.fault == nullptr) {
    EXPECT_TRUE(report.clean()) << c.name << "\n" << report.summary();
  } else {
    // A failed ASSERT returns from this helper before faults[0] is read from an empty list. The
    // caller's loop still goes on to the next case.
    ASSERT_FALSE(report.clean()) << c.name;
    EXPECT_NE(report.faults[0].find(c.fault), std::string::npos)
        << c.name << ": " << report.summary();
  }
}

TEST(ChangeAuditTest, InterruptedRepairMayStopBetweenRecordsButNeverInsideOneOrOutOfOrder) {
  MoveCase move;
  const Files before = Files::of(move.before);
  const Files after = Files::of(move.after);
  // Being constexpr, it can be used in the lambdas below without a capture.
  constexpr int kI = kIndividualLength;
  // The clean cases follow one repair as it advances: word appended, word linked, header counted,
  // first record repaired. The others break that sequence or leave bytes that belong to neither
  // state.
  const Case cases[] = {
      {"nothing done yet", [](Files&, const Files&, const Files&) {}, nullptr},
      {"all done", [](Files& s, const Files&, const Files& a) { s = a; }, nullptr},
      {"words resolved, first individual repaired",
       [](Files& s, const Files&, const Files& a) {
         s.names = a.names;
         take_record(s.individuals, a.individuals, 2, kI);
       },
       nullptr},
      {"new word appended, not yet linked or counted",
       [](Files& s, const Files&, const Files& a) { s.names += a.names.substr(3 * 21); }, nullptr},
      {"new word linked, header not yet counted",
       [](Files& s, const Files&, const Files& a) {
         // Header, Boston and USA fill the first 3 * 21 = 63 bytes, so the rest of the repaired
         // file is exactly record 4, the new word.
         s.names += a.names.substr(3 * 21);
         take_record(s.names, a.names, 3, kNameLength);
       },
       nullptr},
      {"a record repaired before the word was counted",
       [](Files& s, const Files&, const Files& a) {
         // Everything about the new word is in place but the header count. That alone keeps the
         // names from being complete, so a single repaired individual is already too early.
         s.names += a.names.substr(3 * 21);
         take_record(s.names, a.names, 3, kNameLength);
         take_record(s.individuals, a.individuals, 2, kI);
       },
       "not complete"},
      {"the from level cleared, the to level not written",
       [](Files& s, const Files&, const Files& a) {
         s.names = a.names;
         // Level 3 is the third two-byte number of the place, hence the offset 4. With it at 0 and
         // level 4 still 0, the record matches neither {1, 0, 2, 0} nor {1, 0, 0, 3}.
         set16(s.individuals, 2, kI, kBirthPlace + 4, 0);
       },
       "a mix"},
      {"a later record repaired before an earlier one",
       [](Files& s, const Files&, const Files& a) {
         s.names = a.names;
         // Marriage 3 is repaired while individual 2 is pending, which is only noticed because the
         // order is carried from one file to the next.
         take_record(s.marriages, a.marriages, 3, kMarriageLength);
       },
       "earlier in the pass"},
      {"a byte no repair touches",
       [](Files& s, const Files&, const Files&) { s.individuals[at(3, kI, 80)] ^= 1; }, "a mix"},
      {"a record file grew", [](Files& s, const Files&, const Files&) { s.marriages += "x"; },
       "changed length"},
      {"part of a name record appended",
       [](Files& s, const Files&, const Files& a) { s.names += a.names.substr(3 * 21, 10); },
       "not its old length"},
      {"the link written before the record it leads to",
       [](Files& s, const Files&, const Files& a) {
         // Record 3 equals its repaired form, so the byte comparison accepts it. The fault comes
         // from the database check, as USA now links to word 3 and there is no record 4.
         take_record(s.names, a.names, 3, kNameLength);
       },
       "leads to record 4, which does not exist"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's edits out of the next.
    Files seen = before;
    c.make(seen, before, after);
    expect_outcome(c,
                   audit_interrupted_repair(before.snapshot(), after.snapshot(), seen.snapshot()));
  }
}

TEST(ChangeAuditTest, InterruptedRepairCountsRepairedAndPendingRecords) {
  MoveCase move;
  Files before = Files::of(move.before), after = Files::of(move.after), seen = before;
  seen.names = after.names;
  take_record(seen.individuals, after.individuals, 2, kIndividualLength);
  AuditReport report =
      audit_interrupted_repair(before.snapshot(), after.snapshot(), seen.snapshot());
  EXPECT_TRUE(report.clean()) << report.summary();
  // The repair changes three records in all. Individual 3 and marriage 2 are the same in both
  // states and are counted on neither side.
  EXPECT_EQ(report.repaired, 1);
  EXPECT_EQ(report.pending, 2);  // individual 4 and marriage 3
}

TEST(ChangeAuditTest, ConfinedChangesAllowPlaceLevelsAndWholeNewWordsOnly) {
  MoveCase move;
  const Files before = Files::of(move.before);
  const Files after = Files::of(move.after);
  const Case cases[] = {
      {"no change", [](Files&, const Files&, const Files&) {}, nullptr},
      {"a whole repair", [](Files& s, const Files&, const Files& a) { s = a; }, nullptr},
      {"a word added that no place uses yet",
       [](Files& s, const Files&, const Files& a) { s.names = a.names; }, nullptr},
      {"a place level set to an existing word",
       [](Files& s, const Files&, const Files&) {
         // Offset 6 is level 4, which was 0. Word 2 exists, so neither the byte comparison nor the
         // check objects.
         set16(s.marriages, 2, kMarriageLength, kMarriagePlace + 6, 2);
       },
       nullptr},
      {"a byte outside the places",
       [](Files& s, const Files&, const Files&) {
         s.individuals[at(2, kIndividualLength, 24)] ^= 0x40;
       },
       "byte 24, outside every place"},
      {"a record file header", [](Files& s, const Files&, const Files&) { s.marriages[3] ^= 1; },
       "header record"},
      {"a record file shrank",
       [](Files& s, const Files&, const Files&) { s.individuals.pop_back(); }, "changed length"},
      {"a place level naming no word",
       [](Files& s, const Files&, const Files&) {
         // The bytes lie inside a place and may change, but only words 1 and 2 exist, so the
         // database check is what catches the 9.
         set16(s.individuals, 3, kIndividualLength, kDeathPlace, 9);
       },
       "leads to no word"},
      {"an old word's text",
       [](Files& s, const Files&, const Files&) { s.names[at(2, kNameLength, kNameText)] = 'b'; },
       "its word changed"},
      {"an old link that was not empty",
       [](Files& s, const Files&, const Files& a) {
         s.names = a.names;
         // Record 2 is Boston, whose right link already led to word 2. Word 3 is a valid new
         // target, so the fault rests only on the old link not being 0.
         set16(s.names, 2, kNameLength, kRightLink, 3);  // was USA, now the new word
       },
       "link at byte 20 changed from 2 to 3"},
      {"a header byte beyond the count",
       [](Files& s, const Files&, const Files& a) {
         s.names = a.names;
         // The third word's count takes one digit near the start of the header. Index 15 lies
         // beyond it and must keep its old byte.
         s.names[15] = 'x';
       },
       "header holds more"},
      {"a header changed without a word added",
       [](Files& s, const Files&, const Files&) { s.names[1] = '9'; }, "no word was added"},
      {"part of a name record",
       [](Files& s, const Files&, const Files&) { s.names += std::string(5, 'x'); },
       "changed length"},
  };
  for (const Case& c : cases) {
    Files seen = before;
    c.make(seen, before, after);
    expect_outcome(c, audit_confined_changes(before.snapshot(), seen.snapshot()));
  }
}

// An insertion replaces only as many header bytes as the new count has
// digits: a header "02" for two words reads "32" after the third. That is the
// repair's own rule, not damage it made.
TEST(ChangeAuditTest, HeaderDigitsLeftBehindTheNewCountAreNotCharged) {
  MoveCase move;
  // The count is now 3, but the old "2" stays behind it. The expected header is built by the same
  // overwriting, and a header-count problem is not charged when names were added.
  move.before.set_header_digits("02");
  move.after.set_header_digits("32");
  const Files before = Files::of(move.before);
  const Files after = Files::of(move.after);
  const AuditReport report = audit_confined_changes(before.snapshot(), after.snapshot());
  EXPECT_TRUE(report.clean()) << report.summary();
}

TEST(ChangeAuditTest, ProblemsTheDatabaseHadBeforeAreNotCharged) {
  DatabaseFixture db;
  db.add_word("Boston");
  // Both audits then see the same dangling level on each side, and a problem found in `before` is
  // not new.
  db.add_individual({5, 0, 0, 0});  // no word 5, from the start
  Files before = Files::of(db);
  EXPECT_TRUE(audit_confined_changes(before.snapshot(), before.snapshot()).clean());
  EXPECT_TRUE(
      audit_interrupted_repair(before.snapshot(), before.snapshot(), before.snapshot()).clean());
}

}  // namespace
}  // namespace plaxel
