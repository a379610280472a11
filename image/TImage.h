#pragma once
// The two-dimensional image: a TArray of float or complex pixels with its calibration (pixel
// size and unit), cell angle, name and file identity, and the display state that its rendering
// and its window need. It is a drawable object of type 'imag'.
//
// Pixel (x, y) is column x of row y; rows are stored one after another, row 0 first; a complex
// pixel is an interleaved (real, imaginary) pair and always moves as a whole. An image is either
// in real space or a Fourier transform (mIsRealSpace false), whose pixels are addressed by (h, k)
// from the origin of its array's storage order.
//
// Geometry operations work in place: one that changes the pixel count builds a new array of the
// same element type, makes it mData and sets mSizeChanged; the image window adapts its size and
// clears the flag. Operations change pixels without redrawing; the caller updates the display.
//
// Ownership: the image owns its pixel array, its info record, its line trace, its palettes and,
// when mOwnsDisplayArray is set, its display array. The window that shows it usually owns the
// image; CloseWindow detaches the two so the window can close without deleting the image.
//
// Failures: an allocation that fails throws TOutOfMemory and leaves the image as it was; other
// refusals are reported with PutMessage and leave the image unchanged.

#include "image/ImageTypes.h"
#include "image/TIndexedPicture.h"
#include "app/TObject.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "platform/Geometry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TDisplaySettings;  // the display settings of a simulation's output images
struct SelectionGeometry;
class TKernel;
class TPixelStatistics;

// Grey levels of a rendered picture (0 to 127) and the pixel depth of image pictures.
inline constexpr int gNumGrays = 128;
inline constexpr int gOffscreenPixelDepth = 8;

class TImage : public TObject {
public:
  static constexpr platform::FourCharCode kImageType = platform::FourChar("imag");

  // ---- Construction (image object) ---------------------------------------------------------
  // width × height pixels, zero, or converted from data of the given type as SetData converts
  // (types 1 to 10; others leave zeros). gamma is the cell angle [degrees]. Statistics are
  // computed only when data is given.
  TImage(long width, long height, const void* data = nullptr, float gamma = 90.0f,
         ImageDataType type = ImageDataType::kFloat32);
  // width × height real pixels whose values are not set, for a maker that writes every one.
  struct TUnfilledPixels {};
  TImage(long width, long height, TUnfilledPixels);
  // A copy of the array, or of the rectangle r of it; r is first clamped to the array in place
  // (the caller sees the clamped rectangle). gamma 90; no statistics computed.
  explicit TImage(const TArray& array, numeric::Rect* r = nullptr);
  // A copy of the array with the cell angle; no statistics computed.
  TImage(const TArray* array, float gamma);
  // As above, on a window; the statistics are computed.
  TImage(TObjectWindow* window, const TArray* array, float gamma);
  // Copy of an image, or of the rectangle r of it (clamped in place as above). The copy has no
  // name, no file, no window, is modified, and its info record is re-created by kind. A
  // rectangle of a Fourier-ordered transform becomes an ordinary real-space image of that region.
  TImage(const TImage* source, numeric::Rect* r);
  // The same from a reference. A rectangle of a Fourier-ordered transform keeps Fourier order
  // (the rectangle should be centred on the transform's origin), and the display type is the
  // image window's when no rectangle is given.
  TImage(const TImage& source, numeric::Rect* r = nullptr);
  // A copy as above, whole or of the rectangle r, whose pixels are complex (a real image's values
  // become the real parts), made in one pass: a complex image, ready to be transformed. (A
  // rectangle of a Fourier-ordered transform is cut as above, its pixels as they are.)
  struct TComplexPixels {};
  TImage(const TImage& source, TComplexPixels, numeric::Rect* r = nullptr);
  // Complex image: real parts from re, imaginary parts from im, size and calibration from re.
  TImage(const TImage& re, const TImage& im);
  ~TImage() override;
  TImage& operator=(const TImage& other);

  // A new image by the pointer copy constructor without a rectangle; the caller owns it.
  TImage* Copy() const override;

