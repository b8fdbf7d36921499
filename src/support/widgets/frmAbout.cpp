/*
 * Builds the about box from children placed in twips, animates its four credit lines, and opens
 * the mail link or the postcard note on request. The constructor sets the dialog font, creates the
 * pictures, credits, contact and buttons, and then starts a 100 ms timer. Each tick moves every
 * credit line up and hides any line lower than the 2000-twip mark. creditTops_ is the only state
 * the ticks change, and every label is placed again from it on each tick. Mail links go through
 * the opener passed in, so a caller can supply its own in place of the desktop handler.
 */
#include "support/widgets/frmAbout.h"

#include "platform/core/ProgramVersion.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "support/widgets/AboutPictures.h"
#include "support/widgets/DialogTwips.h"
#include "support/widgets/frmPostCard.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace trovix {

namespace {

namespace tw = dialog_twips;

// Shown only while the constructor builds the children; the versioned caption replaces it at the
// end.
constexpr const char* LoadingCaption = "About";
constexpr const char* CaptionPrefix = "About - ";
constexpr std::array<const char*, frmAbout::CreditLineCount> CreditTexts = {"Written by Orvel", "The Orvel Team",
                                                                            "www.example.com", "2024"};
constexpr const char* EmailCaption = "Email";
constexpr const char* EmailAddress = "trovix@example.com";
constexpr const char* MailSubject = "?subject=Trovix";
constexpr const char* Notice =
    "This program is provided as is, without warranty of any kind. Keep a copy of your "
    "files before you replace text in them.";
constexpr const char* PostcardText = "Postcard Ware";
constexpr const char* PostcardTip = "Click for information about PostcardWare";
constexpr const char* OkText = "OK";

// Client size and screen position in twips; the constructor converts them with the widget's
// logical DPI.
constexpr int ClientWidth = 5550;
constexpr int ClientHeight = 3435;
constexpr int ScreenLeft = 5790;
constexpr int ScreenTop = 5355;

// Credit tops are twips from the dialog's top edge, so a smaller top is higher. Each tick
// subtracts CreditStep. A line whose top drops below 0 restarts at CreditWrapTop, and a line shows
// only while its top is at most CreditLowestShownTop.
constexpr std::array<int, frmAbout::CreditLineCount> CreditStartTops = {960, 1320, 1680, 2040};
constexpr int CreditLeft = 3120;
constexpr int CreditWidth = 2292;
constexpr int CreditHeight = 252;
constexpr int CreditStep = 50;
constexpr int CreditWrapTop = 3000;
constexpr int CreditLowestShownTop = 2000;
constexpr int TimerIntervalMs = 100;

constexpr std::uint32_t Blue = 0x00FF0000;
constexpr std::uint32_t Red = 0x000000FF;
constexpr std::uint32_t Yellow = 0x0000FFFF;
constexpr std::uint32_t Grey = 0x00808080;
constexpr std::uint32_t White = 0x00FFFFFF;
constexpr std::uint32_t Black = 0x00000000;

struct Square {
  int Left;
  int Top;
  std::uint32_t Colour;
};
// Each square is created after the one before it, so where two overlap the later one is stacked on
// top.
constexpr std::array<Square, 3> Squares = {{{1800, 120, Blue}, {2280, 480, Red}, {2040, 960, Yellow}}};
constexpr int SquareSide = 615;

// Uses PlaceLabel, so a label whose text needs more room than its twips width grows to its size
// hint.
QLabel* AddLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
  auto* label = new QLabel(text, parent);
  tw::PlaceLabel(*label, left, top, width, height);
  return label;
}

void SetTextColour(QWidget& widget, std::uint32_t bgr) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, ColorFromBgr(bgr));
  widget.setPalette(palette);
}

}  // namespace

// The result of openUrl is dropped, so the user is not told when no mail handler opens.
MailLinkOpener DesktopMailLinkOpener() {
  return [](const QUrl& link) { QDesktopServices::openUrl(link); };
}

QString AboutCaption(int major, int minor, int revision) {
  return QString::fromLatin1(CaptionPrefix) + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
         QStringLiteral(".0.") + QString::number(revision);
}

// The subject query is appended straight after the address, with no encoding step of its own.
QUrl AboutMailLink() {
  return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(EmailAddress) + QString::fromLatin1(MailSubject));
}

// The box lives on the stack, so its timer and children are destroyed when exec returns.
void ShowAboutBox(QWidget* owner) {
  frmAbout box(owner);
  box.exec();
}

frmAbout::frmAbout(QWidget* parent, MailLinkOpener openMailLink)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      openMailLink_(std::move(openMailLink)) {
  // The font is set before any child exists, so every child inherits it and PlaceLabel measures
  // text in it.
  setWindowTitle(QString::fromLatin1(LoadingCaption));
  setFont(tw::DialogFont(font()));
  // Fixed size and fixed screen position, both converted from twips at this widget's DPI; the box
  // is not centred over its parent.
  setFixedSize(tw::X(*this, ClientWidth), tw::Y(*this, ClientHeight));
  move(tw::X(*this, ScreenLeft), tw::Y(*this, ScreenTop));

  CreatePictures();
  CreateCredits();
  CreateContact();
  CreateButtons();

  setWindowTitle(AboutCaption(VersionMajor, VersionMinor, VersionRevision));
  // The timer is parented to the box, so it stops and is freed with it. It keeps ticking while the
  // postcard note is open, because the note's nested event loop still delivers timer events.
  Timer1 = new QTimer(this);
  Timer1->setInterval(TimerIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &frmAbout::Timer1_Timer);
  Timer1->start();
}

