/*
 * Draws button faces offscreen, each with a small sign and a word. MakeControlPicture turns an id
 * into an index into kPictures, paints the raised face and calls the sign's function through that
 * table. The signs set no colour of their own, so the port must already be black when they run.
 */
#include "app/ui/ControlPictures.h"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

namespace {

using platform::MakeRect;
using platform::TPort;

constexpr platform::RGBColor kFaceGrey{0xE8E8, 0xE8E8, 0xE8E8};
constexpr platform::RGBColor kShadeGrey{0x9C40, 0x9C40, 0x9C40};

// Signs of about 12 × 10 pixels with their top-left corner at (h, v).
void DrawAtomsSign(TPort& port, int h, int v) {
  for (const auto& [dh, dv] : {std::pair{0, 5}, std::pair{8, 5}, std::pair{4, 0}})
    port.PaintOval(MakeRect(h + dh, v + dv, h + dh + 5, v + dv + 5));
}

void DrawWaveSign(TPort& port, int h, int v) {
  port.MoveTo(h, v + 5);
  // A full wave takes 8 pixels, so 12 steps draw one and a half. The sine is subtracted because v
  // grows downwards: x = 2 gives the crest at v + 1, x = 6 the trough at v + 9.
  for (int x = 1; x <= 12; ++x)
    port.LineTo(h + x, v + 5 - int(std::lround(4.0 * std::sin(x * std::numbers::pi / 4.0))));
}

void DrawSpotsSign(TPort& port, int h, int v) {
  // A square net of reflections around the strong direct beam.
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      // With these steps the outer spots reach exactly from h to h + 12 and from v to v + 10.
      const int ch = h + 6 + 5 * i, cv = v + 5 + 4 * j;
      if (i == 0 && j == 0)
        port.PaintOval(MakeRect(ch - 2, cv - 2, ch + 2, cv + 2));
      else
        port.PaintRect(MakeRect(ch - 1, cv - 1, ch + 1, cv + 1));
    }
}

void DrawImageSign(TPort& port, int h, int v) {
  port.FrameRect(MakeRect(h, v, h + 12, v + 10));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      if ((i + j) % 2 == 0) port.PaintRect(MakeRect(h + 2 + 3 * i, v + 2 + 3 * j, h + 5 + 3 * i, v + 5 + 3 * j));
}

void DrawTransformSign(TPort& port, int h, int v) {
  port.FrameRect(MakeRect(h, v, h + 12, v + 10));
  port.PaintOval(MakeRect(h + 4, v + 3, h + 8, v + 7));
  port.MoveTo(h + 2, v + 5);
  port.LineTo(h + 9, v + 5);
}

void DrawScreenSign(TPort& port, int h, int v) {
  port.FrameRect(MakeRect(h, v, h + 12, v + 8));
  port.MoveTo(h + 4, v + 9);
  port.LineTo(h + 7, v + 9);
}

void DrawPageSign(TPort& port, int h, int v) {
  port.MoveTo(h + 1, v);
  port.LineTo(h + 7, v);
  port.LineTo(h + 10, v + 3);
  port.LineTo(h + 10, v + 10);
  port.LineTo(h + 1, v + 10);
  port.LineTo(h + 1, v);
  port.MoveTo(h + 7, v);
  port.LineTo(h + 7, v + 3);
  port.LineTo(h + 10, v + 3);
}

void DrawCrossSign(TPort& port, int h, int v) {
  port.PenSize(2, 2);
  port.MoveTo(h + 2, v);
  port.LineTo(h + 10, v + 8);
  port.MoveTo(h + 10, v);
  port.LineTo(h + 2, v + 8);
  // The port is shared with the caller, so the thick pen must not stay set.
  port.PenSize(1, 1);
}

struct TPictureSpec {
  const char* word;
  void (*sign)(TPort&, int, int);
};

// The order is the id order: 1103 and 1203 both pick Diffraction. A new entry also needs the index
// and id limits in MakeControlPicture raised.
constexpr TPictureSpec kPictures[] = {
    {"Potential", DrawAtomsSign}, {"Exit Wave", DrawWaveSign}, {"Diffraction", DrawSpotsSign},
    {"Image", DrawImageSign},     {"FFT", DrawTransformSign},  {"Display", DrawScreenSign},
    {"File", DrawPageSign},       {"Cancel", DrawCrossSign}};

}  // namespace

std::unique_ptr<platform::TOffscreenWorld> MakeControlPicture(short id, int width, int height) {
  // Ids 1201 to 1208 are the selected forms of 1101 to 1108; other ids, such as 1200 with index
  // 99, end in null.
  const bool selected = id >= 1201 && id <= 1208;
  const int index = selected ? id - 1201 : id - 1101;
  if (index < 0 || index > 7 || width < 4 || height < 4) return nullptr;
  const TPictureSpec& spec = kPictures[index];
  auto world = std::make_unique<platform::TOffscreenWorld>(MakeRect(0, 0, width, height), 32);
  TPort& port = world->Port();
  port.PenNormal();
  port.ForeColor(kFaceGrey);
  port.PaintRect(MakeRect(0, 0, width, height));
  // A raised face: light top and left edges, shaded bottom and right ones.
  port.ForeColor(platform::kWhite);
  // The bevel runs one pixel inside the edge, because the black frame drawn later covers the
  // outermost pixels.
  port.MoveTo(1, height - 2);
  port.LineTo(1, 1);
  port.LineTo(width - 2, 1);
  port.ForeColor(kShadeGrey);
  port.MoveTo(2, height - 2);
  port.LineTo(width - 2, height - 2);
  port.LineTo(width - 2, 2);
  port.ForeColor(platform::kBlack);
  port.FrameRect(MakeRect(0, 0, width, height));

  port.TextSize(9);
  const std::string word = spec.word;
  const int wordWidth = port.StringWidth(word);
  // The sign and its gap take 16 pixels. At width 80 a 40-pixel word gives left = 12, and the word
  // runs from 28 to 68, leaving 12 on the right.
  if (width >= 2 * wordWidth || width >= 70) {
    // Wide buttons: the sign and the word side by side.
    const int left = (width - 16 - wordWidth) / 2;
    spec.sign(port, left, (height - 10) / 2);
    port.MoveTo(left + 16, height / 2 + 4);
  } else {
    spec.sign(port, (width - 12) / 2, 3);
    port.MoveTo((width - wordWidth) / 2, height - 4);
  }
  port.DrawString(word);
  // Inverting comes last so that face, sign and word flip together; the inset leaves the frame
  // black.
  if (selected) port.InvertRect(MakeRect(1, 1, width - 1, height - 1));
  return world;
}
