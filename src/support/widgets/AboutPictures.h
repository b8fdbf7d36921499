#pragma once

#include <QCursor>
#include <QPixmap>

namespace trovix {

/// The program's logo: a page of text under a magnifying glass, drawn at size × size
/// pixels on a transparent ground.
QPixmap TrovixLogo(int size);

/// A postcard with a stamp, drawn at size × size pixels on a transparent ground.
QPixmap PostcardPicture(int size);

/// The pointer shown over the e-mail address: a small envelope, hot spot at its top left.
QCursor MailPointer();

}  // namespace trovix
