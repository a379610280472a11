#pragma once
// The volume: a TArray3D of float or complex voxels with a calibration per axis, a cell angle
// between x and y, a name, a file path, an optional list of three-dimensional peaks, and the
// section view (TSectionImage) through which one z-section at a time is drawn, shown in an image
// window and stepped through. It is a drawable object of type 'img3' whose info text is "Image3D".
//
// Voxel (x, y, z) is element x + width·(y + height·z) of the array (see TArray3D.h); the section
// view's pixels are the voxels of section mCurrentSection, in place, so writing the section
// writes the volume.
//
// Ownership: the volume owns its array, its fill weights and its peak list. It owns its section
// view until the view is shown in a window; from then on the window owns the section view and
// the section view owns the volume, so closing the window deletes both. Every operation that
// replaces the voxel block or changes the sizes rebuilds the section view on the new voxels and
// hands it to the window that showed the old one (ResetData).
//
// Failures: allocation of voxels throws TOutOfMemory and leaves the volume as it was. Section
// indices, boxes, counts and scales out of range, and sizes whose voxel count cannot be
// addressed, are reported with PutMessage before anything is allocated or written, and leave the
// volume unchanged.

#include "app/TObject.h"
#include "image/ImageTypes.h"
#include "image/TPeak3D.h"
#include "numeric/TArray3D.h"
#include "numeric/TListArray.h"
#include "platform/TReadOrRefusal.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class TImage;
class TSectionImage;

class TImage3D : public TObject {
public:
  static constexpr platform::FourCharCode kImage3DType = platform::FourChar("img3");

  // ---- Construction ----------------------------------------------------------------------------
  // An empty (zero) volume of the element type; scales 1, extents equal to the sizes, real space,
  // name "untitled"; the section view is built for section 0.
  TImage3D(long width, long height, long depth, ArrayDataType type = kRealArray, float gamma = 90.0f);
  // Sizes and raw values of the type in the machine's byte order (types 9 and 10 make a complex
  // volume). Without values the volume stays zero and its section view is built when it is first
  // drawn or shown. The name is empty.
  TImage3D(long width, long height, long depth, const void* values, ImageDataType type, float gamma);
  // A volume of width × height × depth elements of the type whose values are not set, for a maker
  // that writes every one and then calls ResetData (which builds the section view); otherwise as
  // the empty volume above.
  struct TUnfilledVoxels {};
  TImage3D(long width, long height, long depth, ArrayDataType type, TUnfilledVoxels);
  // A volume holding a copy of the array: gamma 90, scales 1, real space when the array is in
  // the real-space layout. The name is empty.
  explicit TImage3D(const TArray3D& array);
  // A copy of the source, or of the box of it (clamped to the source in the caller's record):
  // calibration, cell angle, flags; not the name ("untitled"), file, peaks or window tag.
  TImage3D(const TImage3D& source, Volume* box);
  ~TImage3D() override;
  TImage3D(const TImage3D&) = delete;
  // Takes the other's sizes, voxels, calibration, cell angle and flags; keeps its own name, file
  // path, kind, survey mode and window tag; drops its peaks and any unfinished fill; shows
  // section 0.
  TImage3D& operator=(const TImage3D& other);

  // ---- Calibration -------------------------------------------------------------------------------
  // The unit texts from mCalibrationUnit ("Pixels", "Å", "nm", "1/Pixels", "1/Å", "1/nm"), also
  // on the section view.
  void UpdateCalibrationUnitString();
  // After a Fourier transform in either direction: real and reciprocal units exchange and every
  // scale becomes the reciprocal of the extent, 1 / (size × scale); other units keep their
  // scales. The section view takes the new calibration.
  void UpdateTransformedCalibration();
  // The calibrated extents of the voxels as they now are: each count times its scale, never kept
  // apart from them (a resampling chooses its new counts from them).
  float PhysicalWidth() const { return static_cast<float>(mWidth) * mXScale; }
  float PhysicalHeight() const { return static_cast<float>(mHeight) * mYScale; }
  float PhysicalDepth() const { return static_cast<float>(mDepth) * mZScale; }
  // The scales that make the volume span width × height × depth calibrated units; an axis
  // without voxels keeps its scale.
  void SetExtent(float width, float height, float depth);

