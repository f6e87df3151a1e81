/*
 * Goes through the shared objects loaded at the moment of the call, collects the paths that belong
 * to the GL driver, then reopens each with flags that keep it mapped.
 */
#include "tests/gui/gl_driver_pin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace zelvo {
namespace test {

namespace {

int CollectGlLibrary(dl_phdr_info* info, size_t, void* data) {
  const char* name = info->dlpi_name;
  if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX") ||
               std::strstr(name, "libLLVM") || std::strstr(name, "libglapi") ||
               std::strstr(name, "libgallium"))) {
    static_cast<std::vector<std::string>*>(data)->push_back(name);
  }
  return 0;
}

}  // namespace

// Covers only what is loaded by now, so call it after GL has drawn.
void PinGlDrivers() {
  std::vector<std::string> libraries;
  dl_iterate_phdr(&CollectGlLibrary, &libraries);
  // RTLD_NOLOAD only raises the flags of a library already loaded.
  for (const std::string& library : libraries)
    dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace test
}  // namespace zelvo