  // The name is kept whole; a window that shows the image is retitled.
  void SetName(std::string_view name);
  // Keeps the path and names the image after its last component without the extension.
  void SetFilePath(const std::filesystem::path& path);
  // The window showing the image forgets it and closes; the image lives on without a window.
  void CloseWindow();
  // Writes the image to its file, or to one the user chooses (always for SaveAs); the modified
  // mark is cleared only when the image was written. False, with the image still modified, when
  // it was not.
  virtual bool Save();
  virtual bool SaveAs();
  // Shown alone in a window of its own, whether a menu command of the image's own is enabled;
  // nothing for the commands the window decides. (UpdateCommandStatus answers whether the image
  // set the menu item itself, as a stack's Save items do.)
  virtual std::optional<bool> OwnWindowCommandEnabled(platform::FourCharCode) const { return std::nullopt; }

  bool InObject(const platform::Point& p) const override;
  bool IsEditable() const override { return true; }
  // Runs the image properties editor that the window layer installs (InstallImageHooks).
  void Edit() override;
  // "Image: \n<name>\nWidth=<width>\nHeight=<height>".
  std::string GetObjectInfoText() const override;
  // Which values set the display limits: around the cross-hair or of the entire image (a stack's
  // view sets the stack's too).
  virtual void SetSurveyMode(SurveyMode mode) { mSurveyMode = mode; }
  void SetDisplayType(ImageDisplayMode mode) { mDisplayType = mode; }

  // The values of mData (never dangling: read it after every operation that replaces values).
  float* Pixels() { return mData->mData; }
  const float* Pixels() const { return mData->mData; }

  // The bounding box, left 0 and top 0, of the parallelogram the cell occupies: angles within
  // 0.01° of 90 count as rectangular.
  platform::Rect ShearedExtent() const;

  // ---- Pixel data and statistics ------------------------------------------------------------
  // Replaces the width × height pixels by values of the type read from the raw buffer (pairs
  // for the complex types, which make the image complex; every other type makes it real). Type
  // 0 and 12 and above convert nothing. Then the statistics are recomputed.
  void SetData(const void* values, ImageDataType type);
  // Minimum, maximum, mean and population standard deviation of the pixels (moduli of complex
  // pixels), into the image and into its array's statistics cache.
  void SetMeanAndStandardDeviation();

  // ---- Calibration ---------------------------------------------------------------------------
  // Sets mXUnit and mYUnit from mCalibrationUnit; unknown units leave them.
  void UpdateCalibrationUnitString();
  // After a Fourier transform in either direction: real and reciprocal units exchange, and the
  // new pixel size is the reciprocal of the old extent (1 / (width × scale)). A spectrum keeps
  // its unit and scales.
  void UpdateTransformedCalibration();
  // The calibrated extent of the pixels as they now are: the pixel count times the pixel size,
  // never kept apart from them.
  float PhysicalWidth() const { return static_cast<float>(mWidth) * mXScale; }
  float PhysicalHeight() const { return static_cast<float>(mHeight) * mYScale; }
  // The pixel sizes that make the image span width × height calibrated units; an axis without
  // pixels keeps its size.
  void SetExtent(float width, float height);

  // ---- Arithmetic and element-wise functions ----------------------------------------------------
  // Pixel-wise with another image of the same element count. When one of the two is a transform
  // and the other in real space, the real-space operand is taken in Fourier order: this image is
  // converted in place, the other is read through a converted copy and never changes. Unequal
  // sizes are reported and leave the values unchanged.
  TImage& operator+=(const TImage& other);
  TImage& operator-=(const TImage& other);
  TImage& operator*=(const TImage& other);
  TImage& operator/=(const TImage& other);
  // Runs work(first, last) over the rows [0, rows) of rowElements floats each, in blocks of its
  // choosing (a script looks for a stop between them).
  using TRowBlocks =
      std::function<void(long rows, long rowElements, const std::function<void(long first, long last)>& work)>;
  enum class PixelOperation { kAdd, kSubtract, kMultiply, kDivide };
  // The operator of the operation, worked by blocks of rows: every pixel has the value the
  // operator gives it.
  TImage& CombineByRowBlocks(const TImage& other, PixelOperation operation, const TRowBlocks& blocks);
  // Real images only (complex ones are left as they are): truncation toward zero; rounding half
  // away from zero; n! of the rounded value, computed in double (0! = 1, negative n give 0, and
  // values beyond the float range give infinity).
  void trunc();
  void round();
  void factorial();
  void Inverse();  // 1/v, and 1/z for complex pixels
  void Negate();   // sign of every float flipped (0 becomes −0)
  void Invert();   // 0 − v of every real pixel (0 stays +0); both parts of complex pixels
  // Radial spherical Bessel functions of order 0 to 3 of r = rStart + distance from the centre
  // pixel (width/2, height/2) in steps of (rEnd − rStart)/width; into the real parts of complex
  // images; other orders change nothing.
  void BesselJ(int order, float rStart, float rEnd);
  void BesselY(int order, float rStart, float rEnd);
  // Adds a one-row projection along the line through the centre at angle [degrees] from the x
  // axis toward the y axis; for transforms, the projection is placed as a central section
  // (projection-slice theorem).
  void Fill(const TImage& projection, float angle);
  // Keeps the phase of every complex pixel, takes the amplitude from the real image of the same
  // size. A real image or a size mismatch is reported and changes nothing.
  void SetAmplitude(const TImage& amplitude);
  // Value-weighted centre of the pixels (real parts of complex pixels), columns and rows from 0.
  void CenterOfMass(float& x, float& y) const;

