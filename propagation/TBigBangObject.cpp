/*
 * Turns the maxima of a volume, or columns of complex values added slice by slice, into coloured
 * stacks of slices and exports the maxima as atoms or text. Two paths lead there. Built from a
 * list of maxima, the object holds voxel positions until SetSlices fills the columns from the
 * volume and divides the positions by the grid. Built with empty columns, it is filled by
 * AddSlice, and SetColors then works out radii, colours, cell edges and a new list of maxima. The
 * exports read that list and the cell edges, so they come last.
 */
#include "propagation/TBigBangObject.h"

#include "app/FileSaving.h"
#include "crystal/ElementData.h"
#include "image/TImage3D.h"
#include "propagation/VolumeAccess.h"
#include "image/TPalette.h"
#include "numeric/Rounding.h"
#include "numeric/TArray3D.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The radius of the slices: ×20 for a volume calibrated in pixels (or reciprocal pixels), as
// given for lengths in Å or nm and the reciprocal length units.
float BaseRadius(const TImage3D& volume, float radius) {
  return volume.mCalibrationUnit == CalibrationUnit::kPixels || volume.mCalibrationUnit == CalibrationUnit::kReciprocalPixels
             ? 20.0f * radius
             : radius;
}

// Runs backwards: the highest value gets entry 0 and the lowest entry 255. With low 0, range 8 and
// w 6, 191.25 is cut to 191 and the entry is 64. A column without spread has no scale to divide by
// and takes entry 0.
long PaletteIndex(float w, float low, float range) {
  if (!(range > 0)) return 0;
  const long i = 255 - long((w - low) * 255.0f / range);
  return std::clamp(i, 0L, 255L);
}

}  // namespace

const std::array<platform::RGBColor, 256>& TBigBangObject::HuePalette() {
  // Built on the first call and shared by all objects afterwards. The factor 257 spreads the
  // entries over the full 16-bit hue range, since 255 · 257 = 65535.
  static const std::array<platform::RGBColor, 256> palette = [] {
    std::array<platform::RGBColor, 256> p{};
    for (int i = 0; i < 256; ++i) p[std::size_t(i)] = HSV2RGB(static_cast<std::uint16_t>(i * 257), 60000, 60000);
    return p;
  }();
  return palette;
}

TBigBangObject::TBigBangObject(int columns, long nx, long ny, long nz)
    : mColumns(std::max(0, columns)), mNx(nx), mNy(ny), mNz(nz), mSlices(std::size_t(std::max(0, columns))) {}

// Each maximum is copied, so SetSlices can rescale the positions without touching the caller's
// list. A null list gives a model with no columns.
TBigBangObject::TBigBangObject(TListArray<TPeak3D>* peaks, float a, float b, float c)
    : mA(a), mB(b), mC(c), mPeaks(std::make_unique<TListArray<TPeak3D>>()) {
  if (peaks)
    for (long i = 0; i < peaks->GetCount(); ++i) {
      auto* p = new TPeak3D(*peaks->GetEntry(i));
      p->flag = false;
      mPeaks->AddEntry(p);
    }
  mColumns = int(mPeaks->GetCount());
  mSlices.resize(std::size_t(mColumns));
}

TBigBangObject::~TBigBangObject() = default;

// Radius and colour keep their defaults here; SetColors sets both from the real part. A column
// number out of range is ignored.
void TBigBangObject::AddSlice(int column, float x, float y, std::complex<float> value) {
  if (column < 0 || column >= mColumns) return;
  TBigBangSlice s;
  s.x = x;
  s.y = y;
  s.z = -1;
  s.value = value.real();
  s.imaginary = value.imag();
  mSlices[std::size_t(column)].push_back(s);
}

void TBigBangObject::AddSlice(int column, float x, float y, float z, float radius, const platform::RGBColor& color,
                              std::complex<float> value) {
  if (column < 0 || column >= mColumns) return;
  // The braces follow the field order of TBigBangSlice, where the imaginary part stands before the
  // value.
  mSlices[std::size_t(column)].push_back(TBigBangSlice{x, y, z, value.imag(), value.real(), radius, color});
}

