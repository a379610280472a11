#pragma once
// The maxima model: every 3-D maximum of a back-propagated volume becomes a column of slices
// along z, one per section whose value stays within the cutoff of the maximum's, each with a
// radius and a hue that grow with its value. The model keeps its own list of the maxima, in
// fractional cell coordinates once its slices are set, and gives them as carbon atoms, as the
// structure file "Peaks.at" and as structure lines in the log.

#include "crystal/TAtom.h"
#include "image/TPeak3D.h"
#include "numeric/TListArray.h"
#include "propagation/TBigBangSlice.h"

#include <array>
#include <complex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TImage3D;

class TBigBangObject {
public:
  // Empty columns on a grid; cell edges and maxima come from SetColors.
  TBigBangObject(int columns, long nx, long ny, long nz);
  // A copy of the maxima (voxel coordinates) with the cell edges; SetSlices gives the columns.
  TBigBangObject(TListArray<TPeak3D>* peaks, float a, float b, float c);
  ~TBigBangObject();
  TBigBangObject(const TBigBangObject&) = delete;
  TBigBangObject& operator=(const TBigBangObject&) = delete;

  void AddSlice(int column, float x, float y, std::complex<float> value);
  void AddSlice(int column, float x, float y, float z, float radius, const platform::RGBColor& color,
                std::complex<float> value);

  // Columns from the volume: a slice at the maximum (full radius, palette entry 0), then the
  // sections below and above while no value exceeds the maximum's, those at or above the
  // threshold v − (v − min)·cutoff added with radius and hue by their value. Maxima outside the
  // volume's x–y range are skipped (a column without slices). The maxima become fractional.
  void SetSlices(const TImage3D& volume, float cutoff, float radius);
  // Radius and hue of the slices of each column by their values; each column's maximum at its
  // radius-weighted mean slice. A column without slices or with none at the threshold gives
  // no maximum.
  void SetColors(const TImage3D& volume, float cutoff, float radius);

  // One carbon atom per maximum at (x, 1 − y, z) of its fractional position.
  std::vector<TAtom> CrystalAtoms() const;
  // The structure file's text: header, "n 1", a carbon line per maximum, the fixed block.
  std::string StructureFileText() const;
  // Writes it through a temporary file; false, after a message with the system's reason (old file
  // untouched), when it cannot be written.
  bool Save(const std::filesystem::path& path) const;
  // The model's lines for the log: "a b c 90 90 90", "n 1", "1 C x y z 0.5 1.0" (y as stored).
  std::string PrintText() const;

  // The hue palette: entry i is the HSV colour of hue 257·i, saturation and value 60000.
  static const std::array<platform::RGBColor, 256>& HuePalette();

  int ColumnCount() const { return mColumns; }
  const std::vector<TBigBangSlice>& Column(int k) const { return mSlices[std::size_t(k)]; }
  TListArray<TPeak3D>* Peaks() const { return mPeaks.get(); }
  float A() const { return mA; }
  float B() const { return mB; }
  float C() const { return mC; }
  long NX() const { return mNx; }
  long NY() const { return mNy; }
  long NZ() const { return mNz; }
  bool ShowOutline() const { return mShowOutline; }

private:
  int mColumns = 0;
  float mA = 0, mB = 0, mC = 0;
  long mNx = 0, mNy = 0, mNz = 0;
  float mSx = 0, mSy = 0, mSz = 0;
  std::unique_ptr<TListArray<TPeak3D>> mPeaks;
  std::vector<std::vector<TBigBangSlice>> mSlices;
  bool mShowOutline = true;
};
