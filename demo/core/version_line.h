#ifndef DEMO_CORE_VERSION_LINE_H_
#define DEMO_CORE_VERSION_LINE_H_

#include <string>

namespace zvdemo {

// The status bar's version line: the program's four-part product version
// and its build date and time texts (__DATE__, __TIME__), at most 127
// characters.
std::string BuildVersionString(const int (&version)[4],
                               const std::string& build_date,
                               const std::string& build_time);

}  // namespace zvdemo

#endif  // DEMO_CORE_VERSION_LINE_H_
