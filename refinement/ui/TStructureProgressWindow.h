#pragma once
// The progress window of a refinement ("Quantitative" / "RefineProgress1" for structures,
// "RefineProgress2" for imaging parameters): the calculated image (pane 2) beside the
// experimental one (pane 3), for structures the model as the run moves its atoms (pane 12), the
// energy (item 18, or 34 for parameters) and, at the end,
// "Finished !" or "Canceled !" (10), the energy plot (4) and, when asked for, a movie of the
// window. A typed '.' stops the run; the save and discard buttons (14, 15) are enabled at the end.

#include "app/ui/TNibDialog.h"

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "crystal/TAtom.h"
#include "specimen/RefinementState.h"

#include "refinement/ui/TEnergyPlot.h"

struct MyMovieRecord;
struct TPotentialAtom;

class CCrystal;
class TImage;
class TSpecimen;

class TStructureProgressWindow : public TNibDialog {
public:
  explicit TStructureProgressWindow(const char* windowName = "RefineProgress1", int energyItem = 18);
  ~TStructureProgressWindow() override;
  void DoKeyDown(const platform::TKeyEvent& key) override;

  void ShowImages(const TImage* calculated, const TImage* experimental);
  void ShowEnergy(float energy);
  void ShowEnergyText(const std::string& text);
  // The end of the run: its result text, the buttons enabled.
  void Finish(bool aborted);

  // The crystal view in pane 12: the cell of a copy of the specimen, with the atoms of the list
  // marked (none when the list indexes symmetry-independent atoms). Nothing without the pane or
  // a specimen.
  void StartCrystalView(const TSpecimen* specimen, const std::vector<TRefinementStep>* marked);
  // The view's atoms become these (fractional in the specimen cell), then it is drawn and framed.
  void ShowCrystal(std::span<const TPotentialAtom> atoms);
  const CCrystal* CrystalView() const { return mCrystal.get(); }

  void StartPlot(float energy);
  void PlotEnergy(float energy);
  const TEnergyPlot& Plot() const { return mPlot; }

  // Asks for the movie file (default name given) and records the first frame; false when
  // cancelled or not written (said).
  bool StartMovie(const std::string& name);
  // A frame when more than gTimeBetweenFrames seconds passed since the last (always when forced).
  void AddMovieFrame(bool force);
  void EndMovie();

private:
  int mEnergyItem;
  std::unique_ptr<TSpecimen> mViewSpecimen;
  std::unique_ptr<CCrystal> mCrystal;
  // The specimen's atoms as they came, for the element, radius and colour of each shown atom.
  std::vector<TAtom> mStyles;
  TEnergyPlot mPlot;
  std::unique_ptr<MyMovieRecord> mMovie;
  bool mRecording = false;
  std::chrono::steady_clock::time_point mLastFrame;
};
