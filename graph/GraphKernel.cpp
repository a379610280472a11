/*
 * Draws graphs on the current port: axes with ticks and labels, titles, curves, bars and symbols.
 * World values pass through the linear mapping of set_mapping into a 0…1 square (NDC) and from
 * there to pixels, whose rows count downwards. The resolution, viewport, world range, mapping and
 * text escapes are globals shared by the functions, so SetDisplayLimits, the viewport and the
 * world range must be set before set_mapping and the drawing calls. graph2d does the world range,
 * the mapping and the axes in one call. Without a current port nothing is drawn.
 */
#include "graph/GraphKernel.h"

#include "app/ui/ApplicationColors.h"
#include "app/ui/ApplicationFunctions.h"
#include "numeric/Rounding.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plot {

std::int16_t gXRes = 0, gYRes = 0;
// The four-element ranges are ordered left, right, bottom, top; the viewport is in NDC and the
// world in data units.
std::array<float, 4> view{};
std::array<float, 4> world{};
std::array<float, 4> window{};
// The mapping is x * a + b across and y * c + d upwards. It goes stale when view or world changes,
// until set_mapping runs again.
float a_wrld_ndc = 0, b_wrld_ndc = 0, c_wrld_ndc = 0, d_wrld_ndc = 0;
float TEXT_SIZE = 1.0f;
std::int16_t INSTRUCT = 0;
char INSTRUCTION_SYMBOL = 0;
std::int16_t SHIFT_SYMBOL = 0;
char MARKER_SYMBOL = 0;
// Zero means not recorded yet; RecordStdPen fills both in.
std::int16_t StdPenWidth = 0, StdPenHeight = 0;

namespace {

// The dash pattern of grid lines (dash and dot are the same).
constexpr platform::TPattern kKernelDash{{0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F}};

platform::TPort* KernelPort() { return platform::CurrentPort(); }

// Looks in the application's table first, then in the default table, then gives black. An index
// past the end of a short application table can therefore still find its default colour.
platform::RGBColor KernelTableColor(short i) {
  const platform::ColorTable* table = GetAppColorTable();
  if (table != nullptr && i >= 0 && static_cast<std::size_t>(i) < table->size())
    return (*table)[static_cast<std::size_t>(i)];
  static const platform::ColorTable fallback = MakeApplicationColorTable();
  if (i >= 0 && static_cast<std::size_t>(i) < fallback.size()) return fallback[static_cast<std::size_t>(i)];
  return platform::kBlack;
}

void RecordStdPen() {
  platform::TPort* port = KernelPort();
  // The first non-zero pen width met is kept as the standard, so a pen thickened later does not
  // replace it.
  if (StdPenWidth != 0 || port == nullptr) return;
  const platform::Point size = port->GetPenSize();
  StdPenWidth = static_cast<std::int16_t>(size.h);
  StdPenHeight = static_cast<std::int16_t>(size.v);
}

// A strongly zoomed curve can map to huge pixel numbers. The bound of a million keeps them within
// 32 bits and leaves room for the small offsets that callers add, such as half a label's width.
std::int32_t ClampToPixel(long v) {
  return static_cast<std::int32_t>(std::clamp<long>(v, -1000000L, 1000000L));
}

// The number of bytes of the UTF-8 character that starts with byte c.
std::size_t KernelCharLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  // A stray continuation byte counts as one character, so the loop in write_legend still moves on.
  return 1;
}

std::string_view UpToDollar(std::string_view text) {
  const std::size_t dollar = text.find('$');
  return dollar == std::string_view::npos ? text : text.substr(0, dollar);
}

// Titles go through a 280-byte work buffer.
std::string_view TitleText(std::string_view text) {
  text = UpToDollar(text);
  if (text.size() > 279) text = text.substr(0, 279);
  return text;
}

}  // namespace

