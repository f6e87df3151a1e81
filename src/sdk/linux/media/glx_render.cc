// Draws I420 frames into an X11 window with OpenGL through GLX. Prepare picks the window's own
// visual, creates a context and has BuildProgram set up the shaders and one texture per plane;
// Draw then uploads the planes and draws one textured rectangle placed by the RenderLayout. Both
// make the context current on entry and detach it when done, so successive calls may come from
// different threads. Release destroys the context, after which Draw does nothing until Prepare has
// succeeded again.
#define GL_GLEXT_PROTOTYPES 1
#include "src/sdk/linux/media/glx_render.h"

#include <GL/glext.h>

#include "modules/desktop_capture/linux/x_error_trap.h"
#include "rtc_base/logging.h"

namespace zelvo {

namespace {

// Positions arrive already in clip space because Draw does the window-to-clip arithmetic on the
// CPU, so no matrix is needed here.
const char kVertexShader[] =
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  uv = texcoord;\n"
    "  gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";

// BT.601 limited range, as the kit's encoders and libyuv assume.
const char kFragmentShader[] =
    "uniform sampler2D plane_y;\n"
    "uniform sampler2D plane_u;\n"
    "uniform sampler2D plane_v;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  float y = 1.164 * (texture2D(plane_y, uv).r - 0.0625);\n"
    "  float u = texture2D(plane_u, uv).r - 0.5;\n"
    "  float v = texture2D(plane_v, uv).r - 0.5;\n"
    "  gl_FragColor = vec4(y + 1.596 * v, y - 0.391 * u - 0.813 * v,\n"
    "                      y + 2.018 * u, 1.0);\n"
    "}\n";

// Needs a current GL context. Returns 0 on failure, which GL never uses as a shader name, so
// BuildProgram can test the result directly.
GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    char log[512] = {0};
    glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
    RTC_LOG(LS_ERROR) << "GlxRender shader does not compile: " << log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlxRender::GlxRender() = default;

GlxRender::~GlxRender() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!display())
    return;
  // What the window's end or a failed preparation left invalid fails here,
  // under the trap, and not when the connection closes.
  webrtc::XErrorTrap trap(display());
  // The context has to go here: once this destructor body ends, a virtual call from a base
  // destructor no longer reaches this override.
  Release();
}

bool GlxRender::Prepare(Window window,
                        const XWindowAttributes& attributes,
                        const RenderLayout& layout) {
  XVisualInfo visual_template;
  // VisualIDMask makes XGetVisualInfo compare the id alone, so the other fields of the template
  // may stay unset.
  visual_template.visualid = XVisualIDFromVisual(attributes.visual);
  int count = 0;
  XVisualInfo* info =
      XGetVisualInfo(display(), VisualIDMask, &visual_template, &count);
  if (!info || count < 1) {
    RTC_LOG(LS_ERROR) << "GlxRender window " << window << " has no visual";
    return false;
  }
  int use_gl = 0;
  int double_buffer = 0;
  // glXGetConfig returns 0 on success, so a nonzero result means the attribute could not be read
  // and use_gl says nothing.
  if (glXGetConfig(display(), info, GLX_USE_GL, &use_gl) != 0 || !use_gl) {
    RTC_LOG(LS_ERROR) << "GlxRender visual of window " << window
                      << " does not support OpenGL";
    XFree(info);
    return false;
  }
  glXGetConfig(display(), info, GLX_DOUBLEBUFFER, &double_buffer);
  // The context shares no objects with another one (nullptr), and True asks for direct rendering.
  context_ = glXCreateContext(display(), info, nullptr, True);
  XFree(info);
  // GL calls act on the calling thread's current context, so this must succeed before BuildProgram
  // runs. On failure context_ keeps its value, and Release destroys it later.
  if (!context_ || !glXMakeCurrent(display(), window, context_)) {
    RTC_LOG(LS_ERROR) << "GlxRender cannot make a GL context for window "
                      << window;
    return false;
  }
  RTC_LOG(LS_INFO) << "GlxRender window:" << window
                   << ", width:" << layout.target_width
                   << ", height:" << layout.target_height;
  window_ = window;
  double_buffered_ = double_buffer != 0;
  const bool built = BuildProgram();
  // A context can be current in only one thread at a time. Left attached here, it could not be
  // made current by a Draw on another thread. This also runs when the program did not build.
  glXMakeCurrent(display(), None, nullptr);
  return built;
}

