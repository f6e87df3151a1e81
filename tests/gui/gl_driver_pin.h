#ifndef TESTS_GUI_GL_DRIVER_PIN_H_
#define TESTS_GUI_GL_DRIVER_PIN_H_

namespace zelvo {
namespace test {

// Keeps Mesa's GL driver libraries loaded until the process ends. Mesa
// unloads its driver when the last GL context goes; the leak checker then
// sees the driver's one-time allocations without a library to name them by,
// and its suppressions (by library) cannot match them.
void PinGlDrivers();

}  // namespace test
}  // namespace zelvo

#endif  // TESTS_GUI_GL_DRIVER_PIN_H_
