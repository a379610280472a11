#pragma once
// The plotting kernel: line plots drawn into the current port (platform::CurrentPort()) through
// three coordinate systems:
//   world  — data units, y up;
//   NDC    — 0…1 across the device, y up: the plot area, ticks, titles and texts;
//   device — port pixels, x 0…gXRes − 1, y 1…gYRes (y down).
// world → NDC: x·a + b, y·c + d; NDC → device: near((gXRes − 1)·x), gYRes − near((gYRes − 1)·y).
// There is one plotting context in the program: every plot sets the device size and the plot
// area, then the world window (graph2d, or set_world + set_mapping), then draws. The kernel
// never chooses the port; a plot on no port draws nothing.
//
// Texts honour a small escape language once instrct() has named the instruction character:
//   <sym><pos>[X][H<X | c d>]   pos E raises by 8 pixels, L lowers by 3, anything else returns
//   to the baseline; X returns to the baseline; HX restores the nominal size, H c d sets d/10 of
//   it. Without a height part one more character ends the instruction.
// Tick labels of an axis whose magnitude M lies outside 1e-3…1e4 show mantissas of value/10^E;
// the axis then carries the exponent text "*10+E" (or "*10-E") so the scale is never lost.

#include "graph/GraphWindowProperties.h"
#include "platform/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plot {

// ---- State (one context for the whole run) ---------------------------------------------------
extern std::int16_t gXRes, gYRes;
extern std::array<float, 4> view;    // plot area in NDC: x0, x1, y0, y1
extern std::array<float, 4> world;   // xmin, xmax, ymin, ymax mapped onto the plot area
extern std::array<float, 4> window;  // the last window given to graph2d or set_window
extern float a_wrld_ndc, b_wrld_ndc, c_wrld_ndc, d_wrld_ndc;
extern float TEXT_SIZE;  // 1.0 is 11 points
extern std::int16_t INSTRUCT;
extern char INSTRUCTION_SYMBOL;
extern std::int16_t SHIFT_SYMBOL;
extern char MARKER_SYMBOL;
extern std::int16_t StdPenWidth, StdPenHeight;

// Colour-table entries the kernel names.
inline constexpr short kBlackEntry = 193;
inline constexpr short kGrayEntry = 40;
inline constexpr short kLightGrayEntry = 20;
// The most ticks one axis draws: a range far below the float resolution of its values must not
// keep the tick loop going.
inline constexpr int kMaxTicks = 1000;

// ---- Conversions ---------------------------------------------------------------------------------
float x_wrld_ndc(float x);
float y_wrld_ndc(float y);
long x_ndc_pdc(float x);
long y_ndc_pdc(float y);
long x_abs_pdc(float x);
long y_abs_pdc(float y);
float x_pdc_ndc(long h);
float y_pdc_ndc(long v);

// ---- Set-up ----------------------------------------------------------------------------------------
void SetDisplayLimits(short xres, short yres);
void physor(float x, float y);
void area2d(float w, float h);
void set_viewport(float x0, float x1, float y0, float y1);
void set_world(float xmin, float xmax, float ymin, float ymax);
void set_window(float xmin, float xmax, float ymin, float ymax);
// An empty or reversed world range leaves that axis's coefficients at 0 (everything lands on
// the area's low edge) instead of dividing by zero.
void set_mapping();
void graph2d(float xmin, float xmax, float ymin, float ymax, bool gridX, bool gridY);
void axes(bool gridX, bool gridY);
// The tick plan of an axis over (a, b): the decade P, the step s (P/10, P/5, P/2 or P as one
// decade spans more than 100, 50, 25 pixels or less), the NDC length of a step and the first
// tick u0. Not valid for an empty, reversed or infinite range.
struct TTickPlan {
  bool valid = false;
  double decade = 0;
  double step = 0;
  float length = 0;
  double first = 0;
};
TTickPlan TickPlan(float a, float b, float along, float pixelsPerNdc);
void ticks_x(float a, float b, bool grid);
void ticks_y(float a, float b, bool grid);
void instrct(char c);
void eushft(char c);
void marker(char c);

// ---- Pen and colour ------------------------------------------------------------------------------
void solid();
void dash();
void dot();
void dot_dash();
void on_data();
void off_data();
void nrmcrv();
void thkcrv();
void DoubleLine();
void black();
void gray();
void lightgray();
void color(short i);

// ---- Moves and lines -----------------------------------------------------------------------------
void move_pdc(long h, long v);
void line_pdc(long fromH, long fromV, long toH, long toV);
void write_pixel(long h, long v);
void move_ndc(float x, float y);
void line_ndc(float x1, float y1, float x2, float y2);
void move_abs(float x, float y);
// A world segment, cut to the device square 0…1 in NDC (its slope kept); nothing when it lies
// wholly outside.
void line(float x1, float y1, float x2, float y2);
inline void line_abs(float x1, float y1, float x2, float y2) { line(x1, y1, x2, y2); }
void drawframe();

// ---- Texts ---------------------------------------------------------------------------------------
void write_legend(float x, float y, float size, float angle, std::string_view text);
// Draws the text up to its first "$" (the caller's text is not changed).
void messag(float x, float y, float size, float angle, std::string_view text);
void headin(std::string_view text, float size);
void xname(std::string_view text, float size);
void yname(std::string_view text, float size);
void GraphText(float x, float y, std::string_view text, TextJustType just);
void label(float x, float y, float value, long axis);

// The label exponent E of an axis whose larger world limit magnitude is M.
long LabelExponent(float m);
// The label text of a tick value on an axis of exponent E.
std::string LabelText(float value, long exponent);
// Whether labels of that exponent show value/10^E.
inline bool LabelsScaled(long exponent) { return exponent > 3 || exponent < -3; }
// "*10+E" or "*10E" (E negative).
std::string ExponentText(long exponent);
// The character count by which titles estimate their width.
int TitleCharacterCount(std::string_view text);

// ---- Curves and shapes -----------------------------------------------------------------------------
void curve(const float* x, const float* y, long n, long markEvery, GraphStyle style,
           const platform::RGBColor* color);
void curve(const float* x, const float* y, long n, const GraphWindowProperties& props);
void circle(float x, float y, float r, const platform::RGBColor& color, float penWidth);
void filled_square(float x, float y, float size, const platform::RGBColor& color, float ignored);
void framed_square(float x, float y, float size, const platform::RGBColor& color, float penWidth);
// One row of 8-bit application-colour-table pixels at device (h, v); at most 2048 of them.
void DrawImageLine(const unsigned char* pixels, long count, long h, long v);

}  // namespace plot
