#pragma once
// The simulation a refinement evaluates its trials with: a copy of the document's simulation
// (specimen and microscope copied, no document, no work files) reduced to one projected
// potential of the whole cell used for every slice, one thickness and one defocus. It keeps its
// potential, exit wave and lens parameters of the last accepted state in private arrays so a
// rejected trial is undone by copying, and recomputes only what a trial made stale: the
// potential of the moved group, the phase grating after the potential changed, the propagator
// after the tilt changed.

#include <initializer_list>
#include <memory>
#include <vector>

#include "crystal/TAtom.h"
#include "multislice/TSimulation.h"
#include "numeric/TVector.h"

class TImage;
struct TTrialChange;

// What an exit wave becomes in an image.
enum class ComplexDataType { kAmplitude = 0, kPhase = 1, kComplex = 2 };

class TRefinementSimulation : public TSimulation {
public:
  // With ownTransmission the phase grating has an array of its own; otherwise it is made in the
  // potential array (the parameter refinement, whose potential never changes).
  TRefinementSimulation(const TSimulation& source, bool ownTransmission);
  ~TRefinementSimulation() override;

  bool BuffersReady() const { return mBuffersReady; }

  // The potential of the starting structure (its Fourier coefficients, which the phase grating
  // transforms) into the potential array and its saved copy.
  bool CalculateInitialPotential();
  // The potential of the structure with the trial applied to its group: the saved potential plus
  // the change of the group's atoms. False (said) for a group that does not exist.
  bool CalculateNewPotential(long group, float dx, float dy, float dz, float ddw, float docc);
  // An accepted trial: the atoms take it (the saved potential is taken by SavePotential). With
  // symmetry elements the trial is in gBasis already and the saved basis takes it.
  void AcceptTrial(long group, const TTrialChange& trial);
  // A rejected trial: the accepted potential back, and with symmetry elements the accepted basis
  // and the atoms it generates.
  void RejectTrial();
  // With symmetry elements (gUseSymmetryElements): the atoms become those gBasis generates under
  // gSymOps (each site once), the refinement groups index gBasis and a trial moves a group's
  // basis atoms together with all their equivalents. False (said) without basis or operators.
  bool TakeRefinementBasis();
  void SavePotential();
  void RestorePotential();
  void SaveWavefunction();
  void RestoreExitWavefunction();
  // Tilt, thickness, defocus and microscope.
  void SaveParameters();
  void RestoreParameters();
  void MarkPropagatorStale() { mPropagatorStale = true; }

  // The exit wave of the current potential and parameters at the current thickness, left in
  // Fourier space in the wave array (and saved as the accepted one the first time).
  bool CalculateInitialExitWaveFunction();
  bool CalculateNewExitWaveFunction() override;
  // The exit wave in real space put into the image as amplitude, phase in [0, 2π) or complex.
  bool CalculateNewExitWaveFunction(TImage* image, ComplexDataType type);
  // The image of the exit wave in the wave array at the current defocus, into `image` (real,
  // mirrored top to bottom, cell angle γ). False when stopped.
  bool CalculateNewImage(TImage* image);

private:
  // The Fourier coefficients of one atom of the kind at the origin (occupancy 1), made once for
  // each element, type and thermal parameter.
  struct TAtomCoefficients {
    short atomicNumber = 0, type = 0;
    float thermal = 0;
    std::unique_ptr<TArray> coefficients;
    std::vector<long> rows, columns;  // the indices whose band holds every non-zero coefficient
    std::vector<long> h, k;           // their frequencies
    // Per row of the band, the columns (positions in `columns`) outside which every coefficient
    // is 0: [0, first) and [second, columns.size()).
    std::vector<std::pair<std::size_t, std::size_t>> runs;
  };
  // One placement of an atom's coefficients: at (x, y) with weight w.
  struct TPlacement {
    double x, y, weight;
  };
  const TAtomCoefficients* CoefficientsOf(const TPotentialAtom& atom);
  // Adds the atom's coefficients, at each placement with its weight, into the potential array
  // (one pass over the band for both placements of a move); with `over`, the band's cells become
  // those of `over` plus the atom's.
  void AddAtom(const TAtomCoefficients& atom, std::initializer_list<TPlacement> placements,
               const TArray* over = nullptr);
  bool StructurePotential(TArray& out) const;
  // Copies the cells a trial changed (all when the arrays differ more widely) from one potential
  // array to the other and forgets them.
  void CopyChangedCells(const TArray& from, TArray& to);
  void PrepareSlices();
  bool RunSlices();

  bool mBuffersReady = false;
  // The potential array holds the saved coefficients (after the start, a save or a restore).
  bool mPotentialIsSaved = false;
  bool mOwnTransmission = true;
  bool mGratingStale = true;
  bool mPropagatorStale = true;
  std::unique_ptr<TArray> mTransmission;
  std::unique_ptr<TArray> mSavedPotential;
  std::unique_ptr<TArray> mSavedWave;
  TVector mSavedTilt;
  float mSavedThickness = 0;
  float mSavedFocus = 0;
  TSimulationMicroscope mSavedMicroscope;
  std::vector<TAtomCoefficients> mAtomCoefficients;
  // Where the potential array differs from the saved one: the bands of the atoms added since
  // they were equal, or everywhere.
  struct TBand {
    std::vector<long> rows, columns;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
  };
  std::vector<TBand> mChangedBands;
  // The band and the atom's coefficients cover the same cells.
  static bool SameBand(const TBand& band, const TAtomCoefficients& atom);
  bool mAllChanged = true;
  // The atoms as copied, whose kinds (scattering-factor types) generated atoms take.
  std::vector<TPotentialAtom> mSourceAtoms;
  // The atoms gBasis generates.
  std::vector<TPotentialAtom> AtomsOfBasis(const std::vector<TAtom>& basis) const;
};

// While a refinement runs: the document's simulation, waiting, and the refinement's simulation
// (then gCurrentSimulation).
extern TSimulation* gSavedSimulation;
extern TRefinementSimulation* gRefinementSimulation;
