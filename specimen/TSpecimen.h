#pragma once
// The specimen: the simulation cell of a crystal for one zone axis. Its crystal part holds the
// repeating cell whose c edge lies along the beam and whose a and b edges lie across it, with
// the parent's atoms in that cell and the view of it. Besides that it keeps the link to the
// crystal it was cut from, the calculation sizes, the thicknesses, the beam tilt, the slicing,
// mono-layer and absorption options, the scattering-factor parameters of its atom types, the
// atomic sites, the reflections whose amplitudes are stored, and the strongest Fourier
// coefficients of the last potential.
//
// Units: lengths [Å], reciprocal lengths [1/Å], potentials [V]; positions of the crystal part's
// atoms are fractional in the specimen cell.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "specimen/Absorption.h"
#include "specimen/ScatteringFactors.h"
#include "specimen/SpecimenCell.h"
#include "specimen/TAtomicSite.h"
#include "crystal/TCrystal.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

class TArray;
class TArray3D;
class TPotentialFactorCache;
class TSimulation;
struct TQuorvalisDataRec;
struct TPotentialTerm;

// One Fourier coefficient of the last potential, as the structure-factor table keeps it.
struct TStructureFactorEntry {
  std::int16_t mSpecimenH = 0, mSpecimenK = 0;                 // indices in the specimen cell
  std::int16_t mCrystalH = 0, mCrystalK = 0, mCrystalL = 0;    // the same in the parent's lattice
  float mG = 0;          // |g| [1/Å]
  float mReal = 0, mImag = 0;  // elastic coefficient [V], before absorption
  float mElastic = 0;    // |elastic| [V]
  float mPhonon = 0;     // |absorptive| [V]
  float mInelastic = 0;  // |inelastic| [V]
};

// Absorption kinds of the specimen and the record.
inline constexpr std::int32_t kNoAbsorption = static_cast<std::int32_t>(TAbsorptionKind::kNone);
inline constexpr std::int32_t kProportionalAbsorption = static_cast<std::int32_t>(TAbsorptionKind::kProportional);
inline constexpr std::int32_t kComputedAbsorption = static_cast<std::int32_t>(TAbsorptionKind::kComputed);

// The reflections normal to the current zone, sorted by length (entry 0 is 0 0 0): the list the
// cell search used last, which the contrast-transfer window also reads.
inline constexpr long kMaxZoneReflections = 10000;
extern TVector gHKL[kMaxZoneReflections];
extern float gVectorsSquared[kMaxZoneReflections];
extern long gNumGVectors;

// The potential print file, open while the simulation documents a potential calculation (UTF-8
// text); null when none is open.
extern std::FILE* gPrintFile;

class TSpecimen : public TCrystal {
public:
  static constexpr long kMonoLayerCommand = ('m' << 24) | ('o' << 16) | ('n' << 8) | 'o';
  static constexpr long kMonoLayerLegacyCommand = 316;
  static constexpr long kUnitCellCommand = ('u' << 24) | ('c' << 16) | ('e' << 8) | 'l';
  static constexpr long kUnitCellLegacyCommand = 402;
  static constexpr long kSaveCifCommand = ('s' << 24) | ('C' << 16) | ('I' << 8) | 'F';
  static constexpr std::size_t kMaxStructureFactors = 400;
  // The cell geometry of the search; there is no other.
  static constexpr bool mUseNewUnitCellCode = true;

  // The document's specimen: cut from the parent (which outlives it) for the record's zone,
  // with the record's thicknesses, tilt, slicing, absorption and mono-layer options. When no
  // repeating cell is found for the zone, says so and uses the parent's cell along [001].
  TSpecimen(TCrystal* parent, const TQuorvalisDataRec& record);
  // The full three-dimensional repeating cell of the parent for `zone`, then seen as zone [001]
  // of its own with one slice; no view, title or info.
  TSpecimen(TCrystal* parent, const TVector& zone);
  // A copy that keeps the parent link but not the stored reflections, the 3-D switch or a window.
  explicit TSpecimen(const TSpecimen* source);
  ~TSpecimen() override;
  TSpecimen(const TSpecimen&) = delete;
  TSpecimen& operator=(const TSpecimen&) = delete;
  // A copy without a parent.
  TSpecimen* Copy() const override;

