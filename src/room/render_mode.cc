/*
 * Maps a render mode to one of the factory's renderer kinds and returns what the factory stored.
 */
#include "src/room/render_mode.h"

#include "src/sdk/media_factory_interface.h"

namespace zelvo {

rtc::scoped_refptr<RenderInterface> CreateRendererForMode(
    MediaFactoryInterface* factory,
    int render_mode) {
  // Stays null for a mode such as 2, where the factory is not touched.
  rtc::scoped_refptr<RenderInterface> renderer;
  if (render_mode == kRenderModeGpu)
    factory->CreateRender(&renderer, MediaFactoryInterface::kRenderGpu);
  else if (render_mode == kRenderModeCpu)
    factory->CreateRender(&renderer, MediaFactoryInterface::kRenderCpu);
  return renderer;
}

}  // namespace zelvo