// Picks the power of ten at or below the range, then a finer step if that decade is wide enough in
// pixels. A range 0 to 7 over 0.8 of 500 pixels has decade 1, about 57 pixels wide, so the step is
// 0.2 and the ticks stand about 11 pixels apart.
TTickPlan TickPlan(float a, float b, float along, float pixels) {
  TTickPlan plan;
  const double d = static_cast<double>(b) - static_cast<double>(a);
  // Written as a negation so that NaN is caught along with empty and reversed ranges; the plan is
  // returned before valid is set.
  if (!(d > 0) || !std::isfinite(d)) return plan;
  const double lg = std::log10(d);
  // The cast cuts towards zero, so negative logarithms are lowered by one first: a range of 0.5
  // has logarithm −0.30, which gives −1 and the decade 0.1.
  const long p = lg >= 0 ? static_cast<long>(lg) : static_cast<long>(lg - 1);
  plan.decade = std::pow(10.0, static_cast<double>(p));
  plan.length = static_cast<float>(plan.decade * along / d);
  const long m = numeric::near(pixels * plan.length);
  plan.step = plan.decade;
  if (m > 100)
    plan.step = plan.decade / 10;
  else if (m > 50)
    plan.step = plan.decade / 5;
  else if (m > 25)
    plan.step = plan.decade / 2;
  // The length still belongs to a whole decade and must shrink with the step, because KernelTicks
  // adds it once per tick.
  if (plan.step != plan.decade) plan.length = static_cast<float>(along * plan.step / d);
  // Truncation goes towards zero, so it can land below a positive start but not below a negative
  // one. With step 0.5, a = 2.3 gives 2.0 and is moved on to 2.5, while a = −2.3 gives −2.0 at
  // once.
  plan.first = std::trunc(a / plan.step) * plan.step;
  if (a > plan.first) plan.first += plan.step;
  plan.valid = true;
  return plan;
}

namespace {

// Calls draw(value, ndcPosition, major) for every tick of the plan, the position summed step
// by step from the first tick's `firstNdc`; at most kMaxTicks, and never past a step that no
// longer advances the value.
template <typename Draw>
void KernelTicks(const TTickPlan& plan, float a, float b, float firstNdc, Draw draw) {
  if (!plan.valid) return;
  // A ten-thousandth of the range is added so that rounding in the summed steps does not lose a
  // tick at the very end.
  const double limit = static_cast<double>(b) + (static_cast<double>(b) - a) / 10000;
  double u = plan.first;
  float position = firstNdc;
  for (int k = 0; k < kMaxTicks && u <= limit; ++k) {
    // Measures how far the tick is from a whole multiple of the decade. Both ends count, since
    // summed steps may give 2.9999 or 3.0001 for 3.
    const double ratio = std::fabs(u / plan.decade - std::trunc(u / plan.decade));
    const bool major = ratio < 0.05 || ratio > 0.95;
    // Summing from −1 in steps of 0.2 may reach a tiny remainder instead of zero; it is passed on
    // as an exact 0, which LabelText prints as "0".
    const double value = major && 0.1 * plan.decade > std::fabs(u) ? 0.0 : u;
    draw(static_cast<float>(value), position, major);
    // For a narrow range far from zero the step can be too small to change a double, and the same
    // tick would be drawn until kMaxTicks.
    if (u + plan.step == u) break;
    u += plan.step;
    position += plan.length;
  }
}

// Draws the exponent text with '#' escapes, giving the caller's escape setting back.
void KernelExponentText(float x, float y, long exponent) {
  // instrct changes both globals, so they are saved here for titles that use another escape
  // symbol.
  const std::int16_t instruct = INSTRUCT;
  const char symbol = INSTRUCTION_SYMBOL;
  instrct('#');
  write_legend(x, y, 1.0f, 0, ExponentText(exponent));
  INSTRUCT = instruct;
  INSTRUCTION_SYMBOL = symbol;
}

}  // namespace

// ---- Conversions -----------------------------------------------------------------------------------
float x_wrld_ndc(float x) { return x * a_wrld_ndc + b_wrld_ndc; }
float y_wrld_ndc(float y) { return y * c_wrld_ndc + d_wrld_ndc; }
long x_ndc_pdc(float x) { return numeric::near(static_cast<float>(gXRes - 1) * x); }
// Rows count downwards, so y is turned over: with gYRes 401, y = 0 gives 401 and y = 1 gives 1.
long y_ndc_pdc(float y) { return gYRes - numeric::near(static_cast<float>(gYRes - 1) * y); }
long x_abs_pdc(float x) { return x_ndc_pdc(x_wrld_ndc(x)); }
long y_abs_pdc(float y) { return y_ndc_pdc(y_wrld_ndc(y)); }
float x_pdc_ndc(long h) { return gXRes > 1 ? static_cast<float>(h) / static_cast<float>(gXRes - 1) : 0.0f; }
// Scales a pixel count to a height without turning the axis over: with gYRes 401, v = 100 gives
// 0.25.
float y_pdc_ndc(long v) { return gYRes > 1 ? static_cast<float>(v) / static_cast<float>(gYRes - 1) : 0.0f; }

// ---- Set-up ----------------------------------------------------------------------------------------
void SetDisplayLimits(short xres, short yres) {
  gXRes = xres;
  gYRes = yres;
}
void physor(float x, float y) {
  view[0] = x;
  view[2] = y;
}
void area2d(float w, float h) {
  // The size is added to the corner that physor set, so physor has to come first.
  view[1] = view[0] + w;
  view[3] = view[2] + h;
}
void set_viewport(float x0, float x1, float y0, float y1) { view = {x0, x1, y0, y1}; }
void set_world(float xmin, float xmax, float ymin, float ymax) { world = {xmin, xmax, ymin, ymax}; }
void set_window(float xmin, float xmax, float ymin, float ymax) { window = {xmin, xmax, ymin, ymax}; }

