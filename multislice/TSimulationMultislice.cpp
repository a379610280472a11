// Propagator, phase grating, slice potentials and the exit-wave loop.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "specimen/CalculationSize.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TArray.h"
#include "numeric/Rounding.h"
#include "numeric/TArray3D.h"
#include "platform/SystemMemory.h"
#include "multislice/AveragedSlices.h"
#include "multislice/MultisliceStep.h"
#include "multislice/TSimulation.h"
#include "app/StopRequests.h"
#include "platform/NumberText.h"

// Turns slice potentials into exit waves: potentials go to a file, are read back, become phase
// gratings in place and are applied in turn with the propagator to mWave. CalculatePotential or
// CalculatePotentialFromVolume has to write the potential file before a wave calculation can read
// it. RunExitWaveLoop is the core of both CalculateExitWaveFunctions overloads and writes the
// requested thicknesses to the exit-wave file. CalculateNewExitWaveFunction instead leaves its
// result in mWave, and PropagateExitWaveFunction returns the wave after each slice as a volume.
// mPotential holds either a potential or a grating, depending on the last step.
TPropagatorRequest TSimulation::PropagatorRequest() const {
  TPropagatorRequest request;
  request.gMax = mGMax;
  request.wavelength = mMicroscope.wavelength;
  request.sliceThickness = mSliceThickness;
  request.tiltX = static_cast<double>(mCrystalTilt.x) * mSpecimen.aStar;
  request.tiltY = static_cast<double>(mCrystalTilt.y) * mSpecimen.bStar;
  return request;
}

void TSimulation::CalculatePropagator() {
  if (mPropagator) FillPropagator(*mPropagator, Metric(), PropagatorRequest());
}

// Fills a caller's array without normalisation. It also sets mNx and mNy to the array's size, and
// they keep those values after the call, so later work arrays follow that size.
void TSimulation::CalculatePropagator(TArray* array) {
  if (!array) return;
  mNx = array->mWidth;
  mNy = array->mHeight;
  TPropagatorRequest request = PropagatorRequest();
  request.normalise = false;
  FillPropagator(*array, Metric(), request);
}

// Replaces the crystal tilt of the request by the given angles, converted to reciprocal lengths: a
// tilt of 10 at a wavelength of 0.025 Å becomes 10 · 0.001 / 0.025 = 0.4 1/Å. The limit to sampled
// frequencies is switched off for this variant.
void TSimulation::CalculatePropagator(float tiltX, float tiltY) {
  if (!mPropagator) return;
  TPropagatorRequest request = PropagatorRequest();
  request.limitToSampledFrequencies = false;
  request.tiltX = tiltX * 0.001 / mMicroscope.wavelength;
  request.tiltY = tiltY * 0.001 / mMicroscope.wavelength;
  FillPropagator(*mPropagator, Metric(), request);
}

std::unique_ptr<TArray> TSimulation::CalculateExcitationProbabilities(bool normalise) {
  auto weights = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  const TReciprocalMetric m = Metric();
  // The squared cutoff is the smallest of the two half-widths of the grid and mGMax, so the filled
  // disc stays inside the sampled frequencies along both axes. The test below is strict: a beam
  // exactly on the cutoff is left out.
  const double r2 = std::min({std::pow((mNx / 2) * m.aStar, 2), double(mGMax) * mGMax, std::pow((mNy / 2) * m.bStar, 2)});
  const double w = -0.005 * mMicroscope.wavelength;
  const double b = normalise ? 1.0 / (double(mNx) * double(mNy)) : 1.0;
  const double tx = double(mCrystalTilt.x) * m.aStar, ty = double(mCrystalTilt.y) * m.bStar;
  for (long k = -(mNy / 2); k < mNy / 2; ++k)
    for (long h = -(mNx / 2); h < mNx / 2; ++h) {
      const double g2 = m.G2(double(h), double(k));
      if (!(g2 < r2)) continue;
      const double gx = h * m.aStar, gy = k * m.bStar;
      // Without tilt the exponent uses the plain squared frequency, so the central beam has q = 0
      // and its weight is exactly b. A tilt on either axis switches to the tilted distance.
      double q = g2;
      if (tx != 0 || ty != 0) q = TiltedG2(m, gx, gy, tx, ty);
      *weights->GetRealHK(h, k) = static_cast<float>(b * std::exp(w * q));
    }
  // The values were placed by beam indices h and k, so the array has to be marked as reciprocal
  // before anyone interprets its layout.
  weights->mStorageMode = kReciprocalSpaceStorage;
  return weights;
}

