#include "ui/preview/frmPreview.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

#include "platform/widgets/controls/Units.h"
#include "ui/preview/HighlightMatches.h"
#include "ui/preview/ReplacementPreview.h"

namespace trovix {

namespace {

constexpr int FormWidth = 8790;   // twips
constexpr int FormHeight = 6645;  // twips
constexpr int StatusBarHeight = 255;
constexpr int PrintMargin = 1440;  // one inch on every side

QString Text(const char* text) { return QString::fromUtf8(text); }

}  // namespace

QPointer<frmPreview> frmPreview::instance_;

frmPreview* frmPreview::Instance() { return instance_.data(); }

frmPreview* frmPreview::Open(const PreviewRequest& request, QWidget* owner, MessageBoxService& messages,
                             const SetTopMostFn& setTopMost, PrinterSource printers) {
  if (request.FileName.isEmpty()) {
    messages.Show(MessageBoxRequest{PreviewText::SelectAFile, MessageButtons::Ok, MessageIcon::Information,
                                    PreviewText::SelectAFileTitle});
    return nullptr;
  }
  // An open preview keeps its file and marks; the new values serve its next
  // load and its next switching on of "Highlighting".
  const bool loaded = !instance_.isNull();
  frmPreview* form = loaded ? instance_.data() : new frmPreview(owner, messages, printers);
  form->FilePassed = request.FolderPath + QLatin1Char('/') + request.FileName;
  form->strHighlight = request.SearchDone ? request.HighlightText : QString();
  form->IgnoreCase = request.IgnoreCaseChecked;
  form->FolderPassed = request.FolderPath;
  form->messages_.SetService(messages);
  form->printers_ = std::move(printers);
  if (setTopMost) setTopMost(false);
  if (!loaded) {
    instance_ = form;
    form->Form_Load();
  } else {
    form->UpdateReplacementsItem();
  }
  form->show();
  form->raise();
  form->activateWindow();
  if (setTopMost) setTopMost(true);
  return form;
}

frmPreview::frmPreview(QWidget* owner, MessageBoxService& messages, PrinterSource printers)
    // A dialog-type window with an owner is what the window manager keeps above
    // that owner (a plain window would only be grouped with it) and leaves out
    // of the task bar; without a modality it stays modeless.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      messages_(messages, this),
      printers_(std::move(printers)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Text(PreviewText::Caption));

  rtbPreview_ = new RichTextBox(this);
  rtbPreview_->setReadOnly(true);
  rtbPreview_->move(0, 0);
  // The pop-up menu opens on the right button's press, and the box's own
  // context menu never shows.
  rtbPreview_->setContextMenuPolicy(Qt::NoContextMenu);
  rtbPreview_->viewport()->installEventFilter(this);

  sb_ = new NumberedStatusBar(this);
  sb_->AddPanel(PanelStyle::Text, 0, true);
  sb_->AddPanel(PanelStyle::Text);  // the note while replacements are shown
  sb_->setMinimumHeight(TwipsToPixels(StatusBarHeight, logicalDpiY()));

  CreateMenu();
  resize(TwipsToPixels(FormWidth, logicalDpiX()), TwipsToPixels(FormHeight, logicalDpiY()));
}

void frmPreview::CreateMenu() {
  mnuPopupMenu_ = new QMenu(Text(PreviewText::PopupMenu), this);
  mnuHighlight_ = mnuPopupMenu_->addAction(Text(PreviewText::Highlighting));
  mnuHighlight_->setCheckable(true);
  mnuHighlight_->setChecked(true);
  mnuShowReplacements_ = mnuPopupMenu_->addAction(Text(PreviewText::ShowReplacements));
  mnuShowReplacements_->setCheckable(true);
  mnuPopupMenu_->addSeparator();
  mnuCopy_ = mnuPopupMenu_->addAction(Text(PreviewText::Copy));
  mnuPopupMenu_->addSeparator();
  mnuPrint_ = mnuPopupMenu_->addAction(Text(PreviewText::Print));
  connect(mnuHighlight_, &QAction::triggered, this, &frmPreview::mnuHighlight_Click);
  connect(mnuShowReplacements_, &QAction::triggered, this, &frmPreview::mnuShowReplacements_Click);
  connect(mnuCopy_, &QAction::triggered, this, &frmPreview::mnuCopy_Click);
  connect(mnuPrint_, &QAction::triggered, this, &frmPreview::mnuPrint_Click);
}