// World 0…10 on viewport 0.1…0.9 gives a = 0.08 and b = 0.1, so x = 5 lands at 0.5. An empty,
// reversed or infinite range gets factor 0, which puts all its finite points on the viewport's
// left or bottom edge instead of dividing by zero.
void set_mapping() {
  const float dx = world[1] - world[0];
  const float dy = world[3] - world[2];
  a_wrld_ndc = dx > 0 && std::isfinite(dx) ? (view[1] - view[0]) / dx : 0.0f;
  b_wrld_ndc = view[0] - world[0] * a_wrld_ndc;
  c_wrld_ndc = dy > 0 && std::isfinite(dy) ? (view[3] - view[2]) / dy : 0.0f;
  d_wrld_ndc = view[2] - world[2] * c_wrld_ndc;
  // An infinite world limit times the factor 0 is NaN; the offset then falls back to the
  // viewport's edge.
  if (!std::isfinite(b_wrld_ndc)) b_wrld_ndc = view[0];
  if (!std::isfinite(d_wrld_ndc)) d_wrld_ndc = view[2];
}

void graph2d(float xmin, float xmax, float ymin, float ymax, bool gridX, bool gridY) {
  set_world(xmin, xmax, ymin, ymax);
  set_window(xmin, xmax, ymin, ymax);
  // The mapping must be renewed between setting the world and drawing the axes, because line and
  // the ticks read it.
  set_mapping();
  axes(gridX, gridY);
}

void axes(bool gridX, bool gridY) {
  line(world[0], world[2], world[1], world[2]);
  line(world[0], world[2], world[0], world[3]);
  ticks_x(world[0], world[1], gridX);
  ticks_y(world[2], world[3], gridY);
}

void ticks_x(float a, float b, bool grid) {
  platform::TPort* port = KernelPort();
  // The resolution less one is a divisor below, so at least two pixels are needed each way.
  if (port == nullptr || gXRes < 2 || gYRes < 2) return;
  const float x0 = view[0], x1 = view[1], y0 = view[2], y1 = view[3];
  const TTickPlan plan = TickPlan(a, b, x1 - x0, static_cast<float>(gXRes - 1));
  if (!plan.valid) return;
  // Minor ticks get labels when they stand more than 50 pixels apart, which leaves room for the
  // width of a number; ticks_y asks for 30, since there the labels are stacked.
  const bool labelMinor = plan.length > 50.0f / static_cast<float>(gXRes - 1);
  // The mapping places the first tick; KernelTicks finds the others by adding plan.length.
  KernelTicks(plan, a, b, static_cast<float>(plan.first) * a_wrld_ndc + b_wrld_ndc,
              [&](float u, float xn, bool major) {
                // Ticks on the viewport's edges get no grid line, which would cover the axis or
                // the frame.
                if (grid && xn > x0 && xn < x1) {
                  major ? gray() : lightgray();
                  dash();
                  const float e = 2.0f / static_cast<float>(gYRes - 1);
                  line_ndc(xn, y0 + e, xn, y1 - e);
                  // The dash pattern and the grey must be undone here, or the tick mark below
                  // would be drawn with them.
                  port->PenNormal();
                  black();
                }
                line_ndc(xn, y0, xn, y0 + (major ? 0.015f : 0.01f));
                if (major || labelMinor) label(xn, y0, u, 1);
              });
  // Scaled labels show only mantissas: the factor goes beside the axis's right end.
  const long e = LabelExponent(std::max(std::fabs(world[0]), std::fabs(world[1])));
  // The 15 pixels match the offset that label uses under the x axis, so the factor stands in line
  // with the numbers.
  if (LabelsScaled(e)) KernelExponentText(x1 + 0.01f, y0 - 15.0f / static_cast<float>(gYRes - 1), e);
}

