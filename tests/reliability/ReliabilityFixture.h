#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/RunSearch.h"
#include "platform/core/ErrorNumbers.h"

namespace trovix::test {

/// A temporary folder in memory (/dev/shm) where the machine has one, else in
/// the temporary folder: a tree of 100,000 files is made and removed there in
/// seconds, where a disk mounted with discard takes minutes to remove it.
class MemoryFolder {
 public:
  MemoryFolder() {
    struct stat st {};
    const bool shm = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0;
    std::string pattern =
        (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / "trovix-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~MemoryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

/// Scratch files of rewrites left anywhere below a folder.
inline int LeftoverScratchFiles(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().rfind(".~~temprpl", 0) == 0) ++n;
  }
  return n;
}

/// The error entry the log holds for a file that failed with the given number.
inline std::string ErrorEntryFor(int number, const std::string& description, const std::string& path) {
  return "* STAMP Error# " + std::to_string(number) + ": " + description +
         "\r\nCurrent file at time of error: " + path + "\r\n";
}

/// The box the run shows when one of its own steps fails on path.
inline std::string StopBox(int number, const std::string& path) {
  return "[box Error: Error # " + std::to_string(number) + ": " + ErrorFromNumber(number).Description + "\r" + path +
         "\r\rWould you like to stop the program?]";
}

/// A run over a small tree: two good files in the root and one in "bad/",
/// each holding the search text once behind enough bytes that the rewrite
/// reads back what it scanned before the first occurrence.
struct TreeRun : ::testing::Test {
  TempFolder dir;
  RecordingHost host;
  std::string root;
  std::string content;

  void SetUp() override {
    content = std::string(100000, '.') + "OLD" + std::string(5000, '-');
    dir.Write("a.txt", content);
    dir.Write("c.txt", content);
    dir.Write("bad/b.txt", content);
    root = dir.Path() + "/";
    host.folder = dir.Path();
    host.find = "OLD";
    host.replace = "NEW!";
    host.silent = 1;
    host.include = 1;
  }
  std::string Replaced() const { return std::string(100000, '.') + "NEW!" + std::string(5000, '-'); }
  std::string BadFile() const { return dir / "bad/b.txt"; }
};

}  // namespace trovix::test
