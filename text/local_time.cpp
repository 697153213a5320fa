/*
 * Breaks a time into local calendar fields and prints them through one of two strftime patterns.
 */
#include "text/local_time.h"

namespace treskavine {

namespace {

std::string formatted(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  // With a four-digit year the longer pattern gives 19 characters, well within 32.
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace

std::string localTimeStamp(std::time_t when) { return formatted(when, "%Y%m%d-%H%M%S"); }

std::string localTimeText(std::time_t when) { return formatted(when, "%Y-%m-%d %H:%M:%S"); }

}  // namespace treskavine
