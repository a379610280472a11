/*
 * Turns presses on the results palette into a choice of result, and hands that choice on for
 * display or writing. The result buttons only record state: the kind and output index in the
 * palette, the space in gOutputDisplayMode. The Fourier button then adjusts the space, and the
 * display and file buttons gather everything through ChoiceOf and act on it. Because the space is
 * a global that outlives a press, each result button sets it anew. InstallControlWindowCommands
 * connects these functions to the palette and lets the export panels read the same globals.
 */
#include "document/ui/ControlWindowCommands.h"

#include <cstdio>
#include <string>

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/Prompts.h"
#include "app/ui/TControlWindow.h"
#include "platform/ui/Events.h"
#include "document/ResultOutput.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TLayeredSimulation.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "document/ui/TComplexTypeInputDialog.h"
#include "document/ui/TMalOptionsDialog.h"
#include "diffraction/ui/TDPDialog.h"
#include "platform/FormatText.h"

DataSpace gOutputDisplayMode = DataSpace::kRealSpace;
// A copy of the palette's outputType, refreshed by the Fourier button and by ChoiceOf. The result
// buttons change only the palette.
DisplayObjectType gDisplayObjectType = DisplayObjectType::kDisplayImage;
short gLastOutput = -1;
bool gAutoIncrementOutput = true;

namespace {

// Gives null for a null window as well as for a window of another class, so callers test the
// result before using it.
TControlWindow* PaletteOf(TWindow* window) { return dynamic_cast<TControlWindow*>(window); }

// The output to show among `count` of `what`: none to choose below 2 or with the montage on
// (unless the prompt is always offered); else the answer to the prompt, kept within 1 … count.
void ChooseOutput(TControlWindow& palette, const char* what, int count, bool montage, bool autoIncrement,
                  bool keepLast) {
  // Index 0 is still stored here, so an index left from a longer list of results cannot carry over
  // to this one. With keepLast the remembered output stays untouched.
  if (count < 2 || montage) {
    palette.outputIndex = 0;
    if (!keepLast) gLastOutput = 0;
    return;
  }
  const std::string prompt = platform::FormatText("Display which %s (total of %d) ", what, count);
  const long proposed = ProposedOutputAnswer(palette.outputIndex, gLastOutput, autoIncrement, count);
  const long answer = PromptInteger(prompt, proposed);
  // The prompt counts from 1 and the index from 0: with 5 outputs the answers 1 to 5 stand for the
  // indices 0 to 4.
  palette.outputIndex = short(ChosenOutputIndex(answer, count));
  if (!keepLast) gLastOutput = palette.outputIndex;
}

bool OptionKeyDown() { return platform::ModifiersNow().option; }

TResultChoice ChoiceOf(TControlWindow& palette) {
  TResultChoice choice;
  palette.GetNumberOfDisplayUnits(&choice.across, &choice.down);
  choice.zoom = palette.GetZoomFactor();
  choice.type = DisplayObjectType(palette.outputType);
  choice.outputIndex = palette.outputIndex;
  choice.space = gOutputDisplayMode;
  // Besides reading the palette, this publishes the kind for the export panels' option callbacks,
  // so a choice has to be taken before such a panel opens.
  gDisplayObjectType = choice.type;
  return choice;
}

}  // namespace

void CBPotentialCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr || gCurrentSimulation == nullptr) return;
  palette->outputType = long(DisplayObjectType::kDisplayPotential);
  // Potentials neither advance the proposal nor touch gLastOutput, so looking at one does not
  // disturb the sequence of exit waves or images being stepped through.
  ChooseOutput(*palette, "potential", NumberOfPotentials(*gCurrentSimulation),
               gCurrentSimulation->mDisplaySettings.mMontage, false, true);
  gOutputDisplayMode = DataSpace::kRealSpace;
}

void CBExitWaveFunctionCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr || gCurrentSimulation == nullptr) return;
  // Without the option key the form is 0, the complex wave, whatever was picked before;
  // exitWaveForm keeps the earlier pick as the starting value for the next dialog.
  short form = 0;
  if (OptionKeyDown()) {
    palette->outputType = long(DisplayObjectType::kDisplayExitWaveComplex);
    form = GetComplexTypeInput(palette->exitWaveForm, palette->outputType, gCurrentSimulation->mGMax);
    palette->exitWaveForm = form;
  }
  static constexpr int kSaveQuantity[] = {3, 1, 0, 2};  // complex, intensity, amplitude, phase
  // The form is an offset from the complex kind, so the four exit-wave kinds must stay consecutive
  // and in the order of kSaveQuantity. Form 2, the amplitude, gives the complex kind plus 2 and
  // the save quantity 0. A form outside 0 to 3 would read past the table.
  palette->outputType = long(DisplayObjectType::kDisplayExitWaveComplex) + form;
  gPrintFileOptionRec.quantity = kSaveQuantity[form];
  ChooseOutput(*palette, "exit wavefunction",
               NumberOfResults(*gCurrentSimulation, DisplayObjectType::kDisplayExitWaveComplex),
               gCurrentSimulation->mDisplaySettings.mMontage, gAutoIncrementOutput, false);
  gOutputDisplayMode = DataSpace::kRealSpace;
}

void CBDiffractionPatternCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr || gCurrentSimulation == nullptr) return;
  // A pattern is held as the complex exit wave shown in Fourier space, which is why the count
  // below is that of the exit waves and why the Fourier button can turn it back into the wave.
  palette->outputType = long(DisplayObjectType::kDisplayExitWaveComplex);
  // A pattern is one output even with the montage on: the prompt is always offered.
  ChooseOutput(*palette, "diffraction pattern",
               NumberOfResults(*gCurrentSimulation, DisplayObjectType::kDisplayExitWaveComplex), false,
               gAutoIncrementOutput, false);
  gOutputDisplayMode = DataSpace::kFourierSpace;
}

void CBImageCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr || gCurrentSimulation == nullptr) return;
  palette->outputType = long(DisplayObjectType::kDisplayImage);
  if (OptionKeyDown()) {
    palette->outputType = long(DisplayObjectType::kDisplayImageWaveComplex);
    palette->imageWaveForm = GetComplexTypeInput(palette->imageWaveForm, palette->outputType, gCurrentSimulation->mGMax);
    // The form is again an offset, here from the complex image wave, so those kinds must be
    // consecutive too. A plain press leaves imageWaveForm alone and shows the image itself.
    palette->outputType = long(DisplayObjectType::kDisplayImageWaveComplex) + palette->imageWaveForm;
  }
  // Image waves are counted as images, so the same index serves for either kind.
  ChooseOutput(*palette, "image", NumberOfResults(*gCurrentSimulation, DisplayObjectType::kDisplayImage),
               gCurrentSimulation->mDisplaySettings.mMontage, gAutoIncrementOutput, false);
  gOutputDisplayMode = DataSpace::kRealSpace;
}

void CBFFTCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr) return;
  palette->fourierPressed = true;
  gDisplayObjectType = DisplayObjectType(palette->outputType);
  // The exit wave's button goes back and forth between the wave and its pattern; every other
  // result is shown as its transform.
  if (gDisplayObjectType == DisplayObjectType::kDisplayExitWaveComplex)
    gOutputDisplayMode = gOutputDisplayMode == DataSpace::kRealSpace ? DataSpace::kFourierSpace : DataSpace::kRealSpace;
  else
    gOutputDisplayMode = DataSpace::kFourierSpace;
}

void CBDisplayCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr) return;
  // The choice is read before the buttons are reset, and the reset happens even when there is no
  // simulation to show.
  if (gCurrentSimulation != nullptr) DisplayResults(*gCurrentSimulation, ChoiceOf(*palette));
  palette->ResetButtons();
}

