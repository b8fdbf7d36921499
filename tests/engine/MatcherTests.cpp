/*
 * Checks Matcher, which reports each position where a pattern starts in a byte buffer, either
 * comparing bytes exactly (Binary) or folding case (Text) under a chosen code page. Find wraps
 * construction and Scan, so each case reads as a list of expected byte offsets. The other tests
 * check Scan's results against counts taken with std::string, and against a naive character loop
 * over random texts whose lengths straddle the vector loops' step sizes. A single-byte code page
 * is checked for folding and for its conversions to and from UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "engine/Matcher.h"

namespace trovix {
namespace {

// Builds one Matcher and scans the whole text, passing text.size() both as the scan end and as the
// buffer length, so a match may start at any byte. Offsets are collected in the order Scan reports
// them.
std::vector<std::size_t> Find(std::string_view pattern, std::string_view text, CompareMode mode,
                              const CodePage& codePage = CodePage::System()) {
  const Matcher matcher(pattern, mode, codePage);
  std::vector<std::size_t> at;
  matcher.Scan(reinterpret_cast<const unsigned char*>(text.data()), text.size(), text.size(),
               [&](std::size_t j) { at.push_back(j); });
  return at;
}

TEST(Matcher, Utf8CaseFoldingComparesCharacterByCharacter) {
  using V = std::vector<std::size_t>;
  const CodePage utf8("UTF-8");
  // Offsets count bytes, not characters: each accented letter here is two bytes in UTF-8, so "ÉTÉ
  // " spans 2+1+2+1 = 6 bytes and the second word starts at 6.
  EXPECT_EQ(Find("été", "ÉTÉ été", CompareMode::Text, utf8), (V{0, 6}));
  EXPECT_EQ(Find("straße", "STRASSE straße STRAẞE", CompareMode::Text, utf8), (V{8})) << "ẞ has another length";
  EXPECT_EQ(Find("k", "K k \xE2\x84\xAA", CompareMode::Text, utf8), (V{0, 2})) << "the Kelvin sign is 3 bytes";
  // Both lowercase forms of sigma fold to the same letter, so all three words match; each is two
  // bytes plus a space, giving 0, 3 and 6.
  EXPECT_EQ(Find("σ", "Σ σ ς", CompareMode::Text, utf8), (V{0, 3, 6}));
  // Binary mode compares raw bytes, so only the lowercase copy at offset 6 is found.
  EXPECT_EQ(Find("été", "ÉTÉ été", CompareMode::Binary, utf8), (V{6}));
}

TEST(Matcher, LongInputFindsEveryCandidateOfTheVectorLoop) {
  std::string text(1000, 'x');
  // Places a word every 37 bytes, "the" when i is odd and "THE" when it is even (3, 40, 77, ...),
  // so both cases are spread across 1000 bytes, far past a single vector step.
  for (std::size_t i = 3; i < text.size() - 3; i += 37) text.replace(i, 3, (i % 2) ? "the" : "THE");
  std::size_t exact = 0, folded = 0;
  // Counts the expected matches over every three-byte window, so the test never needs to know how
  // many words were placed.
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    exact += text.compare(i, 3, "the") == 0;
    folded += text.compare(i, 3, "the") == 0 || text.compare(i, 3, "THE") == 0;
  }
  EXPECT_EQ(Find("the", text, CompareMode::Binary).size(), exact);
  EXPECT_EQ(Find("the", text, CompareMode::Text).size(), folded);
  EXPECT_EQ(Find("x", text, CompareMode::Binary).size(),
            static_cast<std::size_t>(std::count(text.begin(), text.end(), 'x')));
}

// Every length around the 16- and 32-byte steps of the vector loops, with the
// scan bound anywhere in the buffer: the matches are those of a plain loop.
TEST(Matcher, VectorLoopsAgreeWithAPlainLoopAtEveryBound) {
  std::mt19937 random(7);
  const std::string alphabet = "abAB";
  for (const std::string pattern : {"a", "ab", "aBa", "abba", "bAAAb"}) {
    for (const CompareMode mode : {CompareMode::Binary, CompareMode::Text}) {
      const Matcher matcher(pattern, mode);
      for (std::size_t size = 0; size < 80; ++size) {
        std::string text(size, 'a');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        // scanEnd bounds where a match may start, not where it may end: a match starting below
        // scanEnd may run up to size, which is why Scan gets both values.
        const std::size_t scanEnd = random() % (size + 1);
        std::vector<std::size_t> expected, found;
        for (std::size_t j = 0; j < scanEnd && j + pattern.size() <= size; ++j) {
          bool same = true;
          for (std::size_t i = 0; i < pattern.size(); ++i) {
            const char a = text[j + i], b = pattern[i];
            // std::tolower is enough for the reference because the alphabet holds only ASCII
            // letters.
            same = same && (mode == CompareMode::Binary ? a == b : std::tolower(a) == std::tolower(b));
          }
          if (same) expected.push_back(j);
        }
        matcher.Scan(reinterpret_cast<const unsigned char*>(text.data()), scanEnd, size,
                     [&](std::size_t j) { found.push_back(j); });
        ASSERT_EQ(found, expected) << pattern << " in " << text << " up to " << scanEnd;
      }
    }
  }
}

TEST(Matcher, SingleByteCodePageFoldsThroughItsCharacters) {
  const CodePage latin1("ISO-8859-1");
  // The folding case below needs a single-byte code page.
  ASSERT_FALSE(latin1.IsUtf8());
  // 0xC9 is É and 0xE9 is é in this code page.
  EXPECT_EQ(Find("\xE9t\xE9", "\xC9T\xC9 \xE9t\xE9", CompareMode::Text, latin1), (std::vector<std::size_t>{0, 4}));
  // The euro sign has no byte in ISO-8859-1 and comes out as '?'.
  EXPECT_EQ(latin1.FromUtf8("été €"), "\xE9t\xE9 ?");
  EXPECT_EQ(latin1.ToUtf8("\xE9"), "é");
}

}  // namespace
}  // namespace trovix
