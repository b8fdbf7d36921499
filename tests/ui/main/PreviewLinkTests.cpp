/*
 * Tests the preview link label on the main window. With no file selected, the label shows a
 * message and opens no preview. With a file selected, it opens the preview that
 * frmPreview::Instance returns, passing the file's path, the last run's search text and the case
 * setting. TearDown closes any preview still open, so each test starts without one.
 */
#include <QCoreApplication>

#include "MainWindowFixture.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "platform/widgets/controls/FileListBox.h"
#include "ui/main/modMain.h"
#include "ui/preview/frmPreview.h"

namespace trovix {
namespace {

struct PreviewLink : test::MainWindowFixture {
  void TearDown() override {
    if (frmPreview* preview = frmPreview::Instance()) preview->close();
  }
};

TEST_F(PreviewLink, WithoutASelectedFileItAsksForOne) {
  form->FileList()->setCurrentRow(-1);
  form->lblPreview()->Click();
  ASSERT_EQ(messages->shown.size(), 1u);
  EXPECT_EQ(messages->shown[0].Text, "Please select a file");
  EXPECT_EQ(frmPreview::Instance(), nullptr);
}

TEST_F(PreviewLink, HandsTheFileAndTheLastRunToThePreview) {
  dir.Write("page.txt", "one abc two");
  Request("abc");
  Toolbar().Click("Search");
  // SetPath reads the folder, so row 0 is page.txt, its only file.
  ASSERT_TRUE(form->FileList()->SetPath(QString::fromStdString(dir.Path())));
  form->FileList()->setCurrentRow(0);
  form->show();
  form->lblPreview()->Click();
  frmPreview* preview = frmPreview::Instance();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->FilePassed, form->ftv()->FolderPath() + "/page.txt");
  EXPECT_EQ(preview->strHighlight, "abc");
  EXPECT_TRUE(preview->IgnoreCase);
  EXPECT_TRUE(IsTopMost(form.get())) << "the main window is on top again afterwards";

  preview->close();
  // Flushing deferred deletes finishes the close before the next click.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Frame().txtFind()->setText("other");
  Frame().chkIgnore()->setChecked(false);
  form->lblPreview()->Click();
  ASSERT_NE(frmPreview::Instance(), nullptr);
  // The search text changed after the run, so no highlight is passed; IgnoreCase follows the
  // checkbox as it is now.
  EXPECT_EQ(frmPreview::Instance()->strHighlight, "") << "no run since the search text changed";
  EXPECT_FALSE(frmPreview::Instance()->IgnoreCase);

  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmPreview::Instance(), nullptr) << "closing the main window closes the preview";
}

}  // namespace
}  // namespace trovix