// Call it once per object: positions are read as voxels and left as fractions, and slices are
// appended to whatever the columns already hold.
void TBigBangObject::SetSlices(const TImage3D& volume, float cutoff, float radius) {
  mNx = volume.mWidth;
  mNy = volume.mHeight;
  mNz = volume.mDepth;
  if (mNx < 1 || mNy < 1 || mNz < 1) return;
  mSx = mA / float(mNx);
  mSy = mB / float(mNy);
  mSz = mC / float(mNz);
  const float r0 = BaseRadius(volume, radius);
  const auto& palette = HuePalette();
  for (long k = 0; k < mPeaks->GetCount() && k < mColumns; ++k) {
    TPeak3D& p = *mPeaks->GetEntry(k);
    const long ix = long(p.x), iy = long(p.y), iz = long(p.z);
    // The position itself is compared with 0, because the cast cuts −0.5 to 0 and the index alone
    // would pass.
    if (!(p.x >= 0) || !(p.y >= 0) || !(p.z >= 0) || ix >= mNx || iy >= mNy || iz >= mNz) continue;
    const float v = p.value;
    float m = 1000000.0f;
    for (long s = 0; s < mNz; ++s) m = std::min(m, VoxelValue(volume, ix, iy, s));
    // With v = 10, m = 2 and cutoff 0.5 the range is 8 and the threshold 6. A section of value 8
    // then gets half the radius, and one of exactly 6 is added with radius 0.
    const float range = v - m, t = v - range * cutoff;
    std::vector<TBigBangSlice>& column = mSlices[std::size_t(k)];
    // The slices use a y axis that runs the other way from the one of the maxima. CrystalAtoms and
    // StructureFileText make the same turn with 1 − y.
    const float y = float(mNy) - p.y;
    column.push_back(TBigBangSlice{p.x, y, p.z, 0, v, r0, palette[0]});
    // False ends the walk in one direction. A value below the threshold only leaves its section
    // out, so the walk goes on and may add sections beyond a gap.
    auto visit = [&](long s) {
      const float w = VoxelValue(volume, ix, iy, s);
      if (w > v) return false;
      if (w >= t) {
        // At v = t (cutoff 0, or a flat column) only w = v reaches here: full radius.
        const float ratio = v > t ? (v - w) / (v - t) : 0.0f;
        const float r = static_cast<float>((1.0f - ratio) * double(r0));
        column.push_back(TBigBangSlice{p.x, y, float(s), 0, w, r, palette[std::size_t(PaletteIndex(w, m, range))]});
      }
      return true;
    };
    // Both walks start beside the maximum, so the column is ordered as maximum, downwards,
    // upwards, and not by z.
    for (long s = iz - 1; s >= 0; --s)
      if (!visit(s)) break;
    for (long s = iz + 1; s <= mNz - 1; ++s)
      if (!visit(s)) break;
  }
  // The division waits until the columns are done, since they need voxel positions. Skipped maxima
  // are divided too, which keeps the whole list in one unit.
  for (long k = 0; k < mPeaks->GetCount(); ++k) {
    TPeak3D& p = *mPeaks->GetEntry(k);
    p.x /= float(mNx);
    p.y /= float(mNy);
    p.z /= float(mNz);
  }
}

