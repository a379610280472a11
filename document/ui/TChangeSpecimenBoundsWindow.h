#pragma once
// The specimen-bounds dialog (layout "options" / "SpecimenBounds"): the box of the mono layer
// as sizes along x, y and z, set from typed sizes or the whole slab, shown beside the slab's
// extents; the trimmed slab can be exported as a structure file. OK writes the sizes, the
// use-sizes switch and the bound fractions into the specimen; Cancel leaves them (unless an
// export has already stored them).

#include <cstdint>
#include <memory>

#include "app/ui/TNibDialog.h"
#include "multislice/SpecimenDialogRules.h"

class TBoundsCrystal;
class TSpecimen;

class TChangeSpecimenBoundsWindow : public TNibDialog {
public:
  explicit TChangeSpecimenBoundsWindow(TSpecimen* specimen);
  ~TChangeSpecimenBoundsWindow() override;

  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  void Draw() override;
  // A click in the slab's view goes to the mouse tool.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // Zoom (by 1/1.1, 1.1 with Option, 0.5 with Shift, 2 with both), pan, rotate or measure.
  void DoMouseDownInSpecimen(const platform::Point& p, const platform::TModifiers& modifiers);
  // The slab's view in control 1 with the box.
  TBoundsCrystal* CrystalView() const { return mCrystal.get(); }

  // The box's half extents as fractions of the cell edges, as the dialog holds them.
  const TBoxFractions& Bounds() const { return mBounds; }
  // 0 none, 1 zoom, 2 pan, 3 rotate, 4 distance.
  int MouseTool() const { return mMouseTool; }

private:
  float Number(int item) const;
  void ShowSize(int item, float value);

  TSpecimen* mSpecimen;
  TBoxFractions mBounds;
  int mMouseTool = 3;
  float mEdges[3] = {};    // the box's edges when the dialog opened [Å]
  float mExtents[3] = {};  // the whole slab's extents [Å]
  std::unique_ptr<TBoundsCrystal> mCrystal;
  platform::Rect mViewRect{};
  // The box of the view follows the dialog's fractions; the view zooms by `zoom`.
  void ShowBox(float zoom);
};
