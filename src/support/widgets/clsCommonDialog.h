#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace trovix {

/// Option flags handed unchanged to the save dialog.
namespace SaveDialogFlag {
inline constexpr std::int32_t OverwritePrompt = 0x2;  ///< ask before an existing file is replaced
inline constexpr std::int32_t HideReadOnly = 0x4;     ///< no read-only check box
inline constexpr std::int32_t Explorer = 0x80000;     ///< the explorer-style dialog
}  // namespace SaveDialogFlag

/// Extended error codes a save dialog reports when it fails.
namespace SaveDialogError {
inline constexpr std::int32_t Initialization = 0x0002;  ///< the dialog could not be created
}  // namespace SaveDialogError

/// What clsCommonDialog hands to the save dialog. A text that was never set
/// is absent (no text at all), which differs from an empty text.
struct SaveDialogRequest {
  /// The filters as description, NUL, pattern, NUL, ..., and a final NUL.
  std::optional<QString> FilterList;
  std::int16_t FilterIndex = 0;
  /// The file-name buffer: MaxFile NUL characters.
  QString FileBuffer;
  std::int16_t MaxFile = 0;
  /// The file-title buffer: MaxFileTitle NUL characters.
  QString FileTitleBuffer;
  std::int16_t MaxFileTitle = 0;
  std::optional<QString> InitialDir;
  std::optional<QString> Title;
  std::int32_t Flags = 0;
  std::optional<QString> DefaultExt;
  /// The window the dialog belongs to: the dialog is owned by it and stays
  /// above it. Null for a dialog of its own.
  QPointer<QWidget> Owner;
};

/// The save dialog's answer.
struct SaveDialogAnswer {
  /// Above 0 when the user confirmed.
  std::int32_t Result = 0;
  /// After a result of 0 or less: 0 when the user cancelled, else the error code.
  std::int32_t ExtendedError = 0;
  /// The chosen file's full path, ended by a NUL when it is shorter than the buffer.
  QString FileBuffer;
  /// The chosen file's name without its folder, likewise.
  QString FileTitleBuffer;
  /// Where the file's name starts in FileBuffer.
  int FileOffset = 0;
};

/// Shows a save dialog for a request and returns its answer.
using SaveDialogRunner = std::function<SaveDialogAnswer(const SaveDialogRequest&)>;

/// The system's file-save dialog (QFileDialog), modal, owned by the request's Owner.
SaveDialogAnswer RunQtSaveDialog(const SaveDialogRequest& request);

/// The file-save dialog behind properties: create one for each use, set what
/// is needed, call ShowSave, read the answer. Every property starts empty or 0.
class clsCommonDialog {
 public:
  /// runner shows the dialog; the system's unless a test supplies another.
  explicit clsCommonDialog(SaveDialogRunner runner = RunQtSaveDialog);

  QString InitDir() const { return initDir_.value_or(QString()); }
  void SetInitDir(const QString& folder) { initDir_ = folder; }
  QString DialogTitle() const { return dialogTitle_.value_or(QString()); }
  void SetDialogTitle(const QString& title) { dialogTitle_ = title; }
  /// The filters exactly as set: descriptions and patterns separated by "|".
  QString Filter() const { return filter_.value_or(QString()); }
  /// Sets the filters, as in "Log files (*.log)|*.log".
  void SetFilter(const QString& filter);
  QString DefaultExt() const { return defaultExt_.value_or(QString()); }
  void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }
  /// After a confirmed dialog, the chosen file's full path.
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& name) { fileName_ = name; }
  /// The chosen file's name without its folder.
  QString FileTitle() const { return fileTitle_; }
  /// The chosen file's folder, with its trailing separator.
  QString Path() const { return path_; }
  std::int16_t FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(std::int16_t index) { filterIndex_ = index; }
  std::int32_t flags() const { return flags_; }
  void SetFlags(std::int32_t flags) { flags_ = flags; }
  std::int16_t MaxFileSize() const { return maxFileSize_; }
  void SetMaxFileSize(std::int16_t size) { maxFileSize_ = size; }
  /// The window the dialog belongs to; it opens above it. None unless set.
  QWidget* Owner() const { return owner_; }
  void SetOwner(QWidget* owner) { owner_ = owner; }

  /// Shows the save dialog, starting with an empty 256-character name. Returns
  /// above 0 when the user confirmed (FileName, FileTitle and Path are then
  /// set), 0 when the user cancelled, and the dialog's error code negated when
  /// it failed; in those two cases FileName is the empty buffer and FileTitle
  /// and Path keep their values.
  std::int32_t ShowSave();

 private:
  void ResetFileBuffer();

  SaveDialogRunner runner_;
  std::optional<QString> initDir_;
  std::optional<QString> dialogTitle_;
  std::optional<QString> filter_;
  std::optional<QString> filterList_;
  std::optional<QString> defaultExt_;
  QString fileName_;
  QString fileTitle_;
  QString path_;
  std::int16_t filterIndex_ = 0;
  std::int32_t flags_ = 0;
  std::int16_t maxFileSize_ = 0;
  QPointer<QWidget> owner_;
};

}  // namespace trovix