// Overwrites the potential with its grating, using slice thickness times sigma as the phase scale.
// Calling it twice without LoadPotential in between would treat a grating as a potential.
void TSimulation::CalculatePhaseGrating() {
  if (mPotential) FillPhaseGrating(*mPotential, mAbsorption, double(mSliceThickness) * mMicroscope.sigma);
}

void TSimulation::CalculatePhaseGrating(TArray* array) {
  if (array) FillPhaseGrating(*array, mAbsorption, double(mSliceThickness) * mMicroscope.sigma, true);
}

// Releases the work arrays but not mLiveGratings, which is why the live setup clears that list
// itself when it fails. Resetting an empty pointer is harmless, so it can be called after a
// partial allocation.
void TSimulation::FreeWorkArrays() {
  mPotential.reset();
  mPropagator.reset();
  mWave.reset();
  mImage.reset();
  mLensWork.reset();
  mPhasePlateTransfer.reset();
}

// Appends the potentials to a file that the caller has opened, using mPotential as the buffer.
// There are three sources: a three-dimensional calculation, the document's specimen in projection,
// or this simulation's own atom list when no specimen is attached.
bool TSimulation::WriteSlicePotentials(bool showStatus, const TSimulationVariants& variants) {
  if (m3DPotential) {
    // Slices that keep the structure along the beam: only the document's specimen holds the
    // cell in three dimensions.
    TSpecimen* specimen = mSpecimen.source;
    if (specimen == nullptr) {
      PutMessage("Three-dimensional slice potentials need the document's specimen");
      return false;
    }
    // The specimen calculates with the installed microscope, so this simulation's is put in place
    // for the duration. The result is collected in ok rather than returned early, so that the
    // previous microscope is put back on failure as well.
    const TMicroscope* previous = mMicroscope.source ? InstallCurrentMicroscope(mMicroscope.source) : nullptr;
    bool ok = true;
    if (variants.averagedSlices || (mNz > 0 && mNz == mNumPotentialSlices)) {
      // The whole volume, one plane per slice, or averaged into slices.
      ok = WriteSlicesOfSpecimenVolume(*specimen, showStatus, variants.averagedSlices);
    } else {
      for (int i = 0; ok && i < mNumPotentialSlices; ++i)
        ok = specimen->Calculate3DPotential(mPotential.get(), static_cast<short>(i), showStatus) && StorePotential();
    }
    if (mMicroscope.source) InstallCurrentMicroscope(previous);
    return ok;
  }
  // One projection serves the whole cell unless sub-slicing is on and either there is more than
  // one slice per cell or a sub-slicing value is set. With 4 slices per cell, four potentials are
  // stored in beam order.
  const int slabs = (mSpecimen.subSlicing && (mSpecimen.slicesPerCell > 1 || mSpecimen.subSlicingValue != 0))
                        ? std::max<int>(1, mSpecimen.slicesPerCell)
                        : 1;
  if (TSpecimen* specimen = mSpecimen.source) {
    // The document's specimen computes its own slices, with the microscope of this simulation.
    const TMicroscope* previous = mMicroscope.source ? InstallCurrentMicroscope(mMicroscope.source) : nullptr;
    bool ok = true;
    if (slabs == 1) {
      ok = specimen->Calculate2DPotential(mPotential.get(), showStatus) && StorePotential();
    } else {
      ok = specimen->InitializeSubSliceSequence(false);
      for (int i = 0; ok && i < slabs; ++i)
        ok = specimen->SetSubSliceSequence(i) && specimen->Calculate2DPotential(mPotential.get(), showStatus) &&
             StorePotential();
      // Ends the sequence on success and failure alike, since the loop above stops at the first
      // step that fails.
      specimen->EndSubSliceSequence();
    }
    if (mMicroscope.source) InstallCurrentMicroscope(previous);
    return ok;
  }
  // Slab i of the cell is projected from the simulation's own atoms. A failure can return directly
  // here because no microscope was installed on this path.
  for (int i = 0; i < slabs; ++i) {
    TPotentialRequest request;
    request.slabCount = slabs;
    request.slab = i;
    if (!CalculateProjectedPotential(*mPotential, mSpecimen.potentialCell, mSpecimen.atoms,
                                     mSpecimen.scatteringFactors, request))
      return false;
    if (!StorePotential()) return false;
  }
  return true;
}

