// The demo picture and its updates.
//
// Sections: layout constants; bundles; helpers; static parts; dynamic parts;
// lamps; entry points.
#include "tools/demo/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {

// ==== Layout constants =====================================================
// All in LCD units, v upwards.

namespace {

constexpr Box kWholeLcd{0, 0, CGI_LCD_WIDTH, CGI_LCD_HEIGHT};

constexpr Pt kTitleAt{160, 216};
constexpr int kDividerV = 210;

constexpr Box kTimeBox{8, 160, 196, 204};
constexpr Box kStatusBox{202, 160, 312, 204};
constexpr Pt kTimeLabelAt{14, 194};
constexpr Pt kStatusLabelAt{208, 194};
constexpr Pt kCounterAt{102, 166};
constexpr Box kCounterArea{12, 163, 192, 191};
constexpr Pt kStatusAt{306, 168};
constexpr Box kStatusArea{206, 163, 308, 191};
constexpr Pt kIconCentre{234, 177};   // the transport symbol left of the state
constexpr int kIconSize = 9;          // half its height

// Meter bars: the inside of each outline; a level is a length from kBarH0.
constexpr int kBarH0 = 28;
constexpr int kBarLength = 272;
constexpr Box kBarArea[kMeterCount] = {{kBarH0, 141, kBarH0 + kBarLength, 149},
                                       {kBarH0, 125, kBarH0 + kBarLength, 133}};
constexpr Pt kBarLabelAt[kMeterCount] = {{18, 145}, {18, 129}};
constexpr const char* kBarLabel[kMeterCount] = {"L", "R"};
constexpr int kPeakWidth = 2;
constexpr int kRulerBaseV = 118;
constexpr int kRulerTickV = 123;
constexpr int kRulerLabelV = 112;
struct ScaleMark {
  int db;             // level in dB
  const char* text;   // its label
};
constexpr ScaleMark kScale[] = {{-40, "-40"}, {-30, "-30"}, {-20, "-20"},
                                {-10, "-10"}, {-3, "-3"},   {0, "0"}};
constexpr int kScaleFloorDb = -40;

// Waveform overview: its frame, the clip window inside it, the trace.
constexpr Box kWaveFrame{8, 36, 312, 104};
constexpr Box kWaveClip{10, 38, 310, 102};
constexpr int kWaveCentreV = 70;
constexpr int kWaveH0 = 10;
constexpr int kWaveStep = 2;
constexpr int kWavePoints = 151;   // h 10..310
constexpr int kPlayheadWidth = 2;
constexpr int kPlayheadSpan = kWaveClip.h1 - kWaveClip.h0 - kPlayheadWidth;

constexpr Pt kTcAt{12, 20};
constexpr Box kTcArea{6, 18, 148, 32};
constexpr Pt kEventAt{312, 20};
constexpr Box kEventArea{150, 18, 316, 32};
constexpr Pt kFooterAt{160, 10};

// ==== Bundles ==============================================================

constexpr int kLineThin = 0;    // start-up bundle: width 1, ink
constexpr int kLineFrame = 1;   // width 2, ink
constexpr int kFillInk = 0;     // start-up bundle: ink
constexpr int kFillPaper = 1;   // background

// Horizontal alignment 0 left, 1 centre, 2 right; vertical 2 centre, 3 bottom.
struct TextBundle {
  int bundle, font, align_hor, align_vert;
};
constexpr TextBundle kTextBundles[] = {
    {1, 1, 1, 3},   // title: Times 18, centred
    {2, 2, 1, 3},   // counter: Times 24, centred
    {3, 3, 0, 3},   // labels: Courier 10, from the left
    {4, 4, 2, 3},   // last event: Courier 12, to the right
    {5, 5, 2, 3},   // transport state: Courier 18, to the right
    {6, 3, 1, 2},   // scale and hint: Courier 10, centred both ways
    {7, 4, 1, 2},   // meter names: Courier 12, centred both ways
};
constexpr int kTextTitle = 1, kTextCounter = 2, kTextLabel = 3, kTextEvent = 4, kTextStatus = 5,
              kTextScale = 6, kTextMeter = 7;

// ==== Lamps ================================================================

constexpr int kLampRew = 60, kLampFf = 61, kLampPlay = 62, kLampStop = 63, kLampRec = 64;
constexpr int kLampRecEnable = 65;
constexpr int kLampAutoPlay = 69;
constexpr int kLampIndicator = 83;
constexpr int kLampPreview = 66;     // flashes for a while, then rests
constexpr int kPreviewPeriod = 10;   // seconds between its changes
// Round the right-hand strip: up column 8, then down column 9.
constexpr int kChaser[] = {78, 77, 76, 79, 80, 81, 82};
constexpr int kChaserLength = sizeof kChaser / sizeof kChaser[0];
struct LampStart {
  int lamp, mode;
};
constexpr LampStart kLampStart[] = {
    {kLampPlay, 1}, {kLampRecEnable, 2}, {kLampAutoPlay, 1}, {kLampIndicator, 2}};

// ==== Helpers ==============================================================

void emit(Scene& sc, Lines& out, const std::string& line) {
  if (line.empty()) return;
  sc.ring_bytes += record_bytes(line);
  out.push_back(line);
}

void selectFill(Scene& sc, Lines& out, int index) {
  if (sc.fill_index == index) return;
  sc.fill_index = index;
  emit(sc, out, line_fill_index(index));
}

void selectLine(Scene& sc, Lines& out, int index) {
  if (sc.line_index == index) return;
  sc.line_index = index;
  emit(sc, out, line_line_index(index));
}

void selectText(Scene& sc, Lines& out, int index) {
  if (sc.text_index == index) return;
  sc.text_index = index;
  emit(sc, out, line_text_index(index));
}

void text(Scene& sc, Lines& out, int bundle, Pt at, const char* s) {
  selectText(sc, out, bundle);
  emit(sc, out, line_text(at, s));
}

void outline(Scene& sc, Lines& out, Box b) {
  const Pt pts[] = {{b.h0, b.v0}, {b.h1, b.v0}, {b.h1, b.v1}, {b.h0, b.v1}, {b.h0, b.v0}};
  emit(sc, out, line_polyline(pts, 5));
}

// A long trace as polylines of at most kMaxPolylinePoints, each starting
// where the last one ended.
void trace(Scene& sc, Lines& out, const Pt* pts, int n) {
  for (int start = 0; start + 1 < n; start += kMaxPolylinePoints - 1) {
    const int count = std::min(kMaxPolylinePoints, n - start);
    emit(sc, out, line_polyline(pts + start, count));
  }
}

bool intersect(Box a, Box b, Box& r) {
  r = Box{std::max(a.h0, b.h0), std::max(a.v0, b.v0), std::min(a.h1, b.h1), std::min(a.v1, b.v1)};
  return r.h0 < r.h1 && r.v0 < r.v1;
}

// After an area has been drawn afresh, the inverted touch cells over it
// are inverted again, so the picture stays as the operator left it.
void reinvert(Scene& sc, Lines& out, Box area) {
  if (sc.whole_picture) return;   // the picture inverts the cells last
  for (int s = 1; s <= kGridCells; ++s) {
    Box r;
    if (sc.inverted[s - 1] && intersect(area, touch_cell(s), r)) emit(sc, out, line_invert(r));
  }
}

void paper(Scene& sc, Lines& out, Box area) {
  selectFill(sc, out, kFillPaper);
  emit(sc, out, line_fill(area));
}

bool lit(const Scene& sc, int lamp) { return sc.lamp_mode[lamp - kFirstLamp] != 0; }

std::uint32_t nextNoise(Scene& sc) {
  sc.noise = sc.noise * 1664525u + 1013904223u;
  return sc.noise >> 8;
}

int dbToH(int db) { return kBarH0 + (db - kScaleFloorDb) * kBarLength / -kScaleFloorDb; }

// ==== Static parts =========================================================

void drawFrameAndTitle(Scene& sc, Lines& out) {
  selectLine(sc, out, kLineFrame);
  outline(sc, out, Box{2, 2, 318, 238});
  selectLine(sc, out, kLineThin);
  text(sc, out, kTextTitle, kTitleAt, "TELLURIX  DEMO  HOST");
  const Pt divider[] = {{2, kDividerV}, {318, kDividerV}};
  emit(sc, out, line_polyline(divider, 2));
}

void drawBoxes(Scene& sc, Lines& out) {
  outline(sc, out, kTimeBox);
  outline(sc, out, kStatusBox);
  text(sc, out, kTextLabel, kTimeLabelAt, "TAPE TIME");
  text(sc, out, kTextLabel, kStatusLabelAt, "TRANSPORT");
}

void drawMeterFrames(Scene& sc, Lines& out) {
  for (int m = 0; m < kMeterCount; ++m) {
    const Box b = kBarArea[m];
    outline(sc, out, Box{b.h0 - 1, b.v0 - 1, b.h1 + 1, b.v1 + 1});
    text(sc, out, kTextMeter, kBarLabelAt[m], kBarLabel[m]);
  }
  // The ruler: a base line with a tick up at every scale mark.
  Pt path[3 * (sizeof kScale / sizeof kScale[0])];
  int p = 0;
  for (const ScaleMark& mark : kScale) {
    const int h = dbToH(mark.db);
    path[p++] = Pt{h, kRulerBaseV};
    path[p++] = Pt{h, kRulerTickV};
    path[p++] = Pt{h, kRulerBaseV};
  }
  trace(sc, out, path, p);
  selectText(sc, out, kTextScale);
  for (const ScaleMark& mark : kScale) {
    emit(sc, out, line_text(Pt{dbToH(mark.db), kRulerLabelV}, mark.text));
  }
}

// A recording's envelope, loud enough in places to run into the clip window.
int envelope(int k) {
  const double x = k / static_cast<double>(kWavePoints - 1);
  const double phrase = 0.55 + 0.45 * std::sin(x * 9.0) * std::sin(x * 2.3 + 0.4);
  const double beat = 0.6 + 0.4 * std::fabs(std::sin(x * 41.0));
  return static_cast<int>(40.0 * phrase * beat);
}

void drawWaveform(Scene& sc, Lines& out) {
  outline(sc, out, kWaveFrame);
  emit(sc, out, line_set_window(kWaveClip));
  Pt pts[kWavePoints];
  for (int k = 0; k < kWavePoints; ++k) {
    const int a = envelope(k);
    pts[k] = Pt{kWaveH0 + k * kWaveStep, kWaveCentreV + (k % 2 == 0 ? a : -a)};
    pts[k].v = std::clamp(pts[k].v, 0, CGI_LCD_HEIGHT);
  }
  trace(sc, out, pts, kWavePoints);
  // Back to the whole LCD for everything after the trace.
  emit(sc, out, line_set_window(kWholeLcd));
}

// ==== Dynamic parts ========================================================

void drawCounter(Scene& sc, Lines& out) {
  char s[16];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", sc.position / 3600 % 100, sc.position / 60 % 60,
                sc.position % 60);
  paper(sc, out, kCounterArea);
  text(sc, out, kTextCounter, kCounterAt, s);
  reinvert(sc, out, kCounterArea);
}

