/*
 * Implements the main window. The constructor applies the visual style and font, builds the
 * controls, the command toolbar, the status bar and the log panel, then places them, connects
 * signals and loads the start state. A run happens synchronously inside RunClick: RunSearch drives
 * the work through MainRunHost, which lets events run, so Pause and Stop clicks change flags_ in
 * the middle of a run. running_ and closeAfterRun_ keep a second run from starting and postpone
 * closing until RunClick returns. The folder tree, directory box and file list are kept on the
 * same folder through their change signals.
 */
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "engine/RunSearch.h"
#include "engine/UndoJournal.h"
#include "log/ActivityLog.h"
#include "platform/core/FileSystem.h"
#include "platform/core/ProgramVersion.h"
#include "platform/widgets/controls/ClickLabel.h"
#include "platform/widgets/controls/FileListBox.h"
#include "platform/widgets/controls/FolderTree.h"
#include "platform/widgets/controls/KeyedToolBar.h"
#include "platform/widgets/controls/MessageBoxService.h"
#include "platform/widgets/controls/NumberedStatusBar.h"
#include "support/core/ProTimer.h"
#include "support/core/modXPStyle.h"
#include "support/widgets/frmAbout.h"
#include "ui/main/MainLayout.h"
#include "ui/main/MainRunHost.h"
#include "ui/main/MainTexts.h"
#include "ui/main/SettingsFrame.h"
#include "ui/main/ToolbarPictures.h"
#include "ui/main/modDropDown.h"
#include "ui/main/modMain.h"
#include "ui/preview/frmPreview.h"

