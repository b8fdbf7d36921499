#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// The rich text box of the log and the preview: a QTextEdit with the
/// operations the program performs on it. Positions are 0-based characters of
/// the document; Text reads and writes CR LF line ends.
class RichTextBox : public QTextEdit {
  Q_OBJECT

 public:
  /// Find option: letter case must match.
  static constexpr int FindMatchCase = 4;
  /// Find option: the found text is not selected.
  static constexpr int FindNoHighlight = 8;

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
  /// Number of selected characters.
  int SelLength() const;
  /// Selects that many characters from SelStart, limited to the end of the text.
  void SetSelLength(int length);
  /// The selected characters, lines ending with CR LF.
  QString SelText() const;
  /// Replaces the selection; with the caret at the end this appends.
  void SetSelText(const QString& text);
  /// Colours the selected characters; the colour is 0x00BBGGRR.
  void SetSelColor(quint32 bgr);
  /// Sets the selected characters bold or not bold.
  void SetSelBold(bool bold);

  /// Index of the first occurrence of text that starts at or after start and
  /// ends at or before end (-1: the end of the text), or -1. Options are
  /// FindMatchCase and FindNoHighlight; without the latter the occurrence is
  /// selected. Line breaks in text match line breaks of the document.
  int Find(const QString& text, int start, int end = -1, int options = 0);

  /// Replaces the contents with the file: a file that begins with "{\rtf" is
  /// read as rich text, any other as plain text in the system code page. A file
  /// that cannot be read, or holds NUL bytes in its first 8 KiB (not text),
  /// leaves the box unchanged and returns false with the reason in error.
  bool LoadFile(const QString& path, ErrorInfo* error = nullptr);

  /// Box size in twips (1440 to the inch).
  int Height() const;
  int Width() const;
  /// Resizes the box; a negative size is taken as 0.
  void SetHeight(int twips);
  void SetWidth(int twips);

  /// Stops (true) or allows again (false) repainting of the box. While the
  /// box is locked, text written at the end with the caret there is held back
  /// and joins the document in one insertion, so a long run of appended lines
  /// is laid out once instead of line by line. Every operation of this class
  /// sees the held text as part of the box.
  void LockRepaint(bool locked);

  /// Moves text held back by a locked box into the document (for readers that
  /// go to the document itself, such as printing).
  void CommitAppends();

  /// While an UpdateBatch lives, selection and format writes go to a working
  /// cursor and the box lays out, scrolls and repaints once, when it ends. The
  /// box's text must not be changed meanwhile.
  class UpdateBatch {
   public:
    explicit UpdateBatch(RichTextBox& box);
    ~UpdateBatch();
    UpdateBatch(const UpdateBatch&) = delete;
    UpdateBatch& operator=(const UpdateBatch&) = delete;

   private:
    RichTextBox& box_;
    QTextCursor cursor_;
  };

 private:
  QTextCursor Cursor() const;
  void ApplyCursor(const QTextCursor& cursor);
  void MergeSelectionFormat(const QTextCharFormat& format);
  const QString& DocumentText() const;
  int DocumentLength() const;

  QTextCursor* batchCursor_ = nullptr;
  bool repaintLocked_ = false;
  // Text appended while the box is locked, with document line ends; while it
  // is not empty the caret stands at its end with nothing selected.
  QString heldAppends_;
  mutable QString documentText_;
  mutable bool documentTextValid_ = false;
};

}  // namespace trovix
