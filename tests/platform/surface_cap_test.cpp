// Surfaces of very large windows: capped at a documented size, smaller again
// when memory is short, never a crash; what fits is drawn and kept, and the
// cap is said once on standard error.
#include <QImage>

#include <string>

#include "platform/window/surface_memory.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr int kHuge = 16383;   // the largest client a 16-bit size can report here

class SurfaceCapTest : public PlatformTest {};

void FillBox(HDC hdc, int left, int top, int right, int bottom) {
  RECT r{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
         static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom)};
  FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
}

TEST_F(SurfaceCapTest, AHugeWindowDrawsIntoItsCappedTopLeftAndSaysSoOnce) {
  HWND h = MakeWindow(200, 120);
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 20, 20); });
  ::testing::internal::CaptureStderr();
  ResizeClient(h, kHuge, kHuge);
  PumpMessages();
  ResizeClient(h, kHuge, kHuge - 1);
  PumpMessages();
  const std::string said = ::testing::internal::GetCapturedStderr();
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, kHuge) << "the program still sees the window's own size";
  const QImage s = Surface(h);
  EXPECT_EQ(s.width(), kMaxSurfaceSide);
  EXPECT_EQ(s.height(), kMaxSurfaceSide);
  EXPECT_EQ(PixelAt(h, 15, 15), kBlack) << "the old picture stays at the top left";
  // One note, however many resizes past the cap.
  const std::string note = "drawn in its top left 8192 x 8192";
  ASSERT_NE(said.find(note), std::string::npos) << said;
  EXPECT_EQ(said.find(note, said.find(note) + 1), std::string::npos) << said;
  // A paint of the whole client draws what fits and nothing past it.
  Paint(h, [](HDC hdc) { FillBox(hdc, kMaxSurfaceSide - 5, kMaxSurfaceSide - 5, 32000, 32000); });
  EXPECT_EQ(PixelAt(h, kMaxSurfaceSide - 1, kMaxSurfaceSide - 1), kBlack);
  EXPECT_EQ(PixelAt(h, kMaxSurfaceSide - 6, kMaxSurfaceSide - 6), kWhite);
  ResizeClient(h, 200, 120);
  PumpMessages();
  EXPECT_EQ(Surface(h).size(), QSize(200, 120));
  EXPECT_EQ(PixelAt(h, 15, 15), kBlack);
}

// Memory that runs out is met with a smaller surface, never a crash.
TEST_F(SurfaceCapTest, WhenMemoryIsShortTheSurfaceIsSmallerAndStillDrawn) {
  HWND h = MakeWindow(200, 120);
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 20, 20); });
  constexpr std::size_t kLimit = 1 << 20;
  LimitSurfaceBytes(kLimit);
  ::testing::internal::CaptureStderr();
  ResizeClient(h, 4000, 3000);
  PumpMessages();
  const std::string said = ::testing::internal::GetCapturedStderr();
  const QImage s = Surface(h);
  ASSERT_FALSE(s.isNull());
  EXPECT_LE(static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()) * 4, kLimit);
  EXPECT_GT(s.width(), 200) << "as large as the memory allows, not the smallest";
  EXPECT_NE(said.find("not enough memory"), std::string::npos) << said;
  EXPECT_EQ(PixelAt(h, 15, 15), kBlack);
  Paint(h, [](HDC hdc) { FillBox(hdc, 0, 0, 4000, 3000); });
  EXPECT_EQ(PixelAt(h, s.width() - 1, s.height() - 1), kBlack);
  // Nothing fits at all: an empty surface, and painting still does no harm.
  LimitSurfaceBytes(1);
  ResizeClient(h, 300, 200);
  PumpMessages();
  EXPECT_TRUE(Surface(h).isNull());
  Paint(h, [](HDC hdc) { FillBox(hdc, 0, 0, 300, 200); });
  LimitSurfaceBytes(0);
  ResizeClient(h, 200, 120);
  PumpMessages();
  EXPECT_EQ(Surface(h).size(), QSize(200, 120));
}

}   // namespace
}   // namespace tlrx_test