void TBigBangObject::SetColors(const TImage3D& volume, float cutoff, float radius) {
  const float unit = 1.0f;
  mA = float(volume.mWidth) * volume.mXScale * unit;
  mB = float(volume.mHeight) * volume.mYScale * unit;
  mC = float(volume.mDepth) * volume.mZScale * unit;
  if (mNx > 0) mSx = mA / float(mNx);
  if (mNy > 0) mSy = mB / float(mNy);
  if (mNz > 0) mSz = mC / float(mNz);
  // The old list is dropped, and since some columns give no maximum, an entry's index need not be
  // its column number.
  mPeaks = std::make_unique<TListArray<TPeak3D>>();
  const float r0 = BaseRadius(volume, radius);
  const auto& palette = HuePalette();
  for (auto& column : mSlices) {
    if (column.empty()) continue;
    float low = 1000.0f, high = -1000.0f;
    for (const TBigBangSlice& s : column) {
      low = std::min(low, s.value);
      high = std::max(high, s.value);
    }
    const float range = high - low, t = high - range * cutoff;
    double sum = 0, weighted = 0;
    for (std::size_t j = 0; j < column.size(); ++j) {
      TBigBangSlice& s = column[j];
      s.color = palette[std::size_t(PaletteIndex(s.value, low, range))];
      if (s.value >= t) {
        const float ratio = high > t ? (high - s.value) / (high - t) : 0.0f;
        s.radius = (1.0f - ratio) * r0;
        sum += s.radius;
        weighted += double(j) * s.radius;
      } else {
        s.radius = 0;
      }
    }
    if (!(sum > 0)) continue;
    // The mean is taken over the index in the column, so the slices have to be added in section
    // order, one per section. Radii 1 and 3 at indices 2 and 3 give 11 / 4 = 2.75; x and y then
    // come from slice 3, while z keeps the fraction.
    const float zc = static_cast<float>(weighted / sum);
    const long at = std::clamp(numeric::near(zc), 0L, long(column.size()) - 1);
    const TBigBangSlice& centre = column[std::size_t(at)];
    mPeaks->AddEntry(new TPeak3D{mNx > 0 ? centre.x / float(mNx) : 0, mNy > 0 ? centre.y / float(mNy) : 0,
                                 mNz > 0 ? zc / float(mNz) : 0, 0});
  }
}

std::vector<TAtom> TBigBangObject::CrystalAtoms() const {
  std::vector<TAtom> atoms;
  // An object built with empty columns has no list until SetColors has run.
  if (!mPeaks) return atoms;
  for (long i = 0; i < mPeaks->GetCount(); ++i) {
    const TPeak3D& p = *mPeaks->GetEntry(i);
    TAtom atom;
    atom.SetElement(atomno("C"));
    atom.x = p.x;
    atom.y = 1.0f - p.y;
    atom.z = p.z;
    atoms.push_back(atom);
  }
  return atoms;
}

std::string TBigBangObject::StructureFileText() const {
  std::string text = "peaks.at\n1\n";
  text += platform::FormatText("%f %f %f 90.0 90.0 90.0\n", mA, mB, mC);
  text += "2.0\n0 0 1\n1 1\n";
  const long n = mPeaks ? mPeaks->GetCount() : 0;
  char line[128];
  std::snprintf(line, sizeof line, "%ld 1\n", n);
  text += line;
  for (long i = 0; i < n; ++i) {
    const TPeak3D& p = *mPeaks->GetEntry(i);
    text += platform::FormatText("1 C %.4f %.4f %.4f 0.5 1.0\n", p.x, 1.0f - p.y, p.z);
  }
  // The fixed block closes the text without a final line break.
  text += "CM300 0.6 30.0 0.2\n800.0\n0.0 0.0\n10.0\nNO\n-400.0\n1.25\n 0.0 0.0 0.0 0.0\nx,y,z\n1\n0.0";
  return text;
}

bool TBigBangObject::Save(const std::filesystem::path& path) const {
  return SaveWholeFile(path, StructureFileText(), "Unable to create " + path.filename().string());
}

std::string TBigBangObject::PrintText() const {
  std::string text = platform::FormatText("%.4f %.4f %.4f 90 90 90\n", mA, mB, mC);
  const long n = mPeaks ? mPeaks->GetCount() : 0;
  char line[64];
  std::snprintf(line, sizeof line, "%ld 1\n", n);
  text += line;
  for (long i = 0; i < n; ++i) {
    const TPeak3D& p = *mPeaks->GetEntry(i);
    text += platform::FormatText("1 C %.4f %.4f %.4f 0.5 1.0\n", p.x, p.y, p.z);
  }
  return text;
}
