#pragma once
// An ordered series of two-dimensional images of one size: a focal or tilt series, STEM images
// for successive detector angles, the sections of a volume. A stack lives in memory (its list
// owns every image, in the order added) or, for MRC files above a size threshold, stays on disk:
// the stack records where each image lies in the file and GetImage reads the one asked for into
// a single reusable image.
//
// Failures never pass for results: GetImage of a file-backed stack whose file has gone or ends
// early returns null and reports it, and callers stop; savers and per-image outputs write a
// temporary file and put it in place only when every image was written, the header last.

#include "app/TObjectList.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageTypes.h"
#include "image/TMRCFileHeader.h"
#include "platform/TReadOrRefusal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "app/StopRequests.h"

class TImage;
class TImage3D;
struct Volume;
namespace numeric {
struct Rect;
}
class TObjectWindow;
class TStackImage;
class TKernel;
struct FRect;
enum class ImageMaskType : std::int32_t;
enum class PaddingOption : std::int32_t;

// The part of a stack to extract: a name, the box's left, top, right and bottom, and the first
// and last image (TImageStack::Extract orders and clamps them).
struct TExtractStackRecord {
  std::string name;
  long left = 0, top = 0, right = 0, bottom = 0;
  long first = 0, last = 0;
};

class TImageStack : public TObjectList {
public:
  // Files above this many bytes stay on disk when read by ReadMRC.
  static constexpr std::uint64_t kFileBackedThreshold = 1'000'000'000;

  TImageStack();
  // A stack shown in a window forgets its view first; its free-standing stack images are left
  // without a stack.
  ~TImageStack() override;
  // The sections of a volume, each a copy.
  explicit TImageStack(const TImage3D& volume);

  // A copy of the source. A file-backed source gives a file-backed copy that reads the same file
  // (its own reusable image, positions, header and calibration); an in-memory source, a copy of
  // every image. Name, path and the stack's settings are the source's; the copy is at image 0.
  // With a rectangle (clamped to the images), a stack in memory of that rectangle of every image,
  // without name or path. Null, reported, when an image of the source cannot be read.
  static std::unique_ptr<TImageStack> CopyOf(TImageStack& source, const numeric::Rect* r = nullptr);
  // Replaces the images by copies of the other stack's images (read through its GetImage), making
  // this stack one in memory at image 0; its name is cleared, its path and settings kept. A stack
  // shown in a window shows the new image 0. When an image of the other cannot be read the
  // stack stays as it was (reported). Assigning a stack to itself changes nothing.
  TImageStack& operator=(TImageStack& other);

  // True when a file-backed stack that exists now reads its images from the file: no writer of
  // ours replaces such a file.
  static bool IsReadByFileBackedStack(const std::filesystem::path& file);

  // The stack of an MRC file: in memory when the file has at most `fileBackedAbove` bytes, else
  // file-backed with image 0 read. A file that cannot be opened or a refused header is reported
  // and gives null.
  static std::unique_ptr<TImageStack> ReadMRC(const std::filesystem::path& path,
                                              std::uint64_t fileBackedAbove = kFileBackedThreshold);
  // ReadMRC without a word to the user: the stack, or none and why the file is refused.
  static TReadOrRefusal<std::unique_ptr<TImageStack>> LoadMRC(const std::filesystem::path& path,
                                                           std::uint64_t fileBackedAbove = kFileBackedThreshold);

  // Appends an image (owned by the stack); its info text names its position. A stack image
  // (never a stack's view, which its window owns) belongs to this stack from now on; any other
  // image gives way to a stack image of this stack that takes over its pixels, name, file,
  // calibration and display state. Images of another size or kind than the first are refused
  // (false, reported).
  bool AddImage(std::unique_ptr<TImage> image);
  std::int32_t ImageCount() const;
  // The image at index: in memory the list's; file-backed the reusable image, now holding that
  // image's pixels. Null for an index out of range and, reported, when the file cannot be read.
  TImage* GetImage(std::int32_t index);

  // The MRC header of the whole stack: image 0's size and calibration, nz = the count, ispg 0,
  // mz 1, statistics of every image. False, with nothing changed, without a first image.
  bool MakeHeader(TMRCFileHeader& header);
  // Writes the stack as an MRC file at MRCFileName(path) through a temporary file; refuses the
  // file a file-backed stack reads from. False, reported, with any old file untouched, when an
  // image cannot be read or the file cannot be written.
  bool Save(const std::filesystem::path& path);

