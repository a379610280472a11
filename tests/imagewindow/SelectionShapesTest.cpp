// The insides of oval and polygon selections against an independent rasteriser (scikit-image,
// tools/make_selection_masks.py): rotated ellipses and a pentagram filled by parity. Pixels on
// the outline may go either way (the selections' outlines have 100 rounded corners), so only
// pixels whose eight neighbours agree with them in the reference are compared.

#include "ImageWindowTestSupport.h"

#include "app/ui/TWindow.h"
#include "imagewindow/TOvalSelection.h"
#include "imagewindow/TPolygonSelection.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace imagewindow_test;

constexpr int kSize = 128;

struct TShape {
  std::string kind;
  std::vector<float> parameters;
  std::vector<std::vector<bool>> inside;  // [y][x]
};

std::vector<TShape> ReadShapes() {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/imagewindow/selection_masks.txt");
  std::vector<TShape> shapes;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream header(line);
    TShape shape;
    header >> shape.kind;
    for (float v; header >> v;) shape.parameters.push_back(v);
    for (int y = 0; y < kSize && std::getline(in, line); ++y) {
      std::vector<bool> row(kSize, false);
      std::istringstream spans(line);
      for (int a = 0, b = 0; spans >> a >> b;)
        for (int x = a; x < b; ++x) row[static_cast<std::size_t>(x)] = true;
      shape.inside.push_back(row);
    }
    shapes.push_back(shape);
  }
  return shapes;
}

// Compares the selection's inside with the reference away from the outline; returns how many
// pixels were compared.
int CompareInterior(const TSelection& selection, const TShape& shape) {
  int compared = 0;
  for (int y = 1; y + 1 < kSize; ++y)
    for (int x = 1; x + 1 < kSize; ++x) {
      const bool value = shape.inside[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          uniform = uniform && shape.inside[static_cast<std::size_t>(y + dy)][static_cast<std::size_t>(x + dx)] == value;
      if (!uniform) continue;
      EXPECT_EQ(selection.IsInside({x, y}), value) << x << "," << y;
      ++compared;
    }
  return compared;
}

class SelectionShapes : public ::testing::Test {
protected:
  void SetUp() override {
    platform::TWindowSpec spec;
    spec.bounds = MakeRect(40, 40, 40 + kSize, 40 + kSize);
    mWindow = std::make_unique<TWindow>(spec);  // zoom 1, no pan: window = image pixels
  }
  std::unique_ptr<TWindow> mWindow;
};

TEST_F(SelectionShapes, RotatedOvalsMatchTheReferenceEllipses) {
  int ovals = 0;
  for (const TShape& shape : ReadShapes()) {
    if (shape.kind != "oval") continue;
    const float cx = shape.parameters[0], cy = shape.parameters[1], a = shape.parameters[2], b = shape.parameters[3];
    SCOPED_TRACE(shape.parameters[4]);
    TOvalSelection oval(MakeRect(static_cast<int>(cx - a), static_cast<int>(cy - b), static_cast<int>(cx + a),
                                 static_cast<int>(cy + b)),
                        mWindow.get());
    oval.rotationAngle = shape.parameters[4];
    oval.SetEnclosingRectangle();
    EXPECT_GT(CompareInterior(oval, shape), kSize * kSize / 2);
    ++ovals;
  }
  EXPECT_EQ(ovals, 4);
}

TEST_F(SelectionShapes, PentagramLeavesItsCentreOut) {
  for (const TShape& shape : ReadShapes()) {
    if (shape.kind != "polygon") continue;
    TPolygonSelection star(mWindow.get(), nullptr);
    for (std::size_t k = 0; k < static_cast<std::size_t>(shape.parameters[0]); ++k)
      star.AddVertex({shape.parameters[1 + 2 * k], shape.parameters[2 + 2 * k]});
    star.Close();
    EXPECT_FALSE(star.IsNullSelection());
    EXPECT_FALSE(star.IsInside({64, 64}));
    EXPECT_GT(CompareInterior(star, shape), kSize * kSize / 2);
    return;
  }
  FAIL() << "no polygon in the reference file";
}

TEST_F(SelectionShapes, RotatedEllipseEnclosingRectangle) {
  // Semi-axes 40 and 10 turned by 45°: half-extents √((40² + 10²)/2) = √850 on both axes.
  TOvalSelection oval(MakeRect(24, 54, 104, 74), mWindow.get());
  oval.rotationAngle = 45;
  oval.SetEnclosingRectangle();
  const Rect r = oval.mSelectionRect;
  EXPECT_NEAR(r.Width(), 2 * std::sqrt(850.0), 1.5);
  EXPECT_NEAR(r.Height(), 2 * std::sqrt(850.0), 1.5);
  EXPECT_NEAR((r.left + r.right) / 2.0, 64, 1);
  // The long axis runs from the top-left to the bottom-right corner: the other two are outside.
  EXPECT_FALSE(oval.IsInside({r.right - 3, r.top + 3}));
  EXPECT_FALSE(oval.IsInside({r.left + 3, r.bottom - 3}));
  EXPECT_TRUE(oval.IsInside({r.left + 8, r.top + 8}));
  EXPECT_TRUE(oval.IsInside({64, 64}));
}

TEST_F(SelectionShapes, TurningAnOvalFromItsCentreStaysANumber) {
  TOvalSelection oval(MakeRect(24, 54, 104, 74), mWindow.get());
  platform::TPlatformWindow& w = *mWindow->PlatformWindow();
  mWindow->Show();
  platform::DeliverPostedEvents();
  // Pressed on the centre itself, then turned a quarter round from the right to below.
  platform::PostMouseDown(w, {64, 64});
  platform::DeliverPostedEvents();
  for (const Point p : {Point{64, 64}, Point{74, 64}, Point{64, 74}}) platform::PostMouseMove(w, p);
  platform::PostMouseUp(w, {64, 74});
  oval.Rotate({64, 64});
  EXPECT_TRUE(std::isfinite(oval.rotationAngle));
  EXPECT_FLOAT_EQ(oval.rotationAngle, 90.0f);
}

}  // namespace
