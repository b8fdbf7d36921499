#pragma once

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace trovix {

class ClickLabel;

/// The frame of run settings: search and replacement texts, the help picture,
/// the file-type list and the three options.
class SettingsFrame : public QGroupBox {
  Q_OBJECT

 public:
  explicit SettingsFrame(QWidget* parent = nullptr);

  /// Fills the file-type list and selects the start pattern.
  void FillFileTypes();

  QLabel* Label1() const { return label1_; }
  QLineEdit* txtFind() const { return txtFind_; }
  QLabel* Label2() const { return label2_; }
  QLineEdit* txtReplace() const { return txtReplace_; }
  ClickLabel* imgHelp() const { return imgHelp_; }
  QLabel* Label3() const { return label3_; }
  QComboBox* cboFileType() const { return cboFileType_; }
  QCheckBox* chkIgnore() const { return chkIgnore_; }
  QCheckBox* chkInclude() const { return chkInclude_; }
  QCheckBox* cbAutoMode() const { return cbAutoMode_; }

  /// Places the controls at their twips positions (after a font or DPI change).
  void PlaceControls();

 private:
  QLabel* label1_;
  QLineEdit* txtFind_;
  QLabel* label2_;
  QLineEdit* txtReplace_;
  ClickLabel* imgHelp_;
  QLabel* label3_;
  QComboBox* cboFileType_;
  QCheckBox* chkIgnore_;
  QCheckBox* chkInclude_;
  QCheckBox* cbAutoMode_;
};

}  // namespace trovix