  // Applies op to every image. In memory each image changes in place (then is re-rendered),
  // all or nothing as ChangeEveryImage; file-backed, each image is read, copied, changed and
  // appended to a new MRC file, OutputFileName(operation), whose header goes in last; the stack
  // and its file are unchanged. runStop is checked per image. False, reported, when an image
  // cannot be read or the output cannot be written (no partial file is left) or the user stopped
  // it. resetDisplay false keeps the images' display limits, contrast and brightness.
  bool ForEachImage(const std::string& operation, const std::function<void(TImage&)>& op,
                    bool resetDisplay = true, std::stop_token runStop = CurrentStop());
  // Changes every image of a stack in memory in place (change(image, index)), all or nothing:
  // the run's events are served between the images, and when the run is stopped before every
  // image is done, or a change throws, every image changed so far gets back its pixels, picture,
  // calibration and display state (false; the exception goes on). The originals are kept only
  // while a stop can come, and not for a working copy.
  bool ChangeEveryImage(const std::function<void(TImage&, std::int32_t)>& change,
                        std::stop_token runStop = CurrentStop());
  // The file a per-image operation of a file-backed stack writes: folder of the stack's file
  // (the default folder without one), its base name ("ImageStack" without one), "_", the
  // operation, ".mrc".
  std::filesystem::path OutputFileName(const std::string& operation) const;
  // The raising of every value below limit to limit (complex images unchanged).
  bool floor(float limit);

  // ---- Per-image operations (TImageStackOperations.cpp) ----------------------------------------
  // Each applies the image's (or its pixel array's) operation of the same name to every image
  // through ForEachImage; a file-backed stack writes <base>_<name>.mrc. Filters that fail leave
  // their image as it was. Results are ForEachImage's.
  bool Oversample(int n);
  bool WienerFilter(float strength);
  bool Smooth();
  bool Sharpen();
  bool Laplacian();
  bool Sobel();
  bool Inverse();
  bool Invert();
  bool round();
  bool trunc();
  bool factorial();
  bool PadToPowersOf2();
  bool ZeroMean(const FRect* rect);
  bool SetMeanIsZero(bool zeroMean);
  bool FlipHorizontal();
  bool FlipVertical();
  bool RotateLeft();
  bool RotateRight();
  bool Scale(float fx, float fy);
  bool Repeat(int nx, int ny);
  bool RotateClockWise(float angle);
  bool Convolute(const TKernel& kernel);
  bool Mask(ImageMaskType kind, short radius, short edge);
  bool BesselJ(int order, float rStart, float rEnd);
  bool BesselY(int order, float rStart, float rEnd);
  bool PadWithConstant(long width, long height, PaddingOption option, float value, float imaginary);
  bool ApplyAnnularMask(short inner, short outer, short edge, bool opaque, bool keepMean);
  bool AnnularLowPassFilter(float radius, short edge);
  bool AnnularHighPassFilter(float radius, short edge, bool keepMean);
  bool AnnularLowHighPassFilter(float inner, float outer, bool keepMean);
  bool GaussianLowPassFilter(float width);
  bool GaussianHighPassFilter(float width, bool keepMean);
  bool RemoveCCDDefects(float n);
  bool ThresholdFilter(float strength);
  bool BackgroundSubtractFilter(float strength);
  bool PowerSpectrum();
  bool ComplexConjugate();
  bool polar();
  bool rect();
  bool log_polar();
  bool log_rect();
  bool Modulus();
  bool Intensity();
  bool norm();
  bool Phase();
  bool atan2();
  bool Real(bool centre);
  bool Imaginary(bool centre);
  bool MakeReal();
  bool MakeComplex();
  bool log();
  bool log10();
  bool log2();
  bool log1();
  bool exp();
  bool exp1();
  bool pow2();
  bool pow10();
  bool pow(float p);
  bool sq();
  bool sqrt();
  bool abs();
  bool sin();
  bool cos();
  bool tan();
  bool asin();
  bool acos();
  bool atan();
  bool sinh();
  bool cosh();
  bool tanh();
  bool asinh();
  bool acosh();
  bool atanh();
  bool clip(float lo, float hi);
  bool ceiling(float c);
  // Forward transforms, unnormalised; the inverse, normalised, real unless keepComplex.
  bool FFT();
  bool IFFT(bool keepComplex);
  // In memory: a new in-memory stack of the binned images in `binned`, this one unchanged;
  // file-backed: the binned images go to <base>_binImage.mrc.
  bool binImage(int factor, std::unique_ptr<TImageStack>* binned);

  // ---- Whole-stack results -------------------------------------------------------------------------
  // The mean of all images, named "Average Image From <name>"; null, reported, when an image
  // cannot be read or the stack is empty. `progress` hears after each image how many are done,
  // of how many, and the processor seconds that image took.
  std::unique_ptr<TImage> Average(
      const std::function<void(std::int32_t done, std::int32_t count, double seconds)>& progress = {});
  // A new in-memory stack of the box: columns and rows from the smaller to the larger of the two
  // given (a right or bottom at the last pixel or beyond takes the edge), images from the smaller
  // to the larger index, clamped to the stack. An empty width or height is refused ("Width must
  // be greater than zero", "Height must be greater than zero"), as is an unreadable image: null.
  std::unique_ptr<TImageStack> Extract(long left, long top, long right, long bottom, long first, long last,
                                       const std::string& name);

  // The states of the nine items of the "ImageStack" menu: 1 align, 2 average, 4 save as MRC, 5
  // and 6 save as raw and TIFF series, 7 save as a movie and 9 extract are offered; 3 and 8 are
  // separators. A file-backed stack offers neither 1, 7 nor 9.
  std::vector<TMenuItemState> ImageStackMenuItems() const;