void frmAbout::CreatePictures() {
  QLabel* Picture1 = AddLabel(this, QString(), 240, 120, 1450, 1450);
  Picture1->setAutoFillBackground(true);
  Picture1->setBackgroundRole(QPalette::Base);
  Picture1->setAlignment(Qt::AlignCenter);
  // The logo is square, sized to the label's shorter side in pixels after the twips conversion.
  const QPixmap logo = TrovixLogo(std::min(Picture1->width(), Picture1->height()));
  Picture1->setPixmap(logo);

  for (const Square& square : Squares) {
    auto* shape = new QWidget(this);
    tw::Place(*shape, square.Left, square.Top, SquareSide, SquareSide);
    shape->setAutoFillBackground(true);
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, ColorFromBgr(square.Colour));
    shape->setPalette(palette);
  }
}

void frmAbout::CreateCredits() {
  for (int index = 0; index < CreditLineCount; ++index) {
    Label1[index] = new QLabel(QString::fromLatin1(CreditTexts[index]), this);
    Label1[index]->setAlignment(Qt::AlignCenter);
    // creditTops_ holds the twips top that every tick works from; the labels' pixel positions are
    // only derived from it.
    creditTops_[index] = CreditStartTops[index];
    // All four show until the first tick decides, as the lines were laid out.
    tw::Place(*Label1[index], CreditLeft, creditTops_[index], CreditWidth, CreditHeight);
  }
}

void frmAbout::CreateContact() {
  QLabel* Label5 = AddLabel(this, QString::fromLatin1(EmailCaption), 480, 1920, 495, 255);
  SetTextColour(*Label5, Black);

  // The underlined font is set before PlaceLabel, so the widening to the size hint measures the
  // link as it is drawn.
  Label4 = new ClickLabel(this);
  Label4->setText(QString::fromLatin1(EmailAddress));
  QFont link = tw::DialogFont(font());
  link.setUnderline(true);
  Label4->setFont(link);
  tw::PlaceLabel(*Label4, 960, 1920, 1455, 255);
  SetTextColour(*Label4, Blue);
  Label4->setCursor(MailPointer());
  connect(Label4, &ClickLabel::Clicked, this, &frmAbout::Label4_Click);

  auto* lblDisclaimer = new QLabel(QString::fromLatin1(Notice), this);
  lblDisclaimer->setWordWrap(true);
  tw::Place(*lblDisclaimer, 120, 2520, 3495, 795);
  lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetTextColour(*lblDisclaimer, Black);
}

void frmAbout::CreateButtons() {
  Command2 = new QPushButton(QString::fromLatin1(PostcardText), this);
  tw::Place(*Command2, 4200, 2520, 1260, 375);
  Command2->setToolTip(QString::fromLatin1(PostcardTip));
  connect(Command2, &QPushButton::clicked, this, &frmAbout::Command2_Click);

  cmdOK = new QPushButton(QString::fromLatin1(OkText), this);
  tw::Place(*cmdOK, 4200, 3000, 1260, 345);
  connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
  // OK takes the focus, so pressing Enter presses it when the box opens.
  cmdOK->setFocus();
}

void frmAbout::PlaceCreditLine(int index) {
  tw::Place(*Label1[index], CreditLeft, creditTops_[index], CreditWidth, CreditHeight);
  // Example: a line at 2040 moves to 1990 on the first tick and appears. A line that wraps to 3000
  // stays hidden for 20 more ticks, two seconds, until its top reaches 2000.
  Label1[index]->setVisible(creditTops_[index] <= CreditLowestShownTop);
}

void frmAbout::Timer1_Timer() {
  for (int index = 0; index < CreditLineCount; ++index) {
    creditTops_[index] -= CreditStep;
    if (creditTops_[index] < 0) {
      creditTops_[index] = CreditWrapTop;
    }
    PlaceCreditLine(index);
  }
}

// Lines count from 1; at() throws std::out_of_range for 0 or for anything above 4.
int frmAbout::CreditLineTop(int line) const { return creditTops_.at(static_cast<std::size_t>(line - 1)); }

// isHidden reads only this label's own flag, so the answer is right even before the box is shown,
// when isVisible would be false for every line.
bool frmAbout::IsCreditLineShown(int line) const { return !Label1.at(static_cast<std::size_t>(line - 1))->isHidden(); }

void frmAbout::keyPressEvent(QKeyEvent* event) {
  // Esc presses "OK", the box's cancel button.
  if (event->matches(QKeySequence::Cancel)) {
    // Accepting the event keeps QDialog's own Esc handling, which would reject, from running;
    // clicking OK closes the box through accept instead.
    event->accept();
    cmdOK->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmAbout::paintEvent(QPaintEvent* event) {
  // The base paint runs first, so both lines are drawn over the background.
  QDialog::paintEvent(event);
  // Two lines, grey over white, make the etched separator.
  QPainter painter(this);
  painter.setPen(QPen(ColorFromBgr(Grey), 1));
  painter.drawLine(tw::X(*this, 120), tw::Y(*this, 2430), tw::X(*this, 5445), tw::Y(*this, 2430));
  // The white line is 2 pixels wide and sits 15 twips below the grey one, so the pair reads as a
  // groove.
  painter.setPen(QPen(ColorFromBgr(White), 2));
  painter.drawLine(tw::X(*this, 120), tw::Y(*this, 2445), tw::X(*this, 5445), tw::Y(*this, 2445));
}

void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::Command2_Click() {
  // Each click builds a fresh note, which is destroyed when its exec returns.
  frmPostCard note(this);
  note.exec();
}

void frmAbout::Label4_Click() {
  // An empty opener leaves the link inert.
  if (openMailLink_) {
    openMailLink_(AboutMailLink());
  }
}

}  // namespace trovix