void ticks_y(float a, float b, bool grid) {
  platform::TPort* port = KernelPort();
  if (port == nullptr || gXRes < 2 || gYRes < 2) return;
  const float x0 = view[0], x1 = view[1], y0 = view[2], y1 = view[3];
  const TTickPlan plan = TickPlan(a, b, y1 - y0, static_cast<float>(gYRes - 1));
  if (!plan.valid) return;
  const bool labelMinor = plan.length > 30.0f / static_cast<float>(gYRes - 1);
  KernelTicks(plan, a, b, static_cast<float>(plan.first) * c_wrld_ndc + d_wrld_ndc,
              [&](float u, float yn, bool major) {
                if (grid && yn > y0 && yn < y1) {
                  major ? gray() : lightgray();
                  dash();
                  const float e = 2.0f / static_cast<float>(gXRes - 1);
                  line_ndc(x0 + e, yn, x1 - e, yn);
                  port->PenNormal();
                  black();
                }
                line_ndc(x0, yn, x0 + (major ? 0.0105f : 0.007f), yn);
                if (major || labelMinor) label(x0, yn, u, 2);
              });
  const long e = LabelExponent(std::max(std::fabs(world[2]), std::fabs(world[3])));
  // The factor is placed two hundredths beyond the top value: with b = 100 it stands at the height
  // of 102.
  if (LabelsScaled(e)) KernelExponentText(x0, y_wrld_ndc(b * 1.02f), e);
}

void instrct(char c) {
  INSTRUCT = 1;
  INSTRUCTION_SYMBOL = c;
}
void eushft(char c) { SHIFT_SYMBOL = static_cast<std::int16_t>(static_cast<unsigned char>(c)); }
void marker(char c) { MARKER_SYMBOL = c; }

// ---- Pen and colour ----------------------------------------------------------------------------------
void solid() {
  if (platform::TPort* port = KernelPort()) port->PenNormal();
}
void dash() {
  if (platform::TPort* port = KernelPort()) port->PenPattern(kKernelDash);
}
void dot() { dash(); }
void dot_dash() {}
void on_data() {}
void off_data() {}
void nrmcrv() {
  RecordStdPen();
  if (platform::TPort* port = KernelPort()) port->PenSize(StdPenWidth, StdPenHeight);
}
void thkcrv() {
  // Recorded before the doubling, so that nrmcrv can go back to the normal width. The current size
  // is doubled, so a second call without nrmcrv gives four times the width.
  RecordStdPen();
  if (platform::TPort* port = KernelPort()) {
    const platform::Point size = port->GetPenSize();
    port->PenSize(2 * size.h, 2 * size.v);
  }
}
void DoubleLine() { thkcrv(); }
void black() { color(kBlackEntry); }
void gray() { color(kGrayEntry); }
void lightgray() { color(kLightGrayEntry); }
void color(short i) {
  if (platform::TPort* port = KernelPort()) port->ForeColor(KernelTableColor(i));
}

// ---- Moves and lines -----------------------------------------------------------------------------
void move_pdc(long h, long v) {
  if (platform::TPort* port = KernelPort()) port->MoveTo(ClampToPixel(h), ClampToPixel(v));
}
void line_pdc(long fromH, long fromV, long toH, long toV) {
  if (platform::TPort* port = KernelPort()) {
    port->MoveTo(ClampToPixel(fromH), ClampToPixel(fromV));
    port->LineTo(ClampToPixel(toH), ClampToPixel(toV));
  }
}
void write_pixel(long h, long v) { line_pdc(h, v, h, v); }
void move_ndc(float x, float y) { move_pdc(x_ndc_pdc(x), y_ndc_pdc(y)); }
void line_ndc(float x1, float y1, float x2, float y2) {
  line_pdc(x_ndc_pdc(x1), y_ndc_pdc(y1), x_ndc_pdc(x2), y_ndc_pdc(y2));
}
void move_abs(float x, float y) { move_ndc(x_wrld_ndc(x), y_wrld_ndc(y)); }

void line(float x1, float y1, float x2, float y2) {
  // Cut (Liang–Barsky) to the NDC square rather than pulling each end onto the edge: a zoomed
  // curve keeps the slopes of its segments.
  double ax = x_wrld_ndc(x1), ay = y_wrld_ndc(y1), bx = x_wrld_ndc(x2), by = y_wrld_ndc(y2);
  // NaN fails each comparison in the cutting below and would reach the conversion to pixels.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  // The edges are left, right, bottom and top; a point at fraction t of the segment is inside an
  // edge while t * p <= q. From (−0.5, 0.5) to (0.5, 0.5) the left edge has p = −1 and q = −0.5,
  // so t0 becomes 0.5 and the line starts at x = 0.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax, 1 - ax, ay, 1 - ay};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge: it lies wholly outside it, or the edge does not cut
    // it.
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means that the segment enters across this edge, so it moves the start; a
    // positive one moves the end.
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return;
  }
  const double cx1 = ax + t0 * dx, cy1 = ay + t0 * dy, cx2 = ax + t1 * dx, cy2 = ay + t1 * dy;
  line_ndc(static_cast<float>(cx1), static_cast<float>(cy1), static_cast<float>(cx2), static_cast<float>(cy2));
}