  // ---- Showing (TStackImage.cpp) ---------------------------------------------------------------
  // Shows the stack in a new image window through its view (a TStackImage), which then owns the
  // stack; the stack starts at its first image. The stack stays with the caller, and false is
  // returned, when it is shown already, has no image to show or no window opened.
  static bool Display(std::unique_ptr<TImageStack>& stack);
  // Shows the current image again in the stack's window (after the position or the images
  // changed); the window is retitled with the stack's name. A graph window rebuilds its graphs,
  // and its axes unless the Option key is down. Nothing without a window.
  void Display();
  // Makes the image at position the current one (read from the file for a file-backed stack)
  // and shows it in the stack's window. False, with the position unchanged, out of range or
  // when the image cannot be read (reported).
  bool SetCurrentPosition(std::int32_t position);
  // Logarithmic display of every image on or off (file-backed: the one reusable image).
  void DisplayLogScale(bool on);
  TStackImage* View() const { return mView; }

  // ---- Image series (TStackImage.cpp) ----------------------------------------------------------
  // Image `index` (from 0) of a series: <folder>/<base>_<n><extension> with n = index + 1 of at
  // least three digits (_001 ... _999, _1000), base and folder from the path without extension.
  static std::filesystem::path SeriesFileName(const std::filesystem::path& path, std::int32_t index,
                                              const std::string& extension);
  // One raw file per image (its floats, pairs for complex pixels, no header), ".raw".
  bool SaveAsImageSeries(const std::filesystem::path& path);
  // One 16-bit TIFF file per image, ".tif", through the installed image-file writer (values
  // rescaled to the grey levels 0 to 65535 as the image shows them).
  bool SaveAsTIFFImageSeries(const std::filesystem::path& path);
  // A movie of the images, one frame each shown for frameSeconds, through the installed movie
  // writer; false, with a message, when none is installed or the writing failed.
  bool SaveAsMovie(const std::filesystem::path& path, float frameSeconds);

  // The path and, from it, the name (base name without extension).
  void SetFilePath(const std::filesystem::path& path);

  // ---- Fields -------------------------------------------------------------------------------------
  bool mFileBacked = false;
  std::int32_t mImageCountInFile = 0;
  std::int32_t mImageWidth = 0;
  std::int32_t mImageHeight = 0;
  TMRCFileHeader mFileHeader;                 // of a file-backed stack's file
  // The calibration of each image of a file-backed stack whose file is not MRC (its header holds
  // no cell); unset: the header's cell gives it.
  struct TFileCalibration {
    float xScale = 1.0f;
    float yScale = 1.0f;
    CalibrationUnit unit = CalibrationUnit::kPixels;
  };
  std::optional<TFileCalibration> mFileCalibration;
  std::vector<std::uint64_t> mFilePositions;  // of each image of a file-backed stack
  std::int32_t mCurrentPosition = 0;
  TImage* mCurrentImage = nullptr;  // file-backed: the reusable image
  std::string mName;
  std::string mFilePath;
  float mAngleStep = 1.0f;   // STEM detector stacks: scattering-angle step between images
  std::int32_t mStackKind = 0;  // 8: STEM detector stack
  double mWavelength = 0;    // STEM detector stacks: electron wavelength [Å], 0 unknown
  std::filesystem::path mDefaultOutputFolder;  // for stacks without a file; the temp folder if empty
  bool mLargeFileWarningShown = false;  // the message about reading images one by one was shown
  bool mDisplayLogScale = false;
  // A copy that receives an operation's result and that no one sees before the operation is done
  // (a stopped one is thrown away): its operations keep no originals to put back.
  bool mWorkingCopy = false;
  // The survey mode of every image the stack's view shows.
  SurveyMode mSurveyMode = SurveyMode::kCrossHair;

private:
  friend class TStackImage;
  TStackImage* mView = nullptr;  // the image the stack's window shows; it owns the stack
  // The free-standing stack images that belong to this stack (not owned; they leave it when they
  // go, and are told when the stack goes first).
  std::vector<TStackImage*> mLinkedImages;
  // Refuses (false, reported) writing `file` when a file-backed stack reads it.
  static bool CheckNotReadByAStack(const std::filesystem::path& file);
  // The fields a copy takes over from its source besides the images.
  void TakeSettingsOf(const TImageStack& source);
  void ForgetLiveStack();
  // The image the view shows takes back the display state the view changed (copies see it).
  void TakeBackViewState();
  // Writes every image, read in turn, with `write`; "Saving Image # n" on the status line.
  bool SaveSeries(const std::filesystem::path& path, const std::string& extension,
                  const std::function<bool(const TImage&, const std::filesystem::path&)>& write);
  // An image read from the file takes its calibration, cell angle and space; once its values
  // are read, a transform's are put in Fourier order.
  void TakeCalibration(TImage& image) const;
  void TakeStorageOrder(TImage& image) const;
  // GetImage of a file-backed stack: null and `refusal` set when the file cannot be read.
  TImage* ReadFromFile(std::int32_t index, std::string& refusal);
  // A stack on disk reads its current image again after a loop over its images, which read each
  // of them into the one reusable image (and its window shows it again).
  void ShowCurrentImageAgain();
};
