#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/widgets/controls/MessageBoxService.h"
#include "platform/widgets/controls/NumberedStatusBar.h"
#include "platform/widgets/richtext/RichTextBox.h"
#include "platform/widgets/richtext/modPrintRtb.h"

class QAction;
class QMenu;

namespace trovix {

/// Texts the preview shows.
namespace PreviewText {
inline constexpr const char* Caption = "File Preview (Text Mode)";
inline constexpr const char* SelectAFile = "Please select a file";
inline constexpr const char* SelectAFileTitle = "File Preview";
inline constexpr const char* CouldNotDisplay = "...File Could Not be Displayed";
inline constexpr const char* PopupMenu = "MyPopUp";
inline constexpr const char* Highlighting = "Highlighting";
inline constexpr const char* ShowReplacements = "Show Replacements";
inline constexpr const char* ReplacementNote = "Preview of the replacement: the file itself is unchanged";
inline constexpr const char* NothingToReplace = "Preview of the replacement: nothing to replace in this file";
/// Followed by the error: the replacing run would leave the file as it is.
inline constexpr const char* CannotReplace = "Preview of the replacement: the file would not be rewritten: Error ";
inline constexpr const char* Copy = "Copy";
inline constexpr const char* Print = "Print";
}  // namespace PreviewText

/// What the main window hands over when "(preview file)" is clicked.
struct PreviewRequest {
  /// The folder selected in the folder tree.
  QString FolderPath;
  /// The selected name in the file list; empty when none is selected.
  QString FileName;
  /// Whether a run has finished since the find text last changed.
  bool SearchDone = false;
  /// The text of that run to mark: the find text after "Search", the
  /// replacement text after "Replace".
  QString HighlightText;
  /// Whether "Ignore &Case" is ticked at this moment.
  bool IgnoreCaseChecked = false;
};

/// Makes the main window topmost (true) or not (false).
using SetTopMostFn = std::function<void(bool)>;

/// The preview window: one file of the folder in a rich text box, every
/// occurrence of the last run's text marked blue and bold, the path in the
/// status bar, and a pop-up menu with "Highlighting", "Show Replacements"
/// (while there is a replacement text: the file as the replacing run would
/// leave it, each replacement marked green, with a note in the status bar),
/// "Copy" and "Print".
/// There is at most one; it is built when opened while closed and destroyed
/// when the user closes it.
class frmPreview : public QWidget {
  Q_OBJECT

 public:
  /// The click on "(preview file)". With no file selected, shows "Please
  /// select a file" through messages and returns null. Otherwise sets
  /// FilePassed (folder + "/" + name), strHighlight (HighlightText when
  /// SearchDone, else empty) and IgnoreCase, calls setTopMost(false), shows
  /// the preview modeless and owned by owner (loading and marking the file
  /// when it was closed, only bringing it forward when it is open), calls
  /// setTopMost(true) and returns the preview. The preview is owned by owner,
  /// so it stays above it. messages shows the preview's message boxes ("Print"
  /// without a printer) over the preview and must outlive it, as the owner's
  /// own service does; printers supplies the printer for "Print".
  static frmPreview* Open(const PreviewRequest& request, QWidget* owner, MessageBoxService& messages,
                          const SetTopMostFn& setTopMost, PrinterSource printers = DefaultPrinter);

  /// The open preview, or null when it is closed.
  static frmPreview* Instance();

  /// Full path of the file to show; read when the window loads.
  QString FilePassed;
  /// Text whose occurrences are marked; empty marks nothing.
  QString strHighlight;
  /// Occurrences are matched without regard to letter case.
  bool IgnoreCase = false;
  /// The texts "Show Replacements" replaces (see SetReplacement).
  QString strFind;
  QString strReplace;
  /// The folder selected when the preview was opened: a link's target must lie in it to be rewritten.
  QString FolderPassed;

  /// The find or the replacement text changed in the main window: "Show
  /// Replacements" is offered or withdrawn, and replacements shown are shown anew.
  void SetReplacement(const QString& findText, const QString& replaceText);

  RichTextBox* rtbPreview() const { return rtbPreview_; }
  NumberedStatusBar* sb() const { return sb_; }
  QMenu* mnuPopupMenu() const { return mnuPopupMenu_; }
  QAction* mnuHighlight() const { return mnuHighlight_; }
  QAction* mnuShowReplacements() const { return mnuShowReplacements_; }
  QAction* mnuCopy() const { return mnuCopy_; }
  QAction* mnuPrint() const { return mnuPrint_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  frmPreview(QWidget* owner, MessageBoxService& messages, PrinterSource printers);
  void CreateMenu();
  void Form_Load();
  void mnuHighlight_Click(bool nowChecked);
  void mnuShowReplacements_Click(bool nowChecked);
  // Shows the file as it is, marked when "Highlighting" is checked.
  void ShowFile();
  // Offers "Show Replacements" while there is a replacement text; switches it off otherwise.
  void UpdateReplacementsItem();
  void mnuCopy_Click();
  void mnuPrint_Click();

  static QPointer<frmPreview> instance_;

  // The opener's boxes, shown over the preview.
  MessageBoxesOver messages_;
  PrinterSource printers_;
  RichTextBox* rtbPreview_ = nullptr;
  NumberedStatusBar* sb_ = nullptr;
  QMenu* mnuPopupMenu_ = nullptr;
  QAction* mnuHighlight_ = nullptr;
  QAction* mnuShowReplacements_ = nullptr;
  QAction* mnuCopy_ = nullptr;
  QAction* mnuPrint_ = nullptr;
};

}  // namespace trovix
