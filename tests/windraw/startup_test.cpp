// The renderer as the program loads it, before any clear, set-window or
// text-clip element: its own binary, so no other test has touched it.
#include <gtest/gtest.h>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"
#include "windraw/text.h"

namespace {

using namespace windraw_test;

TEST(RendererAtLoad, TextClipRectangleIsEmpty) {
  EXPECT_EQ(lcdClipRect, (RECT{0, 0, 0, 0}));
  EXPECT_EQ(lcdRect, (RECT{0, 0, 0, 0}));
  EXPECT_EQ(HScaleing, 0.0L);
  EXPECT_EQ(myBigButtonsHfont, 0);
}

class BeforeFirstClear : public RenderTest {
 protected:
  // The fixture's reset of lcdClipRect is what load leaves: checked above.
};

TEST_F(BeforeFirstClear, TextShowsNothingWhileLinesAndFillsDraw) {
  pen_point = CGI_Point{100, 100};
  Paint([] { draw_string(reinterpret_cast<const unsigned char*>("HH"), 0); });
  EXPECT_EQ(CountOf(Shot(), kGrey), long{Shot().width()} * Shot().height());
  linebun[0].width = 2;   // 4 pixels: row 465 is inside whatever way the pen straddles
  Paint([] {
    draw_line(CGI_Point{10, 10}, CGI_Point{100, 10});
    fill_rect(CGI_Point{10, 100}, CGI_Point{20, 110});
    draw_string(reinterpret_cast<const unsigned char*>("HH"), 0);
  });
  const Image img = Shot();
  EXPECT_EQ(Pixel(img, 50, 465), kBlack);   // the line
  EXPECT_EQ(Pixel(img, 30, 270), kBlack);   // the fill
  EXPECT_EQ(CountOf(img, kWhite), 0);       // and no text cells
}

}   // namespace
