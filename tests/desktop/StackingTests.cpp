// The main window stays on top of ordinary windows; every window it opens must
// still open above it. Checked under openbox on a virtual screen, with the
// stacking order the window manager reports.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <sstream>

#include "DesktopChecks.h"
#include "TempFolder.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "platform/widgets/controls/FileListBox.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/richtext/RichTextBox.h"
#include "support/widgets/frmAbout.h"
#include "support/widgets/frmPostCard.h"
#include "ui/main/LogPanel.h"
#include "ui/main/MainLayout.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"
#include "ui/preview/frmPreview.h"

namespace trovix::test {
namespace {

template <typename Window>
std::function<QWidget*()> Modal() {
  return [] { return qobject_cast<Window*>(QApplication::activeModalWidget()); };
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The main window as the program starts it: on top of ordinary windows, its
// file list on a folder with one file, that file selected.
struct OnTopMainWindow : DesktopTest {
  TempFolder dir;
  std::unique_ptr<frmMain> form;

  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir.Write("page.txt", "the text of the page\r\n");
    form = std::make_unique<frmMain>();
    const QString folder = QString::fromStdString(dir.Path());
    form->ftv()->SetFolderPath(folder);
    form->FileList()->SetPath(folder);
    form->FileList()->setCurrentRow(0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 10000));
    ASSERT_TRUE(KeptOnTop(form.get()));
  }

  void TearDown() override {
    EXPECT_EQ(StopWaiting(), 0) << "a window the test waited for never appeared";
    if (frmPreview* preview = frmPreview::Instance()) preview->close();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Brings the main window forward as a click on it would.
  void ActivateMain() {
    form->raise();
    form->activateWindow();
    WaitUntil([] { return false; }, 300);
  }
};

TEST_F(OnTopMainWindow, PreviewOpensAboveAndCannotBeBuriedUnderIt) {
  QTest::mouseClick(form->lblPreview(), Qt::LeftButton);
  frmPreview* preview = frmPreview::Instance();
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return preview->isVisible(); }));
  EXPECT_TRUE(OwnedBy(preview, form.get()));
  EXPECT_TRUE(StackedAbove(preview, form.get()));
  EXPECT_TRUE(KeptOnTop(form.get())) << "the main window is on top again after the preview opened";
  Screenshot("preview");

  ActivateMain();
  EXPECT_TRUE(StackedAbove(preview, form.get())) << "after the main window was brought forward";

  // Normal mode and back to on top: the preview stays above its owner.
  form->tbMain()->Click(QStringLiteral("WindowMode"));
  form->tbMain()->Click(QStringLiteral("WindowMode"));
  ASSERT_TRUE(KeptOnTop(form.get()));
  ActivateMain();
  EXPECT_TRUE(StackedAbove(preview, form.get())) << "after the window mode changed twice";

  // Opened again while open, it is brought forward above the main window.
  QTest::mouseClick(form->lblPreview(), Qt::LeftButton);
  EXPECT_TRUE(StackedAbove(preview, form.get())) << "after the link was clicked again";
}

TEST_F(OnTopMainWindow, SaveDialogAndItsReplaceQuestionOpenAboveTheirOwners) {
  const std::string existing = dir.Write("old.log", "kept\r\n");
  form->SetOuterHeightTwips(MainLayout::ShownLogHeight);
  form->logPanel()->EnableLogButtons();
  bool dialogSeen = false;
  bool questionSeen = false;
  WhenShown(Modal<QFileDialog>(), [&](QWidget* window) {
    dialogSeen = true;
    auto* dialog = static_cast<QFileDialog*>(window);
    EXPECT_TRUE(OwnedBy(dialog, form.get()));
    EXPECT_TRUE(StackedAbove(dialog, form.get()));
    EXPECT_TRUE(KeptOnTop(form.get()));
    Screenshot("save-dialog");

    // Choosing the existing file asks before replacing it; "No" keeps the dialog open.
    WhenShown(
        [dialog] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          return box != nullptr && box->parentWidget() == dialog ? box : nullptr;
        },
        [&](QWidget* boxWindow) {
          questionSeen = true;
          auto* box = static_cast<QMessageBox*>(boxWindow);
          EXPECT_TRUE(OwnedBy(box, dialog));
          EXPECT_TRUE(StackedAbove(box, dialog));
          EXPECT_TRUE(StackedAbove(box, form.get()));
          Screenshot("replace-question");
          box->button(QMessageBox::No)->click();
        });
    // The user types the name of a file that exists, in its folder.
    dialog->setDirectory(QString::fromStdString(dir.Path()));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
      ADD_FAILURE() << "no file name field in the dialog";
      dialog->reject();
      return;
    }
    name->setText(QStringLiteral("old.log"));
    // As the dialog's "Save" button does.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    EXPECT_TRUE(dialog->isVisible()) << "after \"No\" the dialog stays open";
    dialog->reject();
  });
  form->logPanel()->tbLog()->Click(QStringLiteral("Save"));
  EXPECT_TRUE(dialogSeen);
  EXPECT_TRUE(questionSeen);
  EXPECT_EQ(ReadFile(existing), "kept\r\n") << "declined and cancelled: the file is unchanged";
}

