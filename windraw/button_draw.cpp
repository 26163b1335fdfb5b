// Owner drawing of the panel buttons: a large key is a rectangle with its
// legend on an opaque ground, a small key a rounded rectangle with a
// transparent legend, the indicator an ellipse. A lit button is filled with
// its lit colour, a dark one with the stock brush of its type.
#include "platform/platform.h"
#include "windraw/panel.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace {

constexpr int kLegendInset = 2;   // legend rectangle inside the item, per side
constexpr UINT kLargeLegendFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;

// Dark brush of each drawing type; the indicator takes the last row.
struct DarkRow {
  std::int16_t type;
  int stockBrush;
};
constexpr DarkRow kDarkBrushes[] = {
    {PANEL_TYPE_LARGE, WHITE_BRUSH},
    {PANEL_TYPE_SMALL, LTGRAY_BRUSH},
};
constexpr int kIndicatorDarkBrush = DKGRAY_BRUSH;

COLORREF litColour(const mybuttonData& e) { return PALETTERGB(e.bd_red, e.bd_green, e.bd_blue); }

int darkBrushOf(std::int16_t type) {
  for (const DarkRow& row : kDarkBrushes) {
    if (row.type == type) return row.stockBrush;
  }
  return kIndicatorDarkBrush;
}

// A new brush of the lit colour for a lit button (the caller deletes it),
// else the stock brush of the type.
HBRUSH fillBrush(const mybuttonData& e) {
  if (e.bd_state != 0) return CreateSolidBrush(litColour(e));
  return static_cast<HBRUSH>(GetStockObject(darkBrushOf(e.bd_type)));
}

void releaseBrush(const mybuttonData& e, HBRUSH brush) {
  if (e.bd_state != 0) DeleteObject(brush);
}

RECT legendRect(const RECT& item) {
  return RECT{static_cast<std::int16_t>(item.left + kLegendInset),
              static_cast<std::int16_t>(item.top + kLegendInset),
              static_cast<std::int16_t>(item.right - kLegendInset),
              static_cast<std::int16_t>(item.bottom - kLegendInset)};
}

void drawLargeKey(const mybuttonData& e, HDC hdc, const RECT& r) {
  SelectObject(hdc, myBigButtonsHfont);
  SetBkColor(hdc, e.bd_state != 0 ? litColour(e) : RGB(255, 255, 255));
  const HBRUSH brush = fillBrush(e);
  const HGDIOBJ oldBrush = SelectObject(hdc, brush);
  Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  Rectangle(hdc, r.left, r.top, r.right - 1, r.bottom - 1);
  RECT text = legendRect(r);
  DrawText(hdc, e.bd_zlegend, -1, &text, kLargeLegendFormat);
  SelectObject(hdc, oldBrush);
  releaseBrush(e, brush);
}

void drawSmallKey(const mybuttonData& e, HDC hdc, const RECT& r) {
  const HGDIOBJ oldFont = SelectObject(hdc, mySmallButtonsHfont);
  const HBRUSH brush = fillBrush(e);
  const HGDIOBJ oldBrush = SelectObject(hdc, brush);
  const int cornerX = (r.right - r.left) / 2;
  const int cornerY = (r.bottom - r.top) / 2;
  RoundRect(hdc, r.left, r.top, r.right, r.bottom, cornerX, cornerY);
  RoundRect(hdc, r.left, r.top, r.right - 1, r.bottom - 1, cornerX, cornerY);
  SetBkMode(hdc, TRANSPARENT);
  RECT text = legendRect(r);
  DrawText(hdc, e.bd_zlegend, -1, &text, e.bd_dt_align);
  SetBkMode(hdc, OPAQUE);
  SelectObject(hdc, oldBrush);
  releaseBrush(e, brush);
  SelectObject(hdc, oldFont);
}

void drawIndicator(const mybuttonData& e, HDC hdc, const RECT& r) {
  const HBRUSH brush = fillBrush(e);
  const HGDIOBJ oldBrush = SelectObject(hdc, brush);
  Ellipse(hdc, r.left, r.top, r.right, r.bottom);
  Ellipse(hdc, r.left, r.top, r.right - 1, r.bottom - 1);
  SelectObject(hdc, oldBrush);
  releaseBrush(e, brush);
}

}   // namespace

LRESULT drawWinButton(HWND /*hWnd*/, const DRAWITEMSTRUCT* lpDrawItem) {
  if (lpDrawItem == nullptr) return 0;
  switch (lpDrawItem->itemAction) {
    case ODA_DRAWENTIRE:
    case ODA_FOCUS: {
      // The item state is not consulted: a focus change redraws it whole.
      const int i = panelEntryOf(lpDrawItem->hwndItem);
      if (i < 0) return 1;
      const mybuttonData& e = dataButtons[i];
      if (e.bd_type == PANEL_TYPE_LARGE) drawLargeKey(e, lpDrawItem->hDC, lpDrawItem->rcItem);
      else if (e.bd_type == PANEL_TYPE_SMALL) drawSmallKey(e, lpDrawItem->hDC, lpDrawItem->rcItem);
      else drawIndicator(e, lpDrawItem->hDC, lpDrawItem->rcItem);
      return 1;
    }
    case ODA_SELECT: {
      // Pressing inverts the picture and releasing inverts it back.
      RECT r = lpDrawItem->rcItem;
      InvertRect(lpDrawItem->hDC, &r);
      return 1;
    }
    default: return 0;
  }
}
