#pragma once

#include <QIcon>

#include "platform/widgets/controls/ImageList.h"

namespace trovix {

/// The twelve 16 x 16 pictures of both toolbars, numbered as the toolbars use
/// them; picture 8 has the key "OnTop", picture 9 the key "Normal".
ImageList MakeToolbarPictures();

/// The window's icon.
QIcon ProgramIcon();

/// The help picture: a question mark in a blue disc.
QIcon HelpPicture();

}  // namespace trovix