namespace trovix {

namespace {

// Set before any control is created, so the children inherit this font.
constexpr double WindowFontPoints = 8.25;
constexpr int StatusPanel = 2;

QString Text(const char* text) { return QString::fromUtf8(text); }

// The program's folder as a folder path: without its trailing separator, unless it is the root.
QString ProgramFolderPath() {
  QString folder = QString::fromStdString(ProgramFolder());
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

}  // namespace

// The window has no maximize button among its hints, and SetOuterHeightTwips also fixes its size.
// images_ is built before the toolbars and the log panel that point at it.
frmMain::frmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      images_(MakeToolbarPictures()),
      messages_(std::make_unique<QtMessageBoxService>(this)),
      host_(std::make_unique<MainRunHost>(*this)),
      openAboutBox_(ShowAboutBox) {
  ApplyVisualStyles();
  QFont windowFont = font();
  windowFont.setPointSizeF(WindowFontPoints);
  setFont(windowFont);
  setWindowIcon(ProgramIcon());
  CreateControls();
  CreateCommandToolbar();
  CreateStatusBar();
  // The window passes itself as the panel's LogPanelWindow, so the panel can resize it and show
  // messages through it.
  logPanel_ = new LogPanel(this, *this, &images_);
  // Docked at the bottom edge, the status bar covers whatever lies below it.
  sb_->raise();
  // Placement runs before Load, and Load then gives the window its hidden-log height.
  PlaceControls();
  ConnectEvents();
  Load();
}

frmMain::~frmMain() { UnhookDropDown(cboDirectory_); }

void frmMain::CreateControls() {
  cboDirectory_ = new QComboBox(this);
  cboDirectory_->setEditable(true);
  cboDirectory_->setEditText(Text(MainText::DirectoryPrompt));
  // Index 1 is the settings caption and index 0 the files caption.
  label4_[1] = new QLabel(Text(MainText::SettingsLabel), this);
  label4_[0] = new QLabel(Text(MainText::FilesLabel), this);
  lblPreview_ = new ClickLabel(this);
  lblPreview_->setText(Text(MainText::PreviewLink));
  lblPreview_->ShowAsLink();
  file1_ = new FileListBox(this);
  frame1_ = new SettingsFrame(this);
  lblRefresh_ = new ClickLabel(this);
  lblRefresh_->setText(Text(MainText::RefreshLink));
  lblRefresh_->ShowAsLink();
  // Created last among its neighbours so that, dropped down, it lies above them.
  ftv_ = new FolderTree(this);
  // Starts hidden; it appears only as the drop-down of the directory box.
  ftv_->hide();
}

void frmMain::CreateCommandToolbar() {
  tbMain_ = new KeyedToolBar(&images_, this);
  tbMain_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbMain_->AddButton(MainKey::Search, MainKey::Search, Picture::Search);
  tbMain_->AddSeparator();
  tbMain_->AddButton(MainKey::Replace, MainKey::Replace, Picture::Replace);
  tbMain_->AddSeparator();
  tbMain_->AddButton(MainKey::Stop, MainKey::Stop, Picture::Stop);
  tbMain_->AddSeparator();
  tbMain_->AddButton(MainKey::Pause, MainKey::Pause, Picture::Pause);
  tbMain_->AddSeparator();
  tbMain_->AddButton(MainKey::WindowMode, MainKey::Normal, Picture::Normal, Text(MainText::WindowModeToolTip));
  // This separator and the Options button are both hidden, so no double gap appears between
  // WindowMode and About.
  tbMain_->AddSeparator()->setVisible(false);
  tbMain_->AddButton(MainKey::Options, MainKey::Options, Picture::Options);
  tbMain_->SetVisible(MainKey::Options, false);
  tbMain_->AddSeparator();
  tbMain_->AddButton(MainKey::About, MainKey::About, Picture::About);
  tbMain_->AddButton(MainKey::Exit, MainKey::Exit, Picture::Exit);
  // Stop and Pause stay disabled until EnableForm is called with a mode other than "start".
  tbMain_->SetEnabled(MainKey::Stop, false);
  tbMain_->SetEnabled(MainKey::Pause, false);
  // Buttons whose caption changes keep one width, so the toolbar never shifts.
  tbMain_->KeepWidestCaption(MainKey::Pause, {Text(MainKey::Pause), Text(MainKey::Resume)});
  tbMain_->KeepWidestCaption(MainKey::WindowMode, {Text(MainKey::Normal), Text(MainKey::OnTopCaption)});
}

void frmMain::CreateStatusBar() {
  sb_ = new NumberedStatusBar(this);
  sb_->setAutoFillBackground(true);
  // Three panels: fixed text, stretching text, and the clock.
  sb_->AddPanel(PanelStyle::Text, MainLayout::StatusPanel1Width);
  sb_->AddPanel(PanelStyle::Text, 0, true);
  sb_->AddPanel(PanelStyle::Time, MainLayout::StatusPanel3Width);
}

void frmMain::PlaceControls() {
  PlaceInTwips(*cboDirectory_, MainLayout::cboDirectory);
  PlaceInTwips(*label4_[1], MainLayout::SettingsLabel);
  PlaceInTwips(*label4_[0], MainLayout::FilesLabel);
  PlaceInTwips(*lblPreview_, MainLayout::lblPreview);
  PlaceInTwips(*ftv_, MainLayout::ftv);
  PlaceInTwips(*file1_, MainLayout::File1);
  PlaceInTwips(*frame1_, MainLayout::Frame1);
  frame1_->PlaceControls();
  PlaceInTwips(*lblRefresh_, MainLayout::lblRefresh);
  PlaceInTwips(*tbMain_, MainLayout::tbMain);
  logPanel_->PlaceControls();
  WidenToFitText(*lblPreview_, TwipsToPixels(MainLayout::ClientWidth, logicalDpiX()));
  // The refresh link keeps its right edge at the file list's and grows to the left.
  const int refreshRight = lblRefresh_->geometry().right();
  if (lblRefresh_->sizeHint().width() > lblRefresh_->width()) {
    const int width = lblRefresh_->sizeHint().width();
    lblRefresh_->setGeometry(refreshRight + 1 - width, lblRefresh_->y(), width, lblRefresh_->height());
  }
  // The settings caption may grow up to the frame's right edge, 3735 twips.
  WidenToFitText(*label4_[1], TwipsToPixels(MainLayout::Frame1.Left + MainLayout::Frame1.Width, logicalDpiX()));
}

void frmMain::ConnectEvents() {
  connect(tbMain_, &KeyedToolBar::ButtonClick, this, &frmMain::tbMain_ButtonClick);
  connect(frame1_->imgHelp(), &ClickLabel::Clicked, this, &frmMain::imgHelp_Click);
  connect(lblRefresh_, &ClickLabel::Clicked, file1_, &FileListBox::Refresh);
  connect(lblPreview_, &ClickLabel::Clicked, this, &frmMain::lblPreview_Click);
  // Any edit of the search text makes the last search's results stale, and the preview is told so
  // through SearchDone.
  connect(frame1_->txtFind(), &QLineEdit::textChanged, this, [this] { searchDone_ = false; });
  // An open preview offers "Show Replacements" as the texts stand.
  for (QLineEdit* edit : {frame1_->txtFind(), frame1_->txtReplace()}) {
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (frmPreview* preview = frmPreview::Instance()) {
        preview->SetReplacement(frame1_->txtFind()->text(), frame1_->txtReplace()->text());
      }
    });
  }
  connect(cboDirectory_, &QComboBox::editTextChanged, this, &frmMain::cboDirectory_Change);
  connect(ftv_, &FolderTree::FolderSelected, this, &frmMain::ftv_FolderSelected);
  connect(ftv_, &FolderTree::Closing, this, &frmMain::ftv_Closing);
}