  // ---- Orientation, shifting and copying -----------------------------------------------------
  void Transpose();     // new(x, y) = old(y, x)
  void RotateRight();   // new(x, y) = old(y, H−1−x)
  void RotateLeft();    // new(x, y) = old(W−1−y, x)
  void FlipVertical();  // new(x, y) = old(x, H−1−y); gamma → 180 − gamma
  void FlipHorizontal();  // new(x, y) = old(W−1−x, y); gamma → 180 − gamma
  // Moves the image object and its line trace in the window; pixels untouched.
  void Shift(int dh, int dv) override;
  // Tiles the image nx times across and ny times down; counts below 1 are refused.
  void Repeat(int nx, int ny);
  // new(x, y) = old(x + dx, y + dy), periodic; fractional shifts interpolate bilinearly. Shifts
  // are first reduced modulo the size; a shift that is not finite is refused.
  void ShiftOrigin(float dx, float dy);

  // ---- Resampling -----------------------------------------------------------------------------
  // New size newW × newH: band-limited (Fourier) interpolation when enlarging to a square,
  // bilinear otherwise. Calibrated images keep their extent (the scales change). False, with a
  // message, for sizes below 1.
  bool ReSize(long newWidth, long newHeight);
  // ReSize to near(W·fx/100) × near(H·fy/100) [percent].
  bool Scale(float fx, float fy);
  // ReSize by the factor, then the scales follow the physical size.
  virtual bool AdjustZoom(float factor);
  // n·W × n·H by Fourier interpolation (a single row stays one row); n below 1 is refused.
  void Oversample(int n);
  // To the sampling s [calibrated units per pixel] by band-limited Fourier interpolation.
  bool AdjustSampling(float sampling);
  // Gives x and y the coarser of the two samplings by linear interpolation along the finer axis
  // (to an even count); true also when they already agree within 1 %.
  bool AdjustSampling();
  // Equal x and y sampling by AdjustSampling(); false, with nothing changed, when that cannot
  // be done (no calibrated sampling to equalise).
  bool AdjustSamplingToEqualXY();

  // ---- Padding, binning, extraction, smoothing --------------------------------------------------
  // To the smallest power-of-two square holding the image: real images padded with their mean,
  // complex with 0; a transform in Fourier order keeps every coefficient at its frequency.
  void PadToPowersOf2();
  // To newW × newH filled with (value, imaginary); the old image placed by option. A size
  // smaller than the image or an unknown option is refused with a message.
  void PadWithConstant(long newWidth, long newHeight, PaddingOption option, float value,
                       float imaginary);
  // A new image of (W div n) × (H div n) pixels, each the sum of an n × n block; null with a
  // message when n is below 1 or larger than the image.
  std::unique_ptr<TImage> bin(int n) const;
  // A new w × h image centred on (cx, cy) by bilinear interpolation; null when the piece does
  // not lie inside the image or the size is below 1.
  std::unique_ptr<TImage> Extract(float cx, float cy, long w, long h) const;
  // 2·centre plus the diagonal neighbours inside the image, over 2 + their count.
  void Smooth();

