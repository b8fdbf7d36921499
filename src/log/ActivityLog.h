#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/LogBox.h"
#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// The run's counters, kept by LogFileResult and read by the summary.
struct RunCounters {
  std::int64_t FilesSearched = 0;
  std::int64_t FilesMatched = 0;
  std::int64_t TotalMatches = 0;
};

/// What the log header repeats of the request, read from the window when written.
struct LogHeaderInputs {
  std::string FindText;
  std::string ReplaceText;
  std::string FilePattern;
  bool IncludeSubfolders = false;
  bool IgnoreCase = false;
  std::string RootPath;
};

namespace LogText {
inline constexpr std::string_view Reset = "...activity log";
inline constexpr std::string_view CrLf = "\r\n";
inline constexpr std::string_view FolderErrorPrefix = "***Error Opening folder: ";
}  // namespace LogText

/// The separator line: 78 hyphens.
const std::string& SeparatorLine();

/// Sets the log to the reset text "...activity log".
void ResetLog(LogBox& log);

/// Replaces the log with the run header (14 lines, each ending with CR LF).
void WriteLogHeader(LogBox& log, const LogHeaderInputs& inputs);

/// Extends the log by the run summary with the three counters.
void AppendLogSummary(LogBox& log, const RunCounters& counters);

/// Extends the log by the folder-error entry: stamp, "***Error Opening folder: ", folder.
void AppendFolderError(LogBox& log, std::string_view dateTimeStamp, std::string_view folder);

/// Logs one file's outcome: counts it, and appends its "..." line (count above 0)
/// or its error entry (count -1). rootPath is the root as read at this moment.
void LogFileResult(LogBox& log, RunCounters& counters, std::int64_t count, std::string_view filePath,
                   std::string_view rootPath, const ErrorInfo& lastError, std::string_view dateTimeStamp);

/// Appends one error entry for a file.
void LogFileError(LogBox& log, std::int32_t errorNumber, std::string_view errorDescription, std::string_view filePath,
                  std::string_view dateTimeStamp);

}  // namespace trovix