// Takes the resolution limit from the specimen and settles the calculation size before mPotential
// is allocated with mNx by mNy. The array is a buffer for this call and is released at the end;
// the result is the potential file.
bool TSimulation::CalculatePotential(bool showStatus, const TSimulationVariants& variants) {
  mGMax = mSpecimen.gMax;
  if (!ChooseCalculationSize()) return false;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    return false;
  }
  OpenPotentialPrintFile();
  bool ok = OpenPotentialFile(FileCode::kWrite);
  if (ok) ok = WriteSlicePotentials(showStatus, variants);
  // Closing stands first in the expression so that it runs after a failed write too, and a failed
  // close turns success into failure.
  ok = ClosePotentialFile() && ok;
  ClosePrintFile();
  mPotential.reset();
  return ok;
}

// Writes an existing complex volume as slice potentials instead of calculating them. Its width and
// height must match the calculation; unless it is averaged, it must also have one plane per slice.
bool TSimulation::CalculatePotentialFromVolume(const TArray3D& volume, bool averaged) {
  if (volume.mNx != mNx || volume.mNy != mNy || !volume.mIsComplex) {
    PutMessage("The three-dimensional potential does not have the size of the calculation");
    return false;
  }
  std::vector<TArray> slices;
  if (averaged) {
    const int count = AveragedSliceCount(mNumPotentialSlices);
    if (!AverageVolumeSlices(volume, count, slices)) return false;
    // The slices now stand for 1/count of the repeat each: the slicing follows them.
    mNumPotentialSlices = static_cast<std::int16_t>(count);
    mSlicesPerCell = static_cast<std::int16_t>(count);
    SetSliceThickness();
    SetNumSlices();
  } else if (volume.mNz != mNumPotentialSlices) {
    PutMessage("The three-dimensional potential does not have one plane per slice");
    return false;
  }
  if (!OpenPotentialFile(FileCode::kWrite)) return false;
  bool ok = true;
  // A complex plane takes two floats per pixel: at 256 × 256 that is 131072 floats, so plane 3
  // starts at float 393216.
  const long floats = volume.mNx * volume.mNy * 2;
  for (int j = 0; ok && j < mNumPotentialSlices; ++j) {
    if (averaged) {
      mPotential = std::make_unique<TArray>(std::move(slices[std::size_t(j)]));
    } else {
      mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray, volume.mData + j * floats);
    }
    mPotential->MakeComplex();
    ok = StorePotential();
  }
  ok = ClosePotentialFile() && ok;
  mPotential.reset();
  return ok;
}