void drawframe() {
  platform::TPort* port = KernelPort();
  if (port == nullptr) return;
  RecordStdPen();
  // Doubles the recorded standard and not the current pen, so the frame is equally thick after
  // thkcrv. The pen is left at the standard size afterwards.
  port->PenSize(2 * StdPenWidth, 2 * StdPenHeight);
  const float x0 = view[0], x1 = view[1], y0 = view[2], y1 = view[3];
  line_ndc(x0, y0, x1, y0);
  line_ndc(x1, y0, x1, y1);
  line_ndc(x1, y1, x0, y1);
  line_ndc(x0, y1, x0, y0);
  port->PenSize(StdPenWidth, StdPenHeight);
}

// ---- Texts -------------------------------------------------------------------------------------------
void write_legend(float x, float y, float size, float angle, std::string_view text) {
  (void)angle;  // every text is horizontal
  platform::TPort* port = KernelPort();
  if (port == nullptr) return;
  move_ndc(x, y);
  TEXT_SIZE = size;
  port->TextFont(GetCurrentFontID());
  long shift = 0;  // the pixels raised (negative) or lowered since the last return to the baseline
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    // An escape is the symbol, a letter for the position (E up, L down, others the baseline) and a
    // size part. "#EH.7" raises the text at 0.7 of the size, and "#EXHX" returns to the baseline
    // and the full size. Both settings hold until the next escape.
    if (INSTRUCT != 0 && c == INSTRUCTION_SYMBOL) {
      ++i;
      // A lone symbol at the end of the text is dropped.
      if (i >= n) break;
      const char pos = text[i++];
      enum class Move { Raise, Lower, Baseline } move = Move::Baseline;
      if (pos == 'E' || pos == 'e')
        move = Move::Raise;
      else if (pos == 'L' || pos == 'l')
        move = Move::Lower;
      if (i < n && (text[i] == 'X' || text[i] == 'x')) {
        move = Move::Baseline;
        ++i;
      }
      if (i < n && (text[i] == 'H' || text[i] == 'h')) {
        ++i;
        if (i < n && (text[i] == 'X' || text[i] == 'x')) {
          TEXT_SIZE = size;
          ++i;
        } else if (i < n) {
          ++i;
          if (i < n && text[i] >= '0' && text[i] <= '9') {
            TEXT_SIZE = static_cast<float>(text[i] - '0') / 10.0f * size;
            ++i;
          }
        }
      } else if (i < n) {
        ++i;
      }
      // The shifts are summed so that the baseline can be found again: a raise and then a lowering
      // leave −5, and the return moves 5 pixels down.
      switch (move) {
        case Move::Raise: port->Move(0, -8); shift -= 8; break;
        case Move::Lower: port->Move(0, 3); shift += 3; break;
        case Move::Baseline: port->Move(0, static_cast<std::int32_t>(-shift)); shift = 0; break;
      }
      continue;
    }
    // Characters are drawn one by one, each at the current size. The length is cut to what
    // remains, in case the text ends inside a UTF-8 character.
    const std::size_t len = std::min(KernelCharLength(static_cast<unsigned char>(c)), n - i);
    port->TextSize(static_cast<int>(numeric::near(TEXT_SIZE * 11.0f)));
    port->DrawString(text.substr(i, len));
    i += len;
  }
}

void messag(float x, float y, float size, float angle, std::string_view text) {
  write_legend(x, y, size, angle, UpToDollar(text));
}

// Estimates the length of a title for centring, without its escapes. With '#' as the symbol and no
// shift symbol set, "A#EH.72#EXHX" counts 2.
int TitleCharacterCount(std::string_view text) {
  int k = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] != '$') {
    if (INSTRUCTION_SYMBOL != 0 && text[i] == INSTRUCTION_SYMBOL) {
      // Five is the length of a full escape such as "#EH.7"; a shorter one would take letters of
      // the title with it.
      i += 5;
      continue;
    }
    ++i;
    const char next = i < n ? text[i] : '\0';
    if (static_cast<std::int16_t>(next) != SHIFT_SYMBOL) ++k;
  }
  return k;
}

void headin(std::string_view text, float size) {
  if (gXRes <= 0) return;
  const std::string_view t = TitleText(text);
  const float k = static_cast<float>(TitleCharacterCount(t));
  // The title is centred by an estimate of 6 pixels per character, not by measuring it. Ten
  // characters of size 1 at gXRes 600 start 0.05 left of the middle.
  write_legend((view[0] + view[1]) / 2 - 0.5f * size * 6 * k / gXRes, view[3] + 0.05f, size, 0, t);
}

