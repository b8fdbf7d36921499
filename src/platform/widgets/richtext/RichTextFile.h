#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/core/ErrorNumbers.h"

namespace trovix {

/// Reads a whole regular file into bytes. Anything else (a folder, a pipe, a
/// device) and every read failure return false with the program's error.
bool ReadFileBytes(const QString& path, std::string& bytes, ErrorInfo& error);

/// How much of the start of a file decides whether it is text.
inline constexpr std::size_t TextSniffLength = 8192;

/// False when the first TextSniffLength bytes hold a NUL byte: such a file is
/// binary, not text.
bool LooksLikeText(std::string_view bytes);

}  // namespace trovix
