/*
 * Formats the version line in a fixed buffer; snprintf cuts a longer text off and still terminates
 * it, so long date texts can't overrun it.
 */
#include "demo/core/version_line.h"

#include <cstdio>

namespace zvdemo {

std::string BuildVersionString(const int (&version)[4],
                               const std::string& build_date,
                               const std::string& build_time) {
  char line[128];
  std::snprintf(line, sizeof(line),
                "Version : %d.%d.%d.%d    BuildTime : %s %s", version[0],
                version[1], version[2], version[3], build_date.c_str(),
                build_time.c_str());
  return line;
}

}  // namespace zvdemo
