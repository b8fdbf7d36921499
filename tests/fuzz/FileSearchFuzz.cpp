// Differential fuzzing of CountInFile and ReplaceInFile against a naive model:
// random contents, search and replacement texts, case modes, and positions
// around the block and read-buffer borders.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/modFileSearch.h"

// The model's own loops carry no coverage probes: the fuzzer is steered by the
// program's code, and the probes would only slow the model down.
#define TROVIX_MODEL_CODE __attribute__((no_sanitize("coverage")))
#include "ReferenceModel.h"

namespace {

// Texts are built from tokens; the tokens of one group are case variants of
// each other, some of them of a different encoded length.
const std::vector<std::vector<std::string>> kGroups = {
    {"a", "A"},
    {"b", "B"},
    {"s", "S", "\xC5\xBF"},
    {"k", "K", "\xE2\x84\xAA"},
    {"\xC3\xA9", "\xC3\x89"},
    {"\xC3\x9F", "\xE1\xBA\x9E"},
    {"\xCF\x83", "\xCF\x82", "\xCE\xA3"},
    {"\xC7\x86", "\xC7\x85", "\xC7\x84"},
    {"i", "I"},
    {"\xC4\xB0"},
    {"\xC4\xB1"},
    {"\xEF\xAC\x80"},
    {"\xC3"},
    {"\xA9"},
    {"\xE2\x84"},
    {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},
    {"\r\n"},
    {std::string(1, '\0')},
};

// Positions at which the content starts: around the borders of the 4096-byte
// blocks and, less often (they cost more), of the 64 KiB reads.
const std::size_t kPrefixes[] = {0, 1, 4096, 8192};
const std::size_t kBigPrefixes[] = {65536, 65539, 131072};

struct Token {
  std::size_t Group;
  std::size_t Member;
};

std::string Spell(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) out += kGroups[t.Group][t.Member];
  return out;
}

using trovix::test::model::Expected;

// A private folder for the file under test, removed when the fuzzer ends.
class WorkFolderHolder {
 public:
  WorkFolderHolder() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    path_ = std::string(base) + "/trovix-fuzz-XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~WorkFolderHolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& WorkFolder() {
  static const WorkFolderHolder folder;
  return folder.Path();
}

void WriteFile(const std::string& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
  close(fd);
}

void ReadBack(const std::string& path, std::string& out) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(fd);
}

int EntriesIn(const std::string& folder) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.' || e->d_name[1] == '~';
    closedir(d);
  }
  return n;
}

[[noreturn]] void Mismatch(const char* what, std::int64_t got, std::int64_t want) {
  std::fprintf(stderr, "%s: got %lld, the model %lld\n", what, static_cast<long long>(got),
               static_cast<long long>(want));
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto flags = in.ConsumeIntegral<std::uint8_t>();
  const bool rawBytes = (flags & 1) != 0;
  const std::int32_t modes[] = {0, 1, 7, -1};
  const std::size_t groups = (flags & 8) != 0 ? kGroups.size() : 2;
  // Costly shapes are rare: a search text longer than a block in one case out
  // of 256 (each candidate is confirmed over the whole text), a content behind
  // a 64 KiB border in one out of 17. (An input that has run out reads as 0.)
  const auto shape = in.ConsumeIntegral<std::uint8_t>();
  const bool longText = shape == 255;
  const bool bigPrefix = shape >= 240 && shape < 255;
  // Without regard to case, each candidate costs a comparison per character:
  // long texts are compared exactly here (the tests compare them both ways).
  const std::int32_t compareMode = longText ? 0 : modes[(flags >> 1) & 3];
  const bool ignoreCase = compareMode != 0;
  std::size_t prefix = bigPrefix ? kBigPrefixes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kBigPrefixes) - 1)]
                                 : kPrefixes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPrefixes) - 1)];
  prefix -= std::min(prefix, in.ConsumeIntegralInRange<std::size_t>(0, 12));

  const auto takeTokens = [&](std::size_t count) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
      const std::size_t g = in.ConsumeIntegralInRange<std::size_t>(0, groups - 1);
      tokens.push_back({g, in.ConsumeIntegralInRange<std::size_t>(0, kGroups[g].size() - 1)});
    }
    return tokens;
  };
  std::vector<Token> findTokens = rawBytes ? std::vector<Token>{} : takeTokens(in.ConsumeIntegralInRange(1, 6));
  std::string find =
      rawBytes ? in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 8)) : Spell(findTokens);
  // Now and then a search text longer than a block.
  if (longText && !find.empty()) {
    const std::size_t times = 4100 / find.size() + 1;
    std::string longer;
    for (std::size_t i = 0; i < times; ++i) longer += find;
    find = longer;
    std::vector<Token> repeated;
    for (std::size_t i = 0; i < times; ++i) repeated.insert(repeated.end(), findTokens.begin(), findTokens.end());
    findTokens = repeated;
  }
  if (find.empty()) return 0;
  const std::string replace = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 6));

  // Kept from case to case: large strings would otherwise be mapped and unmapped each time.
  static std::string content, replaced, after;
  content.assign(prefix, '.');
  while (in.remaining_bytes() > 0 && content.size() < prefix + 2 * find.size() + 2000) {
    const auto pick = in.ConsumeIntegral<std::uint8_t>();
    if (pick < 40 && !findTokens.empty()) {
      // The search text again, each character in any of its case variants.
      for (const Token& t : findTokens) {
        content += kGroups[t.Group][in.ConsumeIntegralInRange<std::size_t>(0, kGroups[t.Group].size() - 1)];
      }
    } else if (pick < 40) {
      content += find;
    } else if (rawBytes) {
      content += static_cast<char>(pick);
    } else {
      const std::size_t g = pick % groups;
      content += kGroups[g][(pick / groups) % kGroups[g].size()];
    }
  }

  const std::int64_t count = Expected(content, find, replace, ignoreCase, replaced);
  const std::string path = WorkFolder() + "/f.txt";
  WriteFile(path, content);
  const std::int64_t counted = trovix::CountInFile(find, path, compareMode);
  if (counted != count) Mismatch("CountInFile", counted, count);
  const std::int64_t replacedCount =
      trovix::ReplaceInFile(find, replace, path, compareMode, {.RootFolder = WorkFolder()});
  if (replacedCount != count) Mismatch("ReplaceInFile", replacedCount, count);
  ReadBack(path, after);
  if (after != replaced)
    Mismatch("replaced content, size", static_cast<std::int64_t>(after.size()),
             static_cast<std::int64_t>(replaced.size()));
  if (EntriesIn(WorkFolder()) != 1) Mismatch("entries in the folder", EntriesIn(WorkFolder()), 1);
  return 0;
}
