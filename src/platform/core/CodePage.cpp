/*
 * Converts between UTF-8, the program's text, and the locale's code page. The constructor decides
 * whether the page counts as UTF-8 and, for a single-byte page, fills a 256-entry byte table from
 * ICU once. After that, FromUtf8 and ToUtf8 read only that table. An invalid byte travels as a
 * code point above 0x10FFFF, so it can round-trip.
 */
#include "platform/core/CodePage.h"

#include <langinfo.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>

namespace trovix {

// Owns the ICU converter and closes it; it is an incomplete type in the header, which is why the
// CodePage destructor is defined in this file.
struct CodePage::Converter {
  UConverter* handle = nullptr;
  ~Converter() {
    if (handle != nullptr) ucnv_close(handle);
  }
};

namespace {

bool IsUtf8Name(std::string_view name) {
  // The C and POSIX locales report ASCII; they are treated as UTF-8.
  return name.empty() || name == "UTF-8" || name == "utf8" || name == "UTF8" || name == "ANSI_X3.4-1968" ||
         name == "ASCII" || name == "US-ASCII";
}

}  // namespace

const CodePage& CodePage::System() {
  // A function-local static, so the codeset is read once, on the first call, and later locale
  // changes are not seen.
  static const CodePage system(nl_langinfo(CODESET));
  return system;
}

CodePage::CodePage(std::string_view charsetName) : name_(charsetName) {
  utf8_ = IsUtf8Name(charsetName);
  // ASCII bytes map to themselves and every high byte to its invalid-byte marker, so an entry the
  // converter cannot fill keeps a value no real character equals.
  for (unsigned b = 0; b < 256; ++b)
    byteToCodePoint_[b] = b < 0x80 ? b : InvalidByteCodePoint(static_cast<unsigned char>(b));
  if (utf8_) return;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(name_.c_str(), &status);
  // A maximum char size above 1 means a multi-byte set, which a byte table cannot describe.
  if (U_FAILURE(status) || cnv == nullptr || ucnv_getMaxCharSize(cnv) != 1) {
    // An unknown or multi-byte set is read as UTF-8, the safest general choice.
    if (cnv != nullptr) ucnv_close(cnv);
    utf8_ = true;
    return;
  }
  converter_ = std::make_unique<Converter>();
  converter_->handle = cnv;
  ucnv_setSubstChars(cnv, "?", 1, &status);
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    UChar out[4];
    UErrorCode st = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &st);
    if (U_SUCCESS(st) && n >= 1) {
      UChar32 c;
      int32_t i = 0;
      // Takes the first code point of the UTF-16 result, joining a surrogate pair when the byte
      // decoded to one.
      U16_NEXT(out, i, n, c);
      byteToCodePoint_[b] = static_cast<char32_t>(c);
    }
  }
}

CodePage::~CodePage() = default;

std::string CodePage::FromUtf8(std::string_view utf8) const {
  if (utf8_) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Each decoded character yields exactly one byte: the first table entry equal to its code
    // point, else '?'. 'A' (0x41) finds entry 0x41; an invalid input byte whose marker stayed in
    // the table maps back to that same byte.
    const Utf8Char ch = DecodeUtf8(p + i, utf8.size() - i);
    i += static_cast<std::size_t>(ch.Length);
    char byte = '?';
    for (unsigned b = 0; b < 256; ++b) {
      if (byteToCodePoint_[b] == ch.CodePoint) {
        byte = static_cast<char>(b);
        break;
      }
    }
    out.push_back(byte);
  }
  return out;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  if (utf8_) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const char32_t c = byteToCodePoint_[static_cast<unsigned char>(b)];
    // Markers of bytes the converter gave no character for lie above 0x10FFFF and come out as '?'.
    AppendUtf8(out, c > 0x10FFFF ? U'?' : c);
  }
  return out;
}

char32_t FoldCase(char32_t c) {
  if (c > 0x10FFFF) return c;
  // ASCII takes a fast path, so 'A' (0x41) becomes 0x61; invalid-byte markers above are returned
  // unchanged so they still equal only themselves.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

Utf8Char DecodeUtf8(const unsigned char* p, std::size_t available) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  int length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return {InvalidByteCodePoint(b0), 1};
  }
  if (available < static_cast<std::size_t>(length)) return {InvalidByteCodePoint(b0), 1};
  for (int k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return {InvalidByteCodePoint(b0), 1};
    c = (c << 6) | (p[k] & 0x3F);
  }
  // Bytes C3 A9 give 0x03<<6 | 0x29 = 0xE9 with length 2, while the overlong C0 80 gives 0, below
  // the minimum 0x80, and so becomes the marker for 0xC0 with length 1.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {InvalidByteCodePoint(b0), 1};
  return {c, length};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace trovix