  // ---- Sections ------------------------------------------------------------------------------------
  // Copies a width × height array (an image's pixels) into section z, converting the element
  // type to the volume's. 0 when copied; 1, with nothing changed, for another width or height or
  // a section outside 0 .. depth − 1 (reported).
  int SetImage(const TArray& array, long z);
  int SetImage(const TImage& image, long z);
  // A new image of section z with the volume's calibration and space (Fourier order when the
  // volume is a transform); null, reported, for a section outside the volume.
  std::unique_ptr<TImage> GetImage(long z) const;
  // Rebuilds the section view on the present voxels (after they were replaced or the sizes
  // changed) and hands it to the volume's window, which redraws.
  void ResetData();
  // Makes section z current: the section view shows it and re-renders. A section outside the
  // volume is reported and changes nothing (false).
  bool SetCurrentPosition(long z);
  TSectionImage* Section() const { return mSection; }

  // ---- MRC files (TMRCVolume.cpp) -------------------------------------------------------------------
  // The volume of an MRC file: floats, complex for modes 3 and 4; the cell in Å (pixels when the
  // cell is not positive), the cell angle, STEM detector data with their wavelength, the name
  // from the file's base name. A file that cannot be opened, a refused header or data that
  // cannot be read are reported (PutMessage) and give null; nothing is allocated before the
  // header has been checked against the file's length.
  static std::unique_ptr<TImage3D> ReadMRC(const std::filesystem::path& path);
  // ReadMRC without a word to the user: the volume, or none and why the file is refused.
  static TReadOrRefusal<std::unique_ptr<TImage3D>> LoadMRC(const std::filesystem::path& path);
  // Writes the volume as an MRC file at MRCFileName(path) through a temporary file; false,
  // reported, with any old file untouched, when it cannot be written. The volume's name and path
  // stay.
  bool Save(const std::filesystem::path& path) const;
  // The file path and, from it, the name (the base name without extension).
  void SetFilePath(const std::filesystem::path& path);

  // ---- Peaks -----------------------------------------------------------------------------------------
  void DeletePeaks();
  // Takes the list (shown, all sections).
  void SetPeakList(std::unique_ptr<TListArray<TPeak3D>> peaks);

  // ---- Shape -------------------------------------------------------------------------------------------
  // Tiles the volume; peaks are repeated in every tile. Counts below 1 or a volume too large are
  // refused (false).
  bool Repeat(long nx, long ny, long nz);
  // Mirrors every section top to bottom; gamma becomes 180 − gamma; peaks follow.
  void FlipVertical();

  // ---- Element operations and arithmetic (TImage3DFourier.cpp) ------------------------------------------
  // Real volumes only: rounding half away from zero, truncation, and n! of the rounded value in
  // double (0! = 1, negative n give 0), as images do them.
  void round();
  void trunc();
  void factorial();
  void Negate();  // every stored float changes sign
  // Voxel by voxel with a volume of the same voxel count. When one is a transform and the other
  // in real space, the real-space operand is taken in Fourier order: this volume is converted in
  // place, the other is read through a converted copy and never changes. Another voxel count is
  // reported and changes nothing, flags included.
  TImage3D& operator+=(const TImage3D& other);
  TImage3D& operator-=(const TImage3D& other);
  TImage3D& operator*=(const TImage3D& other);
  TImage3D& operator/=(const TImage3D& other);

