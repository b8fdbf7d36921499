#include <gtest/gtest.h>

#include <cstdio>

#include "app/cli/CliHost.h"

namespace trovix {
namespace {

// Without a terminal on standard input, each question is answered by what it
// is for; a question of no known kind is never answered Yes.
TEST(CliHost, AnswersUnattendedQuestionsByTheirKind) {
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  CliHost host(CliRequest{});
  struct Case {
    MessageKind Kind;
    MessageButtons Buttons;
    MessageAnswer Answer;
  };
  const Case cases[] = {
      {MessageKind::Information, MessageButtons::Ok, MessageAnswer::Ok},
      {MessageKind::Confirmation, MessageButtons::YesNo, MessageAnswer::No},
      {MessageKind::StopAfterFailure, MessageButtons::YesNoCancel, MessageAnswer::No},
      {MessageKind::DirectoryStructure, MessageButtons::YesNo, MessageAnswer::Yes},
      {MessageKind::Unspecified, MessageButtons::YesNo, MessageAnswer::No},
      {MessageKind::Unspecified, MessageButtons::YesNoCancel, MessageAnswer::Cancel},
  };
  for (const Case& c : cases) {
    // The same title and text for every kind: only the kind may decide.
    const MessageBoxRequest request{.Text = "Do you want to continue ?\rWould you like to stop the program?",
                                    .Buttons = c.Buttons,
                                    .Title = "Confirmation",
                                    .Kind = c.Kind};
    EXPECT_EQ(host.ShowMessage(request), c.Answer) << static_cast<int>(c.Kind);
  }
}

}  // namespace
}  // namespace trovix