bool GlxRender::BuildProgram() {
  GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vertex || !fragment)
    return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vertex);
  glAttachShader(program_, fragment);
  // Attribute locations take effect at link time, so they are bound before glLinkProgram. Draw
  // relies on 0 for positions and 1 for texture coordinates.
  glBindAttribLocation(program_, 0, "position");
  glBindAttribLocation(program_, 1, "texcoord");
  glLinkProgram(program_);
  // The shaders are still attached, so this only marks them; GL frees them together with the
  // program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    RTC_LOG(LS_ERROR) << "GlxRender shader program does not link";
    return false;
  }
  // glUniform1i writes to the program in use, hence this call first. The values 0, 1 and 2 are
  // texture units and must match the index that UploadPlane gets for Y, U and V.
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "plane_y"), 0);
  glUniform1i(glGetUniformLocation(program_, "plane_u"), 1);
  glUniform1i(glGetUniformLocation(program_, "plane_v"), 2);
  glGenTextures(3, textures_);
  for (int i = 0; i < 3; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
    // The default minifying filter expects mipmaps, which are not uploaded here, and the texture
    // would count as incomplete. Clamping keeps linear filtering from blending in the opposite
    // edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // No frame has size 0, so the first UploadPlane sees a mismatch and allocates the texture
    // storage.
    texture_widths_[i] = 0;
    texture_heights_[i] = 0;
  }
  return true;
}

void GlxRender::UploadPlane(int index,
                            const uint8_t* data,
                            int stride,
                            int width,
                            int height) {
  glActiveTexture(GL_TEXTURE0 + index);
  glBindTexture(GL_TEXTURE_2D, textures_[index]);
  // Rows are exactly stride bytes apart. With GL's default alignment of 4, a stride of 321 would
  // be read as 324 and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Row length counts pixels, which equals the stride in bytes because a luminance pixel is one
  // byte.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
  if (texture_widths_[index] != width || texture_heights_[index] != height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, data);
    texture_widths_[index] = width;
    texture_heights_[index] = height;
  } else {
    // Same size as last time: the existing storage is refilled instead of being allocated again.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE,
                    GL_UNSIGNED_BYTE, data);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlxRender::Draw(const VideoFrameOps::Buffer& frame,
                     const XWindowAttributes& attributes,
                     const RenderLayout& layout) {
  if (!context_ || !glXMakeCurrent(display(), window_, context_))
    return;
  const int width = frame->width();
  const int height = frame->height();
  // The viewport spans the whole window, not just the picture, so the clear paints the borders
  // black and clip space -1 to 1 maps to the full client area.
  glViewport(0, 0, attributes.width, attributes.height);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program_);
  UploadPlane(0, frame->DataY(), frame->StrideY(), width, height);
  // Chroma planes are half size, rounded up: a 641 pixel wide frame has 321 chroma columns.
  // Texture coordinates run from 0 to 1, so one set serves all three planes.
  UploadPlane(1, frame->DataU(), frame->StrideU(), (width + 1) / 2,
              (height + 1) / 2);
  UploadPlane(2, frame->DataV(), frame->StrideV(), (width + 1) / 2,
              (height + 1) / 2);

  // Window pixels to clip space; the first frame row is the top.
  const float left = 2.f * layout.dest_x / attributes.width - 1.f;
  // With a window 800 wide, dest_x 100 and target_width 600, left is -0.75 and right is 2 * 700 /
  // 800 - 1 = 0.75.
  const float right =
      2.f * (layout.dest_x + layout.target_width) / attributes.width - 1.f;
  // Window y grows downwards and clip y upwards, hence the subtraction from 1.
  const float top = 1.f - 2.f * layout.dest_y / attributes.height;
  const float bottom =
      1.f - 2.f * (layout.dest_y + layout.target_height) / attributes.height;
  // The crop becomes a fraction of the frame: crop_x 160 and crop_width 320 in a frame 640 wide
  // give 0.25 to 0.75.
  const float u0 = static_cast<float>(layout.crop_x) / width;
  const float u1 =
      static_cast<float>(layout.crop_x + layout.crop_width) / width;
  const float v0 = static_cast<float>(layout.crop_y) / height;
  const float v1 =
      static_cast<float>(layout.crop_y + layout.crop_height) / height;
  const GLfloat positions[] = {left, top,    right, top,
                               left, bottom, right, bottom};
  // Same corner order as positions: top left, top right, bottom left, bottom right, which a strip
  // turns into two triangles.
  const GLfloat texcoords[] = {u0, v0, u1, v0, u0, v1, u1, v1};
  // GL keeps only the pointers and reads the arrays during glDrawArrays, so both must stay in
  // scope until then.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  // With one buffer the drawing goes straight to the window, and glFinish waits until it is
  // complete.
  if (double_buffered_)
    glXSwapBuffers(display(), window_);
  else
    glFinish();
  glXMakeCurrent(display(), None, nullptr);
}

void GlxRender::Release() {
  // Makes a second call, or one without a successful context creation, a no-op.
  if (!context_)
    return;
  RTC_LOG(LS_INFO) << "GlxRender releases the GL context of window " << window_;
  // Destroying the context frees its program and textures; nothing is made
  // current for the window, which may already be gone.
  glXDestroyContext(display(), context_);
  context_ = nullptr;
  program_ = 0;
  for (GLuint& texture : textures_)
    texture = 0;
  window_ = 0;
}

}  // namespace zelvo
