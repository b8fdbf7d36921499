/*
 * Tests clsCommonDialog by handing it a SaveDialogRunner from FakeDialog, which stores a copy of
 * each request and returns a prepared SaveDialogAnswer instead of showing a window. Each test sets
 * properties, calls ShowSave, then checks either the request the runner received or the properties
 * ShowSave filled from the answer. The cases cover converting bar-separated filters to NULs, unset
 * versus empty texts, fixed 256-character buffers, splitting a confirmed path, and the result
 * codes of cancelled or failed dialogs.
 */
#include "support/widgets/clsCommonDialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace trovix {
namespace {

// A dialog that records what it was handed and gives a prepared answer.
struct FakeDialog {
  SaveDialogAnswer answer;
  std::optional<SaveDialogRequest> request;
  SaveDialogRunner Runner() {
    // The lambda captures this, so the FakeDialog must outlive the clsCommonDialog holding the
    // runner; each call overwrites the request stored by the one before.
    return [this](const SaveDialogRequest& r) {
      request = r;
      return answer;
    };
  }
};

QString Nuls(int n) { return QString(n, QChar(0)); }

// The answer a confirmed dialog gives for a path, with the buffer's NUL padding.
SaveDialogAnswer Confirmed(const QString& path, const QString& title, int offset) {
  // Result 1 with extended error 0 marks a confirmed dialog; the offset is the index in path where
  // the title starts, which ShowSave uses to cut Path.
  return SaveDialogAnswer{1, 0, path + Nuls(256 - static_cast<int>(path.size())),
                          title + Nuls(256 - static_cast<int>(title.size())), offset};
}

TEST(clsCommonDialog, EveryPropertyStartsEmpty) {
  const clsCommonDialog dialog;
  EXPECT_EQ(dialog.InitDir(), QString());
  EXPECT_EQ(dialog.DialogTitle(), QString());
  EXPECT_EQ(dialog.Filter(), QString());
  EXPECT_EQ(dialog.Path(), QString());
  EXPECT_EQ(dialog.DefaultExt(), QString());
  EXPECT_EQ(dialog.FileName(), QString());
  EXPECT_EQ(dialog.FileTitle(), QString());
  EXPECT_EQ(dialog.FilterIndex(), 0);
  EXPECT_EQ(dialog.flags(), 0);
  EXPECT_EQ(dialog.MaxFileSize(), 0);
}

struct FilterCase {
  const char* name;
  QString filter;
  QString handed;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterConversion : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterConversion, IsHandedWithNulsAndReadBackAsSet) {
  FakeDialog fake;
  clsCommonDialog dialog(fake.Runner());
  dialog.SetFilter(GetParam().filter);
  dialog.ShowSave();
  ASSERT_TRUE(fake.request && fake.request->FilterList);
  // Each '|' becomes a NUL and one more NUL ends the list, while Filter() still returns the text
  // with bars.
  EXPECT_EQ(*fake.request->FilterList, GetParam().handed);
  EXPECT_EQ(dialog.Filter(), GetParam().filter);
}

const QChar Nul(0);
// An empty piece between two bars stays as an empty string between NULs, and an empty filter is
// handed as a single NUL rather than two.
const FilterCase FilterCases[] = {
    {"LogFiles", QStringLiteral("Log files (*.log)|*.log"),
     QStringLiteral("Log files (*.log)") + Nul + QStringLiteral("*.log") + Nul + Nul},
    {"TwoPairs", QStringLiteral("A|*.a|B|*.b"),
     QStringLiteral("A") + Nul + QStringLiteral("*.a") + Nul + QStringLiteral("B") + Nul + QStringLiteral("*.b") + Nul +
         Nul},
    {"EmptyPieceKept", QStringLiteral("a||b"), QStringLiteral("a") + Nul + Nul + QStringLiteral("b") + Nul + Nul},
    {"EmptyFilterIsOneNul", QString(), QString(Nul)},
};

INSTANTIATE_TEST_SUITE_P(Filters, FilterConversion, ::testing::ValuesIn(FilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(clsCommonDialog, TextsNeverSetAreHandedAsNoTextAndEmptyTextsAsEmpty) {
  FakeDialog fake;
  clsCommonDialog dialog(fake.Runner());
  dialog.ShowSave();
  // With nothing set, every optional text is absent rather than empty.
  EXPECT_FALSE(fake.request->FilterList);
  EXPECT_FALSE(fake.request->Title);
  EXPECT_FALSE(fake.request->InitialDir);
  EXPECT_FALSE(fake.request->DefaultExt);

  dialog.SetDialogTitle(QString());
  dialog.SetInitDir(QString());
  dialog.SetDefaultExt(QString());
  dialog.ShowSave();
  // Setting a text, even to an empty string, makes it present in the request.
  ASSERT_TRUE(fake.request->Title && fake.request->InitialDir && fake.request->DefaultExt);
  EXPECT_TRUE(fake.request->Title->isEmpty());
}

TEST(clsCommonDialog, HandsTheLogSaveSettingsUnchanged) {
  FakeDialog fake;
  clsCommonDialog dialog(fake.Runner());
  dialog.SetDialogTitle(QStringLiteral("Select a file: "));
  dialog.SetDefaultExt(QStringLiteral("txt"));
  // The raw flag value is handed on as the three SaveDialogFlag values checked below.
  dialog.SetFlags(0x80006);
  dialog.SetFilterIndex(2);
  dialog.SetInitDir(QStringLiteral("/start"));
  dialog.ShowSave();
  EXPECT_EQ(*fake.request->Title, QStringLiteral("Select a file: "));
  EXPECT_EQ(*fake.request->DefaultExt, QStringLiteral("txt"));
  EXPECT_EQ(fake.request->Flags,
            SaveDialogFlag::Explorer | SaveDialogFlag::HideReadOnly | SaveDialogFlag::OverwritePrompt);
  EXPECT_EQ(fake.request->FilterIndex, 2);
  EXPECT_EQ(*fake.request->InitialDir, QStringLiteral("/start"));
}

TEST(clsCommonDialog, StartsEveryDialogWithAnEmpty256CharacterBuffer) {
  FakeDialog fake;
  clsCommonDialog dialog(fake.Runner());
  dialog.SetFileName(QStringLiteral("earlier.txt"));
  dialog.SetMaxFileSize(12);
  dialog.ShowSave();
  // Whatever file name and size were set before, each ShowSave hands two fresh buffers of 256 NULs
  // and resets MaxFileSize to 256.
  EXPECT_EQ(fake.request->FileBuffer, Nuls(256));
  EXPECT_EQ(fake.request->MaxFile, 256);
  EXPECT_EQ(fake.request->FileTitleBuffer, Nuls(256));
  EXPECT_EQ(fake.request->MaxFileTitle, 256);
  EXPECT_EQ(dialog.MaxFileSize(), 256);
}

TEST(clsCommonDialog, ConfirmedDialogSetsNameTitleAndFolderWithItsSeparator) {
  FakeDialog fake;
  fake.answer = Confirmed(QStringLiteral("/home/me/logs/run.txt"), QStringLiteral("run.txt"), 14);
  clsCommonDialog dialog(fake.Runner());
  dialog.SetDefaultExt(QStringLiteral("txt"));
  EXPECT_GT(dialog.ShowSave(), 0);
  EXPECT_EQ(dialog.FileName(), QStringLiteral("/home/me/logs/run.txt"));
  EXPECT_EQ(dialog.FileTitle(), QStringLiteral("run.txt"));
  // FileOffset 14 cuts the path after its last '/', so Path keeps the separator; the NUL padding
  // is stripped from all three texts.
  EXPECT_EQ(dialog.Path(), QStringLiteral("/home/me/logs/"));
  for (const QString& text : {dialog.FileName(), dialog.FileTitle(), dialog.Path()})
    EXPECT_FALSE(text.contains(QChar(0)));
}

TEST(clsCommonDialog, SpacesEndingTheChosenNameAreKept) {
  // "run.txt " and "run.txt" are different files; only the first was asked about.
  FakeDialog fake;
  // Offset 6 is the length of "/logs/", so title and path split there and the trailing space stays
  // part of the name.
  fake.answer = Confirmed(QStringLiteral("/logs/run.txt "), QStringLiteral("run.txt "), 6);
  clsCommonDialog dialog(fake.Runner());
  dialog.ShowSave();
  EXPECT_EQ(dialog.FileName(), QStringLiteral("/logs/run.txt "));
  EXPECT_EQ(dialog.FileTitle(), QStringLiteral("run.txt "));
  EXPECT_EQ(dialog.Path(), QStringLiteral("/logs/"));
}

struct UnconfirmedCase {
  const char* name;
  std::int32_t result;
  std::int32_t extendedError;
  std::int32_t expected;
};

void PrintTo(const UnconfirmedCase& c, std::ostream* os) { *os << c.name; }

class Unconfirmed : public ::testing::TestWithParam<UnconfirmedCase> {};

TEST_P(Unconfirmed, LeavesTheEmptyBufferAndTheEarlierAnswer) {
  FakeDialog fake;
  fake.answer = Confirmed(QStringLiteral("/a/b.txt"), QStringLiteral("b.txt"), 3);
  clsCommonDialog dialog(fake.Runner());
  ASSERT_GT(dialog.ShowSave(), 0);

  fake.answer = SaveDialogAnswer{GetParam().result, GetParam().extendedError, QStringLiteral("/ignored/x.txt"),
                                 QStringLiteral("x.txt"), 9};
  // With a result of zero or less, ShowSave returns 0 when there is no extended error and
  // otherwise the negated error code; the answer's texts and offset are ignored.
  EXPECT_EQ(dialog.ShowSave(), GetParam().expected);
  // FileName keeps the empty buffer ShowSave started with, while FileTitle and Path keep the
  // values from the earlier confirmed answer.
  EXPECT_EQ(dialog.FileName(), Nuls(256));
  EXPECT_EQ(dialog.FileTitle(), QStringLiteral("b.txt"));
  EXPECT_EQ(dialog.Path(), QStringLiteral("/a/"));
}

// A negative result is treated like zero, so -1 with error 2 gives -2.
const UnconfirmedCase UnconfirmedCases[] = {
    {"CancelledIsZero", 0, 0, 0},
    {"FailedIsTheNegatedErrorCode", 0, 0x3003, -0x3003},
    {"NegativeResultCountsAsFailed", -1, 2, -2},
};

INSTANTIATE_TEST_SUITE_P(Answers, Unconfirmed, ::testing::ValuesIn(UnconfirmedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovix
