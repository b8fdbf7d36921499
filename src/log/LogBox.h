#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trovix {

/// The operations the activity log performs on the box that shows it. Lines end
/// with CR LF; positions count characters from 0.
class LogBox {
 public:
  virtual ~LogBox() = default;
  /// The whole text, without formatting.
  virtual std::string Text() const = 0;
  /// Replaces the whole text.
  virtual void SetText(std::string_view text) = 0;
  /// Number of characters in the text (so SetSelStart(Length()) puts the caret at the end).
  virtual std::size_t Length() const = 0;
  /// Moves the caret to the given position and empties the selection.
  virtual void SetSelStart(std::size_t position) = 0;
  /// Replaces the selection; with the caret at the end this appends.
  virtual void SetSelText(std::string_view text) = 0;
};

/// A log box held in memory, for the command-line runner and for tests.
class TextLogBox final : public LogBox {
 public:
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    text_.assign(text);
    caret_ = text_.size();
  }
  std::size_t Length() const override { return text_.size(); }
  void SetSelStart(std::size_t position) override { caret_ = position < text_.size() ? position : text_.size(); }
  void SetSelText(std::string_view text) override {
    text_.insert(caret_, text);
    caret_ += text.size();
  }
  /// Read access without a copy.
  const std::string& View() const { return text_; }

 private:
  std::string text_;
  std::size_t caret_ = 0;
};

}  // namespace trovix
