/*
 * Formats the current local date and time in the locale's %x %X forms.
 */
#include "engine/RunHost.h"

#include <ctime>

namespace trovix {

std::string LocalDateTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  // strftime returns 0 when the text does not fit.
  const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

}  // namespace trovix
