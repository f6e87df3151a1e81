/*
 * Keeps a renderer's current and previous window settings behind one lock, handing them out as
 * copies so that no reader holds a reference into guarded state.
 */
#include "src/common/render_interface.h"

namespace zelvo {

RenderInterface::RenderInterface() = default;

RenderInterface::~RenderInterface() = default;

void RenderInterface::SetRenderWindow(const ZVVideoRenderSetting& setting) {
  rtc::CritScope scope(&lock_);
  // The order matters: assigning `setting` first would lose the old value.
  previous_setting_ = current_setting_;
  current_setting_ = setting;
}

ZVVideoRenderSetting RenderInterface::current_setting() const {
  rtc::CritScope scope(&lock_);
  return current_setting_;
}

ZVVideoRenderSetting RenderInterface::previous_setting() const {
  rtc::CritScope scope(&lock_);
  return previous_setting_;
}

void RenderInterface::set_previous_setting(
    const ZVVideoRenderSetting& setting) {
  rtc::CritScope scope(&lock_);
  previous_setting_ = setting;
}

}  // namespace zelvo
