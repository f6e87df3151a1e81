#ifndef SRC_ROOM_RENDER_MODE_H_
#define SRC_ROOM_RENDER_MODE_H_

#include "api/scoped_refptr.h"
#include "src/common/render_interface.h"

namespace zelvo {

class MediaFactoryInterface;

// Render modes of ZVVideoRenderSetting.
constexpr int kRenderModeGpu = 0;
constexpr int kRenderModeCpu = 1;
constexpr int kRenderModeNone = 2;

// The renderer that Play makes for `render_mode`: the GPU renderer for
// kRenderModeGpu, the CPU one for kRenderModeCpu, none for any other mode.
rtc::scoped_refptr<RenderInterface> CreateRendererForMode(
    MediaFactoryInterface* factory,
    int render_mode);

}  // namespace zelvo

#endif  // SRC_ROOM_RENDER_MODE_H_