void CBFileCommand(TWindow* window) {
  TControlWindow* palette = PaletteOf(window);
  if (palette == nullptr) return;
  if (gCurrentSimulation != nullptr) {
    TSimulation& simulation = *gCurrentSimulation;
    // Taken before either panel opens, since their option callbacks look at the kind that ChoiceOf
    // publishes.
    const TResultChoice choice = ChoiceOf(*palette);
    std::optional<TFormatChoice> chosen;
    if (choice.space == DataSpace::kFourierSpace) {
      chosen = ChooseDiffractionPatternFileName();
    } else {
      // A simulation without a name is offered as "Simulation"; a longer base name is cut to its
      // first 64 bytes.
      const std::string name = (simulation.mBaseName.empty() ? std::string("Simulation") : simulation.mBaseName)
                                   .substr(0, 64);
      chosen = ChooseImageFileName(name);
    }
    if (chosen) {
      TResultFileFormat how;
      // A creator and type that match no known format leave the default format of
      // TResultFileFormat in place.
      if (const auto format = OutputFormatOf(chosen->creator, chosen->type)) how.format = *format;
      how.complexQuantity = gPrintFileOptionRec.quantity;
      how.phaseInDegrees = gPrintFileOptionRec.phaseInDegrees != 0;
      bool go = true;
      if (choice.space == DataSpace::kRealSpace && how.format == OutputFileFormat::kFocalSeries) {
        gMalOptionsRecord.seriesName = MalSeriesName(chosen->file.filename().string());
        // Image numbers in the series start at 1, so output index 0 becomes image 1.
        gMalOptionsRecord.firstImageNumber = std::int16_t(choice.outputIndex + 1);
        int count = 0;
        // Negative entries of the layout are places without an output and are not counted: 0, 1,
        // -1, -1 gives 2, which marks several images.
        for (const int n : ResultLayout(simulation, choice).numbers) count += n >= 0 ? 1 : 0;
        gMalOptionsRecord.severalImages = count > 1;
        go = GetMalOptions(gMalOptionsRecord);
        // Copied after the dialog so that its answers go along with the write. The record is
        // global, so it also carries over to the next export.
        how.mal = gMalOptionsRecord;
      }
      if (go) WriteResults(simulation, choice, chosen->file, how, DPFileOptionsFromOutputOptions());
    }
  }
  palette->ResetButtons();
  WriteStatus("IDLE");
}

void CBCancelCommand(TWindow* window) {
  if (TControlWindow* palette = PaletteOf(window)) palette->ResetButtons();
}

void InstallControlWindowCommands() {
  TControlWindowActions actions;
  actions.potential = CBPotentialCommand;
  actions.exitWave = CBExitWaveFunctionCommand;
  actions.diffractionPattern = CBDiffractionPatternCommand;
  actions.image = CBImageCommand;
  actions.fourier = CBFFTCommand;
  actions.display = CBDisplayCommand;
  actions.file = CBFileCommand;
  actions.cancel = CBCancelCommand;
  // The callbacks look at gCurrentSimulation when they are called, so a change of simulation needs
  // no new installation.
  actions.hasResults = [] { return gCurrentSimulation != nullptr; };
  actions.noPotentials = [] {
    // The cast gives null both without a simulation and for one that is not layered; in either
    // case the answer is false, and only an empty layer list makes it true.
    const auto* layered = dynamic_cast<const TLayeredSimulation*>(gCurrentSimulation);
    return layered != nullptr && layered->mLayers.NumberOfLayers() == 0;
  };
  InstallControlWindowActions(std::move(actions));
  // While the palette shows diffraction patterns or exit waves, the export panels offer their
  // output options: the exit-wave ones for exit waves in real space, else the diffraction ones.
  TExportPanelOptions options;
  options.offered = [] {
    return gOutputDisplayMode == DataSpace::kFourierSpace ||
           gDisplayObjectType == DisplayObjectType::kDisplayExitWaveComplex;
  };
  options.exitWaves = [] {
    return gOutputDisplayMode == DataSpace::kRealSpace &&
           gDisplayObjectType == DisplayObjectType::kDisplayExitWaveComplex;
  };
  InstallExportPanelOptions(std::move(options));
}