// Returns the grating of a slice, with slices beyond the distinct ones repeating cyclically: with
// 4 distinct slices, slice 6 uses index 2. An empty kept list means one shared buffer, so the
// pointer returned earlier then shows the new grating after the next call. Null means that a read
// or an allocation failed.
const TArray* TSimulation::LoadSliceGrating(int slice, std::vector<std::unique_ptr<TArray>>& kept) {
  const int distinct = std::max<int>(1, mNumPotentialSlices);
  const int index = slice % distinct;
  if (distinct == 1) {
    // With one distinct slice the grating made for slice 0 stays in mPotential and is handed out
    // again, so slice 0 has to be requested first. The file can be closed right after that single
    // read.
    if (slice != 0) return mPotential.get();
    if (!LoadPotential(0)) return nullptr;
    ClosePotentialFile();
    if (gPrintFile) {
      const float* v = mPotential->mData;
      platform::PrintToFile(gPrintFile, "\nPotential: %f %f %f %f", v[0], v[2], v[4], v[6]);
    }
    CalculatePhaseGrating();
    if (gPrintFile) {
      const float* g = mPotential->mData;
      const float* p = mPropagator->mData;
      platform::PrintToFile(gPrintFile, "\nPhasegrating: %f %f %f %f", g[0], g[1], g[2], g[3]);
      platform::PrintToFile(gPrintFile, "\nPropagator: %f %f %f %f", p[0], p[1], p[2], p[3]);
    }
    return mPotential.get();
  }
  if (!kept.empty()) {
    // Gratings kept in memory: the slice takes its own as it is, without reading the file again
    // (or copying it: at 4096² a copy cost a tenth of the step on four cores). Each is kept in
    // the array it was made in, the next distinct slice read into a new one.
    if (!kept[index]) {
      // Moving the previous grating into the list left mPotential empty, so a new array is made
      // before the next distinct slice is read.
      if (!mPotential) {
        try {
          mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
        } catch (const TOutOfMemory& refusal) {
          ReportOutOfMemory(refusal);
          return nullptr;
        }
      }
      if (!LoadPotential(index)) return nullptr;
      CalculatePhaseGrating();
      kept[index] = std::move(mPotential);
    }
    return kept[index].get();
  }
  if (!LoadPotential(index)) return nullptr;
  CalculatePhaseGrating();
  return mPotential.get();
}

namespace {

// Records the settings of a run. It is called before the first slice, so the report holds them
// even when the loop later stops early.
void WriteMultisliceReportHead(std::FILE* f, const TSimulation& s) {
  std::fprintf(f, "\nThis is output from the multislice calculation for %s", s.mBaseName.c_str());
  std::fprintf(f, "\n\n Unit cell parameters : ");
  platform::PrintToFile(f, "\n A-axis = %f A", s.mSpecimen.a);
  platform::PrintToFile(f, "\n B-axis = %f A", s.mSpecimen.b);
  platform::PrintToFile(f, "\n Slice thickness is : %f A", double(s.mSliceThickness));
  std::fprintf(f, "\n\n Electron Energy Parameters :");
  platform::PrintToFile(f, "\n            Electron Energy %.2f KeV ", double(s.mMicroscope.voltage));
  platform::PrintToFile(f, "\n            Wavelength      %f A", double(s.mMicroscope.wavelength));
  platform::PrintToFile(f, "\n            Sigma           %f (A*volt)-1", double(s.mMicroscope.sigma));
  std::fprintf(f, "\n\n The incoming electron beam is oriented as follows:");
  platform::PrintToFile(f, "\n Gx = %f, Gy = %f", double(s.mCrystalTilt.x), double(s.mCrystalTilt.y));
  platform::PrintToFile(f, "\n\n Crystal thickness : %f", double(s.mThicknessEnd));
  std::fprintf(f, "\n The A-Axis is divided into %ld intervals", s.mNx);
  std::fprintf(f, "\n The B-Axis is divided into %ld intervals", s.mNy);
  if (s.mStoreAmplitudes) {
    std::fprintf(f, "\n\n Following reflections has been stored:\n ");
    for (const auto& r : s.mStoredReflections)
      std::fprintf(f, " [%ld,%ld,%ld]\n", numeric::near(r.x), numeric::near(r.y), numeric::near(r.z));
  }
  if (s.mNumThickness < 2)
    platform::PrintToFile(f, "\n Single Thickness output at T = %.2f \u00C5", double(s.mThicknessEnd));
  else
    platform::PrintToFile(f, "\n Through Thickness series : t1,t2,dt = (%.2f,%.2f,%.2f)", double(s.mThicknessStart),
                          double(s.mThicknessEnd), double(s.mThicknessStep));
  std::fprintf(f, "\n There is a total of %d slices \n", int(s.mNumSlices));
}

}  // namespace

