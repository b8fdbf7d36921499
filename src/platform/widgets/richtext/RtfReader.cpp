/*
 * Turns RTF bytes into runs of text, each with one character format. Parser scans the input once.
 * Braces push and pop GroupState on a stack. Control words change the format, fill the colour
 * table or mark a group as skipped. Literal bytes gather in pending_ until a format change or
 * group boundary flushes them through the current code page. Emit appends text to the last run
 * when the formats match, so adjacent text with the same format forms one run. Only text in the
 * Text destination reaches the output.
 */
#include "platform/widgets/richtext/RtfReader.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <string>

#include "platform/core/CodePage.h"

namespace trovix {

namespace {

// Text goes to the output, ColorTable collects red, green and blue values into colors_, and
// Skipped drops everything until its group closes.
enum class Destination { Text, ColorTable, Skipped };

// Saved on '{' and restored on '}', so formatting and destinations set inside a group end with it.
struct GroupState {
  RtfFormat Format;
  Destination Dest = Destination::Text;
  int UnicodeFallback = 1;  // \ucN: characters that follow each \uN for older readers
};

// Destinations whose content is not document text.
constexpr std::string_view SkippedDestinations[] = {"fonttbl",
                                                    "filetbl",
                                                    "stylesheet",
                                                    "listtable",
                                                    "listoverridetable",
                                                    "revtbl",
                                                    "rsidtbl",
                                                    "info",
                                                    "pict",
                                                    "object",
                                                    "nonshppict",
                                                    "shpinst",
                                                    "fldinst",
                                                    "xe",
                                                    "tc",
                                                    "footnote",
                                                    "header",
                                                    "headerl",
                                                    "headerr",
                                                    "headerf",
                                                    "footer",
                                                    "footerl",
                                                    "footerr",
                                                    "footerf",
                                                    "themedata",
                                                    "colorschememapping",
                                                    "latentstyles",
                                                    "datastore"};

// Control words that stand for a fixed character; par, row and page all become a line feed, and
// line becomes a Unicode line separator.
constexpr std::string_view SymbolWords[][2] = {
    {"emdash", "\u2014"},    {"endash", "\u2013"},    {"lquote", "\u2018"}, {"rquote", "\u2019"},
    {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"bullet", "\u2022"}, {"emspace", "\u2003"},
    {"enspace", "\u2002"},   {"qmspace", "\u2005"},   {"tab", "\t"},        {"cell", "\t"},
    {"par", "\n"},           {"row", "\n"},           {"page", "\n"},       {"line", "\u2028"}};

// Every underline style here is read as plain underline.
constexpr std::string_view UnderlineWords[] = {"ul", "uld", "uldb", "ulw", "uldash", "ulth", "ulwave", "uldashd"};

// The largest font size word processors offer, 1638 points.
constexpr int MaxHalfPoints = 3276;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a non-hex character, which makes Control drop the \' escape.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  // Windows-1252 stays in use until an ansicpg word picks another page.
  explicit Parser(std::string_view in) : in_(in), codePage_(std::make_unique<CodePage>("windows-1252")) {}