void drawTc(Scene& sc, Lines& out) {
  // Time code runs an hour ahead of the tape counter; frames stay 00 at
  // one update a second.
  const int tc = sc.position + 3600;
  char s[24];
  std::snprintf(s, sizeof s, "TC %02d:%02d:%02d:00", tc / 3600 % 24, tc / 60 % 60, tc % 60);
  paper(sc, out, kTcArea);
  emit(sc, out, line_tc_text(s));
  reinvert(sc, out, kTcArea);
}

std::string transportState(const Scene& sc) {
  // Every transport lamp is lit then, STOP among them; the tape plays all
  // the same, so the meters and the counter keep the line busy.
  if (sc.flash_all) return "PLAY";
  if (lit(sc, kLampStop)) return "STOP";
  if (lit(sc, kLampPlay)) return lit(sc, kLampRec) ? "RECORD" : "PLAY";
  if (lit(sc, kLampFf)) return "FAST FWD";
  if (lit(sc, kLampRew)) return "REWIND";
  return "STOP";
}

// A solid shape as vertical strokes, one a unit, joined alternately at the
// bottom and the top: columns[i] spans lo[i]..hi[i] at h0 + i.
void solid(Scene& sc, Lines& out, int h0, const int* lo, const int* hi, int n) {
  constexpr int kMaxColumns = 24;
  Pt pts[2 * kMaxColumns];
  int p = 0;
  // Strokes a unit apart would leave hairline gaps where the scale rounds
  // down; the wider pen closes them.
  selectLine(sc, out, kLineFrame);
  for (int i = 0; i < n && i < kMaxColumns; ++i) {
    const bool up = i % 2 == 0;
    pts[p++] = Pt{h0 + i, up ? lo[i] : hi[i]};
    pts[p++] = Pt{h0 + i, up ? hi[i] : lo[i]};
  }
  trace(sc, out, pts, p);
  selectLine(sc, out, kLineThin);
}