// Carries the wave already in mWave through mNumSlices slices and writes the requested
// thicknesses. The caller prepares mWave and releases it afterwards; the potential and propagator
// arrays belong to this call.
bool TSimulation::RunExitWaveLoop(bool showStatus) {
  const std::stop_token runStop = CurrentStop();
  bool ok = true;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    mPotential.reset();
    mPropagator.reset();
    return false;
  }
  CalculatePropagator();
  if (showStatus) OpenMultiSlicePrintFile();
  if (gPrintFile) WriteMultisliceReportHead(gPrintFile, *this);
  if (mStoreAmplitudes) {
    // One value per stored reflection and slice of this run.
    mStoredAmplitudes = std::make_unique<TArray>(long(mNumStoredReflections) * mNumSlices, kComplexArray);
  }

  std::vector<std::unique_ptr<TArray>> kept;
  if (mNumPotentialSlices > 1) {
    // A complex pixel takes 8 bytes, so 20 gratings of 1024 × 1024 need 160 MiB and are kept when
    // at least 320 MiB is free. A value in mKeptGratingLimit replaces that measured limit.
    const std::uint64_t need = std::uint64_t(mNumPotentialSlices) * std::uint64_t(mNx) * std::uint64_t(mNy) * 8;
    // Keep every distinct grating when they take at most half of what is free; otherwise each
    // slice reads its potential again.
    const std::uint64_t limit = mKeptGratingLimit ? *mKeptGratingLimit : AvailableMemoryBytes() / 2;
    if (need <= limit) kept.resize(std::size_t(mNumPotentialSlices));
  }

  ok = OpenPotentialFile(FileCode::kRead) && OpenExitWaveFunctionFile(FileCode::kWrite);
  const std::optional<TFilterKernel> prepared = PreparedPropagator(*mPropagator);
  // A slice whose wave is not written ends with the next slice's grating product and row
  // transforms, where the next grating can be had before it (the gratings kept in memory, or one
  // for every slice): one pass of the plane less for each slice, the same bits.
  const bool joinable = prepared && SlicesJoin(*mWave, &*prepared) && (mNumPotentialSlices <= 1 || !kept.empty());
  bool begun = false;
  int nextOutput = 0;
  for (int n = 0; ok && n < mNumSlices; ++n) {
    mCurrentSlice = static_cast<std::int16_t>(n);
    // Events are handled before the stop test, so a request that arrives with them ends the run
    // before this slice starts.
    ProcessEvents();
    if (runStop.stop_requested()) {
      ok = false;
      break;
    }
    const TArray* grating = LoadSliceGrating(n, kept);
    if (grating == nullptr) {
      ok = false;
      break;
    }
    if (showStatus) {
      char text[64];
      std::snprintf(text, sizeof text, "MSLICE: slice #%d of %d", n + 1, int(mNumSlices));
      WriteStatus(text);
    }
    // The wave has passed n + 1 slices once this step is done, so the thickness counts from 1: n =
    // 0 is one slice thickness deep.
    const float t = float(n + 1) * mSliceThickness;
    // Every thickness of the series gets one record, in order; two thicknesses that fall on the
    // same slice both get this wave. The last slice is written in any case.
    int writes = 0;
    // If three thicknesses fall on slices 3, 3 and 5, the step n = 2 writes two records, n = 3
    // none and n = 4 one.
    while (nextOutput < mNumThickness && OutputSliceOfThickness(nextOutput) <= n + 1) {
      ++writes;
      ++nextOutput;
    }
    if (writes == 0 && n + 1 == mNumSlices) writes = 1;
    const TArray* next = nullptr;
    // A wave that has to be written must be complete after its own step, so it is not joined to
    // the next. The final slice always has a write, which also keeps n + 1 inside the run here.
    if (joinable && writes == 0) {
      next = LoadSliceGrating(n + 1, kept);
      if (next == nullptr) {
        ok = false;
        break;
      }
    }
    std::function<void(TArray&)> store;
    if (mStoreAmplitudes) store = [this](TArray&) { StoreAmplitudesAndPhases(); };
    if (!MultisliceStep(*mWave, *grating, *mPropagator, store, prepared ? &*prepared : nullptr, {begun, next})) {
      ok = false;
      break;
    }
    // Tells the next step that its grating product and row transforms are already in the wave.
    // Losing this flag would apply that grating twice.
    begun = next != nullptr;
    for (int w = 0; ok && w < writes; ++w) {
      if (gPrintFile) {
        const float* v = mWave->mData;
        platform::PrintToFile(gPrintFile, "\nWavefunction(Thick=%.2f\u00C5): %f %f %f %f ", double(t), v[0], v[1], v[2],
                              v[3]);
      }
      ok = StoreExitWaveFunction();
    }
    if (writes > 0) mLastOutputThickness = t;
  }
  if (ok && gPrintFile) {
    // The summed intensity is divided by the number of pixels, so a wave that still has modulus 1
    // everywhere reads 100 percent; a lower figure shows intensity lost on the way.
    const double length = mWave->VectorLength();
    platform::PrintToFile(
        gPrintFile,
        "\n\nTotal Intensity inside calculation aperture (%.2f 1/\u00C5) at the end of the calculation : %7.4f Perc.",
        double(mGMax), 100.0 * length * length / (double(mNx) * double(mNy)));
  }
  ClosePotentialFile();
  // The close runs whatever happened before, and its failure makes the run fail, so amplitudes are
  // written below just for a run whose waves were stored completely.
  ok = CloseExitWaveFunctionFile() && ok;
  ClosePrintFile();
  if (ok && mStoreAmplitudes) WriteStoredAmplitudes();
  mStoredAmplitudes.reset();
  if (ok && showStatus) WriteStatus("IDLE");
  mPotential.reset();
  mPropagator.reset();
  return ok;
}

