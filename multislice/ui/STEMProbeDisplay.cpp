/*
 * Prepares and draws the probe preview and moves its aberrations between dialog fields and
 * TAberrations. A probe becomes a TImage of one real quantity, which the image pane and the
 * profile pane both draw. The profile pane maps columns to pixels with a margin of two, and the
 * hit test inverts that mapping, so the two must change together. The column found from a click
 * can be passed back as the marker of the next drawing.
 */
#include "multislice/ui/STEMProbeDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/TImage.h"
#include "app/ui/TWindow.h"
#include "image/ui/DialogFields.h"
#include "numeric/TArray.h"
#include "platform/ui/Port.h"
#include "specimen/Aberrations.h"
#include "platform/FormatText.h"

namespace {

constexpr platform::RGBColor kProfileBlue{0, 0, 50000};

}  // namespace

// The conversions are called on a local array because the probe is const. Kind 0 and any number
// outside 1 to 4 give the intensity.
std::unique_ptr<TImage> ProbeDisplayImage(const TArray& probe, int displayKind) {
  TArray view(probe);
  switch (displayKind) {
    case 1: view.RealPart(false); break;
    case 2: view.ImaginaryPart(false); break;
    case 3: view.Modulus(false); break;
    case 4: view.Phase(false); break;
    default: view.Intensity(false); break;
  }
  auto image = std::make_unique<TImage>(&view, 90.0f);
  image->mData->ResetStatistics();
  image->FlipVertical();
  return image;
}

// The frame is drawn last so that the image cannot cover it; a null image leaves an empty framed
// pane.
void DrawProbePane(platform::TPort& port, const platform::Rect& pane, const TImage* image) {
  port.ForeColor(platform::kWhite);
  port.PaintRect(pane);
  if (image) const_cast<TImage*>(image)->Draw(port, pane, true);
  port.ForeColor(platform::kBlack);
  port.FrameRect(pane);
}

void DrawProbeProfilePane(platform::TPort& port, const platform::Rect& pane, const TImage* image,
                          std::optional<int> markerColumn, double extent) {
  port.ForeColor(platform::kWhite);
  port.PaintRect(pane);
  port.ForeColor(platform::kBlack);
  port.FrameRect(pane);
  // A profile needs two columns, since the horizontal scale divides by n − 1.
  if (!image || image->mWidth < 2) return;
  const long n = image->mWidth, row = image->mHeight / 2;
  const float* values = image->Pixels() + row * n;
  float lo = values[0], hi = values[0];
  // The range is taken over the whole image, so the curve reaches the top of the pane only if the
  // middle row holds the image's maximum.
  for (long i = 0; i < image->mWidth * image->mHeight; ++i) {
    lo = std::min(lo, image->Pixels()[i]);
    hi = std::max(hi, image->Pixels()[i]);
  }
  // A constant image would give a zero range; a span of 1 avoids the division by zero and puts the
  // line at the bottom.
  const double span = hi > lo ? double(hi - lo) : 1.0;
  // In a pane 104 wide with 101 columns, column 0 falls at left + 2 and column 100 at left + 102.
  auto x = [&](long i) { return pane.left + 2 + int(double(i) * (pane.Width() - 4) / double(n - 1)); };
  auto y = [&](float v) { return pane.bottom - 2 - int(double(v - lo) / span * (pane.Height() - 4)); };
  port.ForeColor(kProfileBlue);
  port.MoveTo(x(0), y(values[0]));
  for (long i = 1; i < n; ++i) port.LineTo(x(i), y(values[i]));
  if (markerColumn) {
    const long c = std::clamp<long>(*markerColumn, 0, n - 1);
    port.ForeColor(platform::kRed);
    port.MoveTo(x(c), pane.top + 1);
    port.LineTo(x(c), pane.bottom - 2);
    char text[64];
    // The position divides by n, not n − 1, so zero lies at column n/2: with an extent of 20 and
    // 256 columns, column 0 reads −10.00, column 128 reads 0.00 and column 255 reads 9.92.
    std::snprintf(text, sizeof text, "%.2f \xC3\x85: %g", -extent / 2 + extent * double(c) / double(n), double(values[c]));
    port.ForeColor(platform::kBlack);
    port.MoveTo(pane.left + 4, pane.top + 12);
    port.DrawString(text);
  }
  port.ForeColor(platform::kBlack);
}

// With left 10, width 104 and 101 columns, a point at h = 62 gives column 50. The inner maxima
// keep the divisor positive in a very narrow pane and the clamp range valid when n is 0.
int ProbeProfileColumn(const platform::Rect& pane, long n, platform::Point p) {
  const long c = std::lround(double(p.h - pane.left - 2) * double(n - 1) / double(std::max(1, pane.Width() - 4)));
  return int(std::clamp<long>(c, 0, std::max<long>(0, n - 1)));
}

// Only the display is rounded: an amplitude of 12.4 shows as 12 while the structure keeps 12.4.
void ShowProbeAberrationFields(TWindow& dialog, const TAberrations& a) {
  dialog.SetDialogItemText(12, platform::FormatText("%.0f", a.a1A));
  dialog.SetDialogItemText(14, platform::FormatText("%.0f", RadiansToDegrees(a.a1AngleRad)));
  dialog.SetDialogItemText(16, platform::FormatText("%.0f", a.a2A));
  dialog.SetDialogItemText(18, platform::FormatText("%.0f", RadiansToDegrees(a.a2AngleRad)));
  dialog.SetDialogItemText(20, platform::FormatText("%.0f", a.b2A));
  dialog.SetDialogItemText(22, platform::FormatText("%.0f", RadiansToDegrees(a.b2AngleRad)));
}

bool TypeProbeAberrationField(int field, double value, TAberrations& a) {
  switch (field) {
    case 12: a.a1A = value; return true;
    case 14: a.a1AngleRad = DegreesToRadians(value); return true;
    case 16: a.a2A = value; return true;
    case 18: a.a2AngleRad = DegreesToRadians(value); return true;
    case 20: a.b2A = value; return true;
    case 22: a.b2AngleRad = DegreesToRadians(value); return true;
    default: return false;
  }
}