// A triangle pointing right (or left) with its flat side at h0.
void triangle(Scene& sc, Lines& out, int h0, int width, bool right) {
  int lo[kIconSize * 2 + 1], hi[kIconSize * 2 + 1];
  for (int i = 0; i < width; ++i) {
    const int k = right ? i : width - 1 - i;
    const int half = kIconSize - kIconSize * k / width;
    lo[i] = kIconCentre.v - half;
    hi[i] = kIconCentre.v + half;
  }
  solid(sc, out, right ? h0 : h0 - width + 1, lo, hi, width);
}

void drawIcon(Scene& sc, Lines& out, const std::string& state) {
  const int c = kIconCentre.h;
  if (state == "PLAY") {
    triangle(sc, out, c - kIconSize, 2 * kIconSize, true);
  } else if (state == "FAST FWD") {
    triangle(sc, out, c - kIconSize, kIconSize, true);
    triangle(sc, out, c, kIconSize, true);
  } else if (state == "REWIND") {
    triangle(sc, out, c, kIconSize, false);
    triangle(sc, out, c + kIconSize, kIconSize, false);
  } else if (state == "RECORD") {
    int lo[2 * kIconSize + 1], hi[2 * kIconSize + 1];
    for (int i = 0; i <= 2 * kIconSize; ++i) {
      const int d = i - kIconSize;
      const int half = static_cast<int>(
          std::sqrt(static_cast<double>(kIconSize * kIconSize - d * d)));
      lo[i] = kIconCentre.v - half;
      hi[i] = kIconCentre.v + half;
    }
    solid(sc, out, c - kIconSize, lo, hi, 2 * kIconSize + 1);
  } else {   // STOP: a square
    selectFill(sc, out, kFillInk);
    const int half = kIconSize - 1;
    emit(sc, out, line_fill(Box{c - half, kIconCentre.v - half, c + half, kIconCentre.v + half}));
  }
}