  // 'mono' toggles the mono layer and rebuilds; 'ucel' runs the unit-cell drawing dialog; 'sCIF'
  // has the parent write itself as CIF. Anything else is left to the next listener.
  void DoCommand(long id, bool* handled) override;
  // Enables nothing itself: returns false and touches neither flag.
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;
  using TCrystal::GetCommandStatus;

  // --- Building -------------------------------------------------------------------------
  // Rebuilds after the parent was edited: cell, atoms, sites, types, scattering factors, view.
  void Update(TCrystal* parent);
  // Selects the three-dimensional slice method and rebuilds.
  void Set3DCalculation(bool on);
  // Makes `zone` (indices of the parent's lattice) the beam direction and rebuilds cell, atoms,
  // sites and view; types and scattering factors stay.
  void SetZoneAxis(const TVector& zone);
  // Rebuilds cell and atoms after the parent's lattice parameters changed.
  void UpdateLatticeParameters(TCrystal* parent);
  // Switches the full three-dimensional repeating cell (sub-slicing) on or off and rebuilds.
  void MakeFull3DUnitCell(bool on);
  // The angle between the projected a and b edges [degrees]; 90 and 120 exactly when within
  // 0.001 of them.
  float GetSpecimenGamma() const;
  // The cell of one layer of a layered specimen: c 3 Å, α = β = 90°, γ kept.
  bool DefineLayeredParameters();
  // The tolerance is fixed: shows the text and returns false.
  bool ChangeTolerance(const char* text);

  // --- Calculation size -------------------------------------------------------------------
  // Power-of-two sizes along a, b, c for the maximum spatial frequency *gMax [1/Å] (which may be
  // lowered, never raised); stored in the specimen too. Refused (message, nothing changed) for a
  // frequency that is not positive or a cell edge of zero.
  bool SetCalculationSize(float* gMax, long* sizeX, long* sizeY, long* sizeZ);
  // The slicing dialog: direction, slice count and whether the slices' potentials are wanted.
  // True on OK; on Cancel nothing is written.
  bool GetSlicingParameters(TVector& direction, std::int16_t* count, bool* potentials) const;

  // --- Atoms --------------------------------------------------------------------------------
  // The crystal part's atoms as the cell code reads them (parentIndex is the atom's index here).
  std::vector<TCellAtom> CellAtoms() const;
  // Rebuilds the atomic sites from the atom list.
  void CreateAtomSites();
  bool HasPartialOccupancy() const;
  void SaveAtoms();
  void RestoreAtoms();
  // Displaces every atom by independent normal deviates of variance B/8π² Å² per axis.
  void CreateGaussianAtomDisplacements();
  // Sorts the atoms by type (Shell sort; equal types keep the order the passes leave).
  void SortAtoms();
  long AtomSiteCount() const { return static_cast<long>(mAtomSites.size()); }

