// The command line: the dialogue takes no arguments but --dry-run; --help
// and --version win wherever they stand; --check, --survey and --restore
// stand alone.
#include <gtest/gtest.h>

#include "e2e/piped_run.h"

namespace treskavine::testing {
namespace {

using namespace std::chrono_literals;

// Starts the program anew with just these arguments, so no row of a table depends on the one
// before.
PipedRun run(std::vector<std::string> arguments) {
  PipedProgram program;
  program.arguments = std::move(arguments);
  return runPiped(program, 10s);
}

// Names the failing row in a message. The blank goes in only once there is text, so {"-n", "-V"}
// becomes "-n -V" with none in front.
std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += (text.empty() ? "" : " ") + a;
  return text;
}

TEST(Arguments, HelpAndVersionPrintAndExitZero) {
  const PipedRun help = run({"--help"});
  EXPECT_TRUE(help.exited(0)) << help.describe();
  // Only these parts are looked for, so the rest of the help can be reworded without touching the
  // test.
  for (const char* part :
       {"--check DIR", "--survey DIR", "--restore", "--dry-run", "-n)", "treskavine-preview-",
        "--list DIR", "--prune DIR KEEP", "Exit status", "reset"}) {
    EXPECT_NE(help.output.find(part), std::string::npos) << part;
  }
  const PipedRun version = run({"--version"});
  EXPECT_TRUE(version.exited(0)) << version.describe();
  // The whole output is compared, line end included, so a new version number has to be changed
  // here too.
  EXPECT_EQ(version.output, "treskavine 2.3a\n");

  // The short forms, and --help anywhere before --version before the rest.
  static const struct {
    std::vector<std::string> arguments;
    // Tells which of the two outputs captured above the row must repeat; false means the version
    // line.
    bool help;
  } cases[] = {
      {{"-h"}, true},
      {{"--help", "extra"}, true},
      {{"--check", "a", "b", "--help"}, true},
      {{"--bogus", "-h"}, true},
      {{"--version", "--help"}, true},
      {{"-V"}, false},
      {{"--check", "--version"}, false},
      {{"-n", "-V"}, false},
  };
  for (const auto& c : cases) {
    const PipedRun r = run(c.arguments);
    EXPECT_TRUE(r.exited(0)) << joined(c.arguments) << ": " << r.describe();
    // Comparing with the first runs shows that the other arguments change nothing. "--check a b"
    // is refused by itself, yet with --help after it the full help comes with status 0, and
    // "--version --help" gives the help although the version was asked for first.
    EXPECT_EQ(r.output, c.help ? help.output : version.output) << joined(c.arguments);
  }
}

// Covers unknown options, missing or surplus directories, a repeated -n, and --dry-run combined
// with another mode in either order. "--prune a 0" has the right number of arguments and is
// refused for its value alone.
TEST(Arguments, WrongArgumentsAreRefusedWithTheUsageAndStatusTwo) {
  static const std::vector<std::string> cases[] = {{"--bogus"},
                                                   {"-x"},
                                                   {"--check"},
                                                   {"--restore"},
                                                   {"--survey"},
                                                   {"--survey", "a", "b"},
                                                   {"--check", "a", "b"},
                                                   {"--dry-run", "--check", "a"},
                                                   {"-n", "-n"},
                                                   {"--check", "a", "-n"},
                                                   {"--restore", "a", "--dry-run"},
                                                   {"--dry-run", "a"},
                                                   {"--list"},
                                                   {"--list", "a", "b"},
                                                   {"--prune", "a"},
                                                   {"--prune", "a", "0"},
                                                   {"--prune", "a", "b", "1"}};
  for (const auto& arguments : cases) {
    const PipedRun refused = run(arguments);
    EXPECT_TRUE(refused.exited(2)) << joined(arguments) << ": " << refused.describe();
    // Nothing may go to standard output, so that a caller who collects it does not take the usage
    // text for a result.
    EXPECT_TRUE(refused.output.empty()) << joined(arguments);
    // The error stream has to hold both the pointer to --help and the usage itself; either one
    // alone fails the row.
    EXPECT_NE(refused.errors.find("treskavine --help"), std::string::npos) << joined(arguments);
    EXPECT_NE(refused.errors.find("Usage: treskavine"), std::string::npos) << joined(arguments);
  }
}

}  // namespace
}  // namespace treskavine::testing
