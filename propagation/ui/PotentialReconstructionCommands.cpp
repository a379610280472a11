#include "propagation/ui/PotentialReconstructionCommands.h"

#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/TPeakList.h"
#include "propagation/PotentialReconstruction.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "propagation/ui/TPotentialReconstructionDialog.h"

#include <algorithm>
#include <memory>

namespace {

// The "Current Potential" window; it says when it goes, since the user may close it at any time.
class TCurrentPotentialWindow : public TImageWindow {
public:
  TCurrentPotentialWindow(TImage* image, std::shared_ptr<bool> alive) : TImageWindow(image), mAlive(std::move(alive)) {
    *mAlive = true;
  }
  ~TCurrentPotentialWindow() override { *mAlive = false; }

private:
  std::shared_ptr<bool> mAlive;
};

// Shows the potential of the fit while it runs; once the user has closed the window the run
// no longer shows it. The window closes with the view.
class TCurrentPotentialView {
public:
  void Show(const TImage& potential) {
    if (mWindow == nullptr) {
      mWindow = new TCurrentPotentialWindow(new TImage(potential), mAlive);
      mWindow->Show();
      return;
    }
    if (!*mAlive) return;
    TImage* shown = mWindow->Image();
    if (shown->mData->mWidth != potential.mData->mWidth || shown->mData->mHeight != potential.mData->mHeight) return;
    std::copy(potential.Pixels(), potential.Pixels() + potential.mData->mCount, shown->Pixels());
    shown->mData->ResetStatistics();
    mWindow->DoUpdate();
  }
  ~TCurrentPotentialView() {
    if (mWindow != nullptr && *mAlive) mWindow->Close();
  }

private:
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(false);
  TCurrentPotentialWindow* mWindow = nullptr;
};

float CalibrationOf(const TImage& image) {
  if (image.mCalibrationUnit == CalibrationUnit::kAngstrom) return image.mXScale;
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) return 10 * image.mXScale;
  return 0.2f;
}

}  // namespace

void ReconstructPotential(TImageWindow* window) {
  if (window == nullptr || window->Image() == nullptr) return;
  TPotentialReconstructionRecord& record = gPotentialReconstructionRecord;
  const TImage& source = *window->Image();
  std::unique_ptr<TImage> wave;
  if (const TSelection* selection = window->Selection(); selection != nullptr && !selection->IsNullSelection()) {
    numeric::Rect r{selection->mSelectionRect.top, selection->mSelectionRect.left, selection->mSelectionRect.bottom,
                    selection->mSelectionRect.right};
    wave = std::make_unique<TImage>(source, &r);
  } else {
    wave = std::make_unique<TImage>(source);
  }
  wave->SetName(source.mName);
  if (!wave->mIsComplex) {
    PutMessage("The potential is reconstructed from a complex exit wave.");
    return;
  }
  record.calibration = CalibrationOf(source);
  record.exitWave = std::move(wave);
  {
    TPotentialReconstructionDialog dialog(&record);
    if (dialog.DoModal() != 1) {
      record.exitWave.reset();
      record.potentialImage.reset();
      record.peakList = nullptr;
      return;
    }
  }
  std::vector<TPotentialPeak> peaks;
  if (record.usePeaks && record.peakList != nullptr)
    for (long k = 0; k < record.peakList->Count(); ++k)
      if (const TPeak* p = record.peakList->GetPeak(k)) peaks.push_back({p->x, p->y});
  record.peakList = nullptr;  // a window's list: not kept beyond the run

  OpenLogWindow();
  TPotentialReconstructionResult result;
  {
    TCurrentPotentialView view;
    std::function<void(const TImage&)> show;
    if (record.showPotential) show = [&view](const TImage& potential) { view.Show(potential); };
    result = RunPotentialReconstruction(*record.exitWave, record, record.potentialImage.get(), peaks, show);
  }
  record.exitWave.reset();
  if (!result.error.empty()) {
    PutMessage(result.error);
    return;
  }
  for (auto& image : result.potentials) DisplayInNewWindow(std::move(image));
  for (auto& image : result.exitWaves) DisplayInNewWindow(std::move(image));
  if (result.peakTable) {
    result.peakTable->SetDisplayType(ImageDisplayMode::kTableDisplay);
    DisplayInNewWindow(std::move(result.peakTable));
  }
  if (result.progress) DisplayInNewWindow(std::move(result.progress));
}

void InstallPotentialReconstructionCommands() {
  InstallImageCommand(platform::FourChar("RcnP"), [](TImageWindow& window) {
    ReconstructPotential(&window);
    return true;
  });
}
