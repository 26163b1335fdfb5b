// Fonts and text: fonts by height, face name and pitch-and-family resolved
// through fontconfig, text colours and modes, alignment with the current
// position, extents and metrics, TextOut, ExtTextOut and DrawText.
//
// Text is drawn as a monochrome LCD shows it: glyphs without grey edges
// (QFont::NoAntialias), cells filled with the background colour in opaque
// mode. Strings are the old system's 8-bit characters (Latin-1). Widths and
// glyph pixels of strings come from the text run cache where it can hold
// them (text_cache.h), and from Qt otherwise.
#include <QFontInfo>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/draw/font_cell.h"
#include "platform/draw/gdi_bands.h"
#include "platform/draw/gdi_impl.h"
#include "platform/draw/pixels.h"
#include "platform/draw/text_cache.h"
#include "platform/gdi.h"

namespace {

// A font of height 0 gets this cell height.
constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixelSize = 2048;
constexpr int kMaxTextLength = 0x7FFF;
constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kPitchMask = 0x03;
constexpr BYTE kTmVariablePitch = 0x01;   // TMPF_FIXED_PITCH: set means variable, as of old

// Face, generic family and Qt style hint per family bits of lfPitchAndFamily.
// The faces are the Liberation fonts the program installs, named before the
// generic family so that a font without a face of its own (the system font,
// the paint font) looks the same whatever else the machine has installed.
struct FamilyRow {
  BYTE family;
  const char* face;   // "" when no installed face stands for the family
  const char* generic;
  QFont::StyleHint hint;
};
constexpr FamilyRow kSansRow = {FF_SWISS, "Liberation Sans", "sans-serif", QFont::SansSerif};
constexpr FamilyRow kMonoRow = {FF_MODERN, "Liberation Mono", "monospace", QFont::TypeWriter};
constexpr FamilyRow kFamilies[] = {
    //  family         face                generic        hint
    {FF_ROMAN, "Liberation Serif", "serif", QFont::Serif},
    kSansRow,
    kMonoRow,
    {FF_SCRIPT, "", "cursive", QFont::Cursive},
    {FF_DECORATIVE, "", "fantasy", QFont::Decorative},
};

QString textOf(const char* text, int count) {
  if (text == nullptr || count <= 0) return QString();
  return QString::fromLatin1(text, std::min(count, kMaxTextLength));
}

QFont baseFont(const LOGFONT& lf) {
  const BYTE family = lf.lfPitchAndFamily & kFamilyMask;
  const bool fixed = (lf.lfPitchAndFamily & kPitchMask) == FIXED_PITCH;
  FamilyRow chosen = fixed ? kMonoRow : kSansRow;
  QFont::StyleHint hint = fixed ? QFont::TypeWriter : QFont::AnyStyle;
  for (const FamilyRow& row : kFamilies) {
    if (row.family == family) {
      chosen = row;
      hint = row.hint;
    }
  }
  const QString face = QString::fromLatin1(
      lf.lfFaceName, static_cast<qsizetype>(strnlen(lf.lfFaceName, LF_FACESIZE)));
  QFont f;
  // The face first; fontconfig's aliases stand in for faces that are not
  // installed ("Times New Roman" becomes Liberation Serif), then the family.
  QStringList families;
  if (!face.isEmpty()) families << face;
  if (chosen.face[0] != 0) families << QString::fromLatin1(chosen.face);
  families << QString::fromLatin1(chosen.generic);
  f.setFamilies(families);
  f.setStyleHint(hint, QFont::NoAntialias);
  f.setStyleStrategy(QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setFixedPitch(fixed);
  f.setKerning(false);
  if (lf.lfWeight > 0)
    f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  return f;
}

struct TextLayout {
  int width;
  int height;
  int ascent;
};

using platform_text::TextRun;

// The cached run of a string in a font (its width measured), or null when
// the cache is off.
TextRun* runOf(const GdiObject* font, const QString& s) {
  return platform_text::find(font->runKey, s, *font->metrics);
}

// `run`, when not null, is the string's cached run.
TextLayout measure(const GdiObject* font, const QString& s, const int* dx, const TextRun* run) {
  const QFontMetrics& fm = *font->metrics;
  int width = 0;
  if (dx != nullptr) {
    for (qsizetype i = 0; i < s.size(); ++i) width += dx[i];
  } else {
    width = run != nullptr ? run->width : fm.horizontalAdvance(s);
  }
  return {width, fm.height(), fm.ascent()};
}

// Sets the run's ink pixels, with the cells' top-left at `origin`, to the
// colour within the clip (and `extra` when not null).
void drawInk(DeviceContext* dc, QImage& image, const TextRun& run, QPoint origin,
             const QRect* extra, QRgb color) {
  const QRect inkBox = run.inkBox.translated(origin);
  // bits() copies a shared image, while the threads may be drawing into it.
  if (!image.isDetached()) gdi_flush_bands_for(&image);
  uchar* bits = image.bits();
  const qsizetype bpl = image.bytesPerLine();
  auto drawIn = [&](const QRect& clip) {
    const QRect area = inkBox.intersected(clip);
    if (area.isEmpty()) return;
    for (const platform_text::InkRun& r : *run.ink) {
      const int y = origin.y() + r.y;
      if (y < area.top() || y > area.bottom()) continue;
      const int left = std::max(origin.x() + r.x, area.left());
      const int right = std::min(origin.x() + r.x + r.length, area.right() + 1);
      if (left < right)
        platform_pixels::fill(reinterpret_cast<QRgb*>(bits + y * bpl) + left, right - left, color);
    }
  };
  if (dc->clipIsRect) {
    // Held back and drawn with the rest (gdi_bands.h).
    const QRect area = inkBox.intersected(extra != nullptr ? dc->clipBox.intersected(*extra)
                                                           : dc->clipBox);
    if (!area.isEmpty()) platform_bands::ink(image, run.ink, origin, area, color);
  } else {
    gdi_flush_bands();
    for (const QRect& c : extra != nullptr ? dc->clip.intersected(*extra) : dc->clip) drawIn(c);
  }
  gdi_mark_drawn(dc, extra != nullptr ? inkBox.intersected(*extra) : inkBox);
}

// Where the painter may put ink for cells: glyphs can reach out of their
// cells (italics, accents), so a generous margin.
QRect inkReach(const QFontMetrics& fm, const QRect& cells) {
  return cells.adjusted(-fm.maxWidth(), -fm.height(), fm.maxWidth(), fm.height());
}

// Draws one run with its cells' top-left at (left, top); extra limits the
// drawing further when not null. `run`, when not null, is the string's
// cached run (without per-character advances only).
void drawRun(DeviceContext* dc, const GdiObject* font, const QString& s, int left, int top,
             const TextLayout& layout, const QRect* extra, const int* dx, TextRun* run) {
  QImage* image = gdi_target(dc);
  if (image == nullptr || image->isNull() || s.isEmpty()) return;
  gdi_update_clip(dc, *image);
  const QRect cells(left, top, layout.width, layout.height);
  if (dc->bkMode == OPAQUE) {
    gdi_fill(dc, *image, extra ? cells.intersected(*extra) : cells, gdi_rgb(dc->bkColor));
  }
  if (dx == nullptr && run != nullptr &&
      platform_text::render(run, s, font->font, *font->metrics)) {
    drawInk(dc, *image, *run, cells.topLeft(), extra, gdi_rgb(dc->textColor));
    return;
  }
  QPainter* p = gdi_painter(dc);
  if (p == nullptr) return;
  if (extra != nullptr) p->setClipRegion(dc->clip.intersected(*extra));
  p->setFont(font->font);
  p->setPen(QColor(gdi_rgb(dc->textColor)));
  const int baseline = top + layout.ascent;
  if (dx == nullptr) {
    p->drawText(QPoint(left, baseline), s);
  } else {
    int x = left;
    for (qsizetype i = 0; i < s.size(); ++i) {
      p->drawText(QPoint(x, baseline), QString(s.at(i)));
      x += dx[i];
    }
  }
  if (extra != nullptr) p->setClipRegion(dc->clip);
  const QRect reach = inkReach(*font->metrics, cells);
  gdi_mark_drawn(dc, extra != nullptr ? reach.intersected(*extra) : reach);
}

// Text at a reference point by the context's alignment, moving the current
// position when the alignment says so.
BOOL textAt(HDC hdc, int x, int y, const QRect* extra, const QString& s, const int* dx) {
  DeviceContext* dc = gdi_dc(hdc);
  GdiObject* font = gdi_dc_font(dc);
  if (dc == nullptr || font == nullptr) return FALSE;
  TextRun* run = dx == nullptr ? runOf(font, s) : nullptr;
  const TextLayout layout = measure(font, s, dx, run);
  const bool updateCp = (dc->align & TA_UPDATECP) != 0;
  if (updateCp) {
    x = dc->cp.x();
    y = dc->cp.y();
  }
  int left = x;
  switch (dc->align & TA_CENTER) {
    case TA_CENTER: left = x - layout.width / 2; break;
    case TA_RIGHT: left = x - layout.width; break;
    default: break;
  }
  int top = y;
  switch (dc->align & TA_BASELINE) {
    case TA_BASELINE: top = y - layout.ascent; break;
    case TA_BOTTOM: top = y - layout.height; break;
    default: break;
  }
  drawRun(dc, font, s, left, top, layout, extra, dx, run);
  if (updateCp) {
    switch (dc->align & TA_CENTER) {
      case TA_CENTER: break;
      case TA_RIGHT: dc->cp.setX(x - layout.width); break;
      default: dc->cp.setX(x + layout.width); break;
    }
  }
  return TRUE;
}

}   // namespace

// ===========================================================================
// Fonts
// ===========================================================================
namespace {

// Fonts resolved lately, by what of the LOGFONT the resolving reads. The
// host's texts make, use and delete a font for every string, nearly always
// one of a few, and resolving one (fontconfig, metrics, its cache key)
// costs far more than drawing the string.
struct ResolvedFont {
  LOGFONT lf;
  QFont font;
  QFontMetrics metrics;
  QString runKey;
};
constexpr std::size_t kMostResolvedFonts = 16;

bool sameResolution(const LOGFONT& a, const LOGFONT& b) {
  return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
         a.lfPitchAndFamily == b.lfPitchAndFamily &&
         std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

std::vector<ResolvedFont>& resolvedFonts() {   // most recently used last
  static std::vector<ResolvedFont> kept;
  return kept;
}

}   // namespace

void gdi_resolve_font(GdiObject* o) {
  std::vector<ResolvedFont>& kept = resolvedFonts();
  auto it = std::find_if(kept.begin(), kept.end(),
                         [o](const ResolvedFont& r) { return sameResolution(r.lf, o->lf); });
  if (it == kept.end()) {
    QFont f = baseFont(o->lf);
    const int h = o->lf.lfHeight;
    int px = 0;
    if (h < 0) px = std::min(-h, kMaxPixelSize);   // character height
    else
      px = platform_pixel_size_for_cell(f, std::min(h == 0 ? kDefaultCellHeight : h, kMaxPixelSize),
                                        kMaxPixelSize);
    f.setPixelSize(std::max(px, 1));
    if (kept.size() >= kMostResolvedFonts) kept.erase(kept.begin());
    kept.push_back(ResolvedFont{o->lf, f, QFontMetrics(f), platform_text::keyOf(f)});
    it = kept.end() - 1;
  } else if (it != kept.end() - 1) {
    std::rotate(it, it + 1, kept.end());
    it = kept.end() - 1;
  }
  o->font = it->font;
  o->metrics = std::make_unique<QFontMetrics>(it->metrics);
  o->runKey = it->runKey;
}

namespace {

// The font of handle h (the system font for anything else), resolved on
// first use: matching a face against fontconfig costs milliseconds, and
// the stock fonts and those made at start-up are mostly never drawn with.
GdiObject* usableFont(HFONT h) {
  GdiObject* f = gdi_object(h);
  if (f == nullptr || f->type != GdiType::Font) f = gdi_object(GetStockObject(SYSTEM_FONT));
  if (f != nullptr && f->metrics == nullptr) gdi_resolve_font(f);
  return f;
}

}   // namespace

GdiObject* gdi_dc_font(DeviceContext* dc) {
  if (dc == nullptr) return nullptr;
  return usableFont(dc->font);
}

QFont platform_font(HFONT font) { return usableFont(font)->font; }

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (lf == nullptr) return 0;
  auto o = std::make_unique<GdiObject>();
  o->type = GdiType::Font;
  o->lf = *lf;
  o->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return platform_add_gdi_object(std::move(o));   // resolved when first used
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName) {
  auto to16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -0x7FFF, 0x7FFF)); };
  LOGFONT lf{};
  lf.lfHeight = to16(height);
  lf.lfWidth = to16(width);
  lf.lfEscapement = to16(escapement);
  lf.lfOrientation = to16(orientation);
  lf.lfWeight = to16(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (faceName != nullptr && !IS_INTRESOURCE(faceName))
    std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

// ===========================================================================
// Colours, modes, alignment
// ===========================================================================
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return 0;
  COLORREF old = dc->textColor;
  dc->textColor = color & 0x00FFFFFF;
  return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return 0;
  COLORREF old = dc->bkColor;
  dc->bkColor = color & 0x00FFFFFF;
  return old;
}

int SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return 0;
  UINT old = dc->align;
  dc->align = align;
  return old;
}

// ===========================================================================
// Measuring
// ===========================================================================
DWORD GetTextExtent(HDC hdc, const char* text, int count) {
  GdiObject* font = gdi_dc_font(gdi_dc(hdc));
  if (font == nullptr) return 0;
  const QString s = textOf(text, count);
  const TextLayout layout = measure(font, s, nullptr, runOf(font, s));
  return MAKELONG(static_cast<WORD>(std::clamp(layout.width, 0, 0xFFFF)),
                  static_cast<WORD>(std::clamp(layout.height, 0, 0xFFFF)));
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  GdiObject* font = gdi_dc_font(gdi_dc(hdc));
  if (font == nullptr || tm == nullptr) return FALSE;
  const QFontMetrics& fm = *font->metrics;
  const QFontInfo info(font->font);
  auto s16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -0x7FFF, 0x7FFF)); };
  *tm = TEXTMETRIC{};
  tm->tmHeight = s16(fm.height());
  tm->tmAscent = s16(fm.ascent());
  tm->tmDescent = s16(fm.descent());
  tm->tmInternalLeading = s16(std::max(0, fm.height() - font->font.pixelSize()));
  tm->tmExternalLeading = s16(std::max(0, fm.leading()));
  tm->tmAveCharWidth = s16(fm.averageCharWidth());
  tm->tmMaxCharWidth = s16(fm.maxWidth());
  tm->tmWeight = s16(font->lf.lfWeight > 0 ? font->lf.lfWeight : 400);
  tm->tmItalic = font->lf.lfItalic;
  tm->tmUnderlined = font->lf.lfUnderline;
  tm->tmStruckOut = font->lf.lfStrikeOut;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x80;
  tm->tmBreakChar = 0x20;
  tm->tmPitchAndFamily = static_cast<BYTE>((font->lf.lfPitchAndFamily & kFamilyMask) |
                                           (info.fixedPitch() ? 0 : kTmVariablePitch));
  tm->tmCharSet = font->lf.lfCharSet;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  return TRUE;
}

