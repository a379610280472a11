#pragma once
// The non-linear imaging window ("Parameters" / "NonLinearImaging"): for one pair of reflections
// g1, g2 from a list the user builds, the cross-transmission function (how strongly the two
// beams' interference reaches the image component g1 − g2) plotted against defocus over a chosen
// range. The window works on its own copies of a microscope and of the specimen's cell; the arrow
// keys step the selected aberration, typing changes it at once, and every change replots.
// Several may be open.

#include <memory>
#include <vector>

#include "app/ui/TWindow.h"
#include "ctf/CrossTransmission.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "specimen/TMicroscope.h"

class TCrystal;
class TSpecimen;

// The id of the parameter the arrow keys step; shared by all the windows and outlives them.
extern short gNLSelectedControl;

class TNonLinearImagingWindow : public TWindow {
public:
  struct ReflectionPairRec {
    TVector g1, g2, difference;  // crystal indices; difference = g1 − g2
  };

  TNonLinearImagingWindow(const TMicroscope& microscope, const TSpecimen& specimen);
  ~TNonLinearImagingWindow() override;

  // Recomputes the curve of the selected pair; nothing while the list is empty.
  void ComputeCrossTransmissionFunction();
  void UpdateCrossTransmissionFunction();
  // The pair in row (counted from 0 in the order of adding); false when there is none.
  bool GetImageComponentContributionPair(int row, TVector& g1, TVector& g2) const;
  // The list's text of a row: "[g1 − g2]  [g1] / [g2]  |g1|,|g2|  angle".
  std::string PairText(int row) const;

  const TMicroscope& Microscope() const { return mMicroscope; }
  const TCrossTransmissionCurve& Curve() const { return mCurve; }
  int SelectedPair() const { return mSelectedPair; }
  int PairCount() const { return static_cast<int>(mPairs.size()); }
  long NumPoints() const { return mNumPoints; }

  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void Draw() override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

private:
  void FillFields();
  void Select(int indicator);
  void ShowDifference();
  void AddPair();
  void RemoveSelectedPair();
  void FillPairList();
  void PlotCrossTransmissionFunction(platform::TPort& port) const;

  TMicroscope mMicroscope;
  std::unique_ptr<TCrystal> mCrystal;  // the crystal the typed indices refer to
  TMatrix mToSpecimen{1.0f};           // crystal indices -> the specimen cell's
  TPlaneReciprocalCell mCell;
  std::vector<ReflectionPairRec> mPairs;  // in the order of adding
  int mSelectedPair = -1;
  TCrossTransmissionCurve mCurve;
  float mFocusStart = -2000, mFocusEnd = -2500;
  long mNumPoints = 400;
  platform::Rect mPlotFrame{};
};

// 'dg58' of the two-dimensional CTF window: a new window on the microscope and specimen of the
// front simulation document, looked up when asked. Null, after a message, when there is none.
TNonLinearImagingWindow* OpenNonLinearImagingWindow();
