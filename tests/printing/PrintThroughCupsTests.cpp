// Printing through a real print system: a private cupsd whose default queue is
// a cups-pdf printer. The log toolbar's "Print" and the preview's pop-up menu
// "Print" go to the system's default printer as the user would use them; the
// PDFs that the queue writes are counted, read and rendered.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrivateCups.h"
#include "ScriptedMessages.h"
#include "TempFolder.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "platform/widgets/controls/FileListBox.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "ui/main/LogPanel.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"
#include "ui/preview/frmPreview.h"

namespace trovix {
namespace {

using test::PrivateCups;
using test::RunTool;

constexpr int RenderDpi = 72;  // one pixel per point
constexpr int OneInch = RenderDpi;
constexpr std::chrono::seconds JobTimeout(60);

/// One PDF that the queue wrote, read and rendered with poppler-utils.
class PrintedPdf {
 public:
  PrintedPdf(QString path, const QString& scratch) : path_(std::move(path)), scratch_(scratch) {}

  int Pages() const {
    const QString info = QString::fromUtf8(Tool(QStringLiteral("pdfinfo"), {path_}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  /// The printed text; ligatures that keep their characters come out as their letters.
  QString Text() const {
    return QString::fromUtf8(Tool(QStringLiteral("pdftotext"), {path_, QStringLiteral("-")}))
        .normalized(QString::NormalizationForm_KC);
  }

  QImage Render(int page) const {
    const QString prefix = scratch_ + QStringLiteral("/page");
    Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(RenderDpi),
                                      QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), QStringLiteral("-singlefile"), path_, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }

 private:
  static QByteArray Tool(const QString& tool, const QStringList& arguments) {
    int code = -1;
    QByteArray errors;
    const QByteArray out = RunTool(tool, arguments, &code, std::chrono::seconds(30), &errors);
    EXPECT_EQ(code, 0) << tool.toStdString() << ": " << errors.toStdString();
    return out;
  }

  QString path_;
  QString scratch_;
};

bool IsInk(QRgb p) { return qGray(p) < 160; }
bool IsBlue(QRgb p) { return qBlue(p) > 180 && qRed(p) < 100 && qGreen(p) < 100; }
bool IsGreyInk(QRgb p) { return IsInk(p) && std::abs(qRed(p) - qGreen(p)) < 40 && std::abs(qGreen(p) - qBlue(p)) < 40; }

// The smallest rectangle holding every pixel of the kind, and their number.
QRect Bounds(const QImage& page, bool (*is)(QRgb), int* count = nullptr) {
  QRect bounds;
  int found = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (is(page.pixel(x, y))) {
        bounds |= QRect(x, y, 1, 1);
        ++found;
      }
  if (count) *count = found;
  return bounds;
}

// Text starts one inch from the paper's left and top edges and stays one inch
// clear of its right and bottom edges.
void ExpectOneInchMargins(const QImage& page) {
  const QRect ink = Bounds(page, IsInk);
  ASSERT_FALSE(ink.isNull()) << "the page is blank";
  EXPECT_NEAR(ink.left(), OneInch, 3);
  EXPECT_GE(ink.top(), OneInch - 1);  // the first line's box starts at the margin,
  EXPECT_LE(ink.top(), OneInch + 8);  // its letters a little lower
  EXPECT_LE(ink.right(), page.width() - OneInch);
  EXPECT_LE(ink.bottom(), page.height() - OneInch);
}

class PrintThroughCups : public ::testing::Test {
 protected:
  // One print system for every test of the process: CUPS keeps the server it
  // first talked to.
  static void SetUpTestSuite() {
    unavailable_ = PrivateCups::Unavailable();
    if (!unavailable_.empty()) return;
    cups_ = std::make_unique<PrivateCups>();
    startError_ = cups_->Start();
  }
  static void TearDownTestSuite() { cups_.reset(); }

  void SetUp() override {
    if (!unavailable_.empty()) GTEST_SKIP() << "no private print system: " << unavailable_;
    ASSERT_EQ(startError_, "") << "the private print system did not start";
    auto messages = std::make_unique<test::ScriptedMessages>();
    messages_ = messages.get();
    form_->SetMessageBoxService(std::move(messages));
    form_->SetAboutBoxOpener([](QWidget*) {});
    form_->show();
  }

  void TearDown() override {
    if (frmPreview* preview = frmPreview::Instance()) preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  /// Runs "Search" for find over the "*.txt" files of the folder.
  void Search(const QString& find) {
    form_->ftv()->SetFolderPath(QString::fromStdString(dir_.Path()));
    form_->Settings()->txtFind()->setText(find);
    form_->Settings()->cboFileType()->setCurrentText(QStringLiteral("*.txt"));
    form_->tbMain()->Click(QStringLiteral("Search"));
  }

  /// Waits for the job that print sends and returns the one PDF it gave.
  std::unique_ptr<PrintedPdf> PrintOneJob(const std::function<void()>& print) {
    const int endedBefore = cups_->EndedJobs();
    const QStringList pdfsBefore = cups_->Pdfs();
    print();
    // A message box means that nothing went to the printer: no job to wait for.
    EXPECT_TRUE(messages_->shown.empty())
        << "printing showed a message: " << (messages_->shown.empty() ? "" : messages_->shown.front().Text);
    if (!messages_->shown.empty()) return nullptr;
    EXPECT_TRUE(cups_->WaitForJobs(endedBefore + 1, JobTimeout))
        << "the job did not end within " << JobTimeout.count() << " s" << cups_->Logs();
    EXPECT_EQ(cups_->EndedJobs(), endedBefore + 1) << "one print, one job";
    QStringList added = cups_->Pdfs();
    for (const QString& old : pdfsBefore) added.removeAll(old);
    EXPECT_EQ(added.size(), 1) << "PDFs written: " << added.join(QStringLiteral(", ")).toStdString() << cups_->Logs();
    if (added.size() != 1) return nullptr;
    return std::make_unique<PrintedPdf>(added.front(), QString::fromStdString(dir_.Folder("render")));
  }

  static inline std::unique_ptr<PrivateCups> cups_;
  static inline std::string unavailable_;
  static inline std::string startError_;

  test::TempFolder dir_;
  std::unique_ptr<frmMain> form_ = std::make_unique<frmMain>();
  test::ScriptedMessages* messages_ = nullptr;
};

TEST_F(PrintThroughCups, LogToolbarPrintsTheLogOnOnePageWithOneInchMargins) {
  dir_.Write("alpha.txt", "a needle here\r\n");
  dir_.Write("beta.txt", "nothing to find\r\n");
  dir_.Write("gamma.txt", "needle and needle\r\n");
  Search(QStringLiteral("needle"));
  KeyedToolBar& tbLog = *form_->logPanel()->tbLog();
  ASSERT_TRUE(tbLog.Enabled(QStringLiteral("Print"))) << "the run did not end normally";

  const auto pdf = PrintOneJob([&] { tbLog.Click(QStringLiteral("Print")); });
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->Pages(), 1);
  const QString text = pdf->Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Search string: needle"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(".../alpha.txt"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(".../gamma.txt"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("beta.txt"))) << text.toStdString();
  // The filters may drop ligatures such as the "fi" of "files" from the text.
  EXPECT_TRUE(text.contains(QStringLiteral("Your search string was found 3 times in 2 "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(" out of 3 total "))) << text.toStdString();
  ExpectOneInchMargins(pdf->Render(1));
}

TEST_F(PrintThroughCups, PreviewMenuPrintsTheFileWithItsMatchesInBlue) {
  dir_.Write("page.txt",
             "Plain words come before, then a marked word,\r\n"
             "then MARKED again in capitals, and the end.\r\n");
  Search(QStringLiteral("marked"));
  ASSERT_TRUE(form_->Settings()->chkIgnore()->isChecked());
  ASSERT_TRUE(form_->FileList()->SetPath(QString::fromStdString(dir_.Path())));
  form_->FileList()->setCurrentRow(0);
  form_->lblPreview()->Click();
  frmPreview* preview = frmPreview::Instance();
  ASSERT_NE(preview, nullptr);

  const auto pdf = PrintOneJob([&] {
    // The pop-up menu opens on a right click in the text; "Print" is chosen with the mouse.
    QTest::mousePress(preview->rtbPreview()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    QMenu* menu = preview->mnuPopupMenu();
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(preview->mnuPrint()).center());
    QTest::mouseRelease(preview->rtbPreview()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_FALSE(menu->isVisible());
  });
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->Pages(), 1);
  const QString text = pdf->Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Plain words come before"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("capitals, and the end."))) << text.toStdString();
  const QImage page = pdf->Render(1);
  ExpectOneInchMargins(page);
  // "marked" on the first line and "MARKED" on the second are blue, the
  // words before them are not, and the rest of the text is black.
  int blue = 0;
  int grey = 0;
  const QRect blueBounds = Bounds(page, IsBlue, &blue);
  const QRect ink = Bounds(page, IsInk);
  Bounds(page, IsGreyInk, &grey);
  EXPECT_GT(blue, 40);
  EXPECT_GT(grey, 300);
  EXPECT_GT(blueBounds.left(), ink.left() + 10) << "\"then \" starts the second line, not a match";
  EXPECT_LE(blueBounds.top(), ink.top() + 4) << "the match on the first line is blue";
  EXPECT_GE(blueBounds.bottom(), ink.bottom() - 4) << "the match on the second line is blue";
}

}  // namespace
}  // namespace trovix
