// The clip window: set (ordering and clamp), reset, save and restore, as
// seen in lcdClipRect, the context's clip box and the pixels.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "tty/tty.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace {

using namespace windraw_test;

struct WindowCase {
  CGI_Point bl, tr;
  RECT clip;   // at factors 2.0
};

// The top LCD row stays outside, one unit beyond the right edge is inside;
// crossed corners are put in order.
const WindowCase kWindows[] = {
    {{0, 0}, {400, 300}, {5, 7, 647, 485}},
    {{100, 50}, {20, 10}, {45, 385, 207, 465}},
};

TEST_F(RenderTest, SetWindowClipsEverythingThatFollows) {
  for (const WindowCase& c : kWindows) {
    RECT box = {};
    Paint([&] {
      set_window(c.bl, c.tr);
      GetClipBox(myDC, &box);
      fill_rect(CGI_Point{0, 0}, CGI_Point{320, 240});   // more than the whole LCD
    });
    EXPECT_EQ(lcdClipRect, c.clip) << Str(lcdClipRect);
    EXPECT_EQ(box, c.clip) << Str(box);
    EXPECT_EQ(BoundsOf(Shot(), kBlack), c.clip);
  }
}

TEST_F(RenderTest, SetWindowReplacesTheClipWindowBeforeIt) {
  Paint([] {
    set_window(CGI_Point{100, 50}, CGI_Point{20, 10});
    set_window(CGI_Point{0, 0}, CGI_Point{400, 300});
    fill_rect(CGI_Point{0, 0}, CGI_Point{320, 240});
  });
  EXPECT_EQ(BoundsOf(Shot(), kBlack), (RECT{5, 7, 647, 485}));
}

TEST_F(RenderTest, ResetTakesTheLcdAndLeavesTheClipRegion) {
  RECT box = {};
  Paint([&] {
    set_window(CGI_Point{100, 50}, CGI_Point{20, 10});
    init_window();
    GetClipBox(myDC, &box);
  });
  EXPECT_EQ(lcdClipRect, lcdRect);
  EXPECT_EQ(box, (RECT{45, 385, 207, 465}));
}

TEST_F(RenderTest, SaveResetRestoreBringsBackTheClipWindow) {
  RECT box = {};
  Paint([&] {
    set_window(CGI_Point{100, 50}, CGI_Point{20, 10});
    save_window();
    init_window();
    set_window(CGI_Point{0, 0}, CGI_Point{400, 300});
    restore_window();
    GetClipBox(myDC, &box);
    fill_rect(CGI_Point{0, 0}, CGI_Point{320, 240});
  });
  EXPECT_EQ(oldLcdClipRect, (RECT{45, 385, 207, 465}));
  EXPECT_EQ(box, oldLcdClipRect);
  EXPECT_EQ(BoundsOf(Shot(), kBlack), oldLcdClipRect);
  EXPECT_EQ(lcdClipRect, (RECT{5, 7, 647, 485}));   // the restore leaves it
}

TEST_F(RenderTest, SaveAndRestoreWithoutAClipWindowLimitNothing) {
  RECT client;
  GetClientRect(hwnd_, &client);
  Paint([] {
    save_window();
    init_window();
    restore_window();
    clear_screen(0);
  });
  EXPECT_EQ(oldLcdClipRect, client);
  EXPECT_EQ(BoundsOf(Shot(), kGrey, false), client);
}

// The host's clip window is its own state, not the paint's: a fill that
// arrives in the next read is clipped as one in the same read is, until a
// clear lifts it.
TEST_F(RenderTest, TheClipWindowLastsIntoTheNextPaintUntilAClear) {
  Paint([] { set_window(CGI_Point{100, 50}, CGI_Point{20, 10}); });
  Paint([] { fill_rect(CGI_Point{0, 0}, CGI_Point{319, 239}); });
  EXPECT_EQ(BoundsOf(Shot(), kBlack), (RECT{45, 385, 207, 465}));
  Paint([] {
    clear_screen(0);
    fill_rect(CGI_Point{0, 0}, CGI_Point{319, 239});
  });
  EXPECT_EQ(BoundsOf(Shot().copy(1, 1, 648, 488), kBlack), (RECT{4, 6, 644, 486}));
}

// Kept in LCD terms: after a resize it clips the same part of the picture.
TEST_F(RenderTest, TheClipWindowFollowsAResize) {
  Paint([] { set_window(CGI_Point{100, 50}, CGI_Point{20, 10}); });
  Resize(330, 250);   // factors 1.0
  Paint([] { fill_rect(CGI_Point{0, 0}, CGI_Point{319, 239}); });
  EXPECT_EQ(BoundsOf(Shot(), kBlack), (RECT{25, 195, 106, 235}));
}

}   // namespace
