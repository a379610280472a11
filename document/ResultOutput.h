#pragma once
// What the Display palette does with a simulation's results once the user has chosen them: how
// many outputs of a kind there are, each loaded from the work files in real or Fourier space,
// turned into a simulated image as it is shown (titled, calibrated over the projected cell,
// repeated, zoomed, made rectangular), placed on the display page alone or as a montage, or
// written to files (one file per output, or one MRC stack for all of them).
//
// The display page is reached through the calculation commands' display hooks
// (CalculationCommands.h); diffraction patterns go through the simulation's own placement.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Geometry.h"
#include "document/ControlOutputs.h"
#include "document/MalOptionsRecord.h"
#include "document/OutputFiles.h"
#include "multislice/SimulationTypes.h"

class TArray;
class TSImage;
class TSimulation;
struct TDisplaySettings;
struct TDPFileOptions;

// The choice of the palette: what, which one (from 0), in which space, with how many cell
// repeats and at what zoom.
struct TResultChoice {
  DisplayObjectType type = DisplayObjectType::kDisplayImage;
  int outputIndex = 0;
  DataSpace space = DataSpace::kRealSpace;
  short across = 1, down = 1;
  float zoom = 1.0f;
};

// The slice potentials the palette offers: the layers of a layered simulation; the slices of a
// cell when the potential is three-dimensional or sub-sliced; else the one projected potential.
int NumberOfPotentials(const TSimulation& simulation);
// Outputs of a kind: potentials, thicknesses (exit waves), thicknesses × defoci (images and
// image-plane waves).
int NumberOfResults(const TSimulation& simulation, DisplayObjectType type);
// The outputs of the choice: the montage of the simulation's display settings in real space,
// else the chosen one alone.
TOutputLayout ResultLayout(const TSimulation& simulation, const TResultChoice& choice);

// Output n of the kind from the work files; null, after the kind's message ("Could not load the
// Potential." and so on), when it cannot be read.
std::unique_ptr<TArray> LoadResult(TSimulation& simulation, DisplayObjectType type, int n, DataSpace space);
// The title of output n in real space: "Projected Potential", "XWF Intensity at 15A",
// "Image WF Phase # 4, F = -500A, T = 15A", or the image record's text.
std::string ResultTitle(const TSimulation& simulation, DisplayObjectType type, int n);
// The simulated image of output n shown from `array`: titled with its info record, calibrated
// over the projected cell, given the repeats and the zoom (repeats first when the zoom is at
// least 1), made rectangular and evenly sampled. Null when an adjustment fails.
std::unique_ptr<TSImage> MakeResultImage(const TSimulation& simulation, const TArray& array, DisplayObjectType type,
                                         int n, short across, short down, float zoom);

// Where the objects of a display go, in page coordinates; a scale below 1 shrinks an object
// about its centre before it is placed. `full`: the page ran out before the last object (those
// placed stay, the rest are dropped).
struct TResultPlacement {
  std::vector<platform::Point> topLeft;  // h, v of each placed object
  std::vector<float> scale;
  bool full = false;
};
// A montage of objects of the given sizes (width, height; zero for an empty cell) in rows of
// `columns` on a page of the given right and bottom edges. With fit-to-cell each object larger
// than its share of the page (less margins and spacings) is shrunk to it; without it objects keep
// their size and a row also wraps where the next object would pass the right edge.
TResultPlacement PlaceResultMontage(const std::vector<std::pair<int, int>>& sizes, int columns,
                                    const TDisplaySettings& settings, int pageRight, int pageBottom);
// One object centred on the page, shrunk to fit it when `fitToWindow` and it is larger.
TResultPlacement PlaceSingleResult(std::pair<int, int> size, bool fitToWindow, int pageRight, int pageBottom);

// Shows the choice on the display page: simulated images (the montage in real space), or the
// diffraction pattern of the chosen output in Fourier space. The display window's erase mode is
// kept for the first object and off for the rest, and restored at the end. False when a load or
// an adjustment failed or the page was full (said); objects already placed stay.
bool DisplayResults(TSimulation& simulation, const TResultChoice& choice);

// How the files of a choice are written: the format of the save panel's choice; for complex
// images the quantity (0 amplitude, 1 intensity, 2 phase, 3 both parts) and the phase unit.
struct TResultFileFormat {
  OutputFileFormat format = OutputFileFormat::kTiff;
  int complexQuantity = 3;
  bool phaseInDegrees = false;
  MalOptionsRecord mal;  // the focal-series format's options
};
// The series name of a chosen file name: cut where ".mal" or ".dat" (in any case) begins.
std::string MalSeriesName(const std::string& chosen);
// Writes the outputs of the choice into the folder of `chosen`, named after it (OutputFileName):
// each as its own file, or all of them into one MRC stack. Complex exit waves are written without
// the display's resolution limit. Fourier space writes the chosen output's reflection file under
// the chosen name. The files written are appended to `written` when given. False, after the
// message that names the file or the output, at the first failure (files written before stay).
// The focal-series format writes each output as a square image of the options' size: the cell
// repeated to cover size × sampling (the centred square of one cell, else the top-left square),
// resampled, as raw 16-bit values in the options' byte order (stem_00n.dat); then, when asked,
// the MAL file "<series>.mal" of the series with the simulation's lens and focus values.
bool WriteResults(TSimulation& simulation, const TResultChoice& choice, const std::filesystem::path& chosen,
                  const TResultFileFormat& how, const TDPFileOptions& patternOptions,
                  std::vector<std::filesystem::path>* written = nullptr);
