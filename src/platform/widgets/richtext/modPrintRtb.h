#pragma once

#include <QPrinter>

#include <functional>
#include <memory>

#include "platform/widgets/controls/MessageBoxService.h"
#include "platform/widgets/richtext/RichTextBox.h"

namespace trovix {

/// Supplies the printer a printout goes to, or null when there is none.
using PrinterSource = std::function<std::unique_ptr<QPrinter>()>;

/// The system's default printer, or null when no default printer is set up.
std::unique_ptr<QPrinter> DefaultPrinter();

/// Shown, and nothing printed, when there is no printer.
inline constexpr const char* NoPrinterMessage =
    "There is no printer to print on. Set up a default printer, then try again.";
/// Shown when the printer does not accept the job.
inline constexpr const char* PrintFailedMessage = "The printer did not accept the print job. Nothing was printed.";

/// Prints the whole contents of the box on the printer that `printers`
/// supplies (the default printer unless told otherwise), page after page, in
/// the box's fonts, colours and paragraph formatting, with margins in twips
/// counted from the paper's edges. There is no print dialog. Without a
/// printer, or when the printer refuses the job, a message box says so.
void PrintRichText(RichTextBox& box, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                   MessageBoxService& messages, const PrinterSource& printers = DefaultPrinter);

/// Prints the box on printer as one job, margins in twips from the paper's
/// edges, whatever the printer's unprintable border. Returns the number of
/// pages printed, 0 when the printer refused the job.
int PrintRichTextOn(RichTextBox& box, QPrinter& printer, int leftMargin, int topMargin, int rightMargin,
                    int bottomMargin);

}  // namespace trovix