// Propagates a copy of the given wave, so the caller's array is unchanged. The sizes must agree
// because gratings and propagator are made with mNx by mNy. mWave is dropped at the end, as the
// results are in the exit-wave file.
bool TSimulation::CalculateExitWaveFunctions(const TArray& start, bool showStatus) {
  if (start.mWidth != mNx || start.mHeight != mNy) {
    PutMessage("The start wave does not have the size of the calculation");
    return false;
  }
  try {
    mWave = std::make_unique<TArray>(start);
  } catch (const TOutOfMemory&) {
    return false;
  }
  mWave->MakeComplex();
  const bool ok = RunExitWaveLoop(showStatus);
  mWave.reset();
  return ok;
}

bool TSimulation::CalculateExitWaveFunctions(bool showStatus, const TSimulationVariants& variants) {
  try {
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    return false;
  }
  if (variants.externalWave) {
    // A wave that cannot be read stops the step: going on would propagate whatever the failed
    // read left behind.
    if (!LoadExternalWaveFunction(*variants.externalWave)) {
      mWave.reset();
      return false;
    }
  } else {
    *mWave = 1.0f;
  }
  const bool ok = RunExitWaveLoop(showStatus);
  mWave.reset();
  return ok;
}

// Recomputes the final wave in memory with arrays that must already exist. With one distinct
// slice, mPotential must already hold its grating, since nothing is read; otherwise each step
// reads and converts its own slice. On success mWave is left in reciprocal space; after a failure
// or stop it holds a partly propagated wave.
bool TSimulation::CalculateNewExitWaveFunction() {
  const std::stop_token runStop = CurrentStop();
  if (!mWave || !mPotential || !mPropagator) return false;
  *mWave = 1.0f;
  CalculatePropagator();
  for (int n = 0; n < mNumSlices; ++n) {
    mCurrentSlice = static_cast<std::int16_t>(n);
    if (mNumPotentialSlices != 1) {
      if (!OpenPotentialFile(FileCode::kRead)) {
        PutMessage("Unable to Open the Potential File. Please calculate the projected potential");
        return false;
      }
      if (!LoadPotential(n % mNumPotentialSlices)) {
        PutMessage("Unable to read the Potential File. Please calculate the projected potential");
        ClosePotentialFile();
        return false;
      }
      ClosePotentialFile();
      CalculatePhaseGrating();
    }
    ProcessEvents();
    if (runStop.stop_requested()) return false;
    if (!MultisliceStep(*mWave, *mPotential, *mPropagator)) return false;
  }
  mWave->FFT();
  return true;
}

