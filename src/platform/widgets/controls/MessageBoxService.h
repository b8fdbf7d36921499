#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string_view>

#include "platform/core/MessageBox.h"

class QMessageBox;

namespace trovix {

/// Shows message boxes and returns their answers. The window shows real boxes;
/// tests put in a service that answers them.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  /// Shows the box and waits for its answer.
  virtual MessageAnswer Show(const MessageBoxRequest& request) = 0;
  /// Shows the box owned by (and so above) owner, the window it belongs to.
  /// Services that show no real box answer as Show does.
  virtual MessageAnswer ShowOver(QWidget* owner, const MessageBoxRequest& request);
};

/// Shows the boxes of another service over one window: a window that uses its
/// opener's service gets its own boxes above itself, not above the opener.
class MessageBoxesOver final : public MessageBoxService {
 public:
  /// messages must outlive this service.
  MessageBoxesOver(MessageBoxService& messages, QWidget* owner) : messages_(&messages), owner_(owner) {}
  void SetService(MessageBoxService& messages) { messages_ = &messages; }
  MessageAnswer Show(const MessageBoxRequest& request) override { return messages_->ShowOver(owner_, request); }

 private:
  MessageBoxService* messages_;
  QPointer<QWidget> owner_;
};

/// The text of a box as shown: a CR LF or a lone CR becomes a line break.
QString MessageBoxText(std::string_view text);

/// A modal QMessageBox with the request's text, buttons, icon and title (the
/// program's name when the request has none), owned by parent.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent);

/// The answer a pressed standard button stands for.
MessageAnswer AnswerForButton(int standardButton);

/// Real modal message boxes, owned by the window they belong to: the parent
/// given here, or the owner given to ShowOver.
class QtMessageBoxService final : public MessageBoxService {
 public:
  explicit QtMessageBoxService(QWidget* parent) : parent_(parent) {}
  MessageAnswer Show(const MessageBoxRequest& request) override;
  MessageAnswer ShowOver(QWidget* owner, const MessageBoxRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace trovix
