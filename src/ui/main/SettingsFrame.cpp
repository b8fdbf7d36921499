/*
 * Builds the run-settings group box. Every child is created in the initializer list with the frame
 * as its parent, and then its buddy, tooltips and tab order are set. frmMain calls FillFileTypes
 * from Load and PlaceControls from its own layout pass. PlaceControls puts each child at its
 * MainLayout twips rectangle, renders the help picture at the placed size, and widens labels and
 * checkboxes whose text would otherwise be clipped.
 */
#include "ui/main/SettingsFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/widgets/controls/ClickLabel.h"
#include "ui/main/MainLayout.h"
#include "ui/main/MainTexts.h"
#include "ui/main/ToolbarPictures.h"

namespace trovix {

namespace {

// With the frame as parent, Qt deletes the box together with the frame. Only Ignore Case starts
// checked.
QCheckBox* MakeCheckBox(QWidget* parent, const char* caption, const char* toolTip, bool checked) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setToolTip(QString::fromUtf8(toolTip));
  box->setChecked(checked);
  return box;
}

}  // namespace

SettingsFrame::SettingsFrame(QWidget* parent)
    : QGroupBox(parent),
      label1_(new QLabel(QString::fromUtf8(MainText::SearchForLabel), this)),
      txtFind_(new QLineEdit(this)),
      label2_(new QLabel(QString::fromUtf8(MainText::ReplacementLabel), this)),
      txtReplace_(new QLineEdit(this)),
      imgHelp_(new ClickLabel(this)),
      label3_(new QLabel(QString::fromUtf8(MainText::FileTypesLabel), this)),
      cboFileType_(new QComboBox(this)),
      chkIgnore_(MakeCheckBox(this, MainText::IgnoreCaseCaption, MainText::IgnoreCaseToolTip, true)),
      chkInclude_(MakeCheckBox(this, MainText::IncludeCaption, MainText::IncludeToolTip, false)),
      cbAutoMode_(MakeCheckBox(this, MainText::SilentCaption, MainText::SilentToolTip, false)) {
  label1_->setBuddy(txtFind_);
  txtFind_->setToolTip(QString::fromUtf8(MainText::FindToolTip));
  txtReplace_->setToolTip(QString::fromUtf8(MainText::ReplaceToolTip));
  cboFileType_->setEditable(false);
  cboFileType_->setToolTip(QString::fromUtf8(MainText::FileTypeToolTip));
  imgHelp_->setScaledContents(true);
  // Tab order runs find, replace, file types, then the three checkboxes; the labels and the help
  // picture are left out.
  setTabOrder(txtFind_, txtReplace_);
  setTabOrder(txtReplace_, cboFileType_);
  setTabOrder(cboFileType_, chkIgnore_);
  setTabOrder(chkIgnore_, chkInclude_);
  setTabOrder(chkInclude_, cbAutoMode_);
}

void SettingsFrame::FillFileTypes() {
  cboFileType_->clear();
  for (const char* pattern : MainText::FilePatterns) cboFileType_->addItem(QString::fromUtf8(pattern));
  cboFileType_->setCurrentIndex(MainText::StartPatternIndex);
}

void SettingsFrame::PlaceControls() {
  PlaceInTwips(*label1_, MainLayout::Label1);
  PlaceInTwips(*txtFind_, MainLayout::txtFind);
  PlaceInTwips(*label2_, MainLayout::Label2);
  PlaceInTwips(*txtReplace_, MainLayout::txtReplace);
  PlaceInTwips(*label3_, MainLayout::Label3);
  PlaceInTwips(*imgHelp_, MainLayout::imgHelp);
  PlaceInTwips(*cboFileType_, MainLayout::cboFileType);
  PlaceInTwips(*chkIgnore_, MainLayout::chkIgnore);
  PlaceInTwips(*chkInclude_, MainLayout::chkInclude);
  PlaceInTwips(*cbAutoMode_, MainLayout::cbAutoMode);
  // The pixmap is requested after placement so the 32-pixel icon is rendered at the label's actual
  // pixel size.
  imgHelp_->setPixmap(HelpPicture().pixmap(imgHelp_->size()));
  // The picture lies over the label's empty right end and must take the clicks.
  imgHelp_->raise();
  // The text may grow up to the frame's width minus the left margin. For example, at 96 dpi the
  // 3615-twip frame is about 241 px wide and the 120-twip margin is 8 px, leaving 233 px.
  const int inner = width() - TwipsToPixels(MainLayout::Label1.Left, logicalDpiX());
  for (QWidget* w :
       {static_cast<QWidget*>(label1_), static_cast<QWidget*>(label2_), static_cast<QWidget*>(label3_),
        static_cast<QWidget*>(chkIgnore_), static_cast<QWidget*>(chkInclude_), static_cast<QWidget*>(cbAutoMode_)}) {
    WidenToFitText(*w, inner);
  }
}

}  // namespace trovix
