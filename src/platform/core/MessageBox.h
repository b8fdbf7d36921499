#pragma once

#include <cstdint>
#include <string>

namespace trovix {

/// Buttons of a message box.
enum class MessageButtons { Ok, YesNo, YesNoCancel };
/// Icon of a message box.
enum class MessageIcon { None, Critical, Information };
/// The button that answered a message box (values as the window system numbers them).
enum class MessageAnswer : std::int32_t { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

/// What a message box is for, so that a host that cannot ask a person (the
/// command-line runner without a terminal) answers by purpose, never by text.
enum class MessageKind {
  Unspecified,         ///< a question of no known kind: never answered on someone's behalf
  Information,         ///< a notice with an OK button only
  Confirmation,        ///< "go ahead with the replacement?"; Yes rewrites files
  StopAfterFailure,    ///< a step of the run failed; Yes stops the run
  DirectoryStructure,  ///< a folder of the tree failed; Yes goes on with the walk
};

/// One message box: text (a CR or CR LF is a line break), buttons, icon, title
/// and what it is for.
struct MessageBoxRequest {
  std::string Text;
  MessageButtons Buttons = MessageButtons::Ok;
  MessageIcon Icon = MessageIcon::None;
  std::string Title;
  MessageKind Kind = MessageKind::Unspecified;
};

}  // namespace trovix
