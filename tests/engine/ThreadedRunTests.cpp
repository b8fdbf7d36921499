// A run on several worker threads writes the log, the counters and the files
// exactly as a run on one thread does: random trees with links to files of the
// same run, hard links, read-only files and files whose reads fail, searched
// and replaced with 1, 2 and 8 threads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FileOpsFaults.h"
#include "RecordingHost.h"
#include "TempFolder.h"
#include "engine/RunSearch.h"

namespace trovix {
namespace {

using test::Fault;
using test::FaultyFileOps;
using test::Op;
using test::ReadFile;
using test::RecordingHost;
using test::TempFolder;

// A tree described apart from any folder, so that the same tree can be made in several.
struct TreePlan {
  std::vector<std::string> folders;
  std::map<std::string, std::string> files;                    // relative path, content
  std::vector<std::pair<std::string, std::string>> symlinks;   // link, the file it leads to (both relative)
  std::vector<std::pair<std::string, std::string>> hardLinks;  // new name, existing file
  std::vector<std::string> readOnly;
};

// folders: how many besides the root; files: the most in one folder.
TreePlan RandomTree(unsigned seed, int folderCount = 8, int fileCount = 12) {
  std::mt19937 random(seed);
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TreePlan plan;
  plan.folders = {""};
  for (int i = 0; i < folderCount; ++i) {
    const std::string parent = plan.folders[static_cast<std::size_t>(below(static_cast<int>(plan.folders.size())))];
    plan.folders.push_back(parent + "d" + std::to_string(i) + "/");
  }
  const std::string alphabet = "abAB c\n";
  std::vector<std::string> names;
  for (const std::string& folder : plan.folders) {
    const int count = below(fileCount);
    for (int i = 0; i < count; ++i) {
      std::string content;
      // Now and then a file of several read blocks, so that the text crosses their borders.
      const int length = below(10) == 0 ? 70000 + below(5000) : below(300);
      for (int k = 0; k < length; ++k) content.push_back(alphabet[static_cast<std::size_t>(below(7))]);
      const std::string name = folder + "f" + std::to_string(i) + (below(6) == 0 ? ".dat" : ".txt");
      plan.files[name] = content;
      names.push_back(name);
    }
  }
  if (names.empty()) return plan;
  const auto anyFile = [&] { return names[static_cast<std::size_t>(below(static_cast<int>(names.size())))]; };
  for (int i = 0; i < 6; ++i) {
    const std::string folder = plan.folders[static_cast<std::size_t>(below(static_cast<int>(plan.folders.size())))];
    plan.symlinks.emplace_back(folder + "l" + std::to_string(i) + ".txt", anyFile());
  }
  for (int i = 0; i < 3; ++i) {
    const std::string folder = plan.folders[static_cast<std::size_t>(below(static_cast<int>(plan.folders.size())))];
    plan.hardLinks.emplace_back(folder + "h" + std::to_string(i) + ".txt", anyFile());
  }
  for (int i = 0; i < 2; ++i) plan.readOnly.push_back(anyFile());
  plan.files["d0/bad.txt"] = "ab ab";  // its reads fail
  return plan;
}

void Make(const TreePlan& plan, const TempFolder& dir) {
  for (const std::string& folder : plan.folders) {
    if (!folder.empty()) dir.Folder(folder);
  }
  for (const auto& [name, content] : plan.files) dir.Write(name, content);
  for (const auto& [link, target] : plan.symlinks) {
    std::error_code ec;
    std::filesystem::create_symlink(dir / target, dir / link, ec);
  }
  for (const auto& [name, existing] : plan.hardLinks) {
    std::error_code ec;
    std::filesystem::create_hard_link(dir / existing, dir / name, ec);
  }
  for (const std::string& name : plan.readOnly) chmod((dir / name).c_str(), 0444);
}

std::string WithoutRoot(std::string text, const std::string& root) {
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    text.replace(at, root.size(), "ROOT");
  }
  return text;
}

// Every entry of the tree: a file's content, a link's target.
std::map<std::string, std::string> Snapshot(const TempFolder& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    const std::string relative = std::filesystem::relative(entry.path(), dir.Path()).string();
    if (entry.is_symlink()) {
      entries[relative] = "link to " + WithoutRoot(std::filesystem::read_symlink(entry.path()).string(), dir.Path());
    } else if (entry.is_regular_file()) {
      entries[relative] = ReadFile(entry.path().string());
    }
  }
  return entries;
}

struct Outcome {
  std::string log;
  RunCounters counters;
  std::int64_t failedFiles = 0;
  std::map<std::string, std::string> tree;
};

Outcome RunOn(const TreePlan& plan, bool searchOnly, int ignoreCase, int threads) {
  TempFolder dir;
  Make(plan, dir);
  RecordingHost host = test::ReplacingHost(dir.Path(), "ab", "abab");  // the replacement holds the text
  host.ignore = ignoreCase;
  const FaultyFileOps faults({Fault{.Call = Op::Read, .PathPart = "/d0/bad.txt", .Errno = EIO}});
  RunOptions options;
  options.Threads = threads;
  const RunResult result = RunSearch(searchOnly, host, options);
  EXPECT_EQ(result, RunOutcome::Completed);
  return Outcome{.log = WithoutRoot(host.log.View(), dir.Path()),
                 .counters = result.Counters,
                 .failedFiles = result.FailedFiles,
                 .tree = Snapshot(dir)};
}

TEST(ThreadedRunDifferential, SameLogCountersAndFilesAsOneThread) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    // The last trees are large enough that a search hands out only part of its
    // files while the walk goes on, and lists the rest after it.
    const bool large = seed > 6;
    const TreePlan plan = large ? RandomTree(seed, 60, 30) : RandomTree(seed);
    for (const bool searchOnly : {true, false}) {
      if (large && !searchOnly) continue;
      for (const int ignoreCase : {0, 1}) {
        const Outcome one = RunOn(plan, searchOnly, ignoreCase, 1);
        EXPECT_GE(one.failedFiles, 1) << "the file whose reads fail";
        for (const int threads : {2, 8}) {
          const Outcome many = RunOn(plan, searchOnly, ignoreCase, threads);
          const std::string what = "seed " + std::to_string(seed) + (searchOnly ? " search" : " replace") + " ignore " +
                                   std::to_string(ignoreCase) + " threads " + std::to_string(threads);
          EXPECT_EQ(many.log, one.log) << what;
          EXPECT_EQ(many.counters.TotalMatches, one.counters.TotalMatches) << what;
          EXPECT_EQ(many.counters.FilesMatched, one.counters.FilesMatched) << what;
          EXPECT_EQ(many.counters.FilesSearched, one.counters.FilesSearched) << what;
          EXPECT_EQ(many.failedFiles, one.failedFiles) << what;
          EXPECT_EQ(many.tree, one.tree) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace trovix