TEST_F(OnTopMainWindow, MessageBoxesOpenAboveTheWindowTheyBelongTo) {
  bool helpSeen = false;
  WhenShown(Modal<QMessageBox>(), [&](QWidget* box) {
    helpSeen = true;
    EXPECT_TRUE(OwnedBy(box, form.get()));
    EXPECT_TRUE(StackedAbove(box, form.get()));
    Screenshot("message-box");
    static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  QTest::mouseClick(form->Settings()->imgHelp(), Qt::LeftButton);
  EXPECT_TRUE(helpSeen);

  // A box of the preview ("Print" without a printer) belongs to the preview.
  frmPreview* preview = frmPreview::Open(
      PreviewRequest{.FolderPath = QString::fromStdString(dir.Path()),
                     .FileName = QStringLiteral("page.txt"),
                     .SearchDone = false,
                     .HighlightText = {},
                     .IgnoreCaseChecked = false},
      form.get(), form->Messages(), [](bool) {}, [] { return std::unique_ptr<QPrinter>(); });
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(StackedAbove(preview, form.get()));
  bool printSeen = false;
  WhenShown(Modal<QMessageBox>(), [&](QWidget* box) {
    printSeen = true;
    EXPECT_TRUE(OwnedBy(box, preview));
    EXPECT_TRUE(StackedAbove(box, preview));
    static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  preview->mnuPrint()->trigger();
  EXPECT_TRUE(printSeen);
}

TEST_F(OnTopMainWindow, AboutBoxAndPostcardNoteOpenAboveTheirOwners) {
  bool aboutSeen = false;
  bool postcardSeen = false;
  WhenShown(Modal<frmAbout>(), [&](QWidget* window) {
    aboutSeen = true;
    auto* about = static_cast<frmAbout*>(window);
    EXPECT_TRUE(OwnedBy(about, form.get()));
    EXPECT_TRUE(StackedAbove(about, form.get()));
    WhenShown(Modal<frmPostCard>(), [&](QWidget* note) {
      postcardSeen = true;
      EXPECT_TRUE(OwnedBy(note, about));
      EXPECT_TRUE(StackedAbove(note, about));
      Screenshot("postcard-note");
      static_cast<frmPostCard*>(note)->OkButton()->click();
    });
    about->PostcardButton()->click();
    about->OkButton()->click();
  });
  form->tbMain()->Click(QStringLiteral("About"));
  EXPECT_TRUE(aboutSeen);
  EXPECT_TRUE(postcardSeen);
}

// The log box after a run: its scroll bar and its text as the screen shows
// them are what the box holds now, not what was drawn before the run.
TEST_F(OnTopMainWindow, LogScrollBarIsDrawnWhereTheTextIs) {
  for (int i = 0; i < 80; ++i) dir.Write("f" + std::to_string(100 + i) + ".txt", "abc");
  form->Settings()->txtFind()->setText(QStringLiteral("abc"));
  form->Settings()->cboFileType()->setCurrentText(QStringLiteral("*.txt"));
  form->ftv()->SetFolderPath(QString::fromStdString(dir.Path()));
  RichTextBox& log = *form->logPanel()->rtbLog();
  QScrollBar& bar = *log.verticalScrollBar();
  // Qt's own drawing of the widget as it stands, cut to what the window shows of it.
  const auto drawnNow = [](QWidget* widget) {
    const QRect shown = QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()) & widget->window()->rect();
    return widget->grab().toImage().copy(QRect(QPoint(0, 0), shown.size()));
  };
  const auto drawnAsItStands = [&](const char* when) {
    const QImage barShown = OnScreen(&bar);
    const QImage textShown = OnScreen(log.viewport());
    ASSERT_FALSE(barShown.isNull() || textShown.isNull()) << "the screen could not be read";
    // A pixel or two where the bar meets its neighbours may differ; a thumb
    // drawn in another place differs in hundreds.
    EXPECT_LE(PixelsDiffering(barShown, drawnNow(&bar)), barShown.width())
        << when << ": the scroll bar on the screen is not the bar at " << bar.value() << " of " << bar.maximum();
    EXPECT_EQ(PixelsDiffering(textShown, drawnNow(log.viewport())), 0)
        << when << ": the text on the screen is not the text in view";
  };

  form->tbMain()->Click(QStringLiteral("Search"));
  ASSERT_GT(bar.maximum(), 0) << "the log is longer than the box";
  EXPECT_EQ(bar.value(), 0);
  drawnAsItStands("after a search");

  // The user reads the end of the log, then searches again.
  bar.setValue(bar.maximum());
  drawnAsItStands("scrolled to the end");
  form->tbMain()->Click(QStringLiteral("Search"));
  EXPECT_EQ(bar.value(), 0);
  drawnAsItStands("after a second search");

  bar.setValue(bar.maximum());
  form->Settings()->txtReplace()->setText(QStringLiteral("xyz"));
  form->Settings()->cbAutoMode()->setChecked(true);
  form->tbMain()->Click(QStringLiteral("Replace"));
  EXPECT_EQ(bar.value(), 0);
  drawnAsItStands("after a replacing run");
}

}  // namespace
}  // namespace trovix::test
