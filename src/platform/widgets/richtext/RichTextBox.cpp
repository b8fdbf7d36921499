#include "platform/widgets/richtext/RichTextBox.h"

#include <QColor>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

#include "platform/core/CodePage.h"
#include "platform/widgets/controls/Units.h"
#include "platform/widgets/richtext/RichTextFile.h"
#include "platform/widgets/richtext/RtfReader.h"

namespace trovix {

namespace {

QString ToDocumentText(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

QString ToCrLf(QString text) {
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text;
}

QTextCharFormat ToCharFormat(const RtfFormat& rtf) {
  QTextCharFormat format;
  format.setFontWeight(rtf.Bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(rtf.Italic);
  format.setFontUnderline(rtf.Underline);
  if (rtf.Color) {
    format.setForeground(ColorFromBgr(*rtf.Color));
  }
  if (rtf.HalfPoints > 0) format.setFontPointSize(rtf.HalfPoints / 2.0);
  return format;
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  // Nothing in the program undoes edits; an undo stack would only grow with
  // every log line and every mark.
  setUndoRedoEnabled(false);
  connect(document(), &QTextDocument::contentsChanged, this, [this] { documentTextValid_ = false; });
}

QString RichTextBox::Text() const {
  return ToCrLf(heldAppends_.isEmpty() ? toPlainText() : toPlainText() + heldAppends_);
}

void RichTextBox::SetText(const QString& text) {
  heldAppends_.clear();
  // A caret that stood in coloured text would lend its format to the new text.
  setCurrentCharFormat(QTextCharFormat());
  setPlainText(ToDocumentText(text));
  documentTextValid_ = false;
}

int RichTextBox::DocumentLength() const { return document()->characterCount() - 1; }

int RichTextBox::TextLength() const { return DocumentLength() + static_cast<int>(heldAppends_.size()); }

void RichTextBox::CommitAppends() {
  if (heldAppends_.isEmpty()) return;
  QTextCursor cursor = Cursor();
  cursor.movePosition(QTextCursor::End);
  // One edit block: the document reports one change, not one per line.
  cursor.beginEditBlock();
  cursor.insertText(heldAppends_);
  cursor.endEditBlock();
  heldAppends_.clear();
  ApplyCursor(cursor);
  documentTextValid_ = false;
}

QTextCursor RichTextBox::Cursor() const { return batchCursor_ != nullptr ? *batchCursor_ : textCursor(); }

void RichTextBox::ApplyCursor(const QTextCursor& cursor) {
  if (batchCursor_ != nullptr) {
    *batchCursor_ = cursor;
  } else {
    setTextCursor(cursor);
  }
}

int RichTextBox::SelStart() const { return heldAppends_.isEmpty() ? Cursor().selectionStart() : TextLength(); }

void RichTextBox::SetSelStart(int position) {
  // With text held back the caret is already at the end.
  if (!heldAppends_.isEmpty() && position >= TextLength()) return;
  CommitAppends();
  QTextCursor cursor = Cursor();
  cursor.setPosition(std::clamp(position, 0, TextLength()));
  ApplyCursor(cursor);
}

int RichTextBox::SelLength() const {
  if (!heldAppends_.isEmpty()) return 0;
  const QTextCursor cursor = Cursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

void RichTextBox::SetSelLength(int length) {
  CommitAppends();
  QTextCursor cursor = Cursor();
  const int start = cursor.selectionStart();
  const int end = std::clamp(start + std::max(length, 0), start, TextLength());
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  ApplyCursor(cursor);
}

QString RichTextBox::SelText() const { return heldAppends_.isEmpty() ? ToCrLf(Cursor().selectedText()) : QString(); }

void RichTextBox::SetSelText(const QString& text) {
  if (repaintLocked_ && batchCursor_ == nullptr) {
    const QTextCursor caret = textCursor();
    if (!heldAppends_.isEmpty() || (!caret.hasSelection() && caret.position() == DocumentLength())) {
      heldAppends_ += ToDocumentText(text);
      return;
    }
  }
  QTextCursor cursor = Cursor();
  cursor.insertText(ToDocumentText(text));
  ApplyCursor(cursor);
  documentTextValid_ = false;
}

void RichTextBox::MergeSelectionFormat(const QTextCharFormat& format) {
  // A format change leaves the characters as they are, so the text kept for
  // Find stays valid.
  CommitAppends();
  const bool textValid = documentTextValid_;
  QTextCursor cursor = Cursor();
  cursor.mergeCharFormat(format);
  documentTextValid_ = textValid;
  ApplyCursor(cursor);
}

void RichTextBox::SetSelColor(quint32 bgr) {
  QTextCharFormat format;
  format.setForeground(ColorFromBgr(bgr));
  MergeSelectionFormat(format);
}

void RichTextBox::SetSelBold(bool bold) {
  QTextCharFormat format;
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  MergeSelectionFormat(format);
}

const QString& RichTextBox::DocumentText() const {
  // While an edit block is open the document reports changes only at its
  // end, so the writers above mark the text stale themselves and a change of
  // length is caught here.
  if (!documentTextValid_ || documentText_.size() != TextLength()) {
    documentText_ = document()->toRawText();
    documentTextValid_ = true;
  }
  return documentText_;
}

int RichTextBox::Find(const QString& text, int start, int end, int options) {
  CommitAppends();
  QString needle = ToDocumentText(text);
  needle.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
  const QString& haystack = DocumentText();
  const int length = static_cast<int>(haystack.size());
  const int from = std::clamp(start, 0, length);
  const int limit = end < 0 || end > length ? length : end;
  if (needle.isEmpty() || limit - from < needle.size()) return -1;
  const Qt::CaseSensitivity sensitivity = (options & FindMatchCase) != 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const qsizetype found = QStringView(haystack).left(limit).indexOf(needle, from, sensitivity);
  if (found < 0) return -1;
  const int position = static_cast<int>(found);
  if ((options & FindNoHighlight) == 0) {
    QTextCursor cursor = Cursor();
    cursor.setPosition(position);
    cursor.setPosition(position + static_cast<int>(needle.size()), QTextCursor::KeepAnchor);
    ApplyCursor(cursor);
  }
  return position;
}

bool RichTextBox::LoadFile(const QString& path, ErrorInfo* error) {
  std::string bytes;
  ErrorInfo failure;
  if (!ReadFileBytes(path, bytes, failure)) {
    if (error != nullptr) *error = failure;
    return false;
  }
  if (IsRtf(bytes)) {
    const std::vector<RtfRun> runs = ReadRtf(bytes);
    heldAppends_.clear();
    setCurrentCharFormat(QTextCharFormat());
    clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const RtfRun& run : runs) cursor.insertText(run.Text, ToCharFormat(run.Format));
    cursor.endEditBlock();
    documentTextValid_ = false;
    SetSelStart(0);
    return true;
  }
  if (!LooksLikeText(bytes)) {
    if (error != nullptr) *error = ErrorInfo{ErrorNumber::InvalidCall, "Invalid file format"};
    return false;
  }
  const std::string utf8 = CodePage::System().ToUtf8(bytes);
  SetText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  SetSelStart(0);
  return true;
}

int RichTextBox::Height() const { return PixelsToTwips(height(), logicalDpiY()); }
int RichTextBox::Width() const { return PixelsToTwips(width(), logicalDpiX()); }
void RichTextBox::SetHeight(int twips) { resize(width(), TwipsToPixels(std::max(twips, 0), logicalDpiY())); }
void RichTextBox::SetWidth(int twips) { resize(TwipsToPixels(std::max(twips, 0), logicalDpiX()), height()); }

void RichTextBox::LockRepaint(bool locked) {
  repaintLocked_ = locked;
  setUpdatesEnabled(!locked);
  if (locked) return;
  // The held text goes in once the box draws again, so that the range and the
  // place of the scroll bars that it changes are drawn as they now stand.
  CommitAppends();
  // The view shows the caret (at the end after the appends) and the scroll bars agree with it.
  ensureCursorVisible();
  viewport()->update();
  verticalScrollBar()->update();
  horizontalScrollBar()->update();
}

RichTextBox::UpdateBatch::UpdateBatch(RichTextBox& box) : box_(box), cursor_((box.CommitAppends(), box.textCursor())) {
  cursor_.beginEditBlock();
  box_.batchCursor_ = &cursor_;
}

RichTextBox::UpdateBatch::~UpdateBatch() {
  box_.batchCursor_ = nullptr;
  cursor_.endEditBlock();
  box_.setTextCursor(cursor_);
}

}  // namespace trovix
