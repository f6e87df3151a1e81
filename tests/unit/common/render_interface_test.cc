/*
 * Checks that a renderer remembers two settings, the one in use and the one it replaced, and that
 * both start out with zero values.
 */
#include "src/common/render_interface.h"

#include "api/scoped_refptr.h"
#include "gtest/gtest.h"
#include "rtc_base/ref_counted_object.h"
#include "tests/unit/common/fake_renderer.h"

namespace zelvo {
namespace {

// Gives the fields values other than their defaults, so one that gets lost on the way to
// previous_setting is noticed; fill_mode varies to tell two windows apart.
ZVVideoRenderSetting Window(ZVWindowHandle window, int fill_mode) {
  ZVVideoRenderSetting setting;
  setting.window = window;
  setting.render_mode = 1;
  setting.rotation = 90;
  setting.fill_mode = fill_mode;
  setting.mirror = true;
  return setting;
}

TEST(RenderInterfaceTest, NewRendererHasNoWindow) {
  rtc::scoped_refptr<RenderInterface> renderer(
      new rtc::RefCountedObject<FakeRenderer>());
  for (const ZVVideoRenderSetting& setting :
       {renderer->current_setting(), renderer->previous_setting()}) {
    EXPECT_EQ(setting.window, 0u);
    EXPECT_EQ(setting.render_mode, 0);
    EXPECT_EQ(setting.rotation, 0);
    EXPECT_EQ(setting.fill_mode, 0);
    EXPECT_FALSE(setting.mirror);
  }
}

TEST(RenderInterfaceTest, SecondWindowMakesTheFirstPrevious) {
  rtc::scoped_refptr<RenderInterface> renderer(
      new rtc::RefCountedObject<FakeRenderer>());
  renderer->SetRenderWindow(Window(0x1200001, 1));
  EXPECT_EQ(renderer->current_setting().window, 0x1200001u);
  EXPECT_EQ(renderer->previous_setting().window, 0u);

  // The whole first setting moves to previous, not just its window: fill_mode 1, rotation 90 and
  // mirror go with 0x1200001 while 0x1400002 becomes current.
  renderer->SetRenderWindow(Window(0x1400002, 2));
  const ZVVideoRenderSetting current = renderer->current_setting();
  const ZVVideoRenderSetting previous = renderer->previous_setting();
  EXPECT_EQ(current.window, 0x1400002u);
  EXPECT_EQ(current.fill_mode, 2);
  EXPECT_EQ(previous.window, 0x1200001u);
  EXPECT_EQ(previous.fill_mode, 1);
  EXPECT_EQ(previous.rotation, 90);
  EXPECT_TRUE(previous.mirror);
}

}  // namespace
}  // namespace zelvo