void drawStatus(Scene& sc, Lines& out) {
  sc.status = transportState(sc);
  paper(sc, out, kStatusArea);
  drawIcon(sc, out, sc.status);
  text(sc, out, kTextStatus, kStatusAt, sc.status.c_str());
  reinvert(sc, out, kStatusArea);
}

void drawEvent(Scene& sc, Lines& out) {
  paper(sc, out, kEventArea);
  const std::string s = sc.last_event.empty() ? "waiting for the operator" : sc.last_event;
  text(sc, out, kTextEvent, kEventAt, s.c_str());
  reinvert(sc, out, kEventArea);
}

Box peakBox(int m, int peak) {
  const Box b = kBarArea[m];
  return Box{b.h0 + peak - kPeakWidth, b.v0, b.h0 + peak, b.v1};
}

bool peakShown(int peak) { return peak >= kPeakWidth; }

// Moves bar m from its drawn length to level, with a peak marker (an
// inverted strip) that holds and falls. Bar, marker and touch cells are all
// inversions of one another, so inverting just the difference keeps them
// right whatever overlaps.
void moveMeter(Scene& sc, Lines& out, int m, int level) {
  constexpr int kHoldTicks = 6;
  constexpr int kFallPerStep = 10;
  const Box bar = kBarArea[m];
  const int old = sc.meter[m];
  int peak = sc.peak[m];
  if (level >= peak) {
    peak = level;
    sc.peak_hold[m] = kHoldTicks;
  } else if (sc.peak_hold[m] > 0) {
    --sc.peak_hold[m];
  } else {
    peak = std::max(level, peak - kFallPerStep);
  }
  if (level != old) {
    emit(sc, out,
         line_invert(
             Box{bar.h0 + std::min(old, level), bar.v0, bar.h0 + std::max(old, level), bar.v1}));
  }
  if (peak != sc.peak[m]) {
    if (peakShown(sc.peak[m])) emit(sc, out, line_invert(peakBox(m, sc.peak[m])));
    if (peakShown(peak)) emit(sc, out, line_invert(peakBox(m, peak)));
  }
  sc.meter[m] = level;
  sc.peak[m] = peak;
}