  // --- Scattering factors and potentials -------------------------------------------------
  // Reloads the per-type fits of the kind in force; false (said) when a type has none.
  bool LoadScatteringFactors();
  // Electron scattering factor [Å] of type `type` (from 1) at g2 = |g|² [1/Å²], damped by
  // exp(-B g2 / 4).
  float ScatteringFactor(float g2, short type, short z, float thermal) const;
  // The whole-cell projected potential [V] on the array's grid, with absorption, the
  // structure-factor table and the print file; progress on the status line when `report`.
  // False (said) for an unusable grid or cell, and when aborted.
  bool Calculate2DPotential(TArray* potential, bool report);
  // The elastic potential of slice `slice` (0..slicesPerCell-1) of the cell, or of the whole
  // cell for a negative slice: no absorption, table or print output.
  bool Calculate2DPotential(TArray* potential, int slice);
  // The potential [V] of slice `slice` (0..slicesPerCell-1) averaged over the slice's thickness:
  // the cell's three-dimensional coefficients with harmonics |l| <= 8 along the beam, each
  // weighted by the slice's form factor. One slice gives the projection of the whole cell. Writes
  // the structure-factor table and the print file; no absorption. False (said) for an unusable
  // grid or cell or a slice out of range, and when aborted.
  bool Calculate3DPotential(TArray* potential, short slice, bool report);
  // The potential [V] of the cell on the volume's nx x ny x nz grid, with absorption.
  bool CalculateFull3DPotential(TArray3D* potential, bool report);
  // Frozen-phonon snapshot of slice `slice` (whole cell when negative): copies of the slice's
  // atoms displaced at random in the plane, with mean-square displacement B/8π² Å² along each
  // in-plane direction (B = 0 taken as 0.5), and undamped scattering factors. Every call draws a
  // new snapshot from the process's generator (seeded through gSeed).
  bool CalculateFrozenPhonon2DPotential(TArray* potential, int slice);
  // The slice potential of the atoms as they are (a STEM configuration has displaced them), with
  // undamped scattering factors.
  bool CalculateSTEMFrozenPhonon2DPotential(TArray* potential, int slice);
  // As Calculate3DPotential (the exact slice average) with each atom's B, for a STEM
  // configuration; no table or print file.
  bool CalculateSTEMFrozenPhonon3DPotential(TArray* potential, short slice, bool report);
  // As Calculate3DPotential with undamped scattering factors; no table or print file.
  bool CalculateFrozenPhonon3DPotential(TArray* potential, short slice, bool report);
  // The slice potential of one occupant drawn per atomic site (a lone occupant always, with its
  // occupancy; one of several in proportion to occupancy, or none, with weight 1).
  bool CalculateSTEM2DPotential(TArray* potential, int slice);
  // 47.874/Ω |Σ f occ e^{-2πi(hx+ky+lz)}| [V] at |g| = g for the indices in hkl.
  float Structurefactor(float g, const TVector* hkl) const;
  // |Σ f occ e^{-2πi(hx+ky+lz)}| [Å] with |g| from the parent's metric; 0 without atoms.
  float StructureFactor(short h, short k, short l) const;
  void SortStructureFactors();
  // Appends the specimen's section to the print file (zone, cell, transforms, scattering-factor
  // parameters, atoms, sampling); nothing without an open print file.
  void WritePrintFile() const;
  void WritePrintFile(std::FILE* out) const;
  // The structure-factor table as the potential adds it to the print file.
  void WriteStructureFactorTable(std::FILE* out) const;

  // --- Slice and STEM cell sequences ------------------------------------------------------
  // While a sequence runs, the atom list (and for STEM the sites) is a working copy: the atoms
  // of one sub-slice, or one random configuration of the cell. Sequences do not nest; starting
  // one while another runs is refused with a message.
  // Starts a sub-slice sequence (atoms displaced thermally when `displace`); unless slices are
  // non-uniform, the cell volume is divided by the slice count.
  bool InitializeSubSliceSequence(bool displace);
  // Puts the atoms of slice n (0..slicesPerCell-1) into the working list with their depth below
  // the slice's top face as z; currentSlice := n + 1. Refused outside a sub-slice sequence.
  bool SetSubSliceSequence(int n);
  // Restores atoms and volume; says so when atoms were left out of every slice.
  void EndSubSliceSequence();
  // Starts a STEM configuration: one occupant drawn per site when `drawOccupants` (occupancy 1),
  // thermal displacements with B then 0 when `displace`.
  bool InitializeSTEMUnitCellSequence(bool displace, bool drawOccupants);
  void EndSTEMUnitCellSequence();
  bool SequenceRunning() const { return mSequence != Sequence::kNone; }

  // --- Refinement energies (the refinement state's tables and trial move) -------------------
  // The bond-valence sum of atom `atom` over the anions of record `pair` within its cut-off
  // (periodic images included); the ideal valence when it has none.
  float BondValenceSum(short atom, short pair) const;
  // The weighted bond-valence energy of the structure (full evaluation when the stored energy
  // is -1) or of the structure with the trial move applied; 0 when not wanted.
  float BondValenceEnergy();
  // The chemical pair energy with the trial move applied: stored energy plus its change.
  float ChemicalEnergy();

