#pragma once
// The rows of the editable reflection table of measured diffraction spots: one row per
// reflection of a reflection list with its indices, reciprocal length d*, amplitude (the square
// root of the spot intensity the list holds), phase [degrees] or none, whether it is included and
// whether its phase is used, and the number of its group of symmetry-related reflections for the
// table's plane-group code (1 to 22, the order of the plane-group settings). Amplitudes, phases and the
// calibration are edited per cell; the table is saved as text or as an HKL file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDiffractionPeaks;
class TImage;

struct TDiffractionDataRow {
  std::int32_t h = 0, k = 0;
  float dStar = 0;
  float amplitude = 0;
  float phase = -9999;  // [degrees]; -9999: the row has no phase
  std::int32_t group = 0;
  bool include = true;
  bool usePhase = false;
};

inline constexpr float kNoReflectionPhase = -9999;

class TDiffractionDataRows {
public:
  enum class SortMode { kDStar = 0, kAmplitude = 1 };

  // The reflections of the list whose value is above 0, over the half plane (or the whole plane
  // for p1 and the trigonal groups without Friedel mates), grouped for the code, sorted on d*.
  // The reciprocal cell is idealised for the code's lattice.
  static TDiffractionDataRows FromReflections(const TDiffractionPeaks& reflections, int planeGroupCode,
                                              bool useFriedelMates);

  void SortOnG();
  void SortOnAmplitude();
  void GroupSymmetryRelatedReflections();

  // The text of cell (row, column), rows and columns from 1: [h,k], d*, amplitude, phase (empty
  // without one), "Include" for a row left out and "-" for one included, "Fixed" or "Variable".
  std::string CellText(long row, long column) const;
  // An edit of a cell: a d* rescales the calibration of every row and the cell (unit 1/Å); an
  // amplitude or a phase goes to every row of the row's group, the phases related by the plane
  // group ("-" removes them). False (nothing changed) for an empty text, a text that is not a
  // number, or a d* that is not positive.
  bool SetCellText(long row, long column, std::string_view text);
  void SetIncludeAllReflections(bool include);
  // Rows without a phase keep their phase unused.
  void SetUseAllPhases(bool use);

  // A copy of source in which each set of reflections the plane-group code (1 to 22) relates
  // becomes one row, in the code's wedge, with the mean amplitude of the set (weighted by
  // 1/√amplitude when weighted), no phase, included; the cell idealised for the code; sorted on d*.
  static TDiffractionDataRows Symmetrized(const TDiffractionDataRows& source, int planeGroupCode, bool weighted = false);
  // Fills the rows from source as Symmetrized does, for this table's code; errorFlag 1 weights by
  // 1/√amplitude, any other value equally. A row outside the wedge joins the set of its
  // equivalent inside it.
  void SymmetrizeHKLDataSet(const TDiffractionDataRows& source, float errorFlag);

  // The real-space cell synthesised from the included rows that have a phase (each with its
  // Friedel mate), tiled 3 × 3, sheared to a rectangle for an oblique cell, named with the
  // table's plane-group symbol; leftOut gets the number of rows left out.
  std::unique_ptr<TImage> CreateImageFromDiffractionData(long& leftOut) const;
  // The cell itself before tiling: a power-of-two array (of at least 8 × 8) holding every row's
  // indices, the sum of A·cos(2π(h·x/W + k·y/H) + φ) over the rows taken and their mates.
  std::unique_ptr<TImage> SynthesizeCell(long& leftOut) const;

  // Tab-separated files: the table (indices, d*, amplitude, phase, marks) and the HKL file
  // (l = 0 in place of d*).
  std::string Text() const;
  std::string HKLText() const;

  std::vector<TDiffractionDataRow> mRows;
  float mCellA = 0, mCellB = 0;  // real-space cell edges
  float mGamma = 90;             // real-space cell angle [degrees]
  int mCalibrationUnit = 0;      // 4 (1/Å) once a d* has been typed
  int mPlaneGroup = 1;
  SortMode mSortMode = SortMode::kDStar;

private:
  std::string FileText(bool hkl) const;
};

// The phase of (h, k) when the plane group's reflection (h0, k0) has phase φ [degrees]; results
// are not brought into a range.
float SymmetryRelatedPhase(int h0, int k0, int h, int k, float phase, int planeGroupCode);