void frmMain::Load() {
  // The window starts with the log area hidden.
  SetOuterHeightTwips(MainLayout::HiddenLogHeight);
  frame1_->FillFileTypes();
  setWindowTitle(Text(MainText::CaptionPrefix) + QString::number(VersionMajor) + QLatin1Char('.') +
                 QString::number(VersionMinor));
  HookDropDown(cboDirectory_, ftv_);
  ftv_->SetFolderPath(ProgramFolderPath());
  file1_->SetPath(ProgramFolderPath());
  // The window starts on top, matching the WindowMode caption "Normal", which names the mode a
  // click switches to.
  SetTopMost(this, TopMostMode);
}

// The client height is the outer height minus the title bar and borders. Hidden: 5760 − 450 = 5310
// twips, which is 354 px at 96 dpi; the 255-twip status bar is 17 px, placed at y 337. Shown: 8625
// twips is 575 px, so the status bar starts at 558 px, where the log toolbar ends (8370 twips).
void frmMain::SetOuterHeightTwips(int twips) {
  outerHeight_ = twips;
  const int width = TwipsToPixels(MainLayout::ClientWidth, logicalDpiX());
  const int height = TwipsToPixels(twips - MainLayout::NonClientHeight, logicalDpiY());
  setFixedSize(width, height);
  const int barHeight = TwipsToPixels(MainLayout::StatusBarHeight, logicalDpiY());
  sb_->setGeometry(0, height - barHeight, width, barHeight);
}

// A null service is ignored, and the current one is kept.
void frmMain::SetMessageBoxService(std::unique_ptr<MessageBoxService> messages) {
  if (messages) messages_ = std::move(messages);
}

// "start" means idle; any other mode counts as a running state, with Exit disabled and the inputs
// locked.
void frmMain::EnableForm(std::string_view mode) {
  const bool idle = mode == "start";
  tbMain_->SetEnabled(MainKey::Pause, !idle);
  tbMain_->SetEnabled(MainKey::Stop, !idle);
  tbMain_->SetEnabled(MainKey::Exit, idle);
  for (QWidget* input : {static_cast<QWidget*>(frame1_->cboFileType()), static_cast<QWidget*>(cboDirectory_),
                         static_cast<QWidget*>(frame1_->txtFind()), static_cast<QWidget*>(frame1_->txtReplace())}) {
    input->setEnabled(idle);
  }
  // The folder of a run must not change under it: a tree left open is closed with its box.
  if (!idle) ftv_->hide();
  ftv_->setEnabled(idle);
}

void frmMain::tbMain_ButtonClick(const QString& key) {
  if (key == QLatin1String(MainKey::Search)) {
    RunClick(true);
  } else if (key == QLatin1String(MainKey::Replace)) {
    RunClick(false);
  } else if (key == QLatin1String(MainKey::Pause)) {
    PauseClick();
  } else if (key == QLatin1String(MainKey::Stop)) {
    StopClick();
  } else if (key == QLatin1String(MainKey::WindowMode)) {
    SetWindowMode(false);
  } else if (key == QLatin1String(MainKey::About)) {
    SetWindowMode(true);
    if (openAboutBox_) openAboutBox_(this);
  } else if (key == QLatin1String(MainKey::Exit)) {
    close();
  }
}

