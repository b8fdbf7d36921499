/*
 * Turns a MessageBoxRequest into a modal QMessageBox, and the button clicked back into a
 * MessageAnswer. BuildMessageBox sets plain text with uniform line ends, the title (the program
 * name when none is given), the icon and the buttons. QtMessageBoxService runs the box with exec
 * and maps the result, while the base class's ShowOver ignores the owner and falls back to Show.
 */
#include "platform/widgets/controls/MessageBoxService.h"

#include <QMessageBox>
#include <QWidget>

#include "platform/core/ProgramVersion.h"

namespace trovix {

QString MessageBoxText(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // CR LF pairs are replaced first, so each becomes one line break rather than two; any lone CR
  // left becomes a break afterwards.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  // Plain text format keeps characters that look like markup from being shown as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(MessageBoxText(request.Text));
  box->setWindowTitle(request.Title.empty() ? QString::fromUtf8(ProgramName) : QString::fromStdString(request.Title));
  switch (request.Icon) {
    case MessageIcon::None:
      box->setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::Critical:
      box->setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::Information:
      box->setIcon(QMessageBox::Information);
      break;
  }
  switch (request.Buttons) {
    case MessageButtons::Ok:
      box->setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::YesNo:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // Enter picks Yes; Esc picks No when the box has no Cancel button.
      box->setDefaultButton(QMessageBox::Yes);
      box->setEscapeButton(QMessageBox::No);
      break;
    case MessageButtons::YesNoCancel:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box->setDefaultButton(QMessageBox::Yes);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
  }
  return box;
}

MessageAnswer AnswerForButton(int standardButton) {
  switch (standardButton) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Cancel:
      return MessageAnswer::Cancel;
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    default:
      // Any other button counts as Cancel.
      return MessageAnswer::Cancel;
  }
}

MessageAnswer MessageBoxService::ShowOver(QWidget* /*owner*/, const MessageBoxRequest& request) {
  return Show(request);
}

MessageAnswer QtMessageBoxService::Show(const MessageBoxRequest& request) { return ShowOver(parent_, request); }

MessageAnswer QtMessageBoxService::ShowOver(QWidget* owner, const MessageBoxRequest& request) {
  // A box with a parent window is a dialog that the window manager keeps above
  // that window, also while the window stays on top of all others.
  const std::unique_ptr<QMessageBox> box =
      BuildMessageBox(request, owner != nullptr ? owner->window() : parent_.data());
  box->exec();
  // clickedButton is null when the box is closed without pressing a button, and standardButton
  // then gives NoButton.
  const int pressed = box->standardButton(box->clickedButton());
  // Closing an OK-only box by its close button counts as OK.
  if (pressed == QMessageBox::NoButton)
    return request.Buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
  return AnswerForButton(pressed);
}

}  // namespace trovix
