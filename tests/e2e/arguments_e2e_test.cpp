// The command line: the dialogue takes no arguments; --help, --version,
// --check and --restore are the only others.
#include <gtest/gtest.h>

#include "e2e/piped_run.h"

namespace treskavine::testing {
namespace {

using namespace std::chrono_literals;

PipedRun run(std::vector<std::string> arguments) {
  PipedProgram program;
  program.arguments = std::move(arguments);
  return runPiped(program, 10s);
}

TEST(Arguments, HelpAndVersionPrintAndExitZero) {
  const PipedRun help = run({"--help"});
  EXPECT_TRUE(help.exited(0)) << help.describe();
  for (const char* part : {"--check DIR", "--restore", "Exit status"}) {
    EXPECT_NE(help.output.find(part), std::string::npos) << part;
  }
  const PipedRun version = run({"--version"});
  EXPECT_TRUE(version.exited(0)) << version.describe();
  EXPECT_EQ(version.output, "treskavine 2.3a\n");
}

TEST(Arguments, WrongArgumentsAreRefusedWithStatusTwo) {
  static const std::vector<std::string> cases[] = {
      {"--bogus"}, {"-x"}, {"--check"}, {"--restore"}, {"--help", "extra"}, {"--check", "a", "b"}};
  for (const auto& arguments : cases) {
    const PipedRun refused = run(arguments);
    EXPECT_TRUE(refused.exited(2)) << arguments[0] << ": " << refused.describe();
    EXPECT_TRUE(refused.output.empty()) << arguments[0];
    EXPECT_NE(refused.errors.find("treskavine --help"), std::string::npos) << arguments[0];
  }
}

}  // namespace
}  // namespace treskavine::testing
