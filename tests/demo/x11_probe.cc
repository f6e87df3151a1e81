#include "tests/demo/x11_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace zvdemo {
namespace test {
namespace {

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

X11Probe::X11Probe() {
  display_ = XOpenDisplay(nullptr);
  if (display_)
    XSetErrorHandler(&IgnoreXError);
}

X11Probe::~X11Probe() {
  if (display_)
    XCloseDisplay(display_);
}

std::string X11Probe::Title(unsigned long window) {
  // _NET_WM_NAME holds the UTF-8 title; WM_NAME only Latin-1.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* utf8 = nullptr;
  const Atom net_wm_name = XInternAtom(display_, "_NET_WM_NAME", False);
  if (XGetWindowProperty(display_, window, net_wm_name, 0, 1024, False,
                         XInternAtom(display_, "UTF8_STRING", False), &type,
                         &format, &count, &left, &utf8) == Success &&
      utf8 && format == 8) {
    const std::string title(reinterpret_cast<char*>(utf8), count);
    XFree(utf8);
    return title;
  }
  if (utf8)
    XFree(utf8);
  char* name = nullptr;
  std::string title;
  if (XFetchName(display_, window, &name) && name)
    title = name;
  if (name)
    XFree(name);
  return title;
}

bool X11Probe::Exists(unsigned long window) {
  XWindowAttributes attributes;
  XSync(display_, False);
  return XGetWindowAttributes(display_, window, &attributes) != 0;
}

unsigned long X11Probe::FindBelow(unsigned long parent,
                                  const std::string& prefix) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, parent, &root, &up, &children, &count))
    return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable &&
        Title(children[i]).compare(0, prefix.size(), prefix) == 0) {
      found = children[i];
    } else {
      found = FindBelow(children[i], prefix);
    }
  }
  if (children)
    XFree(children);
  return found;
}

unsigned long X11Probe::FindWindow(const std::string& prefix) {
  if (!display_)
    return 0;
  XSync(display_, False);
  return FindBelow(DefaultRootWindow(display_), prefix);
}

std::vector<uint8_t> X11Probe::Grab(unsigned long window,
                                    int* width,
                                    int* height) {
  std::vector<uint8_t> pixels;
  XWindowAttributes attributes;
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes))
    return pixels;
  XImage* image = XGetImage(display_, window, 0, 0, attributes.width,
                            attributes.height, AllPlanes, ZPixmap);
  if (!image)
    return pixels;
  *width = attributes.width;
  *height = attributes.height;
  pixels.reserve(static_cast<size_t>(*width) * *height * 3);
  for (int y = 0; y < *height; ++y) {
    for (int x = 0; x < *width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      pixels.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> 16));
      pixels.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> 8));
      pixels.push_back(static_cast<uint8_t>(pixel & image->blue_mask));
    }
  }
  XDestroyImage(image);
  return pixels;
}

void X11Probe::RequestClose(unsigned long window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

double ChangedShare(const std::vector<uint8_t>& a,
                    const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty())
    return 0;
  size_t changed = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int{a[i + c]} - int{b[i + c]}) > 24) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / (a.size() / 3);
}

double LitShare(const std::vector<uint8_t>& pixels) {
  if (pixels.empty())
    return 0;
  size_t lit = 0;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3)
    lit += (pixels[i] > 16 || pixels[i + 1] > 16 || pixels[i + 2] > 16) ? 1 : 0;
  return static_cast<double>(lit) / (pixels.size() / 3);
}

}  // namespace test
}  // namespace zvdemo