  // ---- Rotation by any angle and oblique cells ------------------------------------------------
  // Turns the picture clockwise by the angle [degrees] into a new array just large enough for it,
  // by bilinear interpolation about the whole-pixel centre ((W−1) div 2, (H−1) div 2); pixels
  // from outside become 0. A transform turns about its zero frequency. ±90 and ±180 are the
  // exact quarter and half turns. Calibration and gamma stay.
  void RotateClockWise(float angle);
  // Shears an oblique image (rows shifted periodically) into rectangular storage, gamma 90, then
  // equalises the x and y sampling. True.
  bool AdjustAngle();
  // For gamma above 90, re-expresses the image in the acute cell with edges a and a + b. Cells
  // whose a + b does not lean forward (b cos γ + a ≤ 0) are left as they are.
  void MakeOblique();
  // Repeats the stored cell nx × ny times; false, with a message, when memory is lacking.
  virtual bool AdjustNumberOfUnits(short nx, short ny);

  // ---- Convolution kernels ----------------------------------------------------------------------
  // Periodic correlation with the kernel (see TKernel.h), divided by the sum of the weights when
  // that sum is positive; both parts of complex pixels. Sets mModified.
  TImage& operator*=(const TKernel& kernel);
  void Laplacian();  // the 3 × 3 Laplacian (3 × 1 for a single row), not normalised
  void Sharpen();    // −1 on the neighbours, 9 (3 for a single row) in the centre

  // ---- Real-space filters -------------------------------------------------------------------------
  // sqrt(Gx² + Gy²) of the periodic 3 × 3 Sobel gradients. A complex image becomes the real
  // magnitude of the gradients of both parts.
  void Sobel();
  // Pixels above mean + n·standard deviation, or below 0, take the mean of the nearest two
  // acceptable pixels along their row and column (one found: its value; none: unchanged).
  // Real images only; a complex image is left as it is.
  void RemoveCCDDefects(float n);
  // Subtracts the mean of the rectangle (fractions of the image) from its pixels, or, without a
  // rectangle, the mean of the whole image from every pixel once (mZeroMean). Complex images
  // subtract their complex mean.
  void ZeroMean(const FRect* rect);

  // ---- Fourier-space filters --------------------------------------------------------------------
  // Radial filters of the spectrum. A real-space image is transformed, filtered and transformed
  // back; a transform is filtered in place. Frequencies are in the calibration's reciprocal
  // units. The soft edges fall as cos²(π(r − R)/(2t)) over the band t = 4·e·Δu (Δu the
  // spacing of the spectrum along x) and are 0 beyond it; e = 0 is a hard edge. keepMean
  // restores the zero-frequency element afterwards.
  void AnnularLowPassFilter(float radius, short edge);
  void AnnularHighPassFilter(float radius, short edge, bool keepMean);
  void AnnularLowHighPassFilter(float inner, float outer, bool keepMean);
  void GaussianLowPassFilter(float width);  // exp(−r²/s²); s = 0 is refused with a message
  void GaussianHighPassFilter(float width, bool keepMean);  // 1 − exp(−r²/s²)

  // ---- Masks and selection masking -------------------------------------------------------------
  // In pixel units, never transforming. Distances are measured from the origin of the array's
  // storage order: element (0, 0) in Fourier order, (W div 2, H div 2) in centred order.
  // radius and edge are used by kCircularMask only.
  void Mask(ImageMaskType kind, short radius, short edge);
  // Passes (opaque false) or stops (opaque true) the ring inner ≤ d ≤ outer, with cos² edges of
  // width e [pixels] on both sides. keepMean restores the origin element.
  void ApplyAnnularMask(short inner, short outer, short edge, bool opaque, bool keepMean);
  // Multiplies the image by the sum of the masks drawn on the other image's window.
  void ApplyMasksFromImage(const TImage* other);
  // Clear the pixels inside, or outside, a polygon or oval selection given relative to its
  // bounding rectangle (the image is the copy of that rectangle). Other shapes select nothing.
  void ZeroInsideSelection(const SelectionGeometry& selection);
  void ZeroOutsideSelection(const SelectionGeometry& selection);

  // ---- Fourier transform and power spectrum ----------------------------------------------------
  // New images; the source is unchanged. Null when the transform fails (reported).
  std::unique_ptr<TImage> FourierTransform() const;
  std::unique_ptr<TImage> InverseFourierTransform() const;
  // |F|² in centred order, a real real-space image (not normalised).
  std::unique_ptr<TImage> PowerSpectrum() const;
  // The bookkeeping after the array was transformed forward or back: space, cell angle
  // (180 − gamma), calibration, display state, statistics not computed.
  void SetForwardTransformState();
  void SetInverseTransformState();

