#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace trovix {

/// The request text of the postcard note, joined from its three pieces.
QString PostcardRequestText();

/// The postcard note: asks users who like the program for a postcard from their city and
/// shows the postal address. Only its "OK" button and the frame's close box close it.
class frmPostCard : public QDialog {
  Q_OBJECT

 public:
  explicit frmPostCard(QWidget* parent = nullptr);

  QLabel* RequestLabel() const { return Label1; }
  QPushButton* OkButton() const { return cmdOk; }

 protected:
  /// Esc does nothing here: the note closes only by "OK" or the close box.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateBand();
  void CreateAddress();
  void cmdOk_Click();

  QWidget* Picture1 = nullptr;
  QLabel* Label1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QPushButton* cmdOk = nullptr;
};

}  // namespace trovix