  // Rebuilds the atoms from the refinement basis under the refinement's operators, an atom
  // equivalent to one already made (same element, site and B) left out.
  void ApplySymopsToRefinementBasis();
  // The projected potential's Fourier coefficients for the weak-phase object (not transformed).
  bool CalculateWPOPotential(TArray* potential);
  // The real-space potential of the structure with step `step` of the refinement moved by the
  // trial move (each atom by its own flags). With symmetry elements the moved basis is
  // regenerated and the whole potential computed; without them the change the step's atoms make
  // is added to `current`, the potential of the unmoved structure. The move is made on copies:
  // basis and atoms take it only when the potential is complete (abort leaves them as they were).
  bool CalculateNewPotential(TArray* current, TArray* result, long step, float dx, float dy, float dz, float dB,
                             float dOcc);

  // --- Mono layer ---------------------------------------------------------------------------
  // The box around one unit cell of the parent seen along the zone axis: z along the beam, edges
  // from the cell's extent in the viewing frame (trimmed by the bound fractions, or of the given
  // sizes), right-angled, with the cell's atoms (those on faces repeated) in fractional box
  // coordinates. Atoms outside a trimmed box are left out, and an atom on an upper face whose
  // periodic image is already in the box is kept once. Leaves the parent viewed along the zone.
  // False (said) without a parent, for a box of zero size, or with no atom inside.
  bool DefineMonoLayer();
  // The box's width, height and depth [Å] for `zone` (the parent is left viewed along it): the
  // extent, or with applyBounds the trimmed or given sizes (given sizes rewrite the fractions).
  void CalculateMonoLayerDimensions(const TVector& zone, float& width, float& height, float& depth,
                                    bool applyBounds);
  // Turns the box's atoms by `angle` degrees about the box axis x, y or z through its centre.
  void RotateMonoLayer(float angle, TypeRotAxis axis);
  // The bounds command: the specimen-bounds dialog edits the bound fractions; when confirmed the
  // mono layer is rebuilt and the view refreshed. True when any fraction changed.
  bool TrimSpecimenBoundingVolume();
  // The tilt-series command: the tilt-series dialog on this specimen, seen along the beam, runs
  // the simulation's series on OK; afterwards the view is put back and the specimen rebuilt from
  // its parent. True when the dialog ended with OK.
  bool SetTiltSeries(TSimulation* simulation);
  // All nine bound fractions to 0.5, unless the box has given sizes.
  void ResetMonoLayerBounds();
  // Writes the mono-layer specimen as a P1 structure file along [001] with the microscope's
  // values, whole or not at all; false (said) when it cannot be written.
  bool ExportMonoLayer(const std::filesystem::path& file, const class TMicroscope& microscope, bool linearImaging);

  // --- View ---------------------------------------------------------------------------------
  // The specimen's atoms in the block of cells; atoms on lower faces are repeated on the upper
  // ones unless the specimen is a mono layer.
  void CreateUnitCellViewAtoms() override;
  // The current atom radii and colours, here and in the parent crystal.
  void UpdateAtomStyles() override;
  // The unit-cell drawing dialog ('ucel'): what the display shows of the specimen or its parent.
  void OnCommandDrawUnitCell();