  // ---- Noise filters (square images) -------------------------------------------------------------
  // Copies filtered by ApplyWienerFilter, ApplyThresholdFilter and ApplyBackgroundSubtractFilter
  // (NoiseFilters.h); null on failure.
  std::unique_ptr<TImage> WienerFilter(float factor) const;
  std::unique_ptr<TImage> ThresholdFilter(float factor) const;
  std::unique_ptr<TImage> BackgroundSubtractFilter(float factor) const;
  // The same in place; false, with the image as it was, on failure.
  bool wienerFilter(float factor);
  bool thresholdFilter(float factor);
  bool backgroundSubtractFilter(float factor);

  // ---- Rendering -------------------------------------------------------------------------------
  // Renders the pixels into a new picture of the display rectangle: the rendered values (a
  // complex part, optionally a logarithm) are surveyed for black and white limits (when
  // recompute, for transforms and for logarithmic display), oblique cells are resampled, and
  // every value goes through the lookup table. With autoLog a range above 1e6 switches on the
  // logarithmic display. A flat image (zero display range) shows lut[0], or lut[127] for a
  // signed map. An existing picture of the display rectangle's size is drawn over again.
  void CreateGWorld(bool recompute, bool autoLog);
  // (0, 0, near(W + H cos g), near(H sin g)) for an oblique real-space cell, else (0, 0, W, H).
  platform::Rect GetImageDisplayRect() const;
  // The least and the largest of the values as the picture shows them (a complex image's shown
  // part, the logarithm of a logarithmic display): the units of the black and white limits.
  std::pair<float, float> ShownValueRange() const;
  // Takes the size from the pixel array (the object rectangle follows a change and
  // mSizeChanged is set), renders an existing picture again and resamples the line trace.
  virtual void Update(bool recompute);
  bool HasPicture() const { return mOffscreen != nullptr; }
  void DisposePicture() { mOffscreen.reset(); }

  // ---- Lookup table, contrast and brightness -----------------------------------------------------
  // lut from mContrast (slope; 0 constant, negative inverts) and mBrightness (shift along the
  // grey axis); the neutral pair (1, 0.5) gives lut[k] = 127 − k.
  void GenerateLUT();
  // The part [lo, hi] of the normalised value range in which the table is not clipped.
  void UnsaturatedInterval(float& lo, float& hi) const;
  // Stores the four values, rebuilds the table, re-maps the picture (rendering one first when
  // there is none), recounts the histogram by shown grey, redraws the window.
  void UpdateLUT(float contrast, float brightness, float black, float white);
  // Re-maps the picture through the present table and limits; the histogram stays.
  void ApplyLUT();
  // Fixes the limits against later surveys; draws nothing.
  void SetBlackAndWhiteLimits(float black, float white);
  // Stores both; with a picture, redraws it straight from the pixel values over minimum..maximum.
  void SetContrastAndBrightness(float contrast, float brightness);
  // Rescales the pixel values in place to 0..levels as the display shows them (for 8- and
  // 16-bit saving). A flat image becomes 0.
  void SetGrayScaleContrast(long levels);
  // A new one-row image of n + 1 bins counting the values (real parts) in [low, high]; both −1
  // take the array's extremes. Null for n below 2 or an empty range.
  std::unique_ptr<TImage> Histogram(long n, float low, float high) const;

  // ---- Palettes ----------------------------------------------------------------------------------
  // Makes the colour table when there is none; entries 0 to n − 1 take the colours; renders and
  // redraws.
  void SetPalette(const platform::RGBColor* colors, short n);
  // Keeps up to 256 colours as the indexed palette; draws nothing.
  void SetIndexedPalette(const platform::RGBColor* colors, short n);
  // Shows the stored indexed palette (every second colour of 256).
  void ResetIndexedPalette();
  // Reverses entries 0 to 127 of the colour table (made from the application's when missing).
  void InvertPalette();
  void RotatePalette(short) {}
  // The colours the picture is shown with: the image's table or the application's.
  const platform::ColorTable& DisplayColors() const;

