// Stop and Pause at random moments of a run on several threads: a replacing
// run never leaves a rewritten file out of the log, and a paused run starts
// no file beyond those already in hand.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "FileOpsFaults.h"
#include "ReliabilityFixture.h"

namespace trovix::test {
namespace {

constexpr int kFolders = 30;
constexpr int kFilesPerFolder = 12;
const std::string kContent = "abc and abc\n";

std::set<std::string> MakeTree(const MemoryFolder& dir) {
  std::set<std::string> files;
  for (int d = 0; d < kFolders; ++d) {
    const std::string folder = "d" + std::to_string(d);
    std::filesystem::create_directory(dir / folder);
    for (int f = 0; f < kFilesPerFolder; ++f) {
      const std::string name = folder + "/f" + std::to_string(f) + ".txt";
      // Some files of many blocks, so that a Stop often finds files in hand.
      std::string content = kContent;
      if ((d * kFilesPerFolder + f) % 9 == 0) content += std::string(1 << 18, 'x') + kContent;
      std::ofstream(dir / name, std::ios::binary) << content;
      files.insert(name);
    }
  }
  return files;
}

TEST(ThreadedStop, EveryRewrittenFileIsLogged) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 8; ++round) {
    MemoryFolder dir;
    const std::set<std::string> files = MakeTree(dir);
    RecordingHost host = ReplacingHost(dir.Path(), "abc", "xyz");
    const int stopAt = 1 + static_cast<int>(random() % 40);
    const bool pauseFirst = random() % 2 == 0;
    int calls = 0;
    host.onEvents = [&] {
      ++calls;
      if (pauseFirst && calls == stopAt) host.flags.Paused = true;
      if (calls == stopAt + (pauseFirst ? 3 : 0)) host.flags.Paused = host.flags.StopRequested = true;
    };
    RunOptions options;
    options.Threads = round % 2 == 0 ? 2 : 8;
    const RunResult result = RunSearch(false, host, options);
    const std::string log = host.log.View();
    std::set<std::string> changed;
    for (const std::string& name : files) {
      const std::string content = ReadFile(dir / name);
      if (content.find("abc") == std::string::npos) {
        changed.insert(name);
      } else {
        EXPECT_EQ(content.rfind("abc and abc", 0), 0u) << "a file is rewritten whole or not at all: " << name;
      }
      const bool logged = log.find("...d" + name.substr(1) + "\r\n") != std::string::npos;
      EXPECT_EQ(logged, changed.contains(name)) << "round " << round << " stop at " << stopAt << ": " << name;
    }
    EXPECT_EQ(result.Counters.FilesMatched, static_cast<std::int64_t>(changed.size()));
    if (result == RunOutcome::Completed) {
      EXPECT_EQ(changed, files);
    }
  }
}

TEST(ThreadedPause, NoFileStartsWhilePaused) {
  MemoryFolder dir;
  MakeTree(dir);
  for (const int threads : {2, 8}) {
    std::atomic<int> opens{0};
    // Every fifth file is slow to open, so that the run lasts long enough for the
    // window's events to be handled (on a time budget) while files are at work.
    const FaultyFileOps counting(
        {Fault{.Call = Op::Open, .PathPart = ".txt", .Errno = 0, .Before = [&](const std::string&) {
                 if (++opens % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
               }}});
    RecordingHost host;
    host.folder = dir.Path();
    host.find = "abc";
    host.include = 1;
    bool pausedOnce = false;
    int waits = 0;
    int opensAtPause = 0;
    host.onEvents = [&] {
      // The click comes once files are at work.
      if (!pausedOnce && opens > 0) host.flags.Paused = pausedOnce = true;
      if (!host.flags.Paused) return;
      // The click's own call returns at once, as a real one does: the run sees the
      // pause right after it. Then it calls again and again while paused, and the
      // files in hand finish meanwhile.
      if (++waits == 1) {
        opensAtPause = opens;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (waits == 50) {
        EXPECT_LE(opens - opensAtPause, threads) << "only files already taken by a worker may open";
        host.flags.Paused = false;
      }
    };
    RunOptions options;
    options.Threads = threads;
    EXPECT_EQ(RunSearch(true, host, options), RunOutcome::Completed);
    EXPECT_EQ(waits, 50);
    const std::string all = std::to_string(kFolders * kFilesPerFolder);
    EXPECT_NE(host.log.View().find(" times in " + all + " files out of " + all + " total"), std::string::npos);
  }
}

}  // namespace
}  // namespace trovix::test