// Programme levels while the tape plays, chatter while it winds, silence
// while it stands.
int meterLevel(Scene& sc, int m) {
  const std::string& st = sc.status;
  if (st == "PLAY" || st == "RECORD") {
    const double t = sc.tick / static_cast<double>(kTicksPerSecond);
    const double music = 0.62 + 0.22 * std::sin(t * 0.9 + m) + 0.12 * std::sin(t * 3.1 + 2 * m);
    const double jitter = (nextNoise(sc) % 100) / 100.0 * 0.14;
    return std::clamp(static_cast<int>((music + jitter - 0.07) * kBarLength), 0, kBarLength);
  }
  if (st == "FAST FWD" || st == "REWIND") return static_cast<int>(nextNoise(sc) % (kBarLength / 4));
  return 0;
}

Box playheadBox(int h) { return Box{h, kWaveClip.v0, h + kPlayheadWidth, kWaveClip.v1}; }

void drawPlayhead(Scene& sc, Lines& out) {
  const int h = kWaveClip.h0 + sc.position % kPlayheadSpan;
  if (h == sc.playhead) return;
  if (sc.playhead >= 0) emit(sc, out, line_invert(playheadBox(sc.playhead)));
  emit(sc, out, line_invert(playheadBox(h)));
  sc.playhead = h;
}

// ==== Lamps ================================================================

void setLamp(Scene& sc, Lines& out, int lamp, int mode) {
  sc.lamp_mode[lamp - kFirstLamp] = static_cast<std::uint8_t>(mode);
  emit(sc, out, line_lamp(lamp, mode));
}

// One step of the chaser round the right-hand strip, past the lamps the
// operator has taken over.
void chaseStep(Scene& sc, Lines& out) {
  for (int tries = 0; tries < kChaserLength; ++tries) {
    const int old = kChaser[sc.chase];
    sc.chase = (sc.chase + 1) % kChaserLength;
    const int next = kChaser[sc.chase];
    if (!sc.operator_lamp[old - kFirstLamp]) setLamp(sc, out, old, 0);
    if (!sc.operator_lamp[next - kFirstLamp]) {
      setLamp(sc, out, next, 1);
      return;
    }
  }
}

void secondStep(Scene& sc, Lines& out) {
  const std::string& st = sc.status;
  constexpr int kWindSpeed = 10;
  const int before = sc.position;
  if (st == "PLAY" || st == "RECORD") sc.position += 1;
  if (st == "FAST FWD") sc.position += kWindSpeed;
  if (st == "REWIND") sc.position = std::max(0, sc.position - kWindSpeed);
  if (sc.position != before) {
    drawCounter(sc, out);
    drawTc(sc, out);
    drawPlayhead(sc, out);
  }
  chaseStep(sc, out);
  const int second = sc.tick / kTicksPerSecond;
  if (second % kPreviewPeriod == 0 && !sc.operator_lamp[kLampPreview - kFirstLamp]) {
    setLamp(sc, out, kLampPreview, second / kPreviewPeriod % 2 == 1 ? 2 : 0);
  }
}

}   // namespace

// ==== Entry points =========================================================

Box touch_cell(int switch_num) {
  const int cell_w = CGI_LCD_WIDTH / kGridCols;
  const int cell_h = CGI_LCD_HEIGHT / kGridRows;
  const int row = (switch_num - 1) / kGridCols;
  const int col = (switch_num - 1) % kGridCols;
  return Box{col * cell_w, CGI_LCD_HEIGHT - (row + 1) * cell_h, (col + 1) * cell_w,
             CGI_LCD_HEIGHT - row * cell_h};
}

