// The platform layer's tables and records that need no audio server: the
// capture-source table under a private Xvfb, the platform information, the
// media factory and its frame operations.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "api/video/i420_buffer.h"
#include "gtest/gtest.h"
#include "src/sdk/linux/linux_media_factory.h"
#include "src/sdk/platform_events.h"
#include "src/sdk/platform_internal.h"
#include "tests/fixtures/xvfb_display.h"
#include "tests/unit/sdk/x11_test_windows.h"

namespace zelvo {
namespace {

// Looks through a fixed 64 indexes without asking for the count, since an index past the end gives
// an entry with empty fields. It does not fill the table itself: the test calls
// GetScreenWindowCountInternal first.
const ZVScreenWindowInfo* FindSource(const std::string& title) {
  for (int i = 0; i < 64; ++i) {
    const ZVScreenWindowInfo& info = GetScreenWindowInfoInternal(i);
    if (info.title == title)
      return &info;
  }
  return nullptr;
}

TEST(ScreenWindowTableTest, ListsScreensAndWindowsButTheOwnWindow) {
  zvtest::XvfbDisplay xvfb;
  if (!xvfb.running())
    GTEST_SKIP() << "Xvfb is not available";
  // Declared after the display, so the window connection is closed before the X server it talks to
  // goes away.
  X11TestWindows windows(xvfb.name());
  ASSERT_TRUE(windows.connected());
  // Windows stack in the order they are made; the list goes top-most first,
  // so the application's own window (the first of its windows listed) is
  // the one made last.
  const unsigned long other = windows.Add("other window", 0);
  const unsigned long older_own = windows.Add("older own window", getpid());
  windows.Add("own window", getpid());
  windows.AddUnmapped("unmapped window");
  windows.Add("", 0);
  // Xlib buffers requests, so without this the list could be taken before the server has seen the
  // windows.
  windows.Sync();

  // Five windows were made, but the topmost own one, the unmapped one and the untitled one are
  // left out. Two windows and the screen remain.
  const int count = GetScreenWindowCountInternal();
  ASSERT_GE(count, 3);
  const ZVScreenWindowInfo& first = GetScreenWindowInfoInternal(0);
  EXPECT_EQ("Display0", first.title);
  EXPECT_EQ("0", first.id);
  EXPECT_EQ(1, first.is_screen);
  EXPECT_EQ(nullptr, FindSource("own window"));
  const ZVScreenWindowInfo* older = FindSource("older own window");
  ASSERT_NE(nullptr, older);
  // A window's id is its X window number in decimal text, while the screen above uses its index.
  EXPECT_EQ(std::to_string(older_own), older->id);
  EXPECT_EQ(0, older->is_screen);
  ASSERT_NE(nullptr, FindSource("other window"));
  EXPECT_EQ(std::to_string(other), FindSource("other window")->id);
  EXPECT_EQ(nullptr, FindSource("unmapped window"));
  EXPECT_EQ(3, count);  // one screen, two windows
  // Screens first, then windows top-most first.
  EXPECT_EQ("older own window", GetScreenWindowInfoInternal(1).title);
  EXPECT_EQ("other window", GetScreenWindowInfoInternal(2).title);
  // Index count is one past the last entry and must answer with an empty record.
  EXPECT_TRUE(GetScreenWindowInfoInternal(count).id.empty());
}

TEST(ScreenWindowTableTest, NoDisplayListsNothing) {
  const char* saved = getenv("DISPLAY");
  // Copied because setenv may invalidate the pointer getenv returned. Afterwards saved is only
  // tested for null, to tell an unset variable from an empty one.
  const std::string previous = saved ? saved : "";
  setenv("DISPLAY", ":9999", 1);
  EXPECT_EQ(0, GetScreenWindowCountInternal());
  EXPECT_TRUE(GetScreenWindowInfoInternal(0).title.empty());
  if (saved)
    setenv("DISPLAY", previous.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

// Major and minor are joined without a separator, so 5.10 becomes "510". A missing minor counts as
// 0, which turns "4" into "40", and text without a leading number gives an empty string.
TEST(PlatformInfoTest, OsVersionIsMajorThenMinor) {
  EXPECT_EQ("61", OsVersionText("6.1.0-18-amd64"));
  EXPECT_EQ("510", OsVersionText("5.10.0"));
  EXPECT_EQ("40", OsVersionText("4"));
  EXPECT_EQ("", OsVersionText("unknown"));
}

// The place the handler copies the platform record to; null outside the test, so other events are
// ignored.
PlatformInfo* g_reported = nullptr;
void RecordBaseInfo(PlatformEventType type, const void* record) {
  if (type == kBaseInfo && g_reported != nullptr)
    *g_reported = *static_cast<const PlatformInfo*>(record);
}

TEST(PlatformInfoTest, CreateMediaFactoryReportsThePlatform) {
  PlatformInfo reported;
  g_reported = &reported;
  // The report is made while the factory is being created, so the handler has to be installed
  // before that call. It is removed straight after, because reported is a local.
  SetPlatformEventHandler(RecordBaseInfo);
  std::shared_ptr<MediaFactoryInterface> factory = CreateMediaFactory();
  SetPlatformEventHandler(nullptr);
  g_reported = nullptr;
  ASSERT_TRUE(factory);
  EXPECT_EQ("Linux-PC", reported.device_model);
  EXPECT_EQ("5.0.0-75ce501", reported.sdk_version);
  EXPECT_FALSE(reported.os_version.empty());
  // These fields have no value on this platform and stay empty rather than holding a placeholder.
  EXPECT_TRUE(reported.app_version.empty());
  EXPECT_TRUE(reported.bundle_id.empty());
  EXPECT_TRUE(reported.device_id.empty());
  EXPECT_TRUE(reported.os_platform.empty());
  EXPECT_TRUE(reported.components.empty());
  EXPECT_TRUE(GetCacheDirectoryInternal().empty());

  // Capture and render objects are not provided by this factory: both calls return with the
  // pointer still null.
  rtc::scoped_refptr<VideoCaptureInterface> capture;
  factory->CreateVideoCapture(&capture, 3, "local");
  EXPECT_FALSE(capture);
  rtc::scoped_refptr<RenderInterface> render;
  factory->CreateRender(&render, 0);
  EXPECT_FALSE(render);
}

// An 8x8 picture whose luma is 10 * row + column, with padded strides.
rtc::scoped_refptr<webrtc::I420BufferInterface> Picture() {
  // A luma stride of 16 for a width of 8 exposes code that takes the width for the stride. With
  // the values filled in below, a sample names its own position: 42 is row 4, column 2.
  rtc::scoped_refptr<webrtc::I420Buffer> buffer =
      webrtc::I420Buffer::Create(8, 8, 16, 8, 8);
  webrtc::I420Buffer::SetBlack(buffer.get());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x)
      buffer->MutableDataY()[y * 16 + x] = static_cast<uint8_t>(10 * y + x);
  }
  return buffer;
}

uint8_t LumaAt(const rtc::scoped_refptr<webrtc::I420BufferInterface>& buffer,
               int x,
               int y) {
  return buffer->DataY()[y * buffer->StrideY() + x];
}

TEST(LinuxMediaFactoryTest, FrameOperations) {
  const rtc::scoped_refptr<webrtc::I420BufferInterface> source = Picture();
  // Starts at neither 0 nor 1, so each check proves that the call really wrote its result.
  int ok = -1;
  auto cropped = LinuxMediaFactory::CropFrame(source, 2, 4, 4, 4, &ok);
  EXPECT_EQ(1, ok);
  ASSERT_EQ(4, cropped->width());
  ASSERT_EQ(4, cropped->height());
  // The crop starts at column 2, row 4, so its corners are 10 * 4 + 2 = 42 and, at row 7, column
  // 5, 75.
  EXPECT_EQ(42, LumaAt(cropped, 0, 0));
  EXPECT_EQ(75, LumaAt(cropped, 3, 3));
  // A region outside the frame leaves the frame as it was.
  EXPECT_EQ(source.get(),
            LinuxMediaFactory::CropFrame(source, 8, 0, 4, 4, &ok).get());
  // Column 8 is the first one outside an 8-wide frame. Failure shows both as 0 here and as the
  // same buffer coming back.
  EXPECT_EQ(0, ok);

  // Scaling to the frame's own size still makes a new buffer.
  auto same = LinuxMediaFactory::ScaleFrame(source, 8, 8, &ok);
  EXPECT_EQ(1, ok);
  EXPECT_NE(source.get(), same.get());
  EXPECT_EQ(23, LumaAt(same, 3, 2));
  auto half = LinuxMediaFactory::ScaleFrame(source, 4, 4, &ok);
  EXPECT_EQ(1, ok);
  // Only the size is checked, because the luma of a reduced picture depends on the scaling filter.
  EXPECT_EQ(4, half->width());
  EXPECT_EQ(source.get(),
            LinuxMediaFactory::ScaleFrame(source, 0, 4, &ok).get());
  // A zero width is refused in the same way as a bad crop: the source buffer comes back with 0.
  EXPECT_EQ(0, ok);

  auto mirrored = LinuxMediaFactory::MirrorFrame(source);
  // The flip is left to right: the top left corner now holds column 7 of row 0, and the bottom
  // right holds column 0 of row 7, which is 70.
  EXPECT_EQ(7, LumaAt(mirrored, 0, 0));
  EXPECT_EQ(70, LumaAt(mirrored, 7, 7));
  auto render_mirrored = LinuxMediaFactory::MirrorRenderFrame(source);
  // The render variant must also leave the source alone and deliver a new buffer with the same
  // flip.
  EXPECT_NE(source.get(), render_mirrored.get());
  EXPECT_EQ(LumaAt(mirrored, 2, 1), LumaAt(render_mirrored, 2, 1));
}

}  // namespace
}  // namespace zelvo