// The guard matters because the run lets events run, so a Search or Replace click during a run
// would otherwise enter RunClick again.
void frmMain::RunClick(bool searchOnly) {
  // The counters, flags and scratch files exist once: a run never starts inside another.
  if (running_) return;
  running_ = true;
  runTimer_ = std::make_unique<ProTimer>();
  runTimer_->Start();
  RichTextBox& logBox = *logPanel_->rtbLog();
  ResetLog(logPanel_->Log());
  // Only search runs freeze the log box's repainting; it is unfrozen again near the end of this
  // method.
  if (searchOnly) logBox.LockRepaint(true);

  RunOptions options = host_->Options();
  // Changing the copy keeps UndoFolder out of the host's stored options.
  options.UndoFolder = DefaultUndoFolder();
  const RunResult result = RunSearch(searchOnly, *host_, options);
  // A replacing run (also a stopped one) that kept a journal can be undone.
  if (!result.UndoJournal.empty()) logPanel_->SetUndoJournal(result.UndoJournal);

  // The next run starts unpaused, with the button showing Pause again.
  flags_.Paused = false;
  tbMain_->SetCaption(MainKey::Pause, MainKey::Pause);
  tbMain_->SetImage(MainKey::Pause, Picture::Pause);
  // A search opens the log area so its results are visible.
  if (searchOnly) SetOuterHeightTwips(MainLayout::ShownLogHeight);
  searchDone_ = true;
  // After a replacement the files contain the replacement text, so that is what the preview
  // highlights.
  highlightText_ = searchOnly ? frame1_->txtFind()->text() : frame1_->txtReplace()->text();
  runTimer_->StopTime();
  sb_->SetPanelText(StatusPanel, Text(MainText::ElapsedPrefix) + QString::fromStdString(runTimer_->ElapsedString()));
  runTimer_.reset();
  if (searchOnly) logBox.LockRepaint(false);
  // Moves the caret to the start, so the log is shown from its top.
  logBox.SetSelStart(0);
  running_ = false;
  // Set by closeEvent during the run; running_ is already false, so this close is accepted.
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

void frmMain::PauseClick() {
  flags_.Paused = !flags_.Paused;
  tbMain_->SetCaption(MainKey::Pause, flags_.Paused ? MainKey::Resume : MainKey::Pause);
  tbMain_->SetImage(MainKey::Pause, flags_.Paused ? Picture::Resume : Picture::Pause);
  // Outside a run there is no timer and only the flag and button change; during a run the timer is
  // paused and restarted along with the run.
  if (runTimer_ == nullptr) return;
  if (flags_.Paused) {
    runTimer_->Pause();
  } else {
    runTimer_->Start();
  }
}

void frmMain::StopClick() {
  // Setting Paused as well as StopRequested makes the run stop at its next pause check, and
  // WaitForEvents does not block once StopRequested is set.
  flags_.Paused = true;
  flags_.StopRequested = true;
}

void frmMain::SetWindowMode(bool force) {
  // The caption holds the mode a click switches to, and NextWindowMode derives the new state,
  // caption and picture key from it.
  const WindowModeChange change = NextWindowMode(tbMain_->Caption(MainKey::WindowMode), force);
  SetTopMost(this, change.TopMost);
  tbMain_->SetCaption(MainKey::WindowMode, Text(change.Caption));
  tbMain_->SetImage(MainKey::WindowMode, Text(change.PictureKey));
}

void frmMain::imgHelp_Click() {
  messages_->Show(MessageBoxRequest{.Text = MainText::HelpMessage,
                                    .Buttons = MessageButtons::Ok,
                                    .Icon = MessageIcon::Information,
                                    .Title = ProgramName});
}

void frmMain::lblPreview_Click() {
  frmPreview* preview = frmPreview::Open(
      PreviewRequest{.FolderPath = ftv_->FolderPath(),
                     .FileName = file1_->FileName(),
                     .SearchDone = searchDone_,
                     .HighlightText = highlightText_,
                     .IgnoreCaseChecked = frame1_->chkIgnore()->isChecked()},
      this, *messages_, [this](bool topMost) { SetTopMost(this, topMost ? TopMostMode : NotTopMostMode); });
  if (preview != nullptr) preview->SetReplacement(frame1_->txtFind()->text(), frame1_->txtReplace()->text());
}

void frmMain::cboDirectory_Change() {
  // A folder the list cannot show (such as a virtual one) leaves the list where it was.
  file1_->SetPath(ftv_->FolderPath());
}

void frmMain::ftv_FolderSelected() {
  const QString folder = ftv_->FolderPath();
  // Setting the same text again would not emit editTextChanged, so the file list is updated
  // directly.
  if (cboDirectory_->currentText() == folder) {
    cboDirectory_Change();
  } else {
    cboDirectory_->setEditText(folder);
  }
}

void frmMain::ftv_Closing() {
  // The focus is moved back to the directory box before the tree hides, so it is not lost.
  if (ftv_->hasFocus()) cboDirectory_->setFocus();
  ftv_->hide();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (running_) {
    // Stop the run first; the click that started it closes the window when it has finished.
    closeAfterRun_ = true;
    StopClick();
    event->ignore();
    return;
  }
  // The drop-down is unhooked and any open preview is closed before the window accepts closing;
  // Unloaded is emitted last.
  UnhookDropDown(cboDirectory_);
  if (frmPreview* preview = frmPreview::Instance()) preview->close();
  event->accept();
  Q_EMIT Unloaded();
}

}  // namespace trovix
