#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/RunHost.h"
#include "platform/widgets/controls/ImageList.h"
#include "ui/main/LogPanel.h"

class QComboBox;
class QLabel;

namespace trovix {

class ClickLabel;
class FileListBox;
class FolderTree;
class KeyedToolBar;
class MainRunHost;
class MessageBoxService;
class NumberedStatusBar;
class ProTimer;
class SettingsFrame;

/// Opens the about box over the window and returns when it is closed.
using AboutBoxOpener = std::function<void(QWidget* owner)>;

/// The main window: the folder picker, the run settings, the file list, the
/// command toolbar, the activity log and the status bar. It owns the run state.
class frmMain : public QWidget, public LogPanelWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  /// "start" switches to the idle state; any other mode to the running state.
  void EnableForm(std::string_view mode);

  /// Handles a click on a command toolbar button, by key.
  void tbMain_ButtonClick(const QString& key);

  /// The run flags that the toolbar sets and the run reads between files.
  RunFlags& Flags() { return flags_; }
  /// The last run, for the preview: whether one has finished since txtFind last
  /// changed, and the text it marks.
  bool SearchDone() const { return searchDone_; }
  const QString& HighlightText() const { return highlightText_; }
  /// True while a "Search" or "Replace" click is running its run.
  bool IsRunning() const { return running_; }

  int OuterHeightTwips() const override { return outerHeight_; }
  /// Sets the outer height (the width never changes).
  void SetOuterHeightTwips(int twips) override;
  MessageBoxService& Messages() override { return *messages_; }
  /// Replaces the message boxes (tests answer them).
  void SetMessageBoxService(std::unique_ptr<MessageBoxService> messages);
  /// Replaces the about box (tests record the call).
  void SetAboutBoxOpener(AboutBoxOpener opener) { openAboutBox_ = std::move(opener); }
  MainRunHost& Host() { return *host_; }

  QComboBox* cboDirectory() const { return cboDirectory_; }
  /// The section captions (the control array Label4): "...files" and "...settings".
  QLabel* FilesLabel() const { return label4_[0]; }
  QLabel* SettingsLabel() const { return label4_[1]; }
  ClickLabel* lblPreview() const { return lblPreview_; }
  FolderTree* ftv() const { return ftv_; }
  /// The list of the chosen folder's files (File1).
  FileListBox* FileList() const { return file1_; }
  /// The frame of the texts, pattern and options (Frame1).
  SettingsFrame* Settings() const { return frame1_; }
  ClickLabel* lblRefresh() const { return lblRefresh_; }
  KeyedToolBar* tbMain() const { return tbMain_; }
  NumberedStatusBar* sb() const { return sb_; }
  LogPanel* logPanel() const { return logPanel_; }

 Q_SIGNALS:
  /// The window has closed (its unload steps have run).
  void Unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateCommandToolbar();
  void CreateStatusBar();
  void PlaceControls();
  void ConnectEvents();
  void Load();

  void RunClick(bool searchOnly);
  void PauseClick();
  void StopClick();
  void SetWindowMode(bool force);
  void imgHelp_Click();
  void lblPreview_Click();
  void cboDirectory_Change();
  void ftv_FolderSelected();
  void ftv_Closing();

  ImageList images_;
  std::unique_ptr<MessageBoxService> messages_;
  std::unique_ptr<MainRunHost> host_;
  AboutBoxOpener openAboutBox_;

  QComboBox* cboDirectory_ = nullptr;
  std::array<QLabel*, 2> label4_{};
  ClickLabel* lblPreview_ = nullptr;
  FolderTree* ftv_ = nullptr;
  FileListBox* file1_ = nullptr;
  SettingsFrame* frame1_ = nullptr;
  ClickLabel* lblRefresh_ = nullptr;
  KeyedToolBar* tbMain_ = nullptr;
  NumberedStatusBar* sb_ = nullptr;
  LogPanel* logPanel_ = nullptr;

  int outerHeight_ = 0;
  RunFlags flags_;
  std::unique_ptr<ProTimer> runTimer_;
  bool searchDone_ = false;
  QString highlightText_;
  bool running_ = false;
  bool closeAfterRun_ = false;
};

}  // namespace trovix