// ===========================================================================
// Output
// ===========================================================================
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
  return textAt(hdc, x, y, nullptr, textOf(text, count), nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int* dx) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return FALSE;
  QRect r;
  if (rect != nullptr)
    r = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
    if (QImage* image = gdi_target(dc)) gdi_fill(dc, *image, r, gdi_rgb(dc->bkColor));
  }
  const bool clipped = rect != nullptr && (options & ETO_CLIPPED) != 0;
  const int n = static_cast<int>(std::min<UINT>(count, kMaxTextLength));
  return textAt(hdc, x, y, clipped ? &r : nullptr, textOf(text, n), dx);
}

namespace {

// The lines DrawText shows: CR, LF or CR LF end a line (not on a single
// line), and with word break a line is broken between words to fit.
std::vector<QString> layoutLines(const QString& s, UINT format, int width, const QFontMetrics& fm) {
  std::vector<QString> paragraphs;
  if (format & DT_SINGLELINE) {
    QString one = s;
    one.remove(QLatin1Char('\r'));
    one.remove(QLatin1Char('\n'));
    paragraphs.push_back(one);
  } else {
    QString cur;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar c = s.at(i);
      if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        paragraphs.push_back(cur);
        cur.clear();
        if (c == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n')) ++i;
      } else {
        cur += c;
      }
    }
    paragraphs.push_back(cur);
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  std::vector<QString> lines;
  for (const QString& para : paragraphs) {
    const QStringList words = para.split(QLatin1Char(' '));
    QString line;
    for (const QString& word : words) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}   // namespace

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
  DeviceContext* dc = gdi_dc(hdc);
  GdiObject* font = gdi_dc_font(dc);
  if (dc == nullptr || font == nullptr || rect == nullptr || text == nullptr) return 0;
  if (count < 0) count = static_cast<int>(strnlen(text, kMaxTextLength));
  const QFontMetrics& fm = *font->metrics;
  const QRect box(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  const std::vector<QString> lines = layoutLines(textOf(text, count), format, box.width(), fm);
  const int lineHeight = fm.height();
  const int total = lineHeight * static_cast<int>(lines.size());

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
    rect->right = static_cast<std::int16_t>(std::clamp(rect->left + widest, -0x8000, 0x7FFF));
    rect->bottom = static_cast<std::int16_t>(std::clamp(rect->top + total, -0x8000, 0x7FFF));
    return total;
  }
  // Vertical placement applies to a single line only, as of old.
  int top = box.top();
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = box.top() + (box.height() - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = box.top() + box.height() - lineHeight;
  }
  const QRect* extra = (format & DT_NOCLIP) ? nullptr : &box;
  for (const QString& l : lines) {
    TextRun* run = runOf(font, l);
    const TextLayout layout = measure(font, l, nullptr, run);
    int left = box.left();
    if (format & DT_CENTER) left = box.left() + (box.width() - layout.width) / 2;
    else if (format & DT_RIGHT) left = box.left() + box.width() - layout.width;
    drawRun(dc, font, l, left, top, layout, extra, nullptr, run);
    top += lineHeight;
  }
  return total;
}
