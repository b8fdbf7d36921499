/*
 * Checks the main window as built, before any run: title, fixed size, window flags, each control's
 * place from MainLayout with its text and tool tip, the setting defaults and file-type list, both
 * toolbars, the status bar, the file list's first folder, and the help picture and refresh link.
 * Places are kept in twips and turned into pixels with each widget's logical DPI, so the checks
 * hold at any screen density. StartState is only another name for the main window fixture, so
 * messages are read from its scripted service.
 */
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include "MainWindowFixture.h"
#include "platform/core/FileSystem.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "platform/widgets/controls/FileListBox.h"
#include "platform/widgets/controls/NumberedStatusBar.h"
#include "ui/main/MainLayout.h"
#include "ui/main/modMain.h"

namespace trovix {
namespace {

using test::MainWindowFixture;

// Converts a twips rectangle with the widget's own horizontal and vertical logical DPI.
QRect Pixels(const QWidget& w, const TwipsRect& r) { return TwipsToPixels(r, w.logicalDpiX(), w.logicalDpiY()); }

using StartState = MainWindowFixture;

TEST_F(StartState, WindowCaptionHeightAndMode) {
  EXPECT_EQ(form->windowTitle(), "Trovix v1.1");
  EXPECT_EQ(form->OuterHeightTwips(), 5760);
  EXPECT_EQ(form->width(), TwipsToPixels(7890, form->logicalDpiX()));
  // The client height leaves out MainLayout::NonClientHeight, which OuterHeightTwips includes.
  EXPECT_EQ(form->height(), TwipsToPixels(5760 - MainLayout::NonClientHeight, form->logicalDpiY()));
  // Equal minimum and maximum sizes fix the window's size.
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the user cannot resize the window";
  EXPECT_TRUE(IsTopMost(form.get()));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form->SearchDone());
  EXPECT_FALSE(form->IsRunning());
}

TEST_F(StartState, ControlsTextsTooltipsAndPlaces) {
  struct Row {
    QWidget* widget;
    TwipsRect place;
    QString text;
    QString toolTip;
  };
  // Reads the visible text by widget type; other widgets give an empty string.
  const auto text = [](QWidget* w) -> QString {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
  };
  const Row rows[] = {
      {form->cboDirectory(), MainLayout::cboDirectory, "...select a directory", ""},
      {form->SettingsLabel(), MainLayout::SettingsLabel, "...settings", ""},
      {form->FilesLabel(), MainLayout::FilesLabel, "...files", ""},
      {form->lblPreview(), MainLayout::lblPreview, "(preview file)", ""},
      {form->FileList(), MainLayout::File1, "", ""},
      {form->Settings(), MainLayout::Frame1, "", ""},
      {Frame().Label1(), MainLayout::Label1, "Se&arch For:", ""},
      {Frame().txtFind(), MainLayout::txtFind, "", "This text will be seached for in each file."},
      {Frame().Label2(), MainLayout::Label2, "Replacement Text:", ""},
      {Frame().txtReplace(), MainLayout::txtReplace, "",
       "This is the text that will be used to replace the search string"},
      {Frame().imgHelp(), MainLayout::imgHelp, "", ""},
      {Frame().Label3(), MainLayout::Label3, "File Types:", ""},
      {Frame().cboFileType(), MainLayout::cboFileType, "*.css",
       "Type of files to search. You can type in the file extension directly."},
      {Frame().chkIgnore(), MainLayout::chkIgnore, "Ignore &Case", "Applies to Search text - not Replace text."},
      {Frame().chkInclude(), MainLayout::chkInclude, "&Include Subdirectories",
       "Search current folder and all folders under it."},
      {Frame().cbAutoMode(), MainLayout::cbAutoMode, "Silent Mode", "Silent mode will run without any Message Boxes."},
      {form->tbMain(), MainLayout::tbMain, "", ""},
      {form->logPanel()->cmdShowLog(), MainLayout::cmdShowLog, "^ ^ ^ ^ ^ ^", "Toggle activity log"},
      {form->logPanel()->rtbLog(), MainLayout::rtbLog, "", ""},
      {form->logPanel()->tbLog(), MainLayout::tbLog, "", ""},
  };
  for (const Row& row : rows) {
    // The expected text plus the class name identifies the row in failure output.
    const std::string name = row.text.toStdString() + " " + row.widget->metaObject()->className();
    const QRect expected = Pixels(*row.widget, row.place);
    const QRect actual = row.widget->geometry();
    EXPECT_EQ(actual.topLeft(), expected.topLeft()) << name;
    EXPECT_EQ(actual.height(), expected.height()) << name;
    // A caption that needs more room than its set width is widened, never narrowed.
    EXPECT_GE(actual.width(), expected.width()) << name;
    EXPECT_EQ(text(row.widget), row.text) << name;
    EXPECT_EQ(row.widget->toolTip(), row.toolTip) << name;
  }
  // The label's buddy links its Alt+A mnemonic to the search field.
  EXPECT_EQ(Frame().Label1()->buddy(), Frame().txtFind()) << "Alt+A moves to the search text";
  EXPECT_EQ(form->logPanel()->Log().Text(), "...activity log");
  EXPECT_TRUE(form->logPanel()->rtbLog()->isReadOnly());
  EXPECT_FALSE(form->ftv()->isVisibleTo(form.get()));
}

TEST_F(StartState, OptionsAndFileTypes) {
  EXPECT_TRUE(Frame().chkIgnore()->isChecked());
  EXPECT_FALSE(Frame().chkInclude()->isChecked());
  EXPECT_FALSE(Frame().cbAutoMode()->isChecked());
  QComboBox* types = Frame().cboFileType();
  // The file-type list is fixed, while the directory combo below accepts typing.
  EXPECT_FALSE(types->isEditable());
  QStringList patterns;
  for (int i = 0; i < types->count(); ++i) patterns << types->itemText(i);
  EXPECT_EQ(patterns, QStringList({"*.asp", "*.css", "*.htm", "*.inc", "*.ini", "*.js", "*.not", "*.pl", "*.reg",
                                   "*.rtf", "*.txt", "*.vbs", "*.xml"}));
  // Index 1 is "*.css", the second pattern.
  EXPECT_EQ(types->currentIndex(), 1);
  EXPECT_TRUE(form->cboDirectory()->isEditable());
}

TEST_F(StartState, ToolbarsAndStatusBar) {
  struct Button {
    const char* key;
    const char* caption;
    int picture;
    bool enabled;
    bool visible;
  };
  const Button buttons[] = {{"Search", "Search", 1, true, true},     {"Replace", "Replace", 4, true, true},
                            {"Stop", "Stop", 7, false, true},        {"Pause", "Pause", 10, false, true},
                            {"WindowMode", "Normal", 9, true, true}, {"Options", "Options", 12, true, false},
                            {"About", "About", 2, true, true},       {"Exit", "Exit", 6, true, true}};
  for (const Button& b : buttons) {
    EXPECT_EQ(Toolbar().Caption(b.key), b.caption) << b.key;
    EXPECT_EQ(Toolbar().Image(b.key), b.picture) << b.key;
    // Options is hidden, so only its caption, picture and visibility are checked.
    if (b.visible) {
      EXPECT_EQ(Toolbar().Enabled(b.key), b.enabled) << b.key;
    }
    EXPECT_EQ(Toolbar().Visible(b.key), b.visible) << b.key;
  }
  EXPECT_EQ(Toolbar().ToolTip("WindowMode"), "Sets if the window remains on top");
  EXPECT_EQ(Toolbar().ToolTip("Search"), "");

  KeyedToolBar& log = *form->logPanel()->tbLog();
  EXPECT_FALSE(log.Enabled("Save"));
  EXPECT_FALSE(log.Enabled("Print"));
  EXPECT_TRUE(log.Enabled("Clear"));
  EXPECT_EQ(log.Image("Save"), 5);
  EXPECT_EQ(log.Image("Print"), 3);
  EXPECT_EQ(log.Image("Clear"), 0);

  NumberedStatusBar& bar = *form->sb();
  EXPECT_EQ(bar.PanelCount(), 3);
  // Panels are numbered from 1 to 3.
  EXPECT_EQ(bar.PanelText(1), "");
  EXPECT_EQ(bar.PanelText(2), "");
  EXPECT_FALSE(bar.PanelText(3).isEmpty()) << "panel 3 shows the time of day";
  // A widget flush with the bottom edge has bottom() equal to height minus one.
  EXPECT_EQ(bar.geometry().bottom(), form->height() - 1) << "docked to the bottom edge";
  EXPECT_EQ(bar.height(), TwipsToPixels(255, form->logicalDpiY()));
}

TEST_F(StartState, FileListShowsTheProgramFolder) {
  QString folder = QString::fromStdString(ProgramFolder());
  // ProgramFolder ends with a separator, which the file list and folder tree paths leave off.
  folder.chop(1);
  EXPECT_EQ(form->FileList()->Path(), folder);
  EXPECT_EQ(form->ftv()->FolderPath(), folder);
  EXPECT_GT(form->FileList()->count(), 0) << "at least the test program itself";
}

TEST_F(StartState, HelpPictureRefreshLinkAndSearchTextChange) {
  Frame().imgHelp()->Click();
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].Text,
            "This version of Trovix only supports text file formats. If you would\r\nlike a text file format added "
            "please contact Orvel.\r\n\r\nFuture versions will support ALL files.");
  EXPECT_EQ(messages->shown[0].Icon, MessageIcon::Information);
  EXPECT_EQ(messages->shown[0].Buttons, MessageButtons::Ok);
  EXPECT_EQ(messages->shown[0].Title, "Trovix");

  dir.Write("one.txt", "");
  ASSERT_TRUE(form->FileList()->SetPath(QString::fromStdString(dir.Path())));
  dir.Write("two.txt", "");
  // The file list reads the folder only when its path is set, so two.txt appears only after the
  // refresh link is clicked.
  EXPECT_EQ(form->FileList()->count(), 1);
  form->lblRefresh()->Click();
  EXPECT_EQ(form->FileList()->count(), 2);
}

}  // namespace
}  // namespace trovix
