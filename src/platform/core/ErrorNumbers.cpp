/*
 * Turns error numbers and errno values into the ErrorInfo the program reports. A number gets its
 * fixed description through DescriptionOf, and ErrorFromErrno sorts system errors onto the
 * program's numbers, adding the system's own text only when no number fits.
 */
#include "platform/core/ErrorNumbers.h"

#include <cerrno>
#include <cstring>

namespace trovix {

namespace {

// Any number without its own case, InvalidCall included, gets the generic text.
const char* DescriptionOf(std::int32_t number) {
  switch (number) {
    case ErrorNumber::SubscriptOutOfRange:
      return "Subscript out of range";
    case ErrorNumber::BadFileName:
      return "Bad file name or number";
    case ErrorNumber::FileNotFound:
      return "File not found";
    case ErrorNumber::DeviceIoError:
      return "Device I/O error";
    case ErrorNumber::DiskFull:
      return "Disk full";
    case ErrorNumber::TooManyFiles:
      return "Too many files";
    case ErrorNumber::PermissionDenied:
      return "Permission denied";
    case ErrorNumber::PathFileAccessError:
      return "Path/File access error";
    case ErrorNumber::PathNotFound:
      return "Path not found";
    default:
      return "Invalid procedure call or argument";
  }
}

}  // namespace

ErrorInfo ErrorFromNumber(std::int32_t number) {
  return ErrorInfo{.Number = number, .Description = DescriptionOf(number)};
}

ErrorInfo ErrorFromErrno(int errnoValue) {
  // Several errno values share one number: ENOSPC and EDQUOT both give 61, and EACCES and EPERM
  // both give 70.
  switch (errnoValue) {
    case ENOENT:
      return ErrorFromNumber(ErrorNumber::FileNotFound);
    case EIO:
      return ErrorFromNumber(ErrorNumber::DeviceIoError);
    case ENOSPC:
    case EDQUOT:
      return ErrorFromNumber(ErrorNumber::DiskFull);
    case EMFILE:
    case ENFILE:
      return ErrorFromNumber(ErrorNumber::TooManyFiles);
    case EACCES:
    case EPERM:
      return ErrorFromNumber(ErrorNumber::PermissionDenied);
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return ErrorFromNumber(ErrorNumber::PathFileAccessError);
    case ENOTDIR:
      return ErrorFromNumber(ErrorNumber::PathNotFound);
    case ENAMETOOLONG:
    case EILSEQ:
      return ErrorFromNumber(ErrorNumber::BadFileName);
    default: {
      // The description becomes the generic text followed by the strerror text in parentheses.
      ErrorInfo info = ErrorFromNumber(ErrorNumber::InvalidCall);
      info.Description += " (";
      info.Description += std::strerror(errnoValue);
      info.Description += ")";
      return info;
    }
  }
}

}  // namespace trovix
