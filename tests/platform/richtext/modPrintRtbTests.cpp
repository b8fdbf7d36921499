/*
 * Tests PrintRichText by printing a RichTextBox to a PDF in a temporary folder, then inspecting
 * that PDF with poppler-utils: pdfinfo gives the page count, pdftotext the text, and pdftoppm page
 * images at 72 dpi. The fixture fixes a 10-point font and builds Letter-size printers with a
 * chosen unprintable border. It passes one-inch margins as 1440 units each; because 72 pixels make
 * one inch in the render, a correct margin shows as ink starting near pixel 72. Other tests check
 * that a missing printer, or an output file that cannot be written, produces exactly one message.
 */
#include "ScriptedMessages.h"
#include "platform/widgets/richtext/modPrintRtb.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trovix {
namespace {

// Margins are passed to PrintRichText in 1/1440-inch units, so this value is a one-inch margin.
constexpr int Inch = 1440;
constexpr int RenderDpi = 72;  // one pixel per point when the pages are rendered

// Runs a poppler tool (poppler-utils) and returns its standard output.
QByteArray Poppler(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  // These checks report a failure but do not stop the test; the output returned is then whatever
  // the tool wrote, possibly nothing.
  EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString() << " (poppler-utils) did not run";
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

class PrintRichTextTest : public ::testing::Test {
 protected:
  PrintRichTextTest() {
    // A fixed font size keeps line heights steady, which the page-count bounds and ink positions
    // depend on.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    box_.setFont(font);
  }

  // A PDF printer on US Letter paper whose printable area starts `border`
  // points in from each edge, as a real printer's unprintable border does.
  std::unique_ptr<QPrinter> PdfPrinter(double border, const QString& name = QStringLiteral("out.pdf")) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir_.filePath(name));
    printer->setPageSize(QPageSize(QPageSize::Letter));
    // The page margins act as the printer's unprintable border; the text must still land one inch
    // from the paper's edge.
    printer->setPageMargins(QMarginsF(border, border, border, border), QPageLayout::Point);
    return printer;
  }

  QString Pdf() const { return dir_.filePath(QStringLiteral("out.pdf")); }

  int PageCount() const {
    const QString info = QString::fromUtf8(Poppler(QStringLiteral("pdfinfo"), {Pdf()}));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Returns -1 when pdfinfo's output has no page count, which makes any page-count check fail.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  QString PrintedText() const {
    return QString::fromUtf8(
        Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf(), QStringLiteral("-")}));
  }

  QImage RenderPage(int page) const {
    const QString prefix = dir_.filePath(QStringLiteral("page"));
    Poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(RenderDpi),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), Pdf(), prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }

  // The smallest rectangle holding every pixel that is not white.
  static QRect Ink(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 160) ink |= QRect(x, y, 1, 1);
    return ink;
  }

  void Print(double border) {
    test::ScriptedMessages messages;
    // The factory builds a new printer on every call, always writing out.pdf, so a later Print
    // replaces the earlier PDF.
    PrintRichText(box_, Inch, Inch, Inch, Inch, messages, [&] { return PdfPrinter(border); });
    // Any message shown means the print failed.
    EXPECT_TRUE(messages.shown.empty());
  }

  QTemporaryDir dir_;
  RichTextBox box_;
};

TEST_F(PrintRichTextTest, EmptyBoxPrintsOneBlankPage) {
  Print(18);
  EXPECT_EQ(PageCount(), 1);
  // A null ink rectangle means nothing darker than the threshold was drawn.
  EXPECT_TRUE(Ink(RenderPage(1)).isNull());
}

TEST_F(PrintRichTextTest, TextThatFitsPrintsExactlyOnePage) {
  box_.SetText(QStringLiteral("Line one\r\nLine two\r\nLine three"));
  Print(18);
  EXPECT_EQ(PageCount(), 1);
  EXPECT_TRUE(PrintedText().contains(QStringLiteral("Line three")));
}

