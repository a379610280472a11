/*
 * Cuts the repeating cell of a specimen into slabs across its height and writes each slab that
 * holds atoms as a P1 structure file. WriteSliceFiles builds a working specimen, lets
 * SliceCellAtoms sort its generated atoms into one list per slab, and turns each list into a
 * record, a crystal and a specimen whose text goes to disk. The cell and the file must use the
 * same thickness t, because atom heights are stored as fractions of it. A failure ends the loop,
 * and files written before it stay.
 */
#include "document/SliceFiles.h"

#include <new>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "crystal/TStructureRecord.h"
#include "numeric/Rounding.h"
#include "document/StructureFile.h"
#include "document/StructureFileHelpers.h"
#include "multislice/TSimulation.h"
#include "multislice/TSimulationSpecimen.h"

namespace {

constexpr double kSliceBoundaryOffset = 0.001;  // [Å] below each multiple of t

}  // namespace

std::vector<std::vector<TAtom>> SliceCellAtoms(const TSpecimen& cell, int slices) {
  std::vector<std::vector<TAtom>> result(std::size_t(std::max(slices, 1)));
  const double H = cell.mC;
  // The negated test also stops a NaN height before the division. The lists already exist but are
  // empty, so a caller may index slice 0 to slices - 1 in either case.
  if (!(H > 0) || slices < 1) return result;
  const double t = H / slices;
  const double az = cell.mCellVectorA.z, bz = cell.mCellVectorB.z, cz = cell.mCellVectorC.z;
  const std::size_t count = std::min<std::size_t>(cell.mGeneratedAtoms.size(), std::size_t(std::max(0, cell.mNumAtoms)));
  for (std::size_t k = 0; k < count; ++k) {
    TAtom atom = cell.mGeneratedAtoms[k];
    double h = H * numeric::one(float((atom.x * az + atom.y * bz + atom.z * cz) / H));
    // The top 0.001 Å of the cell is its bottom seen from the next cell up.
    if (h >= H - kSliceBoundaryOffset) h -= H;
    // With H = 10 and 4 slices, t is 2.5. An atom at 2.4995 gives 2.5005 / 2.5 and goes into slice
    // 1; one at 9.9995 was moved to -0.0005 and goes into slice 0.
    const long i = long(std::floor((h + kSliceBoundaryOffset) / t));
    const long slice = std::clamp(i, 0L, long(slices) - 1);
    const double lower = double(slice) * t - kSliceBoundaryOffset;
    // Measured from the lowered boundary, so an atom at height 0 gets 0.001 / t, for example
    // 0.0004 for t = 2.5, and not 0.
    atom.z = float((h - lower) / t);
    result[std::size_t(slice)].push_back(atom);
  }
  return result;
}

bool WriteSliceFiles(const TSpecimen& specimen, const TVector& zone, const TMicroscope& microscope,
                     const TSliceFileRequest& request) {
  if (request.slices < 1) return false;
  std::unique_ptr<TSpecimen> working;
  try {
    if (specimen.mMonoLayer)
      working = std::make_unique<TSpecimen>(&specimen);
    else if (specimen.mParentCrystal != nullptr)
      working = std::make_unique<TSpecimen>(specimen.mParentCrystal, zone);
  } catch (const TOutOfMemory& refusal) {
    // Told() marks a refusal the user has already heard of; otherwise the empty pointer leads to
    // the message below, so there is one message in either case.
    if (refusal.Told()) return false;
    working.reset();
  } catch (const std::bad_alloc&) {
    working.reset();
  }
  if (!working) {
    PutMessage("Insufficient Memory");
    return false;
  }
  const double H = working->mC;
  const float t = float(H / request.slices);
  const float gammaDegrees = float(working->mGamma * 180.0 / std::numbers::pi);
  const auto slices = SliceCellAtoms(*working, request.slices);
  for (int i = 0; i < request.slices; ++i) {
    const std::string name = request.baseName + "_" + std::to_string(i) + ".at";
    const std::filesystem::path file = request.folder / name;
    // A copy, since the list is sorted and then moved into the record.
    std::vector<TAtom> atoms = slices[std::size_t(i)];
    if (atoms.empty()) {
      char text[256];
      std::snprintf(text, sizeof text, "Slice %d of %d holds no atoms: %s is not written", i, request.slices,
                    name.c_str());
      PutMessage(text);
      continue;
    }
    // Must be counted before the atoms are moved away into the record.
    const long numTypes = types(atoms);
    SortAtoms(atoms);
    TStructureRecord record = P1Record(std::move(atoms));
    record.a = working->mA, record.b = working->mB, record.c = t;
    record.alpha = record.beta = 90, record.gamma = gammaDegrees;
    record.numTypes = std::int16_t(std::min(numTypes, 32767L));
    try {
      // The specimen is built on a pointer to this crystal, so the crystal is declared first and
      // destroyed last.
      TCrystal crystal(record, nullptr);
      TSpecimen slice(&crystal, TVector(0, 0, 1, 0));
      slice.mGMax = specimen.mGMax;
      slice.mThickness = TVector(request.endThickness, request.endThickness, 0, 0);
      slice.mBeamTilt = TVector();
      slice.mStoredAmplitudes = false;
      slice.mMonoLayer = false;
      slice.mAbsorptionType = specimen.mAbsorptionType;
      slice.mAbsorptionPercent = specimen.mAbsorptionPercent;
      slice.mAbsorptionParameters = specimen.mAbsorptionParameters;
      slice.mInelasticAbsorption = specimen.mInelasticAbsorption;
      if (!SaveWholeFile(file, WriteStructureFileText(crystal, slice, microscope, nullptr),
                         "Unable to open the file " + name))
        return false;
      if (request.potentials) {
        // The slice's own simulation writes the potential work files that belong to its file.
        TSimulation simulation(SimulationSpecimenOf(slice), SimulationMicroscopeOf(microscope), file);
        if (!simulation.CalculatePotential(true)) {
          PutMessage("Unable to calulate the projected potential");
          return false;
        }
      }
    } catch (const TOutOfMemory& refusal) {
      if (!refusal.Told()) PutMessage("Insufficient Memory");
      return false;
    } catch (const std::bad_alloc&) {
      PutMessage("Insufficient Memory");
      return false;
    } catch (const std::exception& e) {
      PutMessage(e.what());
      return false;
    }
  }
  return true;
}
