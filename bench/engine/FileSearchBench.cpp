// Throughput of CountInFile and ReplaceInFile on one large file, in both
// comparison modes, for search texts whose first byte is rare or frequent.
//
// Environment: TROVIX_BENCH_TEXT, a text file whose bytes are repeated to fill
// the large file (default: generated C-like text); TROVIX_BENCH_DIR, where the
// file is made (default /dev/shm, so that the disk stays out of the figures);
// TROVIX_BENCH_MIB, the file's size (default 64).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/modFileSearch.h"

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

std::string SourceText() {
  const std::string path = Env("TROVIX_BENCH_TEXT", "");
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty()) return text;
  }
  static const char* const words[] = {"the",    "struct", "int",   "static",   "return", "of", "to",  "a",   "is",
                                      "define", "void",   "const", "unsigned", "long",   "if", "for", "and", "data",
                                      "device", "value",  "*/",    "/*",       "{",      "}",  "(x)"};
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
  std::string text;
  while (text.size() < (1u << 20)) {
    text += words[pick(random)];
    text += random() % 9 == 0 ? "\n" : " ";
  }
  return text;
}

// The large file, made once per program run and removed at its end.
class LargeFile {
 public:
  LargeFile() {
    const fs::path dir = Env("TROVIX_BENCH_DIR", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    folder_ = (dir / ("trovix-engine-bench-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(folder_);
    path_ = folder_ + "large.txt";
    const std::size_t size = std::stoul(Env("TROVIX_BENCH_MIB", "64")) << 20;
    const std::string text = SourceText();
    std::string content;
    content.reserve(size);
    while (content.size() < size) content.append(text, 0, std::min(text.size(), size - content.size()));
    std::ofstream(path_, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    size_ = content.size();
  }
  ~LargeFile() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  std::size_t Size() const { return size_; }

 private:
  std::string folder_;
  std::string path_;
  std::size_t size_ = 0;
};

const LargeFile& File() {
  static const LargeFile file;
  return file;
}

// Search texts: 'Q' and 'z' rarely begin anything; 'e', 't' and ' ' are
// among the most frequent bytes of text and code.
constexpr const char* kRare = "Qz_trovix_absent";
constexpr const char* kFrequent = "e_trovix_absent e";
constexpr const char* kWord = "the";

void Count(benchmark::State& state, const char* text) {
  const LargeFile& file = File();
  const auto mode = static_cast<std::int32_t>(state.range(0));
  std::int64_t found = 0;
  for (auto _ : state) {
    found = trovix::CountInFile(text, file.Path(), mode);
    benchmark::DoNotOptimize(found);
  }
  if (found < 0) state.SkipWithError("CountInFile failed");
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}

// Replaces the text by itself: every occurrence is found, written and the file
// renamed over, yet the content stays the same from one iteration to the next.
void Replace(benchmark::State& state, const char* text) {
  const LargeFile& file = File();
  const auto mode = static_cast<std::int32_t>(state.range(0));
  const trovix::FileScanOptions options{.RootFolder = file.Folder()};
  std::int64_t replaced = 0;
  for (auto _ : state) {
    replaced = trovix::ReplaceInFile(text, text, file.Path(), mode, options);
    benchmark::DoNotOptimize(replaced);
  }
  if (replaced < 0) state.SkipWithError("ReplaceInFile failed");
  state.counters["matches"] = static_cast<double>(replaced);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}

void ModeArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("ignore_case")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(Count, rare_first_byte, kRare)->Apply(ModeArgs);
BENCHMARK_CAPTURE(Count, frequent_first_byte, kFrequent)->Apply(ModeArgs);
BENCHMARK_CAPTURE(Count, the, kWord)->Apply(ModeArgs);
BENCHMARK_CAPTURE(Replace, rare_first_byte, kRare)->Apply(ModeArgs);
BENCHMARK_CAPTURE(Replace, frequent_first_byte, kFrequent)->Apply(ModeArgs);
BENCHMARK_CAPTURE(Replace, the, kWord)->Apply(ModeArgs);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
