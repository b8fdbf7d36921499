/*
 * Prints a rich text box's document page by page on a Qt printer, inside margins given in twips
 * from the paper's edges. PrintRichText gets a printer from a PrinterSource, reports a missing
 * printer or a refused job through the message box service, and hands the drawing to
 * PrintRichTextOn. That function turns the margins into device pixels, lays the document out with
 * RichTextPages, and draws each page from the text position the page before it reached, starting a
 * new sheet between pages.
 */
#include "platform/widgets/richtext/modPrintRtb.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "platform/widgets/controls/Units.h"
#include "platform/widgets/richtext/RichTextPages.h"

namespace trovix {

std::unique_ptr<QPrinter> DefaultPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  // HighResolution makes the printer's logical DPI its real device resolution, which the twip
  // conversions below rely on.
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

int PrintRichTextOn(RichTextBox& box, QPrinter& printer, int leftMargin, int topMargin, int rightMargin,
                    int bottomMargin) {
  // With full page off, device coordinates start at the printable area's corner, which is why the
  // paper offset is subtracted below.
  printer.setFullPage(false);
  const double dpiX = printer.logicalDpiX();
  const double dpiY = printer.logicalDpiY();
  // The device origin is the corner of the printable area; the margins count
  // from the paper's edges, so the printable area's offset is taken off.
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
  const double offsetX = printable.left() - paper.left();
  const double offsetY = printable.top() - paper.top();
  // For example, if the printable area starts 50 pixels in from the paper's left edge and the left
  // margin comes to 600 pixels, drawing starts at device x 550.
  const double left = TwipsToPixels(leftMargin, dpiX) - offsetX;
  const double top = TwipsToPixels(topMargin, dpiY) - offsetY;
  const double right = paper.width() - TwipsToPixels(rightMargin, dpiX) - offsetX;
  const double bottom = paper.height() - TwipsToPixels(bottomMargin, dpiY) - offsetY;
  // Margins that meet or overlap still give a page of at least one pixel each way.
  const QSizeF pageSize(std::max(right - left, 1.0), std::max(bottom - top, 1.0));

  QPainter painter;
  // If the job cannot begin, nothing is laid out and 0 is returned, which the caller reports as a
  // refused job.
  if (!painter.begin(&printer)) return 0;
  box.CommitAppends();
  const RichTextPages pages(*box.document(), printer, pageSize);
  const int length = pages.TextLength();
  int printed = 0;
  int next = 0;
  for (;;) {
    const int from = next;
    painter.save();
    painter.translate(left, top);
    // DrawPage returns the text position where the next page has to start.
    next = pages.DrawPage(painter, from);
    painter.restore();
    ++printed;
    // A page that gets no further than the one before would repeat for ever.
    if (next >= length || next <= from) break;
    printer.newPage();
  }
  painter.end();
  // An error state turns the count into 0, even after pages were drawn.
  return printer.printerState() == QPrinter::Error ? 0 : printed;
}

void PrintRichText(RichTextBox& box, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                   MessageBoxService& messages, const PrinterSource& printers) {
  const std::unique_ptr<QPrinter> printer = printers ? printers() : nullptr;
  if (!printer) {
    messages.Show(MessageBoxRequest{NoPrinterMessage, MessageButtons::Ok, MessageIcon::Information, ""});
    return;
  }
  if (PrintRichTextOn(box, *printer, leftMargin, topMargin, rightMargin, bottomMargin) == 0)
    messages.Show(MessageBoxRequest{PrintFailedMessage, MessageButtons::Ok, MessageIcon::Critical, ""});
}

}  // namespace trovix
