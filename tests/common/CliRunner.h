#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TempFolder.h"

#ifndef TROVIX_CLI
#error "TROVIX_CLI must name the trovix-cli program under test"
#endif

namespace trovix::test {

/// What one run of trovix-cli gave.
struct CliResult {
  int ExitCode;
  std::string Out;
  std::string Err;
};

/// text quoted for the shell.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// Runs trovix-cli through the shell with the given (already quoted)
/// arguments, standard input from /dev/null (not a terminal), in workFolder
/// when one is given.
inline CliResult RunCli(const std::string& arguments, const std::string& workFolder = {}) {
  const TempFolder errDir;
  const std::string errFile = errDir / "stderr";
  const std::string cd = workFolder.empty() ? std::string() : "cd " + Quoted(workFolder) + " && ";
  const std::string command = cd + TROVIX_CLI + " " + arguments + " </dev/null 2>" + Quoted(errFile);
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errFile)};
}

}  // namespace trovix::test
