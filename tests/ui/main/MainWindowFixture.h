#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "TempFolder.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "ui/main/LogPanel.h"
#include "ui/main/MainRunHost.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/frmMain.h"

namespace trovix::test {

/// A main window whose message boxes, about box, save dialog and printer are answered by the test.
struct MainWindowFixture : ::testing::Test {
  std::unique_ptr<frmMain> form = std::make_unique<frmMain>();
  ScriptedMessages* messages = nullptr;
  int aboutBoxes = 0;
  TempFolder dir;

  void SetUp() override {
    auto scripted = std::make_unique<ScriptedMessages>();
    messages = scripted.get();
    form->SetMessageBoxService(std::move(scripted));
    // The tests press buttons on the n-th pass through the pending events, which
    // one thread makes at every file; a test of a run on workers says so.
    form->Host().Options().Threads = 1;
    form->SetAboutBoxOpener([this](QWidget*) { ++aboutBoxes; });
    form->logPanel()->SetPrinter([](RichTextBox&) {});
    form->logPanel()->SetSaveDialog([] {
      ADD_FAILURE() << "a save dialog was shown";
      return SaveChoice{};
    });
  }

  KeyedToolBar& Toolbar() const { return *form->tbMain(); }
  SettingsFrame& Frame() const { return *form->Settings(); }
  std::string LogText() const { return form->logPanel()->Log().Text(); }

  /// Points the run at the temporary folder, with the find text and the pattern "*.txt".
  void Request(const QString& find, const QString& replace = {}) {
    form->ftv()->SetFolderPath(QString::fromStdString(dir.Path()));
    Frame().txtFind()->setText(find);
    Frame().txtReplace()->setText(replace);
    Frame().cboFileType()->setCurrentText(QStringLiteral("*.txt"));
  }
};

}  // namespace trovix::test
