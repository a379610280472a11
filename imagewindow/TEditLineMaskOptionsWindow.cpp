/*
 * Shows a line mask's width, line count and spacing beside a red swatch, and writes accepted
 * entries straight into the mask. The spacing is a result of the count: field 7 is rewritten
 * whenever a count is accepted, and AcceptField refuses it as an entry.
 */
#include "imagewindow/TEditLineMaskOptionsWindow.h"

#include "app/EncodeNumber.h"
#include "imagewindow/TLineMask.h"
#include "platform/ui/Port.h"

#include <cmath>
#include <cstdio>

TEditLineMaskOptionsWindow::TEditLineMaskOptionsWindow(TLineMask* mask)
    : TMaskOptionsWindow("Processing2", "LineMask", mask, false), mLines(mask) {
  FillCommonFields();
  Draw();
}

void TEditLineMaskOptionsWindow::Draw() {
  TWindow::Draw();
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect swatch = PlatformWindow()->ControlBounds(platform::QrvsId(5));
  port.ForeColor(platform::kRed);
  port.PaintRect(swatch);
  port.ForeColor(platform::kBlack);
  port.FrameRect(swatch);
  port.Flush();
}

void TEditLineMaskOptionsWindow::Update() {
  if (mMask == nullptr) return;
  char width[64];
  // The width is shown without decimals: 2.7 appears as 3 while the mask keeps 2.7.
  std::snprintf(width, sizeof width, "%.0f", static_cast<double>(mLines->lineWidth));
  SetDialogItemText(4, width);
  SetDialogItemText(6, std::to_string(mLines->lineCount));
  SetDialogItemText(7, EncodeNumber(mLines->spacing));
}

bool TEditLineMaskOptionsWindow::AcceptField(int controlId, double value) {
  if (controlId == 4 && value > 0) {
    mLines->lineWidth = static_cast<float>(value);
    return true;
  }
  // SetLineCount runs as the last part of the condition, so it is reached only with a whole value
  // below 32768 and can still refuse it. Moving it forward would let a fraction be cut off
  // silently by the cast.
  if (controlId == 6 && value < 32768 && value == std::trunc(value) && mLines->SetLineCount(static_cast<long>(value))) {
    SetDialogItemText(7, EncodeNumber(mLines->spacing));
    return true;
  }
  return false;
}