void scene_init(Scene& sc) {
  sc = Scene{};
  for (const LampStart& l : kLampStart)
    sc.lamp_mode[l.lamp - kFirstLamp] = static_cast<std::uint8_t>(l.mode);
  sc.lamp_mode[kChaser[0] - kFirstLamp] = 1;
  sc.playhead = -1;
  sc.status = transportState(sc);
  sc.noise = 12345u;
}

void scene_flash_all(Scene& sc) {
  for (int i = 0; i < kLampCount; ++i) {
    sc.lamp_mode[i] = 2;
    sc.operator_lamp[i] = true;
  }
  sc.flash_all = true;
  sc.status = transportState(sc);
}

void scene_picture(Scene& sc, Lines& out, bool with_lamps) {
  sc.ring_bytes = 0;
  sc.whole_picture = true;
  emit(sc, out, line_clear());
  sc.text_index = 0;   // the clear selects text bundle 0
  emit(sc, out, line_line_rep(kLineFrame, 0, 2, 1));
  emit(sc, out, line_fill_rep(kFillPaper, 1, 1, 0));
  for (const TextBundle& t : kTextBundles) {
    emit(sc, out, line_text_rep(t.bundle, t.font, t.align_hor, t.align_vert));
  }
  // Whatever bundles the last picture left selected, choose them afresh.
  sc.line_index = sc.fill_index = -1;
  selectLine(sc, out, kLineThin);
  selectFill(sc, out, kFillInk);

  drawFrameAndTitle(sc, out);
  drawBoxes(sc, out);
  drawMeterFrames(sc, out);
  drawWaveform(sc, out);
  emit(sc, out, line_tc_pos(kTcAt));
  text(sc, out, kTextScale, kFooterAt, "touch the LCD to invert a cell - a key lights its lamp");

  drawCounter(sc, out);
  drawStatus(sc, out);
  drawTc(sc, out);
  drawEvent(sc, out);
  for (int m = 0; m < kMeterCount; ++m) {
    const Box bar = kBarArea[m];
    if (sc.meter[m] > 0) {
      const Box filled{bar.h0, bar.v0, bar.h0 + sc.meter[m], bar.v1};
      selectFill(sc, out, kFillInk);
      emit(sc, out, line_fill(filled));
      reinvert(sc, out, filled);
    }
    if (peakShown(sc.peak[m])) emit(sc, out, line_invert(peakBox(m, sc.peak[m])));
  }
  if (sc.playhead >= 0) {
    emit(sc, out, line_invert(playheadBox(sc.playhead)));
  } else {
    drawPlayhead(sc, out);
  }
  sc.whole_picture = false;
  for (int s = 1; s <= kGridCells; ++s) {
    if (sc.inverted[s - 1]) emit(sc, out, line_invert(touch_cell(s)));
  }
  if (with_lamps) {
    for (int i = 0; i < kLampCount; ++i) emit(sc, out, line_lamp(kFirstLamp + i, sc.lamp_mode[i]));
  }
}

void scene_tick(Scene& sc, Lines& out) {
  ++sc.tick;
  if (sc.tick % 2 == 0) {
    for (int m = 0; m < kMeterCount; ++m) moveMeter(sc, out, m, meterLevel(sc, m));
  }
  if (sc.tick % kTicksPerSecond == 0) secondStep(sc, out);
  if (sc.ring_bytes > kRefreshBytes) scene_picture(sc, out, false);
}

void scene_event(Scene& sc, const Event& ev, Lines& out) {
  if (ev.kind == EventKind::None || ev.kind == EventKind::SwitchReleased) return;
  sc.last_event = describe_event(ev);
  if (ev.kind == EventKind::SwitchPressed) {
    const int lamp = ev.value - 1;
    if (ev.value >= 1 && ev.value <= kGridCells) {
      sc.inverted[ev.value - 1] = !sc.inverted[ev.value - 1];
      emit(sc, out, line_invert(touch_cell(ev.value)));
    } else if (lamp >= kFirstLamp && lamp < kFirstLamp + kLampCount) {
      sc.operator_lamp[lamp - kFirstLamp] = true;
      setLamp(sc, out, lamp, lit(sc, lamp) ? 0 : 1);
      if (transportState(sc) != sc.status) drawStatus(sc, out);
    }
  }
  drawEvent(sc, out);
}

}   // namespace demo
