/*
 * Checks the RTF reader by turning the runs it returns into one string and comparing that string
 * with each case's expected string. Render writes unformatted runs as plain text and formatted
 * runs as [attributes]text[/], with newlines shown as \n and line separators as \l, so one
 * expected string states both the text and its formatting. The table of cases runs as a
 * parameterised suite, with each test named after its case. Two more tests check IsRtf's detection
 * of the opening, and check that ReadRtf finishes on cut and scrambled input.
 */
#include "platform/widgets/richtext/RtfReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace trovix {
namespace {

// One line per run: plain text as it is, formatted text inside [attributes]...[/].
std::string Render(const std::vector<RtfRun>& runs) {
  std::string out;
  for (const RtfRun& run : runs) {
    QString text = run.Text;
    // Escaped so that paragraph breaks and line breaks stay distinct in one-line expected strings;
    // a tab is left as it is, as in "a\\nb\\lc\td".
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QChar::LineSeparator, QStringLiteral("\\l"));
    std::string attributes;
    // Joins attributes with commas in the fixed order b, i, u, c, s; for example, bold with size
    // 30 gives "b,s=30".
    const auto add = [&](const std::string& a) { attributes += (attributes.empty() ? "" : ",") + a; };
    if (run.Format.Bold) add("b");
    if (run.Format.Italic) add("i");
    if (run.Format.Underline) add("u");
    if (run.Format.Color)
      add("c=" + QString::number(*run.Format.Color, 16).rightJustified(6, QLatin1Char('0')).toStdString());
    // A size of zero means no size was set, so it adds no attribute.
    if (run.Format.HalfPoints != 0) add("s=" + std::to_string(run.Format.HalfPoints));
    out += attributes.empty() ? text.toStdString() : "[" + attributes + "]" + text.toStdString() + "[/]";
  }
  return out;
}

struct RtfCase {
  const char* name;
  std::string rtf;
  std::string expected;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const RtfCase& c, std::ostream* os) { *os << c.name; }

class RtfReaderCases : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfReaderCases, ReadsTextAndFormatting) { EXPECT_EQ(Render(ReadRtf(GetParam().rtf)), GetParam().expected); }

