// The specimen's tilt-series command: the dialog sees the specimen along the beam, and the view
// the user had is put back afterwards.

#include "specimen/SpecimenUserHooks.h"
#include "specimen/TSpecimen.h"

bool TSpecimen::SetTiltSeries(TSimulation* simulation) {
  // What the series changes of the view.
  const platform::Rect objectRect = GetObjectRect(), viewRect = mViewRect;
  const TVector viewDirection = mZoneAxis, viewZone = mSpecimenZone;
  const float percent = mPercentWindowSize, panX = mPanX, panY = mPanY;

  SetObjectRect(mViewRect);
  mZoneAxis = TVector(0, 0, 1, viewDirection.w);
  mPercentWindowSize = 0.6f;
  Select(false);
  ResetView();
  SetScale();
  SetCenter();

  const bool accepted = DefineTiltSeries(*this, simulation);

  SetObjectRect(objectRect);
  mViewRect = viewRect;
  mZoneAxis = viewDirection;
  mSpecimenZone = viewZone;
  mPercentWindowSize = percent;
  mPanX = panX, mPanY = panY;
  SetScale();
  SetCenter();
  CreateView(1, 1, 1);
  CreateUnitCellViewAtoms();
  // The dialog's hand rotations and redefinitions are undone by the rebuild.
  if (mParentCrystal != nullptr) Update(mParentCrystal);
  return accepted;
}
