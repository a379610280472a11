/*
 * Turns dialog choices into engine input: which output types a tilt series offers, box sizes as
 * fractions, and the slice count proposed before the dialog opens. The series runs on a temporary
 * copy of the document's specimen, and the simulation's own specimen and the current microscope
 * are put back afterwards.
 */
#include "multislice/SpecimenDialogRules.h"

#include <algorithm>
#include <cmath>

#include "app/UserMessages.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "multislice/CalculationRecords.h"
#include "multislice/STEMCommand.h"
#include "multislice/STEMImage.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"

const std::array<const char*, kTiltDataTypeCount> kTiltDataTypeNames = {
    "Integer 1 Bytes Signed", "Integer 1 Bytes Unsigned", "Integer 2 Bytes Signed", "Integer 2 Bytes Unsigned",
    "Integer 4 Bytes Signed", "Integer 4 Bytes Unsigned", "Real 4 Bytes",           "Real 8 Bytes",
    "Complex 8 Bytes",        "Complex 16 Bytes"};

TTiltOutputChoice TiltOutputChoice(int kind, bool singleStack) {
  TTiltOutputChoice c;
  c.scale = "1", c.offset = "0";
  switch (kind) {
    case 1:  // complex exit waves
    case 3:  // phases
      c.dataTypeMenu = false;
      c.dataTypes[8] = true;
      c.dataType = kind == 1 ? 9 : 7;
      break;
    case 5:  // STEM images: floating point only
      c.stemButton = true;
      c.dataTypes[6] = true;
      break;
    default:  // potentials, amplitudes, images
      if (kind == 2 || kind == 4) c.scale = "5000", c.scaleEditable = true;
      c.dataTypes[0] = c.dataTypes[2] = c.dataTypes[6] = true;
      // Pop-up items count from 1 and the array from 0, so item 2 is dataTypes[1]. These four are
      // offered just when each result gets its own file.
      for (int item : {2, 4, 5, 6}) c.dataTypes[std::size_t(item - 1)] = !singleStack;
      break;
  }
  // Complex phases are not written as 8-byte reals, here or anywhere.
  c.dataTypes[7] = false;
  return c;
}

bool RunTiltSeries(TSimulation& simulation, const TTiltSeriesRecord& record, TTiltSeriesResult& result) {
  // The dialog may have turned the box by hand or built it again for another direction: the
  // series starts from the document's specimen as it is now.
  const TSimulationSpecimen own = simulation.mSpecimen;
  if (TSpecimen* source = simulation.mSpecimen.source) {
    simulation.mSpecimen = SimulationSpecimenOf(*source);
    simulation.mSpecimen.atoms = PotentialAtomsOfSpecimen(*source);
  }
  bool ok;
  if (record.outputKind == 5) {
    // Dark-field scans with the STEM record's probe and detector.
    TSTEMRunOptions options;
    options.askMemory = STEMCommandHooks().runMemoryDialog;
    ok = simulation.CalculateSTEMTiltSeries(record, gSTEMRecord, result, options);
  } else {
    ok = simulation.CalculateTiltSeries(record, result);
  }
  // Reached after success and failure alike; ok is held until the saved specimen is back.
  simulation.mSpecimen = own;
  return ok;
}

bool BoxFractionsOfSizes(const float sizes[3], const float edges[3], TBoxFractions& out) {
  for (int i = 0; i < 3; ++i)
    if (!(sizes[i] > 0) || !(edges[i] > 0) || !std::isfinite(sizes[i])) return false;
  // The same half extent goes to both sides: a 20 Å box on a 40 Å edge gives 20 / 80 = 0.25. All
  // inputs were checked first, so a refusal leaves out untouched.
  for (int i = 0; i < 3; ++i) out.lower[i] = out.upper[i] = sizes[i] / (2 * edges[i]);
  return true;
}

bool SpecimenBoundsOf(const TBoxFractions& box, const float edges[3], const float extents[3], TMatrix& bounds) {
  for (int i = 0; i < 3; ++i)
    if (!(extents[i] > 0)) return false;
  for (int i = 0; i < 3; ++i) {
    bounds.m[i][0] = 0.5f;
    // Rescales from cell edge to slab extent: edge 40, fraction 0.25 and extent 50 give 0.2.
    bounds.m[i][1] = edges[i] * box.lower[i] / extents[i];
    bounds.m[i][2] = edges[i] * box.upper[i] / extents[i];
  }
  return true;
}

void TSimulation::RunTiltSeriesCommand() {
  TSpecimen* specimen = mSpecimen.source;
  if (specimen == nullptr) return;
  const double g = specimen->mGMax, wavelength = mMicroscope.wavelength;
  if (g > 0 && wavelength > 0) {
    // The slice thickness aimed at is 0.25 / (g² λ): g = 2 and λ = 0.025 give 2.5 Å, so mC = 21
    // proposes 8 slices. The clamp below keeps the value within int16.
    const double slices = std::trunc(double(specimen->mC) / (0.25 / (g * g * wavelength)));
    gTiltSeriesRecord.sliceCount = static_cast<std::int16_t>(std::clamp(slices, 0.0, 32767.0));
  }
  // The simulation's microscope is current while the dialog is open; the previous one returns
  // under the same condition.
  const TMicroscope* previous = mMicroscope.source ? InstallCurrentMicroscope(mMicroscope.source) : nullptr;
  specimen->SetTiltSeries(this);
  if (mMicroscope.source) InstallCurrentMicroscope(previous);
}