  // ---- Pixel readout -------------------------------------------------------------------------------
  // Averages over the disk of radius r about (x, y); transforms are read at their displayed,
  // centred position. A negative radius gives no samples: not a number.
  float GetPixelReal(float x, float y, long r) const;
  float GetPixelImag(float x, float y, long r) const;
  float GetPixelReal(long x, long y, long r) const;
  float GetPixelImag(long x, long y, long r) const;
  float GetPixelPhase(long x, long y, long r) const;
  float GetPixelAmplitude(long x, long y, long r) const;

  // ---- Drawing and showing -------------------------------------------------------------------------
  // The whole picture onto the object rectangle, the line trace and the selection frame.
  void Draw(platform::TPort& port, bool redraw) override;
  // The whole picture into the rectangle (centred at the largest size of its own aspect when
  // keepAspect), which becomes the object rectangle. A one-row image is drawn as its profile
  // over the whole destination.
  virtual void Draw(platform::TPort& port, const platform::Rect& destination, bool keepAspect);
  // The source rectangle (clipped to the picture) into the destination.
  virtual void Draw(platform::TPort& port, const platform::Rect& source,
                    const platform::Rect& destination, bool keepAspect);
  // Shows the image: brings its window forward, records a given window (and rectangle), or
  // opens a window of the display type. Throws std::runtime_error for an image without pixels.
  virtual void Display(TObjectWindow* window, const platform::Rect* rect);
  // Displays the image in a new window at the position (h, v); the window and rectangle
  // arguments are not used.
  void DisplayAt(short h, short v, TObjectWindow* window, const platform::Rect* rect);
  platform::Point WindowPosition() const { return mWindowPosition; }
  virtual void Print() {}

  // ---- Mouse, keyboard and context menu ------------------------------------------------------------
  bool InHandles(const platform::Point& p) const override;
  void ChangeMagnification(float factor) override;
  // Drags a corner handle, keeping the pixel aspect (Option: about the centre).
  void DoMouseDown(const platform::Point& p) override;
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  bool DoKeyDown(const platform::TKeyEvent& key) override;
  // The display menu of complex images; true when a new window was opened.
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;

