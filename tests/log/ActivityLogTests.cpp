/*
 * Checks how one file's search result reaches the activity log: LogFileResult appends a line or an
 * error block to a TextLogBox and adds to RunCounters, while AppendFolderError writes onto the
 * text with no line breaks.
 */
#include <gtest/gtest.h>

#include "log/ActivityLog.h"

namespace trovix {
namespace {

TEST(ActivityLog, FileResultsCountAndCutThePathByTheRootLength) {
  struct Case {
    std::int64_t Count;
    std::string Path;
    std::string Root;
    std::string Appended;
    // Expected counters, in order: files searched, files matched, total matches.
    RunCounters After;
  };
  const ErrorInfo error{.Number = 57, .Description = "Device I/O error"};
  const std::string sep(78, '-');
  // The path loses the root's length and gains "...": "/web//index.htm" less the 5 characters of
  // "/web/" leaves "/index.htm", and root "/web" (4) leaves "/sub/page.htm". Counts 0 and -2
  // append nothing; -1 writes stamp, error and full path between 78-dash rules.
  const Case cases[] = {
      {2, "/web//index.htm", "/web/", ".../index.htm\r\n", {1, 1, 2}},
      {5, "/web/sub/page.htm", "/web/", "...sub/page.htm\r\n", {1, 1, 5}},
      {5, "/web/sub/page.htm", "/web", ".../sub/page.htm\r\n", {1, 1, 5}},
      {0, "/web//none.htm", "/web/", "", {1, 0, 0}},
      {-2, "/web//odd.htm", "/web/", "", {1, 0, 0}},
      {-1,
       "/web//bad.htm",
       "/web/",
       "\r\n" + sep + "\r\n* STAMP Error# 57: Device I/O error\r\nCurrent file at time of error: /web//bad.htm\r\n" +
           sep + "\r\n",
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    TextLogBox log;
    log.SetText("head\r\n");
    RunCounters counters;
    LogFileResult(log, counters, c.Count, c.Path, c.Root, error, "STAMP");
    EXPECT_EQ(log.View(), "head\r\n" + c.Appended) << c.Path;
    EXPECT_EQ(counters.FilesSearched, c.After.FilesSearched);
    EXPECT_EQ(counters.FilesMatched, c.After.FilesMatched);
    EXPECT_EQ(counters.TotalMatches, c.After.TotalMatches);
  }
}

TEST(ActivityLog, FolderErrorExtendsTheTextWithoutLineBreaks) {
  TextLogBox log;
  ResetLog(log);
  AppendFolderError(log, "12/16/26 10:00:00", "/web/locked/");
  // ResetLog leaves "...activity log", and the stamp and error text follow it directly.
  EXPECT_EQ(log.View(), "...activity log12/16/26 10:00:00***Error Opening folder: /web/locked/");
}

}  // namespace
}  // namespace trovix