  // ---- Fourier transforms and filters ---------------------------------------------------------------
  // Three-dimensional transforms in place: forward unnormalised into Fourier order, inverse
  // normalised by 1/(width·height·depth) into real space (complex only with keepComplex); gamma
  // becomes 180 − gamma and the calibration switches between real and reciprocal units. False
  // when no transform could be set up (reported; the volume is then as it was, made complex).
  bool FFT();
  bool IFFT(bool keepComplex);
  // Every section transformed on its own (nothing along z); the calibration and the storage mode
  // stay. FFT2 leaves mIsRealSpace; IFFT2 sets it.
  bool FFT2();
  bool IFFT2(bool keepComplex);
  // Forward transform, coefficients of spatial frequency g (in the reciprocal calibration units)
  // changed, inverse transform to a real volume: highpass zeroes g² < radius², lowpass zeroes
  // g² > radius², the Wilson filter multiplies g² < radius² by g². All or nothing: the work goes
  // on a copy, and a stop or failure in either transform leaves the volume as it was (false).
  bool HighpassFilter(float radius, int unused = 0);
  bool LowpassFilter(float radius, int unused = 0);
  bool WilsonGSquareFilter(float radius);

  // ---- Resampling and rotation (TImage3DResampling.cpp) ----------------------------------------------
  // After each resampling the extents are the voxel counts times the scales.
  // Shears every section of an oblique cell onto an orthogonal grid (rows shifted periodically by
  // yScale·(−cos γ)/xScale pixels per row); nothing within 0.005° of 90.
  void AdjustAngle();
  // Bilinear resampling (periodic) of every section to equal x and y scales: the finer when
  // finer is true, else the coarser.
  bool Adjust2DSampling(bool finer);
  // The same on all three axes, with linear interpolation between sections.
  bool AdjustSampling(bool finer);
  // Fourier resampling to the scale on all three axes (the mean is kept). A scale ≤ 0 or sizes
  // that cannot be allocated are reported ("Unable to allocate space for the new Image3D") and
  // change nothing (false).
  bool AdjustSampling(float scale);
  // Turns the volume by angle [degrees] about its x, y or z axis through its centre; the grid
  // grows or shrinks to hold it. Real-space layout: trilinear interpolation; Fourier layout: each
  // coefficient moved to its nearest new place, the layout kept. Peaks turn with the voxels.
  bool RotateAboutX(float angle);
  bool RotateAboutY(float angle);
  bool RotateAboutZ(float angle);

  // ---- Filling from projections (TImage3DFill.cpp) -------------------------------------------------
  // Starts a fill: weights of 1 for every voxel; the voxels are kept (contributions add to them).
  void InitializeFill();
  // Adds the image as a plane through the centre, tilted by angle a [degrees] about the axis in
  // the x–y plane at angle b from the x axis. Real-space images are laid into the voxels (image
  // row j lands at volume row height − 1 − (j − H/2 + height/2) for a = 0); Fourier transforms
  // are laid into the volume's transform as central sections, coefficients within 0.01 of a grid
  // point. Without a fill in progress it is reported and changes nothing (false).
  bool Fill(const TImage& image, float a, float b = 90.0f);
  // Every voxel becomes (its value + contributions) / number of contributions (voxels without
  // contributions keep their value). Nothing without a fill in progress.
  void EndFill();
  bool FillInProgress() const { return mFillWeights != nullptr; }
  // Balls of radius 4 (value 1) on a grid of steps width/4, height/16, depth/8 at least 8 voxels
  // from every face; volumes with a size of 16 or less get none.
  void CreateTestVolume();

  // ---- Drawing and showing (TSectionImage.cpp) -----------------------------------------------------
  // Draws the section view (built first when there is none).
  void Draw(platform::TPort& port, bool redraw) override;
  // Shows the current section. Without a window, a new image window opens on the section view
  // and takes the volume with it: `volume` is released and the result is true. With a window,
  // the section view is placed on it and the caller keeps the volume (false). A volume that
  // cannot be shown stays with the caller (false, reported).
  static bool Display(std::unique_ptr<TImage3D>& volume, TObjectWindow* window);
  void SetWindow(TObjectWindow* window) override;

