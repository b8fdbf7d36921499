#pragma once

#include <string>

namespace trovix::test {

/// The rule of dashes that frames the parts of the activity log.
inline const std::string kLogRule(78, '-');

/// The activity log's header as a run writes it, with CR LF line ends.
inline std::string ExpectedHeader(const std::string& find, const std::string& replace, const std::string& pattern,
                                  const std::string& include, const std::string& ignore, const std::string& root) {
  return kLogRule + "\r\nTrovix v1.1.0.45 Results\r\n" + kLogRule + "\r\nSearch string: " + find +
         "\r\nReplace string: " + replace + "\r\n\r\nExtension:              " + pattern +
         "\r\nInclude Subdirectories:  " + include + "\r\nIgnore case:             " + ignore +
         "\r\n\r\nSearch in: " + root + "\r\n" + kLogRule + "\r\n\r\nFiles containing search string:\r\n";
}

/// The summary a completed run appends.
inline std::string ExpectedSummary(long long total, long long matched, long long searched) {
  return "\r\n" + kLogRule + "\r\n\r\nYour search string was found " + std::to_string(total) + " times in " +
         std::to_string(matched) + " files out of " + std::to_string(searched) + " total files searched.\r\n";
}

}  // namespace trovix::test
