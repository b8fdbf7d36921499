#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TempFolder.h"

namespace trovix {
namespace {

using test::ReadFile;
using test::TempFolder;

struct CliResult {
  int ExitCode;
  std::string Out;
};

// Runs trovix-cli with standard input from /dev/null (not a terminal).
CliResult RunCli(const std::string& arguments) {
  const std::string command = std::string(TROVIX_CLI) + " " + arguments + " </dev/null 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Cli, ExitCodesTellWhatHappened) {
  TempFolder dir;
  const std::string file = dir.Write("a.txt", "one two two");
  const std::string folder = "'" + dir.Path() + "'";
  struct Case {
    std::string Arguments;
    int ExitCode;
  };
  const Case cases[] = {
      {folder + " '*.txt' two", 0},
      {folder + " '*.txt' three", 1},
      {folder + " '*.toolong' two", 2},
      {folder + " '*.txt'", 2},
      {"--no-such-option " + folder + " '*.txt' two", 2},
      {"--replace 2 " + folder + " '*.txt' two", 2},  // not confirmed: stdin is no terminal
      {"--replace two " + folder + " '*.txt' two", 2},  // same text
      {"--help", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RunCli(c.Arguments).ExitCode, c.ExitCode) << c.Arguments;
  EXPECT_EQ(ReadFile(file), "one two two") << "no run above may replace";
  EXPECT_EQ(RunCli("--silent --replace 2 " + folder + " '*.txt' two").ExitCode, 0);
  EXPECT_EQ(ReadFile(file), "one 2 2");
}

TEST(Cli, LogGoesToStandardOutputWithLfAndToTheLogFileWithCrLf) {
  TempFolder dir;
  dir.Write("a.txt", "x");
  const std::string logFile = dir / "saved.log";
  const CliResult result = RunCli("--log '" + logFile + "' -- '" + dir.Path() + "' '*.txt' x");
  EXPECT_EQ(result.ExitCode, 0);
  const std::string saved = ReadFile(logFile);
  std::string savedLf;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] != '\r') savedLf += saved[i];
  }
  EXPECT_EQ(savedLf, result.Out + "\n") << "the saved log is the log text and one more line end";
  EXPECT_EQ(saved.substr(saved.size() - 4), "\r\n\r\n");
  EXPECT_NE(result.Out.find("Your search string was found 1 times in 1 files out of 1 total files searched.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace trovix