// Returns the complex wave after each slice, or null on refusal, failure or stop. The work arrays
// are released on every way out after they are made.
std::unique_ptr<TArray3D> TSimulation::PropagateExitWaveFunction(float thickness) {
  const std::stop_token runStop = CurrentStop();
  const long n = mSliceThickness > 0 ? numeric::near(thickness / mSliceThickness) : 0;
  const long repeat = std::max<long>(1, mNumPotentialSlices);
  // The depth is cut down to whole repeats: 26 Å in slices of 2 Å is 13 slices, and with a repeat
  // of 4 the volume gets 12 planes. A thickness of 6 Å gives 3 slices, hence depth 0, and is
  // refused.
  const long depth = repeat * (n / repeat);
  if (depth < 1) {
    char text[128];
    platform::FormatInto(text, sizeof text, "%.2f \u00C5 is less than one repeat of the slices (%.2f \u00C5)",
                         double(thickness), double(repeat * mSliceThickness));
    PutMessage(text);
    return nullptr;
  }
  const std::uint64_t need = std::uint64_t(mNx) * std::uint64_t(mNy) * std::uint64_t(depth) * 8;
  const std::uint64_t available = numeric::AvailableMemoryFor(need);
  // The volume is weighed before it is allocated: 12 planes of 1024 × 1024 need 96 MB. An
  // available figure of 0 skips this test, leaving the allocation itself to fail if memory is
  // short.
  if (available != 0 && need > available) {
    char text[200];
    platform::FormatInto(text, sizeof text,
                         "The waves of %ld slices need %.1f MB, but only %.1f MB of memory are available", depth,
                         double(need) / 1048576.0, double(available) / 1048576.0);
    PutMessage(text);
    return nullptr;
  }
  std::unique_ptr<TArray3D> volume;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    volume = std::make_unique<TArray3D>(mNx, mNy, depth, kComplexArray);
  } catch (const TOutOfMemory&) {
    FreeWorkArrays();
    return nullptr;
  }
  CalculatePropagator();
  *mWave = 1.0f;
  bool ok = OpenPotentialFile(FileCode::kRead);
  std::vector<std::unique_ptr<TArray>> kept;
  if (repeat > 1) kept.resize(std::size_t(repeat));
  const long floats = 2 * mNx * mNy;
  const std::optional<TFilterKernel> prepared = PreparedPropagator(*mPropagator);
  for (long z = 0; ok && z < depth; ++z) {
    mCurrentSlice = static_cast<std::int16_t>(z);
    ProcessEvents();
    // A stop request is turned into a missing grating, so it leaves the loop through the same
    // cleanup as a failed read.
    const TArray* grating = runStop.stop_requested() ? nullptr : LoadSliceGrating(int(z), kept);
    ok = grating != nullptr && MultisliceStep(*mWave, *grating, *mPropagator, {}, prepared ? &*prepared : nullptr);
    // Plane z holds the wave after z + 1 slices. Each wave is needed complete, so the steps are
    // not joined as they can be in RunExitWaveLoop.
    if (ok) std::copy_n(mWave->mData, floats, volume->mData + z * floats);
  }
  ClosePotentialFile();
  mPotential.reset();
  mPropagator.reset();
  mWave.reset();
  // A volume filled only in part is discarded, so the caller never receives planes that were not
  // calculated.
  if (!ok) volume.reset();
  return volume;
}
