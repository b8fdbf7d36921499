/*
 * Builds the postcard note, a fixed-size tool window laid out in twips. It holds a white band with
 * a title, subtitle and picture, the wrapped request text, the postal address, a disabled frame
 * and an OK button. The constructor sets the dialog font before creating any child, so every child
 * inherits it, and then centres the window on a screen. Only OK accepts the note; Esc is
 * swallowed.
 */
#include "support/widgets/frmPostCard.h"

#include "support/widgets/AboutPictures.h"
#include "support/widgets/DialogTwips.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace trovix {

namespace {

namespace tw = dialog_twips;

constexpr const char* Caption = "Orvel - Postcard Ware";
constexpr const char* BandTitle = "Postcard Ware - ";
constexpr const char* BandSubtitle = "Send us a postcard";
constexpr const char* RequestPart1 = "If you like the application, DLL, or OCX then we would appreciate a";
constexpr const char* RequestPart2 = " Postcard from your city.  Be creative, show us what makes your city";
constexpr const char* RequestPart3 = " unique or interesting.";
constexpr const char* SendTo = "Send To:";
constexpr const char* AddressName = "Orvel";
constexpr const char* AddressBox = "P.O. Box 0000";
constexpr const char* AddressCity = "Anytown, EX 00000";
constexpr const char* AddressCountry = "Exampleland";
constexpr const char* FrameCaption = "  Orvel ";
constexpr const char* OkText = "OK";

constexpr int ClientWidth = 4680;
constexpr int ClientHeight = 3285;
constexpr std::uint32_t White = 0x00FFFFFF;

QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
  auto* label = new QLabel(text, parent);
  tw::PlaceLabel(*label, left, top, width, height);
  return label;
}

}  // namespace

// Each piece carries its own leading space, so the pieces are joined with nothing between them.
QString PostcardRequestText() {
  return QString::fromLatin1(RequestPart1) + QString::fromLatin1(RequestPart2) + QString::fromLatin1(RequestPart3);
}

frmPostCard::frmPostCard(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
  setWindowTitle(QString::fromLatin1(Caption));
  setFont(tw::DialogFont(font()));
  setFixedSize(tw::X(*this, ClientWidth), tw::Y(*this, ClientHeight));

  CreateBand();
  Label1 = new QLabel(PostcardRequestText(), this);
  Label1->setWordWrap(true);
  tw::Place(*Label1, 120, 720, 4455, 855);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  CreateAddress();

  Frame1 = new QGroupBox(QString::fromLatin1(FrameCaption), this);
  // The frame starts 120 twips left of the client area and is 4935 twips wide against a 4680-twip
  // client, so both of its side edges fall outside the window. Disabled, it takes no input.
  tw::Place(*Frame1, -120, 2640, 4935, 735);
  Frame1->setEnabled(false);

  cmdOk = new QPushButton(QString::fromLatin1(OkText), this);
  tw::Place(*cmdOk, 3600, 2880, 975, 375);
  // OK lies inside the frame's area, so it is raised to stay above the frame.
  cmdOk->raise();
  cmdOk->setFocus();
  connect(cmdOk, &QPushButton::clicked, this, &frmPostCard::cmdOk_Click);

  // Centres the note on the whole screen, not over the parent: the parent's screen, or the primary
  // screen when there is no parent. size() leaves the window frame out. When no screen is found,
  // the position is left unchanged.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->geometry().center());
    move(frame.topLeft());
  }
}

void frmPostCard::CreateBand() {
  Picture1 = new QWidget(this);
  // The band is 15 twips wider than the client, so it reaches past the right edge.
  tw::Place(*Picture1, 0, 0, 4695, 615);
  Picture1->setAutoFillBackground(true);
  QPalette band = Picture1->palette();
  band.setColor(QPalette::Window, ColorFromBgr(White));
  band.setColor(QPalette::WindowText, Qt::black);
  Picture1->setPalette(band);

  // The band's children are parented to Picture1, so their twips positions count from the band's
  // corner.
  auto* title = new QLabel(QString::fromLatin1(BandTitle), Picture1);
  QFont bold = tw::DialogFont(font());
  bold.setBold(true);
  title->setFont(bold);
  tw::PlaceLabel(*title, 120, 50, 1455, 255);
  AddLabel(Picture1, QString::fromLatin1(BandSubtitle), 960, 240, 1455, 255);

  QLabel* image = AddLabel(Picture1, QString(), 3960, 0, 480, 480);
  // The picture is square, sized to the label's shorter side in pixels.
  image->setPixmap(PostcardPicture(std::min(image->width(), image->height())));
}

void frmPostCard::CreateAddress() {
  // Address rows are 240 twips apart, and "Send To:" sits on the first row to the left of the
  // name.
  AddLabel(this, QString::fromLatin1(SendTo), 960, 1680, 735, 255);
  AddLabel(this, QString::fromLatin1(AddressName), 1800, 1680, 735, 255);
  AddLabel(this, QString::fromLatin1(AddressBox), 1800, 1920, 1455, 255);
  AddLabel(this, QString::fromLatin1(AddressCity), 1800, 2160, 1935, 255);
  AddLabel(this, QString::fromLatin1(AddressCountry), 1800, 2400, 1575, 255);
}

void frmPostCard::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    // The event is accepted here so that QDialog never sees Esc and cannot reject.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmPostCard::cmdOk_Click() { accept(); }

}  // namespace trovix
