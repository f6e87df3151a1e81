/*
 * Reads and writes the login settings as plain lines. Reading fills the fields after the three
 * required lines have all been read, so callers never see a half-filled result.
 */
#include "demo/core/demo_config.h"

#include <cstring>
#include <fstream>

namespace zvdemo {
namespace {

// One line of at most kLineLimit - 1 characters; a longer one fails the
// stream, and with it every later read.
constexpr std::streamsize kLineLimit = 128;

bool ReadLine(std::istream& in, std::string* line) {
  char buffer[kLineLimit] = {};
  // An empty line is no failure, as its newline is extracted; nothing left to read is one.
  in.getline(buffer, kLineLimit);
  *line = buffer;
  return !in.fail();
}

}  // namespace

DemoConfig ReadDemoConfig(const std::string& path) {
  DemoConfig config;
  std::ifstream in(path);
  if (!in.is_open() || in.bad())
    return config;
  std::string app_id, room_name, user_id, fourth;
  if (!ReadLine(in, &app_id))
    return config;
  config.status = DemoConfig::Status::kIncomplete;
  if (!ReadLine(in, &room_name) || !ReadLine(in, &user_id))
    return config;
  // The fourth line is optional, so its result is ignored; a failed read leaves text that does not
  // select TCP.
  ReadLine(in, &fourth);
  config.status = DemoConfig::Status::kComplete;
  config.app_id = app_id;
  config.room_name = room_name;
  config.user_id = user_id;
  config.tcp = fourth.compare(0, 3, "tcp") == 0;
  return config;
}

bool WriteDemoConfig(const std::string& path,
                     const std::string& app_id,
                     const std::string& room_name,
                     const std::string& user_id,
                     bool tcp) {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out.is_open())
    return false;
  out << app_id << "\n" << room_name << "\n" << user_id;
  if (tcp)
    out << "\n"
        << "tcp";
  // Closing flushes, so a late write error still shows in fail().
  out.close();
  return !out.fail();
}

}  // namespace zvdemo
