// The STEM tilt series: the specimen's layer in a vacuum margin of half the probe field on every
// side, turned from the start to the end angle, one dark-field scan of the unpadded cell per tilt.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "multislice/CalculationRecords.h"
#include "multislice/STEMImage.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"

bool TSimulation::CalculateSTEMTiltSeries(const TTiltSeriesRecord& tilt, STEMRecord& record, TTiltSeriesResult& result,
                                          const TSTEMRunOptions& options) {
  result = TTiltSeriesResult();
  result.stackName = "STEM Tilt Series";
  const TTiltSeriesGeometry tilts = TiltSeriesGeometryOf(tilt.startAngle, tilt.endAngle, tilt.stepAngle);
  const double margin = record.probeExtent;
  if (!(margin > 0) || !(mSpecimen.a > 0) || !(mSpecimen.b > 0)) {
    PutMessage("The STEM tilt series needs a cell and a probe field above 0");
    return false;
  }
  // Everything the series changes is put back afterwards; the record keeps its new probe extent.
  const TSimulationSpecimen keptSpecimen = mSpecimen;
  const float keptStart = mThicknessStart, keptEnd = mThicknessEnd, keptStep = mThicknessStep;
  const std::int16_t keptThicknesses = mNumThickness;
  const STEMScanMode keptMode = record.scanMode;
  const FRect keptArea = record.scanArea;
  const bool keptRadial = record.keepRadialProfiles;
  const bool keptSubSlices = record.useSubSlices;
  const auto keptSlices = mSlicesPerCell;
  const float keptSliceThickness = mSliceThickness;
  auto restore = [&] {
    record.useSubSlices = keptSubSlices;
    mSlicesPerCell = keptSlices;
    mSliceThickness = keptSliceThickness;
    mSpecimen = keptSpecimen;
    mThicknessStart = keptStart, mThicknessEnd = keptEnd, mThicknessStep = keptStep;
    mNumThickness = keptThicknesses;
    record.scanMode = keptMode, record.scanArea = keptArea, record.keepRadialProfiles = keptRadial;
  };

  // The padded cell: a + L by b + L, the structure in its middle.
  const double a = mSpecimen.a, b = mSpecimen.b;
  const double a2 = a + margin, b2 = b + margin;
  mSpecimen.a = a2, mSpecimen.b = b2;
  mSpecimen.aStar *= a / a2, mSpecimen.bStar *= b / b2;
  mSpecimen.potentialCell.aStar = mSpecimen.aStar, mSpecimen.potentialCell.bStar = mSpecimen.bStar;
  mSpecimen.potentialCell.volume *= (a2 * b2) / (a * b);
  for (TPotentialAtom& atom : mSpecimen.atoms) {
    atom.x = (atom.x * a + margin / 2) / a2;
    atom.y = (atom.y * b + margin / 2) / b2;
  }
  const std::vector<TPotentialAtom> padded = mSpecimen.atoms;
  record.scanMode = STEMScanMode::kArea;
  record.keepRadialProfiles = false;
  // The slices per layer that the STEM-tomography dialog asked for.
  if (record.useSliceCount && record.sliceCount >= 1) {
    record.useSubSlices = true;
    mSlicesPerCell = static_cast<decltype(mSlicesPerCell)>(std::min<std::int32_t>(record.sliceCount, 32767));
    mSliceThickness = float(mSpecimen.c / mSlicesPerCell);
  }
  record.scanArea = {float(margin / 2 / b2), float(margin / 2 / a2), float((b + margin / 2) / b2),
                     float((a + margin / 2) / a2)};
  // One output: the whole layer.
  mThicknessStart = mThicknessEnd = float(mSpecimen.c);
  mThicknessStep = 0;
  mNumThickness = 1;

  const int axis = tilt.rotationAxis ? 0 : 1;
  std::vector<std::unique_ptr<TArray>> sections;
  gThisImageNumber = 1;
  gNumImagesToCalculate = std::int32_t(tilts.count);
  bool ok = true;
  long done = 0;
  for (long t = 0; t < tilts.count; ++t) {
    // Each tilt from the unturned layer, so that rounding does not add up over the series.
    mSpecimen.atoms = padded;
    RotateSpecimenLayer(mSpecimen, -(tilt.startAngle + float(t) * tilts.step), axis);
    char text[96];
    std::snprintf(text, sizeof text, "Tilt #%ld of %ld", t + 1, tilts.count);
    WriteStatus(text);
    TSTEMResult scan;
    if (!CalculateMultisliceSTEMImage(record, scan, options) || scan.images.empty()) {
      ok = false;
      break;
    }
    // Turned the way the TEM series and the STEM image window show theirs, b upwards, so that
    // the section at 0° is the STEM image of the layer as the ordinary scan shows it.
    scan.images[0]->FlipVertical();
    sections.push_back(std::move(scan.images[0]));
    ++done;
    ++gThisImageNumber;
  }
  restore();
  if (tilt.oneMRCFile && done > 0) {
    // One stack of the finished sections, its header written with their number and statistics.
    try {
      const TArray& first = *sections.front();
      TImage3D stack(first.mWidth, first.mHeight, done, kRealArray, 90.0f);
      for (long z = 0; z < done; ++z) stack.SetImage(*sections[std::size_t(z)], z);
      result.mrcFile = mFolder / (tilt.fileBase + ".mrc");
      if (stack.Save(result.mrcFile))
        result.sectionsWritten = done;
      else
        ok = false;
    } catch (const TOutOfMemory&) {
      PutMessage("Out of Memory");
      ok = false;
    }
  } else {
    result.images = std::move(sections);
  }
  WriteStatus("IDLE");
  ReportTiltSeriesFiles(result);
  return ok;
}