  std::vector<RtfRun> Run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      switch (c) {
        case '{':
          // Pending bytes are converted under the format of the group they were read in, before
          // the group changes it.
          Flush();
          stack_.push_back(state_);
          fallbackLeft_ = 0;
          break;
        case '}':
          Flush();
          // A colour whose components were given but whose ';' is missing when the group closes is
          // still added.
          if (state_.Dest == Destination::ColorTable && colorStarted_) EndColor();
          // A '}' with nothing on the stack keeps the current state instead of popping.
          if (!stack_.empty()) {
            state_ = stack_.back();
            stack_.pop_back();
          }
          fallbackLeft_ = 0;
          break;
        case '\\':
          Control();
          break;
        case '\r':
        case '\n':
        // Raw line ends and NULs are not text; line breaks come from control words.
        case '\0':
          break;
        default:
          Literal(c);
      }
    }
    Flush();
    return std::move(runs_);
  }

 private:
  void Control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    // A letter starts a control word; any other character is a one-character control symbol.
    if (IsLetter(c)) return ControlWord();
    ++pos_;
    if (c == '\'') {
      const int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      const int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
      if (hi < 0 || lo < 0) return;
      pos_ += 2;
      // \'hh gives one byte in the current code page; e.g. \'4a gives 4*16+10 = 74.
      return Literal(static_cast<char>(hi * 16 + lo));
    }
    if (c == '*') {
      // \* marks an optional destination, and its group is skipped.
      state_.Dest = Destination::Skipped;
      return;
    }
    if (c == '\\' || c == '{' || c == '}') return Literal(c);
    // Escaped braces and backslashes consume fallback through Literal; each other symbol counts as
    // one fallback character and is dropped.
    if (ConsumeFallback()) return;
    if (c == '~') return Emit(QString(QChar(0x00A0)));
    if (c == '_') return Emit(QString(QChar(0x2011)));
    if (c == '\r' || c == '\n') return Emit(QStringLiteral("\n"));
  }

  void ControlWord() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    // A minus counts as a sign only when a digit follows it.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    for (int digits = 0; pos_ < in_.size() && IsDigit(in_[pos_]); ++digits, ++pos_) {
      // Only the first 10 digits count; the rest are consumed but ignored, so param fits in long
      // long before it is clamped to int.
      if (digits < 10) param = param * 10 + (in_[pos_] - '0');
      hasParam = true;
    }
    // One space after a control word is its delimiter, not text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    if (negative) param = -param;
    const int value = static_cast<int>(std::clamp<long long>(param, INT_MIN, INT_MAX));

    if (word == "bin") {
      // Raw bytes follow; they are never text.
      Flush();
      // Skips N bytes, capped at the end of the input, and a negative N skips nothing; this runs
      // before the skipped check, so raw bytes inside a skipped group are never scanned for
      // braces.
      pos_ += std::min<std::size_t>(in_.size() - pos_, static_cast<std::size_t>(std::max(value, 0)));
      return;
    }
    // Inside a skipped group only bin still has an effect.
    if (state_.Dest == Destination::Skipped) return;
    if (std::find(std::begin(SkippedDestinations), std::end(SkippedDestinations), word) !=
        std::end(SkippedDestinations)) {
      Flush();
      state_.Dest = Destination::Skipped;
      return;
    }
    if (word == "colortbl") {
      state_.Dest = Destination::ColorTable;
      return;
    }
    if (state_.Dest == Destination::ColorTable) return ColorComponent(word, value);
    if (word == "ansicpg") return SetCodePage(value);
    if (word == "uc") {
      state_.UnicodeFallback = std::max(value, 0);
      return;
    }
    if (word == "u") {
      Flush();
      Emit(QString(QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value))));
      // The next UnicodeFallback characters (1 by default) stand in for this one and are dropped.
      fallbackLeft_ = state_.UnicodeFallback;
      return;
    }
    // A control word inside the fallback counts as one fallback character and has no effect.
    if (ConsumeFallback()) return;
    Formatting(word, hasParam, value);
  }

  void Formatting(std::string_view word, bool hasParam, int value) {
    // A word with no parameter or a nonzero one turns a toggle on; \b0 turns it off.
    const bool on = !hasParam || value != 0;
    RtfFormat f = state_.Format;
    if (word == "b") {
      f.Bold = on;
    } else if (word == "i") {
      f.Italic = on;
    } else if (std::find(std::begin(UnderlineWords), std::end(UnderlineWords), word) != std::end(UnderlineWords)) {
      f.Underline = on;
    } else if (word == "ulnone") {
      f.Underline = false;
    } else if (word == "cf") {
      // \cfN picks entry N of the colour table; an index out of range, or an entry with no
      // components, leaves the colour unset.
      f.Color = value >= 0 && static_cast<std::size_t>(value) < colors_.size()
                    ? colors_[static_cast<std::size_t>(value)]
                    : std::nullopt;
    } else if (word == "fs") {
      // Sizes are in half points; e.g. \fs24 is 12 points. The value is clamped to 0..3276.
      f.HalfPoints = std::clamp(value, 0, MaxHalfPoints);
    } else if (word == "plain") {
      f = RtfFormat{};
    } else {
      for (const auto& [name, text] : SymbolWords) {
        if (word == name) return Emit(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      }
      // An unknown word changes nothing and flushes nothing.
      return;
    }
    // Text read so far is flushed under the old format before the new format applies.
    Flush();
    state_.Format = f;
  }

  void ColorComponent(std::string_view word, int value) {
    const auto component = static_cast<quint32>(std::clamp(value, 0, 255));
    if (word == "red") {
      // Components pack as 0x00BBGGRR, the order ColorFromBgr unpacks; e.g. \red255 alone gives
      // 0x0000FF.
      color_ = (color_ & 0xFFFF00u) | component;
    } else if (word == "green") {
      color_ = (color_ & 0xFF00FFu) | (component << 8);
    } else if (word == "blue") {
      color_ = (color_ & 0x00FFFFu) | (component << 16);
    } else {
      return;
    }
    // Only recognised component words mark an entry as started.
    colorStarted_ = true;
  }

  void EndColor() {
    // Each ';' or unclosed entry adds exactly one slot, so the index of an entry is the count of
    // entries before it, which is what \cf looks up.
    colors_.push_back(colorStarted_ ? std::optional<quint32>(color_) : std::nullopt);
    color_ = 0;
    colorStarted_ = false;
  }

  void SetCodePage(int number) {
    // 65001 names UTF-8, and any other number names a Windows page; e.g. 1251 gives
    // "windows-1251".
    const std::string name = number == 65001 ? std::string("UTF-8") : "windows-" + std::to_string(number);
    auto page = std::make_unique<CodePage>(name);
    // An unknown or multi-byte page reports UTF-8; keep Windows-1252 then.
    if (number == 65001 || !page->IsUtf8()) codePage_ = std::move(page);
  }

  // True when the character stands in for the \uN before it and is dropped.
  bool ConsumeFallback() {
    if (fallbackLeft_ <= 0) return false;
    --fallbackLeft_;
    return true;
  }

  void Literal(char c) {
    if (state_.Dest == Destination::ColorTable) {
      if (c == ';') EndColor();
      return;
    }
    if (state_.Dest == Destination::Skipped || ConsumeFallback()) return;
    // Bytes are kept raw so that a multi-byte sequence spread over literals and \' escapes is
    // converted in one piece.
    pending_.push_back(c);
  }

  void Flush() {
    if (pending_.empty()) return;
    const std::string utf8 = codePage_->ToUtf8(pending_);
    pending_.clear();
    Emit(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  }

  void Emit(const QString& text) {
    // Flush clears pending_ before it calls Emit, so this nested Flush returns at once there; from
    // other callers it puts pending bytes ahead of this text.
    if (state_.Dest != Destination::Text || text.isEmpty()) return;
    Flush();
    if (!runs_.empty() && runs_.back().Format == state_.Format) {
      runs_.back().Text += text;
    } else {
      runs_.push_back(RtfRun{text, state_.Format});
    }
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::unique_ptr<CodePage> codePage_;
  GroupState state_;
  std::vector<GroupState> stack_;
  std::vector<std::optional<quint32>> colors_;
  quint32 color_ = 0;
  bool colorStarted_ = false;
  int fallbackLeft_ = 0;
  std::string pending_;
  std::vector<RtfRun> runs_;
};

}  // namespace

// Only the first five bytes decide, and letter case must match.
bool IsRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

std::vector<RtfRun> ReadRtf(std::string_view bytes) { return Parser(bytes).Run(); }

}  // namespace trovix
