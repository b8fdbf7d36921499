#pragma once

#include <QString>
#include <QTextEdit>

#include "LogBox.h"

namespace trovix {

/// The rich text box of the log and the preview: a QTextEdit with the
/// operations the program performs on it. Positions are 0-based characters of
/// the document; Text reads and writes CR LF line ends.
class RichTextBox : public QTextEdit {
  Q_OBJECT

 public:
  explicit RichTextBox(QWidget* parent = nullptr);

  /// The whole text without formatting, lines ending with CR LF.
  QString Text() const;
  /// Replaces the whole text (CR LF or LF line ends) as plain text.
  void SetText(const QString& text);
  /// Number of characters in the document.
  int TextLength() const;

  int SelStart() const;
  /// Moves the caret to the position (clamped to the end) and empties the selection.
  void SetSelStart(int position);
  /// The selected characters, lines ending with CR LF.
  QString SelText() const;
  /// Replaces the selection; with the caret at the end this appends.
  void SetSelText(const QString& text);

  /// Stops (true) or allows again (false) repainting of the box.
  void LockRepaint(bool locked);
};

/// The activity log's view of a RichTextBox.
class RichTextLogBox final : public LogBox {
 public:
  explicit RichTextLogBox(RichTextBox& box) : box_(box) {}
  std::string Text() const override;
  void SetText(std::string_view text) override;
  std::size_t Length() const override;
  void SetSelStart(std::size_t position) override;
  void SetSelText(std::string_view text) override;

 private:
  RichTextBox& box_;
};

}  // namespace trovix
