/*
 * Fills three sets of callbacks, for the calculation commands, the simulated images and the
 * progress reports, and installs each one. Most callbacks forward to a dialog or to a global
 * window. The window pointers are read at each call and not at installation, so a window may be
 * created or closed later; while it is absent, the callback does nothing or returns a fallback.
 * The three progress callbacks share one dialog that lives from begin to end.
 */
#include "multislice/ui/SimulationCalculationWindows.h"

#include <memory>
#include <string>

#include "app/Progress.h"
#include "app/TObject.h"
#include "app/ui/TControlWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TProgressDialog.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"
#include "multislice/CalculationCommands.h"
#include "multislice/TSImage.h"
#include "multislice/ui/TDiffractionPatternParameterDialog.h"
#include "multislice/ui/TFrozenPhononDialog.h"
#include "multislice/ui/TIncoherentDialog.h"
#include "multislice/ui/TIntensityScaleDialog.h"
#include "multislice/ui/TLiveMicroscopeControlWindow.h"
#include "multislice/ui/TMagnificationDialog.h"
#include "multislice/ui/TMontageDialog.h"
#include "multislice/ui/TWPODialog.h"

namespace {

// The one progress dialog of the running computation.
std::unique_ptr<TProgressDialog>& CalculationProgressDialog() {
  // The static pointer is returned by reference so that begin, show and end act on the same
  // dialog; it is empty between runs.
  static std::unique_ptr<TProgressDialog> dialog;
  return dialog;
}

void DrawOverlayCircles(platform::TPort& port, const std::vector<TOverlayCircle>& circles) {
  for (const TOverlayCircle& circle : circles) {
    port.ForeColor(circle.color);
    // The rectangle reaches one radius to each side of the centre: centre (50, 40) with radius 3
    // gives 47, 37, 53, 43.
    port.FrameOval(platform::MakeRect(circle.centre.h - circle.radius, circle.centre.v - circle.radius,
                                      circle.centre.h + circle.radius, circle.centre.v + circle.radius));
  }
  port.ForeColor(platform::RGBColor{0, 0, 0});
}

}  // namespace

void InstallSimulationCalculationWindows() {
  TCalculationCommandHooks hooks;
  hooks.runWeakPhaseObjectDialog = [] { return RunWPODialog(); };
  hooks.runFrozenPhononDialog = [](TFrozenPhononSettings& settings) { return RunFrozenPhononDialog(settings); };
  hooks.runIncoherentDialog = [](TIncoherentSettings& settings, TIncoherentRepeats& repeats) {
    return RunIncoherentDialog(settings, repeats);
  };
  hooks.runDiffractionPatternDialog = [](TDiffractionPatternRecord& record) {
    return RunDiffractionPatternDialog(record);
  };
  hooks.runMontageDialog = [](TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci) {
    return RunMontageDialog(settings, table, thicknesses, foci);
  };
  hooks.runMagnificationDialog = [](TDisplaySettings& settings) { return RunMagnificationDialog(settings); };
  hooks.runIntensityScalingDialog = [](TDisplaySettings& settings) { return RunIntensityScaleDialog(settings); };
  hooks.addDisplayObject = [](std::unique_ptr<TObject> object) {
    // Ownership is released only when there is a window to take the object; otherwise the
    // unique_ptr destroys it when the callback returns.
    if (gDisplayWindow != nullptr) gDisplayWindow->AddObject(object.release());
  };
  hooks.eraseMode = [] { return gDisplayWindow != nullptr && gDisplayWindow->GetEraseMode(); };
  hooks.setEraseMode = [](bool on) {
    if (gDisplayWindow != nullptr) gDisplayWindow->SetEraseMode(on);
  };
  hooks.eraseDisplay = [] {
    if (gDisplayWindow != nullptr) gDisplayWindow->Erase();
  };
  hooks.displayPage = [] {
    // Without a display window, layout still gets a page of 640 by 480.
    return gDisplayWindow != nullptr ? gDisplayWindow->PortBounds() : platform::MakeRect(0, 0, 640, 480);
  };
  hooks.optionKeyDown = [] { return platform::ModifiersNow().option; };
  InstallCalculationCommandHooks(std::move(hooks));

  TSImageHooks imageHooks;
  imageHooks.drawCircles = DrawOverlayCircles;
  imageHooks.overlayAtoms = [] { return gDisplayWindow != nullptr && gDisplayWindow->OverlayShown(); };
  imageHooks.controlKeyDown = [] { return platform::ModifiersNow().control; };
  imageHooks.showLiveControl = ShowLiveMicroscopeControl;
  imageHooks.selectInLiveControl = [](TSImage& image) {
    if (gLiveMicroscopeControlWindow != nullptr) gLiveMicroscopeControlWindow->SelectImage(&image);
  };
  imageHooks.imageDestroyed = ForgetLiveImage;
  imageHooks.numberOfDisplayUnits = [](short* across, short* down) {
    // Without a control window neither short is written, so the caller must set both beforehand.
    if (gControlWindow != nullptr) gControlWindow->GetNumberOfDisplayUnits(across, down);
  };
  InstallSImageHooks(std::move(imageHooks));

  TProgressSinks progress;
  progress.begin = [](std::string_view title) {
    // A second begin without an end replaces the dialog, the new one being built before the old
    // one is destroyed.
    CalculationProgressDialog() = std::make_unique<TProgressDialog>(std::string(title));
  };
  progress.show = [](float percent, std::string_view message, double secondsLeft) {
    // Reports that arrive before begin or after end are dropped. The message is copied into a
    // string because a string_view does not own its characters.
    if (CalculationProgressDialog()) CalculationProgressDialog()->ShowProgress(percent, std::string(message), secondsLeft);
  };
  // Resetting an empty pointer does nothing, so an end without a begin is harmless.
  progress.end = [] { CalculationProgressDialog().reset(); };
  InstallProgressSinks(std::move(progress));
}
