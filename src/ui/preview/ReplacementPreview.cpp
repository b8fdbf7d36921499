#include "ui/preview/ReplacementPreview.h"

#include <cstring>
#include <string>

#include "engine/modFileSearch.h"
#include "platform/core/CodePage.h"

namespace trovix {

namespace {

// Collects the new content of a file as the replacement streams it: the bytes
// that stay, and each replacement as a piece of its own.
class ReplacedContent final : public ChangeSink {
 public:
  struct Piece {
    std::string Bytes;
    bool Replacement;
  };
  std::vector<Piece> Pieces;

  bool BeginFile(const std::string&, int, std::int64_t) override { return true; }
  bool Same(const char* data, std::size_t size) override {
    if (Pieces.empty() || Pieces.back().Replacement) Pieces.push_back(Piece{{}, false});
    Pieces.back().Bytes.append(data, size);
    return true;
  }
  bool Change(const char*, std::size_t, const char* newData, std::size_t newSize) override {
    Pieces.push_back(Piece{std::string(newData, newSize), true});
    return true;
  }
  bool EndFile() override { return true; }
  void AbandonFile() override { Pieces.clear(); }
};

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

ReplacedText ReplaceForPreview(const QString& filePath, const QString& rootFolder, const QString& findText,
                               const QString& replaceText, bool ignoreCase) {
  ReplacedText result;
  ReplacedContent content;
  FileScanOptions options;
  std::string root = Utf8(rootFolder);
  if (!root.empty() && root.back() != '/') root.push_back('/');
  options.RootFolder = root;
  options.DryRun = true;
  options.Changes = &content;
  result.Count = ReplaceInFile(Utf8(findText), Utf8(replaceText), Utf8(filePath), ignoreCase ? 1 : 0, options);
  if (result.Count < 0) {
    result.Count = 0;
    result.Error = LastError();
    return result;
  }
  result.Ok = true;
  if (result.Count == 0) return result;

  // The box takes CR LF and a lone CR as one line break: positions are counted so.
  std::size_t probed = 0;
  bool pendingCr = false;  // the text so far ends with a CR that a LF would join
  for (const ReplacedContent::Piece& piece : content.Pieces) {
    if (probed < 8192) {
      const std::size_t n = std::min(piece.Bytes.size(), 8192 - probed);
      if (std::memchr(piece.Bytes.data(), '\0', n) != nullptr) result.NotText = true;
      probed += n;
    }
    const std::string utf8 = CodePage::System().ToUtf8(piece.Bytes);
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (pendingCr && text.startsWith(QLatin1Char('\n'))) text.remove(0, 1);
    pendingCr = text.endsWith(QLatin1Char('\r'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (piece.Replacement && !text.isEmpty()) {
      result.Marks.emplace_back(static_cast<int>(result.Text.size()), static_cast<int>(text.size()));
    }
    result.Text += text;
  }
  if (result.NotText) {
    result.Text.clear();
    result.Marks.clear();
  }
  return result;
}

void ShowReplacedText(RichTextBox& box, const ReplacedText& replaced) {
  box.SetText(replaced.Text);
  {
    // Marks are laid out once, as the highlighting's are.
    const RichTextBox::UpdateBatch batch(box);
    for (const auto& [start, length] : replaced.Marks) {
      box.SetSelStart(start);
      box.SetSelLength(length);
      box.SetSelColor(ReplacementColor);
      box.SetSelBold(true);
    }
  }
  box.SetSelStart(0);
}

}  // namespace trovix