// Each case holds a name that becomes the test's name, the RTF input, and the Render output it
// must produce.
const RtfCase Cases[] = {
    {"PlainText", R"({\rtf1\ansi\deff0 Hello world})", "Hello world"},
    {"BoldOnAndOff", R"({\rtf1 a\b b\b0 c})", "a[b]b[/]c"},
    {"GroupScopesFormatting", R"({\rtf1 a{\b\i b}c})", "a[b,i]b[/]c"},
    {"UnderlineAndUlnone", R"({\rtf1 \ul u\ulnone n\uldb d\ul0 x})", "[u]u[/]n[u]d[/]x"},
    {"ColourTableWithAutoEntry",
     R"({\rtf1{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}\cf1 r\cf2 b\cf0 d\cf9 z})",
     "[c=0000ff]r[/][c=ff0000]b[/]dz"},
    {"FontSizeInHalfPoints", R"({\rtf1 a\fs48 big\plain p})", "a[s=48]big[/]p"},
    {"PlainResetsEverything", R"({\rtf1{\colortbl;\red0\green128\blue0;}\b\i\cf1\fs30 x\plain y})",
     "[b,i,c=008000,s=30]x[/]y"},
    {"ParagraphLineAndTab", R"({\rtf1 a\par b\line c\tab d})", "a\\nb\\lc\td"},
    {"TableCellsAndRows", R"({\rtf1 a\cell b\cell\row c})", "a\tb\t\\nc"},
    {"SourceLineBreaksAreIgnored", "{\\rtf1 ab\r\ncd\n}", "abcd"},
    {"BackslashNewlineIsAParagraph", "{\\rtf1 a\\\nb}", "a\\nb"},
    {"HexEscapeInWindows1252ByDefault", R"({\rtf1 caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"HexEscapeInDeclaredCodePage", R"({\rtf1\ansi\ansicpg1251 \'e9})", "\xD0\xB9"},
    {"UnknownCodePageFallsBackTo1252", R"({\rtf1\ansicpg99999 \'e9})", "\xC3\xA9"},
    {"UnicodeWithDefaultFallback", R"({\rtf1 \u233?t})", "\xC3\xA9t"},
    {"UnicodeWithTwoFallbacks", R"({\rtf1\uc2\u8364 XYz})",
     "\xE2\x82\xAC"
     "z"},
    {"UnicodeFallbackAsHexEscape", R"({\rtf1 \u233\'e9t})", "\xC3\xA9t"},
    {"UnicodeNegativeValue", R"({\rtf1\uc0\u-3913 x})", "\xEF\x82\xB7x"},
    {"UnicodeSurrogatePair", R"({\rtf1\uc0\u-10179\u-8704 })", "\xF0\x9F\x98\x80"},
    {"FallbackEndsAtGroupEnd", R"({\rtf1{\uc3\u233}xyz})", "\xC3\xA9xyz"},
    {"UcIsScopedToItsGroup", R"({\rtf1{\uc0 a}\u233?b})",
     "a\xC3\xA9"
     "b"},
    {"EscapedCharacters", R"({\rtf1 \\ \{ \} a\~b})",
     "\\ { } a\xC2\xA0"
     "b"},
    {"TypographicSymbols", R"({\rtf1 \lquote q\rquote  \emdash})", "\xE2\x80\x98q\xE2\x80\x99 \xE2\x80\x94"},
    {"SkippedDestinations",
     R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}})"
     R"({\pict\pngblip 89504e47}{\*\generator Writer 1.0;}{\header H}Body})",
     "Body"},
    {"IgnorableUnknownDestination", R"({\rtf1 a{\*\unknownthing b{c}d}e})", "ae"},
    {"UnknownWordsOutsideDestinationsAreIgnored", R"({\rtf1 a\pard\sa200\sl276\slmult1 b})", "ab"},
    {"BinaryDataIsSkippedRaw", "{\\rtf1 a{\\pict\\bin5 }{\\xb}c}", "ac"},
    {"FieldShowsItsResult", R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt shown}}})", "shown"},
    {"ExtraClosingBracesAreTolerated", R"({\rtf1 a}}}b)", "ab"},
    {"UnterminatedGroupKeepsText", R"({\rtf1 a{\b b)", "a[b]b[/]"},
    {"TruncatedEscape", "{\\rtf1 a\\'", "a"},
    {"TrailingBackslash", "{\\rtf1 a\\", "a"},
    {"HugeParameterIsClamped", R"({\rtf1\fs99999999999999999 x})", "[s=3276]x[/]"},
    {"EmptyDocument", R"({\rtf1})", ""},
};

// Names each instantiated test after its case, so case names must be unique and valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfReaderCases, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only input that begins exactly with {\rtf counts; a leading space or a shorter prefix does not.
TEST(RtfReader, RecognisesRichTextByItsOpening) {
  EXPECT_TRUE(IsRtf("{\\rtf1\\ansi x}"));
  EXPECT_TRUE(IsRtf("{\\rtf"));
  EXPECT_FALSE(IsRtf(" {\\rtf1"));
  EXPECT_FALSE(IsRtf("{\\rt"));
  EXPECT_FALSE(IsRtf("plain text"));
}

TEST(RtfReader, DamagedInputIsReadWithoutFailing) {
  // Cut and scrambled copies of a document with every kind of token; the
  // reader must finish on each and return only what it could read.
  const std::string whole = R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;})"
                            R"(\uc1\b\cf1\fs20 a\'e9\u8364?{\*\x y}{\pict\bin3 {}}\par\line\tab\~\{\}\\ z})";
  // A fixed seed makes the damaged copies the same on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // Reads every prefix, from empty to whole; only finishing without a crash is checked here.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) ReadRtf(std::string_view(whole).substr(0, cut));
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = whole;
    // Each round overwrites four bytes, each at a pseudo-random position with a pseudo-random
    // value.
    for (int k = 0; k < 4; ++k) damaged[next() % damaged.size()] = static_cast<char>(next() % 256);
    // Even from damaged input, the reader must never return a run with empty text.
    for (const RtfRun& run : ReadRtf(damaged)) EXPECT_FALSE(run.Text.isEmpty());
  }
}

}  // namespace
}  // namespace trovix