void frmPreview::Form_Load() {
  sb_->SetPanelText(1, FilePassed);
  mnuHighlight_->setChecked(true);
  mnuShowReplacements_->setChecked(false);
  ShowFile();
  UpdateReplacementsItem();
}

void frmPreview::ShowFile() {
  if (!rtbPreview_->LoadFile(FilePassed)) {
    rtbPreview_->SetText(Text(PreviewText::CouldNotDisplay));
  } else if (mnuHighlight_->isChecked() && !strHighlight.isEmpty()) {
    HighlightMatches(*rtbPreview_, strHighlight, HighlightColor, true, IgnoreCase);
  }
}

void frmPreview::UpdateReplacementsItem() {
  const bool offered = !strReplace.isEmpty() && !strFind.isEmpty();
  mnuShowReplacements_->setVisible(offered);
  mnuShowReplacements_->setEnabled(offered);
  if (!offered && mnuShowReplacements_->isChecked()) {
    mnuShowReplacements_->setChecked(false);
    mnuShowReplacements_Click(false);
  }
}

void frmPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int statusHeight = std::max(sb_->sizeHint().height(), sb_->minimumHeight());
  sb_->setGeometry(0, height() - statusHeight, width(), statusHeight);
  // A window shorter than its status bar leaves the text box 0 high.
  const int clientHeight = PixelsToTwips(height(), logicalDpiY());
  rtbPreview_->SetHeight(std::max(clientHeight - PixelsToTwips(statusHeight, logicalDpiY()), 0));
  rtbPreview_->SetWidth(PixelsToTwips(width(), logicalDpiX()));
}

bool frmPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rtbPreview_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::RightButton) {
      mnuPopupMenu_->popup(press->globalPosition().toPoint());
      return true;  // the box leaves its caret and selection as they are
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmPreview::mnuHighlight_Click(bool nowChecked) {
  // The action has already inverted its check mark; it was checked before
  // exactly when it is unchecked now.
  if (!nowChecked) {
    ClearHighlighting(*rtbPreview_);
  } else if (!strHighlight.isEmpty()) {
    HighlightMatches(*rtbPreview_, strHighlight, HighlightColor, true, IgnoreCase);
  }
}

void frmPreview::SetReplacement(const QString& findText, const QString& replaceText) {
  if (findText == strFind && replaceText == strReplace) return;
  strFind = findText;
  strReplace = replaceText;
  UpdateReplacementsItem();
  if (mnuShowReplacements_->isChecked()) mnuShowReplacements_Click(true);
}

void frmPreview::mnuShowReplacements_Click(bool nowChecked) {
  // The marks of the highlighting belong to the file as it is.
  mnuHighlight_->setEnabled(!nowChecked);
  if (!nowChecked) {
    sb_->SetPanelText(2, QString());
    ShowFile();
    return;
  }
  const ReplacedText replaced = ReplaceForPreview(FilePassed, FolderPassed, strFind, strReplace, IgnoreCase);
  if (!replaced.Ok) {
    ShowFile();
    sb_->SetPanelText(2, Text(PreviewText::CannotReplace) + QString::number(replaced.Error.Number) +
                             QStringLiteral(": ") + QString::fromStdString(replaced.Error.Description));
    return;
  }
  if (replaced.Count == 0) {
    ShowFile();
    sb_->SetPanelText(2, Text(PreviewText::NothingToReplace));
    return;
  }
  if (replaced.NotText) {
    rtbPreview_->SetText(Text(PreviewText::CouldNotDisplay));
  } else {
    ShowReplacedText(*rtbPreview_, replaced);
  }
  sb_->SetPanelText(2, Text(PreviewText::ReplacementNote));
}

void frmPreview::mnuCopy_Click() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(rtbPreview_->SelText());
}

void frmPreview::mnuPrint_Click() {
  PrintRichText(*rtbPreview_, PrintMargin, PrintMargin, PrintMargin, PrintMargin, messages_, printers_);
}

}  // namespace trovix
