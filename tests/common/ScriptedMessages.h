#pragma once

#include <deque>
#include <vector>

#include "platform/widgets/controls/MessageBoxService.h"

namespace trovix::test {

/// A message-box service for widget tests: keeps every box it was shown (and
/// the window a box was shown over) and answers from a queue; when the queue
/// is empty, OK for a notice and Yes for a question.
class ScriptedMessages final : public MessageBoxService {
 public:
  std::vector<MessageBoxRequest> shown;
  /// The windows that boxes were shown over (ShowOver only).
  std::vector<QWidget*> owners;
  std::deque<MessageAnswer> answers;

  MessageAnswer Show(const MessageBoxRequest& request) override {
    shown.push_back(request);
    if (!answers.empty()) {
      const MessageAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return request.Buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
  }
  MessageAnswer ShowOver(QWidget* owner, const MessageBoxRequest& request) override {
    owners.push_back(owner);
    return Show(request);
  }
};

}  // namespace trovix::test
