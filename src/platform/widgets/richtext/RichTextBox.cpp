#include "RichTextBox.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) { setAcceptRichText(false); }

QString RichTextBox::Text() const { return ToCrLf(toPlainText()); }

void RichTextBox::SetText(const QString& text) { setPlainText(ToDocumentText(text)); }

int RichTextBox::TextLength() const { return document()->characterCount() - 1; }

int RichTextBox::SelStart() const { return textCursor().selectionStart(); }

void RichTextBox::SetSelStart(int position) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::clamp(position, 0, TextLength()));
  setTextCursor(cursor);
}

QString RichTextBox::SelText() const { return ToCrLf(textCursor().selectedText()); }

void RichTextBox::SetSelText(const QString& text) {
  QTextCursor cursor = textCursor();
  cursor.insertText(ToDocumentText(text));
  setTextCursor(cursor);
}

void RichTextBox::LockRepaint(bool locked) { setUpdatesEnabled(!locked); }

std::string RichTextLogBox::Text() const { return box_.Text().toStdString(); }

void RichTextLogBox::SetText(std::string_view text) {
  box_.SetText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::size_t RichTextLogBox::Length() const { return static_cast<std::size_t>(box_.TextLength()); }

void RichTextLogBox::SetSelStart(std::size_t position) { box_.SetSelStart(static_cast<int>(position)); }

void RichTextLogBox::SetSelText(std::string_view text) {
  box_.SetSelText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace trovix
