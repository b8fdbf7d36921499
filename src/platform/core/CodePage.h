#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace trovix {

/// The system code page: the character set of the user's locale. Texts inside
/// the program are UTF-8; file contents are bytes in this code page.
class CodePage {
 public:
  /// The code page of the current locale (UTF-8 for UTF-8, C and POSIX locales).
  /// Read once, on first use: call setlocale(LC_ALL, "") before.
  static const CodePage& System();

  /// A code page by its character-set name, as nl_langinfo(CODESET) gives it.
  explicit CodePage(std::string_view charsetName);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  bool IsUtf8() const { return utf8_; }
  const std::string& Name() const { return name_; }

  /// UTF-8 text to bytes of this code page; characters it cannot hold become '?'.
  std::string FromUtf8(std::string_view utf8) const;
  /// Bytes of this code page to UTF-8 text.
  std::string ToUtf8(std::string_view bytes) const;

  /// For a single-byte code page: the Unicode character of each byte.
  const std::array<char32_t, 256>& ByteToCodePoint() const { return byteToCodePoint_; }

 private:
  bool utf8_ = true;
  std::string name_;
  std::array<char32_t, 256> byteToCodePoint_{};
  struct Converter;
  std::unique_ptr<Converter> converter_;
};

/// Unicode simple case folding of one character.
char32_t FoldCase(char32_t c);

/// One decoded UTF-8 character: its code point and encoded length. An invalid
/// byte decodes as length 1 with a code point above the Unicode range, so it
/// only ever equals itself.
struct Utf8Char {
  char32_t CodePoint;
  int Length;
};
Utf8Char DecodeUtf8(const unsigned char* p, std::size_t available);

/// Code point standing for the invalid byte b in DecodeUtf8.
constexpr char32_t InvalidByteCodePoint(unsigned char b) { return 0x110000u + b; }

/// Appends the UTF-8 encoding of c (a valid code point).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace trovix
