#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Wildcard.h"

namespace trovix {
namespace {

// The run lists files through these: ASCII names take a shortcut, names beyond
// ASCII go through Unicode folding; both must agree on what matches and the order.
TEST(Wildcard, MatchesWithoutRegardToCase) {
  struct Case {
    const char* Name;
    const char* Pattern;
    bool Matches;
  };
  const Case cases[] = {
      {"a.h", "*.h", true},
      {"A.H", "*.h", true},
      {"a.hh", "*.h", false},
      {"a.h", "*.H", true},
      {".h", "*.h", true},
      {"ab.htm", "**.htm", true},
      {"a.c", "*.?", true},
      {"a.cc", "*.?", false},
      {"x", "*", true},
      {"abc", "a*c*", true},
      {"abd", "a*c*", false},
      {"\xC3\x89T\xC3\x89.txt", "\xC3\xA9*", true},
      {"\xE2\x84\xAA"
       "ey.txt",
       "k*", true},  // the Kelvin sign folds to k
      {"\xC5\xBF"
       "ample.txt",
       "S*", true},  // the long s folds to s
      {"k.txt", "\xE2\x84\xAA*", true},
      {"\xC3\xA9.h", "*.h", true},
      {"\xC3\xA9.h", "?.h", true},
      {"e.h", "\xC3\xA9.h", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.Name, c.Pattern), c.Matches) << c.Name << " " << c.Pattern;
}

TEST(Wildcard, NamesSortWithoutRegardToCaseThenByBytes) {
  std::vector<std::string> names = {"b",        "B", "aa",           "a", "A", "a_", "a.h", "A.h", "\xC3\xA9",
                                    "\xC3\x89", "z", "\xE2\x84\xAA", "K", "k", "Z1", "_"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameLess(a, b); });
  const std::vector<std::string> expected = {"_", "A", "a", "A.h",          "a.h", "a_", "aa",       "B",
                                             "b", "K", "k", "\xE2\x84\xAA", "z",   "Z1", "\xC3\x89", "\xC3\xA9"};
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace trovix
