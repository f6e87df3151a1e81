#ifndef DEMO_CORE_DEMO_CONFIG_H_
#define DEMO_CORE_DEMO_CONFIG_H_

#include <string>

namespace zvdemo {

// The "config" file of the working directory: application id, room name and
// user id on one line each, and "tcp" on a fourth line when the transport
// is forced to TCP. Lines are at most 127 characters.
struct DemoConfig {
  enum class Status {
    kMissing,     // no file, empty, or a first line too long
    kIncomplete,  // the second or third line could not be read
    kComplete,
  };
  Status status = Status::kMissing;
  std::string app_id;
  std::string room_name;
  std::string user_id;
  bool tcp = false;
};

DemoConfig ReadDemoConfig(const std::string& path);
// Three lines (four with `tcp`), no newline after the last. False when the
// file cannot be written.
bool WriteDemoConfig(const std::string& path,
                     const std::string& app_id,
                     const std::string& room_name,
                     const std::string& user_id,
                     bool tcp);

}  // namespace zvdemo

#endif  // DEMO_CORE_DEMO_CONFIG_H_