void xname(std::string_view text, float size) {
  if (gXRes <= 0 || gYRes < 2) return;
  const std::string_view t = TitleText(text);
  const float k = static_cast<float>(TitleCharacterCount(t));
  const float g = static_cast<float>(numeric::near(4 * size));
  // The title's tallest letters stand 3 pixels below the tick labels (10-point text on a baseline
  // 15 pixels under the axis), however large the title is; 26 pixels at the least.
  int below = 26;
  if (platform::TPort* port = KernelPort()) {
    // The font measurements follow the port's current settings, so the label descent is read
    // before the title's font and size are set.
    port->TextSize(10);
    const int labelDescent = port->GetFontInfo().descent;
    port->TextFont(GetCurrentFontID());
    port->TextSize(static_cast<int>(numeric::near(size * 11.0f)));
    // With a label descent of 3 and a title ascent of 20 this gives 15 + 3 + 3 + 20 = 41 pixels.
    below = std::max(below, 15 + labelDescent + 3 + port->GetFontInfo().ascent);
  }
  write_legend((view[0] + view[1]) / 2 - 0.5f * size * g * k / gXRes,
               view[2] - static_cast<float>(below) / static_cast<float>(gYRes - 1), size, 0, t);
}

void yname(std::string_view text, float size) {
  if (gYRes <= 0) return;
  const std::string_view t = TitleText(text);
  const float k = static_cast<float>(TitleCharacterCount(t));
  write_legend(view[0] - 0.04f * size, (view[2] + view[3]) / 2 - 0.5f * size * 6 * k / gYRes, size, 0, t);
}

void GraphText(float x, float y, std::string_view text, TextJustType just) {
  platform::TPort* port = KernelPort();
  if (port == nullptr) return;
  const auto h = ClampToPixel(x_abs_pdc(x));
  const auto v = ClampToPixel(y_abs_pdc(y));
  // The width is measured in the port's present font and size, so the caller must set both before
  // the call. The position is in world coordinates.
  const int width = port->StringWidth(text);
  switch (just) {
    case kJustLeft: port->MoveTo(h, v); break;
    case kJustCentre: port->MoveTo(h - width / 2, v); break;
    case kJustRight: port->MoveTo(h - width, v); break;
    default: break;
  }
  port->DrawString(text);
}

// Gives the power of ten of m, allowing for rounding near whole powers: 250 gives 2, 999.9 gives 3
// and 0.02 gives −2. Zero, negative and non-finite values give 0.
long LabelExponent(float m) {
  if (!(m > 0) || !std::isfinite(m)) return 0;
  const float lg = std::log10(m);
  const float whole = std::trunc(lg);
  const float f = std::fabs(lg - whole);
  if (lg >= 0) return static_cast<long>(whole) + (f > 0.999f ? 1 : 0);
  return f < 0.001f ? static_cast<long>(whole) : static_cast<long>(whole) - 1;
}

std::string LabelText(float value, long exponent) {
  if (value == 0) return "0";
  char text[64];
  // Exponents from −3 to 3 print the value itself, with enough decimals for its size: 0.025 with
  // exponent −2 gives "0.025". Beyond that the mantissa alone is printed, so 45000 with exponent 4
  // gives "4.50", and the ticks functions draw the factor beside the axis.
  if (exponent >= 1 && exponent <= 3)
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
  else if (exponent == 0)
    std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(value));
  else if (exponent >= -3 && exponent <= -1)
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(1 - exponent), static_cast<double>(value));
  else
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) / std::pow(10.0, static_cast<double>(exponent)));
  return text;
}

std::string ExponentText(long exponent) {
  char text[32];
  std::snprintf(text, sizeof text, exponent >= 0 ? "*10+%ld" : "*10%ld", exponent);
  return text;
}

void label(float x, float y, float value, long axis) {
  platform::TPort* port = KernelPort();
  if (port == nullptr) return;
  // The exponent comes from the larger end of the axis and not from the tick's own value, so the
  // non-zero labels of one axis share one format and one factor.
  const float m = axis == 1 ? std::max(std::fabs(world[0]), std::fabs(world[1]))
                            : std::max(std::fabs(world[2]), std::fabs(world[3]));
  const std::string text = LabelText(value, value == 0 ? 0 : LabelExponent(m));
  port->TextSize(10);
  const int half = port->StringWidth(text) / 2;
  const auto h = ClampToPixel(x_ndc_pdc(x));
  const auto v = ClampToPixel(y_ndc_pdc(y));
  // Labels of the x axis are centred 15 pixels below it. Those of the y axis end about 4 pixels
  // left of it, lowered by 6 so that the digits stand level with the tick.
  if (axis == 1)
    port->MoveTo(h - half, v + 15);
  else
    port->MoveTo(h - 2 * half - 4, v + 6);
  port->DrawString(text);
}

