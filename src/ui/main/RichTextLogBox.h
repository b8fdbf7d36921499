#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "log/LogBox.h"
#include "platform/widgets/richtext/RichTextBox.h"

namespace trovix {

/// The activity log's view of the log panel's rich text box.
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
