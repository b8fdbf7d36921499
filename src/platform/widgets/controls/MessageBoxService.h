#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <string_view>

#include "RunHost.h"

class QMessageBox;
class QWidget;

namespace trovix {

/// Shows message boxes and returns their answers. The window shows real boxes;
/// tests put in a service that answers them.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  /// Shows the box and waits for its answer.
  virtual MessageAnswer Show(const MessageBoxRequest& request) = 0;
};

/// The text of a box as shown: a CR LF or a lone CR becomes a line break.
QString MessageBoxText(std::string_view text);

/// A modal QMessageBox with the request's text, buttons, icon and title (the
/// program's name when the request has none), owned by parent.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent);

/// The answer a pressed standard button stands for.
MessageAnswer AnswerForButton(int standardButton);

/// Real message boxes over a parent window.
class QtMessageBoxService final : public MessageBoxService {
 public:
  explicit QtMessageBoxService(QWidget* parent) : parent_(parent) {}
  MessageAnswer Show(const MessageBoxRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace trovix