// ---- Curves and shapes -------------------------------------------------------------------------------
namespace {

// The top comes from world[3], because pixel rows count downwards.
platform::Rect WorldDeviceRect() {
  return platform::MakeRect(ClampToPixel(x_abs_pdc(world[0])), ClampToPixel(y_abs_pdc(world[3])),
                            ClampToPixel(x_abs_pdc(world[1])), ClampToPixel(y_abs_pdc(world[2])));
}

// One histogram bar from x0 to x1 between 0 and v, inside the world window.
void PaintBar(platform::TPort& port, float x0, float x1, float v) {
  // Bars grow from zero, cut to the visible range: in a world of 2 to 10 the value 5 is drawn from
  // 2 to 5.
  float lo, hi;
  if (v >= 0) {
    lo = std::max(0.0f, world[2]);
    hi = std::min(v, world[3]);
  } else {
    lo = std::max(world[2], v);
    hi = std::min(0.0f, world[3]);
  }
  x0 = std::clamp(x0, world[0], world[1]);
  x1 = std::clamp(x1, world[0], world[1]);
  const platform::Rect r = platform::MakeRect(ClampToPixel(x_abs_pdc(x0)), ClampToPixel(y_abs_pdc(hi)),
                                              ClampToPixel(x_abs_pdc(x1)), ClampToPixel(y_abs_pdc(lo)));
  // Skips bars that lie wholly outside. In a world of 2 to 10 the value 1 gives lo = 2 above hi =
  // 1, hence an upside-down rectangle.
  if (r.right > r.left && r.bottom > r.top) port.PaintRect(r);
}

void CurvePolyline(const float* x, const float* y, long n, long markEvery) {
  for (long i = 1; i < n; ++i) {
    // An interval of 0 turns markers off and must be tested before the remainder, which would
    // divide by zero. Point 0 gets no marker, as the loop starts at 1.
    if (markEvery != 0 && i % markEvery == 0)
      write_legend(x_wrld_ndc(x[i]), y_wrld_ndc(y[i]) - 0.005f, 1.0f, 0, std::string(1, MARKER_SYMBOL));
    line(x[i - 1], y[i - 1], x[i], y[i]);
  }
}

// Runs the drawing with the clip set to the world window and the colour set, then restores.
template <typename Body>
void ClippedToWorld(const platform::RGBColor& color, Body body) {
  platform::TPort* port = KernelPort();
  if (port == nullptr) return;
  // The clip is narrowed within the bounds of the old one and put back after the body, so the body
  // must not return past this function. The pen size is not restored here; a body that changes it
  // has to reset it.
  const platform::TRegion saved = port->GetClip();
  port->ClipRect(SectRect(WorldDeviceRect(), saved.Bounds()));
  port->ForeColor(color);
  body(*port);
  port->SetClip(saved);
  black();
}

}  // namespace

void curve(const float* x, const float* y, long n, long markEvery, GraphStyle style,
           const platform::RGBColor* color) {
  if (x == nullptr || y == nullptr || n <= 0) return;
  ClippedToWorld(color != nullptr ? *color : kDefaultGraphColor, [&](platform::TPort& port) {
    // Each bar reaches from its own x to the next with the height of its left point, so in this
    // overload the last point has no bar.
    if (style == kGraphBars || style == kGraphBarsAndLines)
      for (long i = 1; i < n; ++i) PaintBar(port, x[i - 1], x[i], y[i - 1]);
    if ((style == kGraphLines || style == kGraphBarsAndLines || style == kGraphLinesAndSymbols) && n > 1)
      CurvePolyline(x, y, n, markEvery);
    if (style == kGraphSymbols || style == kGraphLinesAndSymbols)
      for (long i = 0; i < n; ++i) {
        const auto h = ClampToPixel(x_abs_pdc(x[i])), v = ClampToPixel(y_abs_pdc(y[i]));
        port.FrameRect(platform::MakeRect(h - 2, v - 2, h + 2, v + 2));
      }
  });
}

