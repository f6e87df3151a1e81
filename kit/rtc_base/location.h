/*
 * Records a call site as two borrowed C strings, which must outlive the object's use;
 * RTC_FROM_HERE supplies strings with static storage.
 */
#ifndef RTC_BASE_LOCATION_H_
#define RTC_BASE_LOCATION_H_

namespace rtc {

// Where a task or message was posted from, for diagnostics.
class Location {
 public:
  Location() = default;
  Location(const char* function_name, const char* file_and_line)
      : function_name_(function_name), file_and_line_(file_and_line) {}
  const char* function_name() const { return function_name_; }
  const char* file_and_line() const { return file_and_line_; }

 private:
  const char* function_name_ = "Unknown";
  const char* file_and_line_ = "Unknown";
};

}  // namespace rtc

#define RTC_LOCATION_STRINGIFY(x) #x
// The extra level expands __LINE__ before it is stringified, giving "12" instead of "__LINE__".
#define RTC_LOCATION_TO_STRING(x) RTC_LOCATION_STRINGIFY(x)
#define RTC_FROM_HERE \
  ::rtc::Location(__FUNCTION__, __FILE__ ":" RTC_LOCATION_TO_STRING(__LINE__))

#endif  // RTC_BASE_LOCATION_H_
