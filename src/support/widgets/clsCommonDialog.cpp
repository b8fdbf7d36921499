#include "support/widgets/clsCommonDialog.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace trovix {

namespace {

constexpr std::int16_t FileBufferSize = 256;

QString UpToNul(const QString& buffer) {
  const qsizetype nul = buffer.indexOf(QChar(0));
  return nul < 0 ? buffer : buffer.left(nul);
}

}  // namespace

clsCommonDialog::clsCommonDialog(SaveDialogRunner runner) : runner_(std::move(runner)) {}

void clsCommonDialog::SetFilter(const QString& filter) {
  filter_ = filter;
  QString list;
  for (const QString& piece : filter.split(QLatin1Char('|'))) list += piece + QChar(0);
  list += QChar(0);
  // An empty filter is a single NUL, not the two that the loop would give.
  filterList_ = filter.isEmpty() ? QString(QChar(0)) : list;
}

void clsCommonDialog::ResetFileBuffer() {
  maxFileSize_ = FileBufferSize;
  fileName_ = QString(FileBufferSize, QChar(0));
}

std::int32_t clsCommonDialog::ShowSave() {
  ResetFileBuffer();
  SaveDialogRequest request;
  request.FilterList = filterList_;
  request.FilterIndex = filterIndex_;
  request.FileBuffer = fileName_;
  request.MaxFile = maxFileSize_;
  request.FileTitleBuffer = fileName_;
  request.MaxFileTitle = maxFileSize_;
  request.InitialDir = initDir_;
  request.Title = dialogTitle_;
  request.Flags = flags_;
  request.DefaultExt = defaultExt_;
  request.Owner = owner_;

  const SaveDialogAnswer answer =
      runner_ ? runner_(request) : SaveDialogAnswer{0, SaveDialogError::Initialization, {}, {}, 0};
  if (answer.Result <= 0) return -answer.ExtendedError;
  // The name is kept exactly as chosen: spaces at its end belong to it here,
  // and cutting them would write a different file than the one the dialog
  // asked about before replacing.
  fileName_ = UpToNul(answer.FileBuffer);
  fileTitle_ = UpToNul(answer.FileTitleBuffer);
  path_ = fileName_.left(std::clamp<qsizetype>(answer.FileOffset, 0, fileName_.size()));
  return answer.Result;
}

}  // namespace trovix
