#ifndef SRC_SDK_LINUX_MEDIA_GLX_RENDER_H_
#define SRC_SDK_LINUX_MEDIA_GLX_RENDER_H_

#include <GL/gl.h>
#include <GL/glx.h>

#include "src/sdk/linux/media/x11_window_render.h"

namespace zelvo {

// The OpenGL renderer: uploads the three planes of each turned frame as
// textures (rows read with their strides), converts them to RGB in a shader
// and lets the GPU scale the fitted, cropped or stretched picture into the
// window, centred on black. The GLX context follows the window's visual and
// is made current only while a frame is drawn, so frames may come from any
// thread.
class GlxRender : public X11WindowRender {
 public:
  GlxRender();
  ~GlxRender() override;

 protected:
  bool Prepare(Window window,
               const XWindowAttributes& attributes,
               const RenderLayout& layout) override;
  void Draw(const VideoFrameOps::Buffer& frame,
            const XWindowAttributes& attributes,
            const RenderLayout& layout) override;
  void Release() override;

 private:
  bool BuildProgram();
  void UploadPlane(int index, const uint8_t* data, int stride, int w, int h);

  Window window_ = 0;
  GLXContext context_ = nullptr;
  bool double_buffered_ = false;
  GLuint program_ = 0;
  GLuint textures_[3] = {0, 0, 0};
  int texture_widths_[3] = {0, 0, 0};
  int texture_heights_[3] = {0, 0, 0};
};

}  // namespace zelvo

#endif  // SRC_SDK_LINUX_MEDIA_GLX_RENDER_H_
