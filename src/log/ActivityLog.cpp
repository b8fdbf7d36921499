/*
 * Builds the text of the run's log box from a search or replace request and its per-file outcomes.
 * WriteLogHeader and ResetLog replace the whole text, and AppendLogSummary and AppendFolderError
 * copy it, extend it and set it back. LogFileResult and LogFileError append instead, by putting
 * the selection at the end and replacing it. LogFileResult keeps the RunCounters that
 * AppendLogSummary later reports, and hands failed files to LogFileError.
 */
#include "log/ActivityLog.h"

#include "platform/core/ProgramVersion.h"

namespace trovix {

// Built on the first call and shared by every entry after it.
const std::string& SeparatorLine() {
  static const std::string line(78, '-');
  return line;
}

void ResetLog(LogBox& log) { log.SetText(LogText::Reset); }

void WriteLogHeader(LogBox& log, const LogHeaderInputs& in) {
  const std::string& sep = SeparatorLine();
  const std::string_view crlf = LogText::CrLf;
  std::string lines;
  lines.append(sep).append(crlf);
  lines.append("Trovix v")
      .append(std::to_string(VersionMajor))
      .append(".")
      .append(std::to_string(VersionMinor))
      .append(".0.")
      .append(std::to_string(VersionRevision))
      .append(" Results")
      .append(crlf);
  lines.append(sep).append(crlf);
  lines.append("Search string: ").append(in.FindText).append(crlf);
  lines.append("Replace string: ").append(in.ReplaceText).append(crlf);
  lines.append(crlf);
  lines.append("Extension:              ").append(in.FilePattern).append(crlf);
  // The header is written in four steps, as the log box sees it.
  log.SetText(lines);
  // Each step reads back log.Text(), so it extends whatever the box holds after the previous
  // SetText.
  log.SetText(log.Text() + "Include Subdirectories:  " + (in.IncludeSubfolders ? "ON" : "OFF") + "\r\n");
  log.SetText(log.Text() + "Ignore case:             " + (in.IgnoreCase ? "ON" : "OFF") + "\r\n");
  std::string tail;
  tail.append(crlf);
  tail.append("Search in: ").append(in.RootPath).append(crlf);
  tail.append(sep).append(crlf);
  tail.append(crlf);
  tail.append("Files containing search string:").append(crlf);
  log.SetText(log.Text() + tail);
}

void AppendLogSummary(LogBox& log, const RunCounters& c) {
  std::string text = log.Text();
  // A blank line and the separator set the summary apart from the last file line.
  text.append(LogText::CrLf).append(SeparatorLine()).append(LogText::CrLf).append(LogText::CrLf);
  text.append("Your search string was found ")
      .append(std::to_string(c.TotalMatches))
      .append(" times in ")
      .append(std::to_string(c.FilesMatched))
      .append(" files out of ")
      .append(std::to_string(c.FilesSearched))
      .append(" total files searched.")
      .append(LogText::CrLf);
  log.SetText(text);
}

void AppendFolderError(LogBox& log, std::string_view dateTimeStamp, std::string_view folder) {
  std::string text = log.Text();
  text.append(dateTimeStamp).append(LogText::FolderErrorPrefix).append(folder);
  log.SetText(text);
}

void LogFileResult(LogBox& log, RunCounters& counters, std::int64_t count, std::string_view filePath,
                   std::string_view rootPath, const ErrorInfo& lastError, std::string_view dateTimeStamp) {
  // A failed file gets its error entry and still counts as searched; a count of 0 or -1 stops
  // before the matched counters change.
  if (count == -1) LogFileError(log, lastError.Number, lastError.Description, filePath, dateTimeStamp);
  ++counters.FilesSearched;
  if (count <= 0) return;
  ++counters.FilesMatched;
  counters.TotalMatches += count;
  // With root "/data" and file "/data/a.txt" this gives "/a.txt", so the line is ".../a.txt"; a
  // path no longer than the root leaves only "...".
  const std::string_view relative =
      filePath.size() > rootPath.size() ? filePath.substr(rootPath.size()) : std::string_view{};
  std::string line;
  // The 5 covers "..." and CR LF.
  line.reserve(relative.size() + 5);
  line.append("...").append(relative).append(LogText::CrLf);
  // An empty selection at the end makes SetSelText an append, with no copy of the whole text.
  log.SetSelStart(log.Length());
  log.SetSelText(line);
}

void LogFileError(LogBox& log, std::int32_t errorNumber, std::string_view errorDescription, std::string_view filePath,
                  std::string_view dateTimeStamp) {
  const std::string_view crlf = LogText::CrLf;
  std::string entry;
  entry.append(crlf).append(SeparatorLine()).append(crlf);
  entry.append("* ").append(dateTimeStamp).append(" Error# ").append(std::to_string(errorNumber)).append(": ");
  entry.append(errorDescription).append(crlf);
  entry.append("Current file at time of error: ").append(filePath).append(crlf);
  entry.append(SeparatorLine()).append(crlf);
  log.SetSelStart(log.Length());
  log.SetSelText(entry);
}

}  // namespace trovix
