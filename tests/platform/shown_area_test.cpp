// What a paint shows: the widget is asked to update only the box the
// context drew in (every primitive, text, erase and BitBlt counts), not the
// whole update region, and nothing at all when nothing was drawn. The host
// invalidates the whole LCD for every line it sends and a line changes a few
// pixels of it, so copying the whole surface each time would cost a core.
#include <QImage>

#include <functional>

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

QRect ToQRect(const RECT& r) {
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Bounding box of the pixels that differ between two surfaces.
QRect Changed(const QImage& before, const QImage& after) {
  QRect box;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

void WithPen(HDC hdc, int width, const std::function<void()>& draw) {
  HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(hdc, pen);
  draw();
  SelectObject(hdc, old);
  DeleteObject(pen);
}

struct DrawCase {
  const char* name;
  std::function<void(HDC)> draw;
};

const DrawCase kDraws[] = {
    {"fill",
     [](HDC hdc) {
       RECT r{10, 10, 20, 15};
       FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
     }},
    {"invert",
     [](HDC hdc) {
       RECT r{100, 50, 130, 60};
       InvertRect(hdc, &r);
     }},
    {"one-pixel line",
     [](HDC hdc) {
       MoveTo(hdc, 30, 40);
       LineTo(hdc, 60, 80);
     }},
    {"wide line",
     [](HDC hdc) {
       WithPen(hdc, 6, [hdc] {
         MoveTo(hdc, 200, 40);
         LineTo(hdc, 260, 20);
       });
     }},
    {"wide rectangle",
     [](HDC hdc) { WithPen(hdc, 4, [hdc] { Rectangle(hdc, 50, 150, 90, 190); }); }},
    {"ellipse", [](HDC hdc) { Ellipse(hdc, 300, 200, 340, 230); }},
    {"text", [](HDC hdc) { TextOut(hdc, 150, 120, "Glide Back", 10); }},
    {"clipped text",
     [](HDC hdc) {
       RECT clip{150, 120, 170, 130};
       ExtTextOut(hdc, 145, 115, ETO_CLIPPED, &clip, "WWWW", 4, nullptr);
     }},
    {"blit",
     [](HDC hdc) {
       HDC mem = CreateCompatibleDC(hdc);
       HBITMAP bmp = CreateCompatibleBitmap(hdc, 8, 6);   // black
       HGDIOBJ old = SelectObject(mem, bmp);
       BitBlt(hdc, 320, 20, 8, 6, mem, 0, 0, SRCCOPY);
       SelectObject(mem, old);
       DeleteObject(bmp);
       DeleteDC(mem);
     }},
};

class ShownAreaTest : public PlatformTest {};

TEST_F(ShownAreaTest, APaintShowsTheBoxItDrewInAndNotTheWholeClient) {
  HWND h = MakeWindow(kWidth, kHeight);
  const QRect client(0, 0, kWidth, kHeight);
  for (const DrawCase& c : kDraws) {
    SCOPED_TRACE(c.name);
    Paint(
        h, [](HDC) {}, /*erase=*/true);
    TakeShownArea(h);
    const QImage before = Surface(h);
    Paint(h, c.draw);   // the whole client is invalid
    const QRect shown = ToQRect(TakeShownArea(h));
    const QRect changed = Changed(before, Surface(h));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(shown.contains(changed)) << "changed pixels not shown";
    EXPECT_LT(shown.width() * shown.height(), client.width() * client.height() / 10);
  }
}

TEST_F(ShownAreaTest, AFillShowsExactlyItsRectangle) {
  HWND h = MakeWindow(kWidth, kHeight);
  TakeShownArea(h);
  Paint(h, kDraws[0].draw);
  EXPECT_EQ(ToQRect(TakeShownArea(h)), QRect(10, 10, 10, 5));
}

TEST_F(ShownAreaTest, DrawingsFarApartShowTheirOwnBoxesNotTheAreaBetween) {
  HWND h = MakeWindow(kWidth, kHeight);
  TakeShownArea(h);
  Paint(h, [](HDC hdc) {
    RECT top{10, 10, 30, 20};
    RECT bottom{360, 280, 390, 290};
    FillRect(hdc, &top, GetStockObject(BLACK_BRUSH));
    FillRect(hdc, &bottom, GetStockObject(BLACK_BRUSH));
  });
  EXPECT_EQ(TakeShownPixels(h), 20 * 10 + 30 * 10);
  // Many small drawings: merged into a few boxes, all shown.
  const QImage before = Surface(h);
  Paint(h, [](HDC hdc) {
    for (int i = 0; i < 40; ++i) {
      RECT r{static_cast<std::int16_t>(i * 9), static_cast<std::int16_t>((i * 37) % 280),
             static_cast<std::int16_t>(i * 9 + 4), static_cast<std::int16_t>((i * 37) % 280 + 4)};
      InvertRect(hdc, &r);
    }
  });
  const QRect changed = Changed(before, Surface(h));
  const QRect shown = ToQRect(TakeShownArea(h));
  EXPECT_TRUE(shown.contains(changed));
}

TEST_F(ShownAreaTest, NothingDrawnShowsNothingAndAnEraseShowsTheRegion) {
  HWND h = MakeWindow(kWidth, kHeight);
  TakeShownArea(h);
  Paint(h, [](HDC) {});
  EXPECT_TRUE(ToQRect(TakeShownArea(h)).isEmpty());
  RECT part{40, 30, 90, 70};
  InvalidateRect(h, &part, TRUE);
  PumpMessages();
  EXPECT_EQ(ToQRect(TakeShownArea(h)), ToQRect(part));
}

TEST_F(ShownAreaTest, DrawingOutsideTheClipShowsNothing) {
  HWND h = MakeWindow(kWidth, kHeight);
  TakeShownArea(h);
  Handlers().paint = [](HDC hdc, const PAINTSTRUCT&) {
    RECT away{200, 200, 260, 240};
    FillRect(hdc, &away, GetStockObject(BLACK_BRUSH));
    MoveTo(hdc, 200, 200);
    LineTo(hdc, 300, 250);
  };
  RECT part{0, 0, 50, 50};
  InvalidateRect(h, &part, FALSE);
  PumpMessages();
  EXPECT_TRUE(ToQRect(TakeShownArea(h)).isEmpty());
}

TEST_F(ShownAreaTest, AWindowContextShowsWhatItDrewWhenReleased) {
  HWND h = MakeWindow(kWidth, kHeight);
  TakeShownArea(h);
  HDC hdc = GetDC(h);
  RECT r{5, 6, 25, 16};
  FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, hdc);
  EXPECT_EQ(ToQRect(TakeShownArea(h)), ToQRect(r));
}

}   // namespace
}   // namespace tlrx_test
