#pragma once
// Tilt series: one result per tilt angle (projected potential, exit wave as complex values,
// amplitude or phase, or the images of a focus series), the specimen's layer rotated between
// tilts, collected in memory or written into one MRC stack file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/ImageTypes.h"

class TArray;
struct TSimulationSpecimen;

// The number of tilts, integer part of |(end − start)/step| + 1, and the signed step, |step|
// towards the end. A step of 0 gives the start alone.
struct TTiltSeriesGeometry {
  long count = 1;
  float step = 0;
};
TTiltSeriesGeometry TiltSeriesGeometryOf(float start, float end, float step);

// The MRC mode written for an output kind and the record's data type (1 signed 8-bit → 0,
// 3 signed 16-bit → 1, 7 float → 2; complex waves 4, phases 2); −1 for a data type an MRC file
// cannot hold here.
int TiltSeriesMRCMode(int outputKind, int dataType);

// The data type of a tilt series' separate files: complex floats for complex waves, floats for
// amplitudes and phases, the record's type otherwise.
ImageDataType TiltSeriesFileType(int outputKind, int dataType);
// Writes one image of a series (y upwards) as a raw file of the type, resampled to equal x and y
// sampling over the projected cell cellA × cellB [Å]; false (said) when it cannot be written.
bool ExportTiltSeriesImage(const TArray& array, const std::filesystem::path& file, ImageDataType type, float cellA,
                           float cellB);

// Rotates the layer of the specimen's atoms by `degrees` about the in-plane axis through the
// cell's centre: axis 0 the cell's a (x), axis 1 the direction normal to a in the plane (y). The
// sense is that of TSpecimen::RotateMonoLayer, with which the tilt-series dialog turns the layer
// it shows: a series at θ turns by −θ, so an atom h above the centre moves by h·sin θ along x
// (about y) or by −h·sin θ along y (about x). Fractional positions are wrapped back into the cell.
void RotateSpecimenLayer(TSimulationSpecimen& specimen, float degrees, int axis);

struct TTiltSeriesResult {
  std::string stackName;
  std::vector<std::unique_ptr<TArray>> images;  // when no MRC file is written
  std::vector<std::filesystem::path> files;      // the raw file of each image, when no MRC file is written
  std::filesystem::path mrcFile;                // when one is written
  long sectionsWritten = 0;
  TTiltSeriesResult();
  ~TTiltSeriesResult();
  TTiltSeriesResult(TTiltSeriesResult&&) noexcept;
  TTiltSeriesResult& operator=(TTiltSeriesResult&&) noexcept;
};

// Says in the status line and the log what a series wrote where (its MRC stack or its files);
// nothing when it wrote nothing.
void ReportTiltSeriesFiles(const TTiltSeriesResult& result);

// Rotates the specimen for the series; unset: RotateSpecimenLayer on the simulation's specimen.
using TTiltRotation = std::function<void(float degrees, int axis)>;
