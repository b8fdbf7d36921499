/*
 * Bridges the UTF-8 LogBox interface to the QString-based rich text box. Each call converts the
 * text, and selection positions are cast between size_t and int.
 */
#include "ui/main/RichTextLogBox.h"

namespace trovix {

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