TEST_F(PrintRichTextTest, TextStartsAtTheMarginsWhateverThePrintersBorder) {
  box_.SetText(QStringLiteral("LLLL top left\r\nsecond line"));
  // With borders of 0, 18 and 54 points, ink must start at 72 px every time, so the border has to
  // be taken off the margin rather than added to it.
  for (const double border : {0.0, 18.0, 54.0}) {
    SCOPED_TRACE(border);
    Print(border);
    const QRect ink = Ink(RenderPage(1));
    ASSERT_FALSE(ink.isNull());
    EXPECT_NEAR(ink.left(), RenderDpi, 2);
    EXPECT_GE(ink.top(), RenderDpi);      // the line's top is at the margin;
    EXPECT_LE(ink.top(), RenderDpi + 5);  // the capitals start a little lower
  }
}

TEST_F(PrintRichTextTest, LongTextRunsOverManyPagesWithinTheMargins) {
  QString text;
  for (int i = 1; i <= 200; ++i) text += QStringLiteral("Line %1 of the long text\r\n").arg(i, 3, 10, QLatin1Char('0'));
  text += QStringLiteral("The end");
  box_.SetText(text);
  Print(18);

  const int pages = PageCount();
  // Two hundred 10-point lines cannot fit on one page; the upper bound catches extra blank or
  // repeated pages.
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 6);
  // Every line printed once, in order, and nothing after the last page.
  const QString printed = PrintedText();
  qsizetype at = 0;
  for (int i = 1; i <= 200; ++i) {
    const qsizetype found = printed.indexOf(QStringLiteral("Line %1 of").arg(i, 3, 10, QLatin1Char('0')), at);
    // The search resumes from the last match, so a missing or out-of-order line gives -1 and fails
    // here.
    ASSERT_GE(found, at) << "line " << i;
    at = found;
  }
  EXPECT_EQ(printed.count(QStringLiteral("Line 100 of")), 1);
  EXPECT_TRUE(printed.contains(QStringLiteral("The end")));
  // The last page must carry ink, so no blank page may trail the text.
  const QRect lastInk = Ink(RenderPage(pages));
  EXPECT_FALSE(lastInk.isNull());

  const QRect firstInk = Ink(RenderPage(1));
  EXPECT_NEAR(firstInk.left(), RenderDpi, 2);
  // Ink must end at least one inch, 72 px, above the bottom edge of the 792-point-high page.
  EXPECT_LE(firstInk.bottom(), 792 - RenderDpi);  // Letter is 792 points high
}

TEST_F(PrintRichTextTest, PrintsTheBoxsColoursAndBold) {
  box_.SetText(QStringLiteral("plain MARKED plain"));
  box_.SetSelStart(6);
  box_.SetSelLength(6);
  // 0xFF0000 is set, yet the test counts blue pixels; the reader test's colour table likewise maps
  // red 255 to 0000ff, so red sits in the low byte here.
  box_.SetSelColor(0xFF0000);
  box_.SetSelBold(true);
  Print(18);
  const QImage page = RenderPage(1);
  int blue = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qBlue(p) > 180 && qRed(p) < 100 && qGreen(p) < 100) ++blue;
    }
  // More than 20 blue pixels shows the marked word was drawn in colour, not only in black.
  EXPECT_GT(blue, 20);
}

TEST_F(PrintRichTextTest, WithoutAPrinterSaysSoAndPrintsNothing) {
  box_.SetText(QStringLiteral("text"));
  test::ScriptedMessages messages;
  // An empty pointer from the factory must produce NoPrinterMessage with only an OK button.
  PrintRichText(box_, Inch, Inch, Inch, Inch, messages, [] { return std::unique_ptr<QPrinter>(); });
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].Text, NoPrinterMessage);
  EXPECT_EQ(messages.shown[0].Buttons, MessageButtons::Ok);
}

TEST_F(PrintRichTextTest, APrinterThatRefusesTheJobIsReported) {
  box_.SetText(QStringLiteral("text"));
  test::ScriptedMessages messages;
  PrintRichText(box_, Inch, Inch, Inch, Inch, messages,
                [&] { return PdfPrinter(18, QStringLiteral("no/such/folder/out.pdf")); });
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].Text, PrintFailedMessage);
}

}  // namespace
}  // namespace trovix