  // ---- Fields ----------------------------------------------------------------------------------
  ComplexDisplay mComplexDisplay = ComplexDisplay::kModulus;
  long mWidth = 0;
  long mHeight = 0;
  float mGamma = 90.0f;        // cell angle between x and y [degrees]; 90 is rectangular
  float mXScale = 1.0f;        // calibrated size of one pixel in x
  float mYScale = 1.0f;
  std::string mXUnit = "Pixels";
  std::string mYUnit = "Pixels";
  std::string mName;
  float mXOffset = 0;          // calibrated x of the first column (origin of a spectrum)
  CalibrationUnit mCalibrationUnit = CalibrationUnit::kPixels;
  bool mKeepSimulationSampling = false;
  bool mIsComplex = false;     // always mData->mIsComplex
  bool mLogDisplay = false;
  TDisplaySettings* mDisplaySettings = nullptr;  // not owned
  float mMinimum = 0;          // of the last statistics pass (moduli for complex pixels)
  float mBlackLimit = 0;
  float mWhiteLimit = 0;
  float mMaximum = 0;
  float mContrast = 1.0f;
  float mBrightness = 0.5f;
  std::array<float, 4> mDisplayRange{};  // cross-hair black, white; entire-image black, white
  double mMean = 0;
  double mStandardDeviation = 0;         // population standard deviation
  std::array<std::int32_t, 32> mDisplayHistogram{};
  bool mZeroMean = false;
  bool mModified = true;
  bool mIsRealSpace = true;
  bool mFixedLimits = false;
  std::unique_ptr<TArray> mData;         // never null after construction
  TArray* mDisplayArray = nullptr;       // mData itself or an array owned when mOwnsDisplayArray
  bool mOwnsDisplayArray = false;
  bool mInverseIsReal = false;
  bool mTransformOfReal = false;
  std::filesystem::path mFileSpec;
  std::string mFilePath;
  bool mHasFile = false;
  std::int32_t mFileFormat = 2;          // 1 text, 2 raw, 3-5 TIFF 8-bit/16-bit/float, 6 MAL, 7 MRC
  SourceFileFormat mSourceFormat = SourceFileFormat::kRaw;
  std::array<std::int32_t, 256> mLut{};
  std::optional<platform::ColorTable> mColorTable;
  SurveyMode mSurveyMode = SurveyMode::kCrossHair;
  ImageDisplayMode mDisplayType = ImageDisplayMode::kImageDisplay;
  std::int32_t mPaletteKind = 1;         // 1 grey scale, 2 indexed palette
  std::vector<platform::RGBColor> mIndexedPalette;  // up to 256 colours; empty when none
  std::unique_ptr<TObject> mLineTrace;   // the line profile drawn on the image
  std::int16_t mWindowTag = -1;          // "A<n>" of the window showing the image; −1 none
  platform::Point mWindowPosition{-1, -1};  // h −1: the default place
  float mDisplayMagnification = -1.0f;   // −1: the window's own choice
  bool mSizeChanged = false;
  bool mSignedMap = false;               // displacement, strain or rotation map
  std::unique_ptr<TIndexedPicture> mOffscreen;  // the rendered picture; null until rendered

protected:
  // The calibration, display state and statistics that copies and assignments take over.
  void CopySharedFields(const TImage& source);
  // A palette of the first 128 colours of the other image's colour table, when it has one.
  void TakeColorTableOf(const TImage& source);

private:
  void InitialiseFields();
  // Everything of CreateGWorld after the statistics: the display array, the survey, the table and
  // the picture. With statistics, their passes run beside it (see CreateGWorld); whether the
  // second ran.
  bool RenderPicture(bool recompute, TPixelStatistics* statistics);
  // Fills the picture from the display array through the table (the common pass of rendering
  // and re-mapping); with statistics, their second pass runs in the same loop.
  void MapDisplayArray(bool histogramByValue, bool histogramByGrey, bool clampToUnit, float lo,
                       float hi, TPixelStatistics* statistics = nullptr);
  template <typename Sample>
  float DiskAverage(long r, Sample sample) const;
  void SetDisplayTypeForHeight();
  void SetShearedObjectRect();
  void CopyFrom(const TImage& source, numeric::Rect* r, bool pointerForm, bool complexPixels = false);
  void TakeArrayCopy(const TArray& array, float gamma);
  void ReplaceData(TArray&& array);
  template <typename Operation>
  TImage& Combine(const TImage& other, Operation operation, const TRowBlocks* blocks = nullptr);
  template <typename Mapping>
  void Reorient(Mapping source);
  // The noise filter on this image's pixels in place; the pixels are restored on failure.
  bool ApplyNoiseFilter(bool (*filter)(float*, long, long, float), float factor, bool resetStorage);
  // The frame newW × newH filled with fill (its real part for real images), the old image at
  // (dx, dy), or at its own frequencies when it is a transform in Fourier order.
  void Pad(long newWidth, long newHeight, long dx, long dy, Cmplx fill);
};

// The kernel correlation of a copy of the image, as TImage::operator*=; the image is unchanged.
TImage operator*(const TKernel& kernel, const TImage& image);
TImage operator*(const TImage& image, const TKernel& kernel);

// Pixel-wise minimum or maximum of two real images of the same size as a new image copied from
// a; a's value stays on ties and NaN comparisons. Null when the sizes differ.
std::unique_ptr<TImage> Min(const TImage& a, const TImage& b);
std::unique_ptr<TImage> Max(const TImage& a, const TImage& b);
// Sum of the pixel products (complex: |Σ a·conj(b)|), optionally after subtracting each image's
// mean from a copy. Both images must be real-space and of one size, else a message and 0.
double DotProduct(const TImage& a, const TImage& b, bool subtractMeans);

// The destination's array takes the source's values (unequal element counts are reported and
// change nothing), or those of the source rectangle, whose positions outside the source are taken
// periodically. The destination's size, calibration and name stay, so it must match. With a
// destination rectangle the source (or its rectangle) is pasted there as by CopyImageToImage
// with factor 1; rectangles that do not fit are refused with a message.
void CopyImage(const TImage& source, TImage& destination, const numeric::Rect* sourceRect,
               const numeric::Rect* destinationRect);
// The destination rectangle receives the source rectangle times the factor. Rectangles must lie
// inside their arrays and be of one size, and the element types must agree; otherwise nothing
// is copied. The destination's statistics are marked not computed whenever the rectangles fit.
void CopyImageToImage(const TImage& source, const numeric::Rect& sourceRect, TImage& destination,
                      const numeric::Rect& destinationRect, float factor);