void curve(const float* x, const float* y, long n, const GraphWindowProperties& props) {
  if (x == nullptr || y == nullptr || n <= 0) return;
  const GraphStyle style = props.mStyle;
  ClippedToWorld(props.mColor, [&](platform::TPort& port) {
    if (style == kGraphBars || style == kGraphBarsAndLines) {
      for (long i = 1; i < n; ++i) PaintBar(port, x[i - 1], x[i], y[i - 1]);
      // The last point has no right neighbour and borrows the width of the interval before it: x =
      // 0, 1, 3 draws the last bar from 3 to 5. A single point gets nearly the whole world width.
      float width = n > 1 ? x[n - 1] - x[n - 2] : (world[1] - world[0]) - 0.1f;
      if (n == 1 && width < 0) width = 0.1f;
      PaintBar(port, x[n - 1], x[n - 1] + width, y[n - 1]);
    }
    if ((style == kGraphLines || style == kGraphBarsAndLines || style == kGraphLinesAndSymbols) && n > 1)
      CurvePolyline(x, y, n, props.mMarkerInterval);
    if (style == kGraphSymbols || style == kGraphLinesAndSymbols) {
      // Half the symbol's side in pixels, so symbols keep their size when the graph is zoomed.
      const std::int32_t s = props.mSymbolSize;
      for (long i = 0; i < n; ++i) {
        const auto h = ClampToPixel(x_abs_pdc(x[i])), v = ClampToPixel(y_abs_pdc(y[i]));
        const platform::Rect r = platform::MakeRect(h - s, v - s, h + s, v + s);
        switch (props.mSymbolKind) {
          case kSymbolSquare: props.mSymbolFilled ? port.PaintRect(r) : port.FrameRect(r); break;
          case kSymbolCross:
            port.MoveTo(h - s, v);
            port.LineTo(h + s, v);
            port.MoveTo(h, v - s);
            port.LineTo(h, v + s);
            break;
          case kSymbolCircle: props.mSymbolFilled ? port.PaintOval(r) : port.FrameOval(r); break;
          default: break;
        }
      }
    }
  });
}

void circle(float x, float y, float r, const platform::RGBColor& color, float penWidth) {
  ClippedToWorld(color, [&](platform::TPort& port) {
    const auto pen = static_cast<std::int32_t>(penWidth);
    port.PenSize(pen, pen);
    const long cx = x_abs_pdc(x), cy = y_abs_pdc(y);
    // The radius is measured along y and used both ways, so the shape stays round when the axes
    // have different scales.
    const long radius = std::labs(y_abs_pdc(y + r) - cy);
    port.FrameOval(platform::MakeRect(ClampToPixel(cx - radius), ClampToPixel(cy - radius),
                                      ClampToPixel(cx + radius), ClampToPixel(cy + radius)));
    // ClippedToWorld leaves the pen alone, so its width is set back to one pixel here.
    port.PenSize(1, 1);
  });
}

// Unlike circle, this takes x, y and size in NDC, and it does not clip to the world window.
void filled_square(float x, float y, float size, const platform::RGBColor& color, float ignored) {
  (void)ignored;
  platform::TPort* port = KernelPort();
  if (port == nullptr) return;
  port->ForeColor(color);
  const long cx = x_ndc_pdc(x), cy = y_ndc_pdc(y);
  // Half the side is measured in rows and used across as well, which gives a true square on a port
  // that is not square.
  const long h = std::labs(y_ndc_pdc(y + size / 2) - cy);
  port->PaintRect(platform::MakeRect(ClampToPixel(cx - h), ClampToPixel(cy - h), ClampToPixel(cx + h),
                                     ClampToPixel(cy + h)));
  port->PenSize(1, 1);
  black();
}

// Uses the NDC geometry of filled_square, but draws an outline and cuts it at the world window.
void framed_square(float x, float y, float size, const platform::RGBColor& color, float penWidth) {
  ClippedToWorld(color, [&](platform::TPort& port) {
    const auto pen = static_cast<std::int32_t>(penWidth);
    port.PenSize(pen, pen);
    const long cx = x_ndc_pdc(x), cy = y_ndc_pdc(y);
    const long h = std::labs(y_ndc_pdc(y + size / 2) - cy);
    port.FrameRect(platform::MakeRect(ClampToPixel(cx - h), ClampToPixel(cy - h), ClampToPixel(cx + h),
                                      ClampToPixel(cy + h)));
    port.PenSize(1, 1);
  });
}

void DrawImageLine(const unsigned char* pixels, long count, long h, long v) {
  platform::TPort* port = KernelPort();
  if (port == nullptr || pixels == nullptr || count <= 0) return;
  // A row is limited to 2048 pixels; the rest is not drawn.
  count = std::min(count, 2048L);
  const platform::ColorTable* table = GetAppColorTable();
  static const platform::ColorTable fallback = MakeApplicationColorTable();
  // An empty application table is treated like a missing one, so that the pixel indices still find
  // colours.
  const platform::ColorTable& colors = table != nullptr && !table->empty() ? *table : fallback;
  const auto w = static_cast<std::int32_t>(count);
  // Source and destination have the same size, so pixels are copied one to one. The width is added
  // after clamping, which keeps the destination w pixels wide even at the bound.
  platform::CopyIndexedPixels(pixels, w, 1, w, colors, *port, platform::MakeRect(0, 0, w, 1),
                              platform::MakeRect(ClampToPixel(h), ClampToPixel(v), ClampToPixel(h) + w,
                                                 ClampToPixel(v) + 1));
}

}  // namespace plot
