#ifndef TESTS_DEMO_X11_PROBE_H_
#define TESTS_DEMO_X11_PROBE_H_

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace zvdemo {
namespace test {

// Looks at the X display of DISPLAY from the outside, as a user would: a
// connection of its own, which ignores errors about windows that have gone.
// Kept apart from Qt's headers, which do not mix with Xlib's.
class X11Probe {
 public:
  X11Probe();
  ~X11Probe();
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  bool connected() const { return display_ != nullptr; }
  // The first mapped window, depth first from the root, whose title starts
  // with `prefix`; 0 when there is none.
  unsigned long FindWindow(const std::string& prefix);
  std::string Title(unsigned long window);
  bool Exists(unsigned long window);
  // The window's pixels as 8-bit R, G, B triples, row by row; empty when it
  // cannot be read.
  std::vector<uint8_t> Grab(unsigned long window, int* width, int* height);
  // Asks the window to close, as its close box would.
  void RequestClose(unsigned long window);

 private:
  unsigned long FindBelow(unsigned long parent, const std::string& prefix);

  ::_XDisplay* display_ = nullptr;
};

// Share of pixels, of two equal-sized grabs, that differ by more than a
// little in any channel.
double ChangedShare(const std::vector<uint8_t>& a,
                    const std::vector<uint8_t>& b);
// Share of pixels brighter than black.
double LitShare(const std::vector<uint8_t>& pixels);

}  // namespace test
}  // namespace zvdemo

#endif  // TESTS_DEMO_X11_PROBE_H_
