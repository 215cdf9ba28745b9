/*
 * Calls handle_command_line with string streams in place of the real outputs, and checks the
 * status and both texts for each kind of argument list.
 */
#include "flow/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "plaxel_version.h"

namespace plaxel {
namespace {

// What one call left behind; an empty `status` means that the dialogue is to run.
struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Uses new streams each time, so no text carries over from one call to the next.
Outcome run(std::vector<const char*> args) {
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = handle_command_line(args, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

TEST(CommandLineTest, NoArgumentsRunTheDialogueAndWriteNothing) {
  Outcome outcome = run({});
  EXPECT_FALSE(outcome.status.has_value());
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLineTest, VersionIsTheReleaseNumberAndTheLicenceOnStandardOutput) {
  Outcome outcome = run({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, std::string("plaxel ") + kReleaseVersion + "\n" + kCopyrightNotice);
  EXPECT_EQ(outcome.err, "");
  // The release number, not the banner's.
  EXPECT_EQ(outcome.out.find("2.3a"), std::string::npos);
}

TEST(CommandLineTest, HelpGoesToStandardOutput) {
  Outcome outcome = run({"--help"});
  EXPECT_EQ(outcome.status, 0);
  // Searching backwards from position 0 can match only at the start, so this tests how the text
  // begins.
  EXPECT_EQ(outcome.out.rfind("usage: plaxel\n", 0), 0u) << outcome.out;
  EXPECT_NE(outcome.out.find("--version"), std::string::npos);
  EXPECT_EQ(outcome.err, "");
}

// Everything but exactly one of the two options is refused with one line.
TEST(CommandLineTest, OtherArgumentsAreRefusedWithOneLineOfUsage) {
  const struct {
    // Near misses are included: a short form, another case, an abbreviation, an empty word and a
    // bare "--" must all be refused.
    std::vector<const char*> args;
    const char* named;  // the argument the message names
  } cases[] = {
      {{"sample"}, "\"sample\""},
      {{"-h"}, "\"-h\""},
      {{"--HELP"}, "\"--HELP\""},
      {{"--vers"}, "\"--vers\""},
      {{""}, "\"\""},
      {{"--"}, "\"--\""},
      {{"--help", "sample"}, "\"sample\""},
      {{"--version", "--help"}, "\"--help\""},
      {{"sample", "--help"}, "\"sample\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, kCommandLineMisuse);
    EXPECT_EQ(outcome.out, "");
    // Stops here on an empty text because the next check would pass on it: find gives npos, and
    // size() - 1 wraps round to the same value.
    ASSERT_FALSE(outcome.err.empty());
    // The first newline being the last character proves that the message is exactly one line.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("plaxel: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: plaxel [--help | --version]"), std::string::npos);
  }
}

// A standard output that refuses the text (a full disk, a closed pipe) is not
// a success.
TEST(CommandLineTest, AnOutputThatFailsGivesStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    std::ostringstream out;
    // With badbit set the stream takes no text and tests as false, as after a real write error.
    out.setstate(std::ios::badbit);
    std::ostringstream err;
    const char* args[] = {option};
    // The failure must be told on `err` and give 1, apart from the 2 of a wrong argument.
    EXPECT_EQ(handle_command_line(args, out, err), 1);
    EXPECT_EQ(err.str(), "plaxel: cannot write to standard output\n");
  }
}

}  // namespace
}  // namespace plaxel
