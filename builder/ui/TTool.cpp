#include "builder/ui/TTool.h"

#include <array>
#include <string_view>

#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

// Short marks standing for the 18 tools in their order (arrow, info, move, add, delete,
// boundary, rectangle, oval and polygon selection, distance, cell, rotate, light, animate,
// angle, plane, magnify, picker).
constexpr std::array<std::string_view, 18> kToolMarks{"^", "i", "M", "+", "x", "B", "[]", "()", "/\\",
                                                      "|-|", "#", "R", "L", ">", "<", "P", "Z", "K"};

void DrawToolIcon(platform::TPort& port, std::int16_t iconID, const platform::Rect& r) {
  port.ForeColor(platform::kWhite);
  port.PaintRect(r);
  port.ForeColor(platform::kBlack);
  const int index = iconID - 300;
  if (index < 0 || index >= static_cast<int>(kToolMarks.size())) return;
  const std::string_view mark = kToolMarks[static_cast<std::size_t>(index)];
  port.TextFont("geneva");
  port.TextSize(12);
  port.TextFace(platform::kBoldText);
  port.MoveTo(r.left + (r.Width() - port.StringWidth(mark)) / 2, r.bottom - (r.Height() - 9) / 2);
  port.DrawString(mark);
}

}  // namespace

TTool::TTool(const platform::Rect& rect, std::int16_t iconID) : mRect(rect), mIconID(iconID) {}

void TTool::Draw() {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  const auto saved = port->SaveState();
  port->PenNormal();
  DrawToolIcon(*port, mIconID, mRect);
  if (mSelected) {
    port->InvertRect(mRect);
    port->ForeColor(platform::kBlack);
    port->FrameRect(mRect);
  }
  port->RestoreState(*saved);
}

void TTool::Select(bool on) {
  if (on == mSelected) return;
  mSelected = on;
  Draw();
}

}  // namespace qrvs::builder
