#ifndef TESTS_UNIT_SDK_X11_TEST_WINDOWS_H_
#define TESTS_UNIT_SDK_X11_TEST_WINDOWS_H_

#include <sys/types.h>

#include <string>

typedef struct _XDisplay Display;

namespace zelvo {

// Top-level windows made for a test on a display of its own (kept apart
// from the gtest sources: Xlib's macros clash with them).
class X11TestWindows {
 public:
  explicit X11TestWindows(const std::string& display_name);
  ~X11TestWindows();

  bool connected() const { return display_ != nullptr; }
  // A mapped window with `title`, owned by `pid` when it is not 0.
  unsigned long Add(const std::string& title, pid_t pid);
  unsigned long AddUnmapped(const std::string& title);
  void Sync();

 private:
  Display* display_;
};

}  // namespace zelvo

#endif  // TESTS_UNIT_SDK_X11_TEST_WINDOWS_H_