  // The crystal this specimen was cut from; not owned.
  TCrystal* mParentCrystal = nullptr;
  long mCalcSizeX = 0, mCalcSizeY = 0, mCalcSizeZ = 0;  // [pixels], powers of two
  float mGMax = 2.0f;                                   // [1/Å]
  bool mStoredAmplitudes = false;
  std::vector<std::int16_t> mStoredH, mStoredK, mStoredL;
  std::int16_t mSlicesPerCell = 1;
  std::int16_t mCurrentSlice = 1;       // 1-based slice of a running slice sequence
  std::int16_t mSubSlicing = 0;         // the full 3-D cell and its slices are used
  std::int16_t mNonUniformSlices = 0;   // sequence even with one slice; volume not divided
  float mTolerance = 1e-5f;             // [Å]
  long mCellAtomCount = 0;
  std::vector<TAtom> mSavedAtoms;
  std::vector<TAtomicSite> mAtomSites;
  long mUnitCellViewMode = 2;  // 0 parent along the view direction, 1 parent's section, 2 cell
  TVector mSpecimenZoneAxis{0, 0, 1, 0};  // the beam direction in the parent's lattice
  TVector mGivenZoneAxis{0, 0, 1, 0};     // as the user gave it (three or four indices)
  TVector mCellVectorA, mCellVectorB, mCellVectorC;  // Cartesian edges, z along the beam [Å]
  TVector mThickness;  // first, last, step [Å]
  TVector mBeamTilt;   // Laue-circle centre h, k; tilt [rad]; azimuth [degrees]
  bool mMonoLayer = false;
  bool mCustomBoundsSize = false;
  std::array<float, 3> mBoundsSize{};  // [Å]
  TMatrix mMonoLayerBounds;            // fractions, upper-left 3x3
  TMatrix mReciprocalTransform{1.0f};  // columns a*, b*, c* in the parent's reciprocal lattice
  TMatrix mAtomTransform{1.0f};        // parent fractional -> specimen fractional
  TMatrix mCellTransform{1.0f};        // rows a, b, c in the parent's lattice
  bool mThreeDCalculation = false;
  // The per-type fits and which of them are used (electron fits, or X-ray fits by the Mott
  // formula, from the built-in five-Gaussian table).
  TScatteringParameters mFits;
  std::int32_t mAbsorptionType = kNoAbsorption;
  float mAbsorptionPercent = 0;
  std::array<float, 3> mAbsorptionParameters{};
  bool mInelasticAbsorption = false;
  std::vector<TStructureFactorEntry> mStructureFactors;  // at most kMaxStructureFactors
  // The scattering factors of the grid of the last snapshot potential (frozen-phonon and STEM
  // configurations repeat the grid with new positions); checked against the factors each time.
  std::shared_ptr<TPotentialFactorCache> mSnapshotFactors;
  // The zone was given with four (hexagonal) indices.
  bool mFourIndexZone = false;

private:
  enum class Sequence { kNone, kSubSlice, kStem };
  Sequence mSequence = Sequence::kNone;
  std::vector<TAtom> mSequenceAtoms;         // the specimen's own atoms while a sequence runs
  std::vector<TAtomicSite> mSequenceSites;   // its own sites during a STEM sequence
  long mAtomsInSlices = 0;
  bool mSequenceDividedVolume = false;
  // Makes the working list a copy of the atoms and keeps the own list aside.
  bool StartSequence(Sequence kind);
  // Puts the own atoms, sites and volume back; false when no sequence ran.
  bool RestoreFromSequence();

  enum class CellBuild { kConstruct, kUpdate, kLatticeOnly, kFull3D };
  // The shared first step of the two building constructors.
  void TakeParent(TCrystal* parent);
  // The cell build for the caller's kind (what a failed search says, what the parent-cell path
  // replaces). False when the projected cell of the parent was used after a failed search.
  bool BuildCell(CellBuild kind);
  // Puts a built cell into the crystal part: cell, reciprocal cell, Cartesian axes, transforms
  // and (unless only the lattice changed) the atoms.
  void TakeCell(const TSpecimenCell& cell, bool atoms);
  void SetCartesianAxes();
  void CopyTypesFromParent();
  void RefreshAtomTypeList(bool byTypeIndex);
  void BuildView();
  void FollowViewMode();
  // The types' keys for the scattering-factor tables.
  std::vector<TAtomTypeKey> TypeKeys() const;
  std::vector<TPotentialAtom> PotentialAtoms() const;
  // The slice potential with the harmonics along the beam, thermal parameters kept or zeroed.
  bool CalculateSliceAverage(TArray* potential, short slice, bool report, bool undamped, bool table);
  // The cache of the snapshot potentials, made on first use.
  TPotentialFactorCache* SnapshotFactorCache();
  // Entries of the structure-factor table from the computed coefficients.
  void TakeStructureFactors(const std::vector<TPotentialTerm>& terms);
};

// The reciprocal cell and volume of the specimen cell as the potentials read them.
struct TPotentialCell;
TPotentialCell PotentialCellOf(const TSpecimen& specimen);

// Lists the reflections normal to the specimen's zone into the global list and sorts it.
void SetZoneReflections(const TSpecimen& specimen);
