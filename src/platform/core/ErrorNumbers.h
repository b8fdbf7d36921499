#pragma once

#include <cstdint>
#include <string>

namespace trovix {

/// A failure as the program reports it: its runtime number and description.
struct ErrorInfo {
  std::int32_t Number = 0;
  std::string Description;
};

/// The program's runtime error numbers.
namespace ErrorNumber {
inline constexpr std::int32_t InvalidCall = 5;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t BadFileName = 52;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t DeviceIoError = 57;
inline constexpr std::int32_t DiskFull = 61;
inline constexpr std::int32_t TooManyFiles = 67;
inline constexpr std::int32_t PermissionDenied = 70;
inline constexpr std::int32_t PathFileAccessError = 75;
inline constexpr std::int32_t PathNotFound = 76;
}  // namespace ErrorNumber

/// Maps an errno value to the program's number and description; unknown values
/// become number 5 with the system's text attached.
ErrorInfo ErrorFromErrno(int errnoValue);

/// The error of the given number with its standard description.
ErrorInfo ErrorFromNumber(std::int32_t number);

}  // namespace trovix
