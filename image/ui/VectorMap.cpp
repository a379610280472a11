/*
 * Turns displacement arrows into a line overlay and shows it over an image in a new window. The
 * CreateVectorMap functions hand their work to the gpa code, which reaches ShowWithArrows through
 * the display function installed here.
 */
#include "image/ui/VectorMap.h"

#include "gpa/VectorMapArrows.h"
#include "image/TImage.h"
#include "imagewindow/TArrow.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineArray.h"

TLineArray* ArrowOverlay(const std::vector<TDisplacementArrow>& arrows, platform::RGBColor colour, bool asArrows) {
  auto* overlay = new TLineArray;
  for (const TDisplacementArrow& a : arrows) {
    // Narrowed before the comparison below, so a displacement too small for float counts as zero
    // too.
    const auto x1 = static_cast<float>(a.x1), y1 = static_cast<float>(a.y1);
    const auto x2 = static_cast<float>(a.x2), y2 = static_cast<float>(a.y2);
    TLine* line = asArrows ? new TArrow(x1, y1, x2, y2, nullptr, nullptr) : new TLine(x1, y1, x2, y2, nullptr, nullptr);
    // A zero displacement keeps a zero-length arrow at its sample, not at the image's corner.
    if (x1 == x2 && y1 == y2) line->Set(x1, y1, x2, y2);
    line->color = colour;
    line->Select(false);
    overlay->AddLine(line);
  }
  return overlay;
}

void ShowWithArrows(std::unique_ptr<TImage> image, const std::vector<TDisplacementArrow>& arrows, platform::RGBColor colour,
                    bool asArrows) {
  // The window is given the bare pointer, so the unique_ptr must let go of the image here.
  auto* shown = new TImageWindow(image.release());
  // Without arrows the image is shown with no overlay at all.
  if (!arrows.empty()) shown->AddDisplayObject(ArrowOverlay(arrows, colour, asArrows));
  shown->DoUpdate();
}

bool CreateVectorMap(const TImage& ux, const TImage& uy, long sx, long sy, float scale) {
  return gpa::ShowVectorMap(ux, uy, sx, sy, scale);
}

bool CreateVectorMap(const TImage& background, const TImage& ux, const TImage& uy, long sx, long sy, float scale) {
  return gpa::ShowVectorMap(background, ux, uy, sx, sy, scale);
}

void InstallVectorMapWindows() {
  // The installed function leaves asArrows at its default, so these maps get arrow heads, not
  // plain lines.
  gpa::InstallVectorMapDisplay([](std::unique_ptr<TImage> image, const std::vector<TDisplacementArrow>& arrows,
                                  platform::RGBColor colour) { ShowWithArrows(std::move(image), arrows, colour); });
}