  // ---- Fields -------------------------------------------------------------------------------------------
  std::unique_ptr<TArray3D> mFillWeights;  // between InitializeFill and EndFill only
  bool mShowPeaks = false;
  bool mPeaksOfSectionOnly = false;  // draw only the peaks whose rounded z is the current section
  std::unique_ptr<TArray3D> mData;
  long mWidth = 0;
  long mHeight = 0;
  long mDepth = 0;
  float mGamma = 90.0f;  // cell angle between x and y [degrees]
  float mXScale = 1.0f;  // calibrated size of a voxel along x
  float mYScale = 1.0f;
  float mZScale = 1.0f;
  bool mIsRealSpace = true;
  bool mInverseIsReal = false;
  bool mTransformOfReal = false;
  bool mIsComplex = false;  // always mData->mIsComplex
  std::string mName = "untitled";
  std::string mFilePath;
  std::string mXUnit = "Pixels";
  std::string mYUnit = "Pixels";
  CalibrationUnit mCalibrationUnit = CalibrationUnit::kPixels;
  std::int32_t mImageKind = 0;  // 8: a STEM detector volume
  double mWavelength = 0;       // STEM detector volumes: the electron wavelength [Å], 0 unknown
  SurveyMode mSurveyMode = SurveyMode::kCrossHair;
  std::unique_ptr<TListArray<TPeak3D>> mPeaks;  // voxel coordinates; null when none
  std::int16_t mWindowTag = -1;
  long mCurrentSection = 0;

private:
  friend class TSectionImage;

  void InitialiseObject();
  // Builds the section view for mCurrentSection, named after the volume or nameWhenEmpty.
  void BuildSection(const char* nameWhenEmpty, bool takeSpace);
  // Deletes a section view that the volume owns; a shown one is left to its window.
  void DropSection();
  // Installs a new voxel array of the sizes; the scales stay.
  void ReplaceData(std::unique_ptr<TArray3D> data);
  void SetSizesFromData();
  template <typename Operation>
  TImage3D& Combine(const TImage3D& other, const char* message, Operation operation);
  // Forward transform of a copy, change(g², re, im) on its coefficients, inverse transform; the
  // voxels and calibration are taken over only when all went through (else false, the volume as
  // it was).
  template <typename Change>
  bool FilterCoefficients(Change change);
  // The cell angle, scales, units and space flags of the source.
  void TakeCalibrationOf(const TImage3D& source);
  // The same, and the section view takes the units.
  void TakeCalibrationAndUnitsOf(const TImage3D& other);
  // The other's voxels (moved: it is left without any), calibration and space flags;
  // the section view follows.
  void TakeVoxelsAndCalibrationOf(TImage3D& other);
  bool RotateAboutAxis(int axis, float angle);
  // Moves every peak: p ↦ f(p).
  template <typename Map>
  void MovePeaks(Map map);

  TSectionImage* mSection = nullptr;  // owned unless mSectionShown
  bool mSectionShown = false;         // a window owns the section view (and it owns the volume)
};

// Defined here: the resampling and the orientation code, in different files, both move peaks.
template <typename Map>
void TImage3D::MovePeaks(Map map) {
  if (!mPeaks) return;
  for (long i = 0; i < mPeaks->GetCount(); ++i)
    if (TPeak3D* p = mPeaks->GetEntry(i)) map(*p);
}


// New real volumes of the parts of a complex volume (a real volume's voxels are read as (v, 0));
// the source is unchanged. Phase of (0, 0) is 0.
std::unique_ptr<TImage3D> Modulus(const TImage3D& volume);
std::unique_ptr<TImage3D> Phase(const TImage3D& volume);
std::unique_ptr<TImage3D> Real(const TImage3D& volume);
std::unique_ptr<TImage3D> Imaginary(const TImage3D& volume);
std::unique_ptr<TImage3D> Intensity(const TImage3D& volume);
