#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace trovix {

class ClickLabel;

/// Hands a mailto: link to the desktop's mail handler; what becomes of it is not examined.
using MailLinkOpener = std::function<void(const QUrl&)>;

/// The desktop's mail handler (QDesktopServices); shows nothing when none is set up.
MailLinkOpener DesktopMailLinkOpener();

/// "About - major.minor.0.revision".
QString AboutCaption(int major, int minor, int revision);

/// The mail link of the e-mail address: the address with the subject "Trovix".
QUrl AboutMailLink();

/// Opens the about box modally over owner (which may be null) and returns when it is closed.
/// Every call builds the box afresh. The caller switches its window out of on-top mode first.
void ShowAboutBox(QWidget* owner);

/// The about box: logo, version, credit lines that climb in a loop, the e-mail link, the
/// notice and the postcard note.
class frmAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int CreditLineCount = 4;

  explicit frmAbout(QWidget* parent = nullptr, MailLinkOpener openMailLink = DesktopMailLinkOpener());

  /// One tick of the credit timer: each line climbs 50 twips, wraps to 3000 once above the
  /// top edge, and shows only at 2000 twips or higher.
  void Timer1_Timer();

  /// Top of credit line 1 to 4, in twips.
  int CreditLineTop(int line) const;
  /// Whether credit line 1 to 4 is shown.
  bool IsCreditLineShown(int line) const;

  ClickLabel* EmailLabel() const { return Label4; }
  QPushButton* OkButton() const { return cmdOK; }
  QPushButton* PostcardButton() const { return Command2; }
  QTimer* CreditTimer() const { return Timer1; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CreatePictures();
  void CreateCredits();
  void CreateContact();
  void CreateButtons();
  void PlaceCreditLine(int index);
  void cmdOK_Click();
  void Command2_Click();
  void Label4_Click();

  MailLinkOpener openMailLink_;
  std::array<int, CreditLineCount> creditTops_{};
  std::array<QLabel*, CreditLineCount> Label1{};
  ClickLabel* Label4 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* cmdOK = nullptr;
  QTimer* Timer1 = nullptr;
};

}  // namespace trovix
