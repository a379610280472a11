#include "reconstruction/GerchbergSaxtonRun.h"
#include "numeric/ElectronConstants.h"
#include "reconstruction/SeriesImages.h"

#include "app/UserMessages.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "image/TImage.h"
#include "image/ImageTransforms.h"
#include "image/TImageStack.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulationSpecimen.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "platform/FileReplace.h"
#include "platform/SystemMemory.h"
#include "reconstruction/GerchbergSaxtonSolver.h"
#include "reconstruction/ImagingModel.h"
#include "reconstruction/LatticePlaces.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/ReconstructionParameterFile.h"
#include "reconstruction/SeriesAlignment.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <numbers>
#include <utility>

namespace {

long NearestLong(double x) { return long(std::lround(x)); }

// The magnification of the iteration windows: the area at 3/8 of the main screen's smaller side
// at most, never enlarged.
float IterationWindowZoom(const TReconstructionHooks& host, long areaWidth) {
  auto [width, height] = host.screenSize ? host.screenSize() : std::pair<int, int>(1024, 1024);
  const int side = std::min(width, height) > 0 ? std::min(width, height) : 1024;
  return std::min(1.0f, float(NearestLong(0.375 * side)) / float(std::max(1L, areaWidth)));
}

// The file name of an aligned image: the number with the series' digits.
std::string AlignedImageName(const std::string& base, long number, int digits) {
  if (digits == 1) return platform::FormatText("%s_%02ld%s", base.c_str(), number, ".raw");
  if (digits == 2) return platform::FormatText("%s_%03ld%s", base.c_str(), number, ".raw");
  return platform::FormatText("%s_%ld%s", base.c_str(), number, ".raw");
}

// The recorded intensity moved as TImage::ShiftOrigin moves it, by a phase ramp on its transform,
// made an amplitude.
TArray AmplitudeShifted(const TArray& recorded, TImageShift s) {
  TArray a = recorded;
  if (s.dx != 0 || s.dy != 0) {
    a.FFT();
    ShiftTransformContent(a, s.dx, s.dy);
    a.IFFT(false, true);
  }
  a.floor(0);
  a.sqrt();
  a.ResetStatistics();
  return a;
}

// Iterations of a registration round, and the rounds at most: the images settle within a few
// rounds; the cap ends a series that does not. The registration ends when no image moves by more
// than kSettled pixels along either axis; the cycles refine the shifts further.
constexpr int kRegistrationIterations = 3;
constexpr int kRegistrationRounds = 10;
constexpr float kSettled = 0.1f;
// Correlation peaks of at least this fraction of the largest count as one peak repeated by the
// specimen's lattice: of them the registration takes the smallest move. A pseudo-translation
// (two columns of unlike weight, one at the cell's centre) correlates less well, by a tenth or
// more: below this fraction the best match is taken however far it lies.
constexpr float kLatticePeakFraction = 0.9f;
// Drifts beyond half a pseudo-translation make its peak the smaller move: a registration that does
// not bring the series near its noise is done again taking each image's best match (the smallest
// move only among peaks this near the largest).
constexpr float kBestMatchFraction = 0.99f;
// Registrations whose fits differ by less than this fraction are equally good; the one of the
// smaller drift is taken.
constexpr double kEqualFit = 0.02;
// A move below this [pixels] along both axes is not made (nor is the image compared again in the
// same cycle).
constexpr float kLeastMove = 0.05f;

// The places an image may belong besides where the registration put it: the correlation peaks
// against its prediction of at least this fraction of the largest, farther than kOwnPlace pixels
// from where it lies; the nearest kPlacesTried of them are tried, in at most kPlaceSweeps sweeps
// over the series. A lattice's pseudo-translation (two columns of unlike weight, one at the cell's
// centre) correlates with one image nearly as well as the drift does, but not with the series.
constexpr float kPlaceFraction = 0.6f;
constexpr float kOwnPlace = 2.0f;
constexpr std::size_t kPlacesTried = 8;
constexpr int kPlaceSweeps = 3;
// The lattice translations of an image's place tried, as combinations of the lattice's two basis
// translations (each at most this many times), in at most kLatticeSweeps sweeps over the series.
// A translation is taken as DecidePlace decides.
constexpr int kLatticeReach = 2;
constexpr int kLatticeSweeps = 4;
// An image in doubt is weighed against the prediction of the images whose place is certain where
// there are at least this many (one image predicts the others without the phase the series gives).
constexpr long kFewestCertain = 2;
// A chi-square within this factor of the one the noise gives is as near as the noise allows: a
// series in register ends within a fifth of it, one with an image a pseudo-translation off at
// 1.7 times it or more. The registration tries other places while the series fits less closely
// than kRegisteredMargin times it (an image a lattice vector off where the field holds no whole
// number of cells fits at about 1.3 times it).
constexpr double kNoiseMargin = 1.5;
constexpr double kRegisteredMargin = 1.2;
// A few iterations from the same start tell a consistent series from one whose images do not
// fit one exit wave; a move of an image is confirmed by more.
constexpr int kTrialIterations = 3;
constexpr int kConfirmIterations = 10;

// The noise of each image's amplitude: the variance of a pixel's noise from the median power of
// the amplitude's spectrum beyond the objective aperture, where a wave limited by it leaves little
// but the noise (the power of white noise is spread as an exponential, whose median is ln 2 times
// its mean), and the amplitude's variance over the central three quarters. An image gets no noise
// (0) when the aperture leaves fewer than a tenth of the frequencies to measure it by.
struct TImageNoise {
  double noise = 0, variance = 0;
};
std::vector<TImageNoise> ImageNoise(const std::vector<TArray>& amplitudes, float aperture, float sampling) {
  if (amplitudes.empty()) return {};
  const long w = amplitudes[0].mWidth, h = amplitudes[0].mHeight;
  const double dgx = 1.0 / (double(w) * sampling), dgy = 1.0 / (double(h) * sampling);
  const double g2 = double(aperture) * double(aperture);
  std::vector<TImageNoise> each(amplitudes.size());
  numeric::ForEachBlock(long(amplitudes.size()), 1, [&](long, long k, long) {
    const TArray& a = amplitudes[std::size_t(k)];
    const long cw = (3 * w) / 4, ch = (3 * h) / 4, left = w / 2 - cw / 2, top = h / 2 - ch / 2;
    double sum = 0, sum2 = 0;
    for (long y = top; y < top + 2 * (ch / 2); ++y)
      for (long x = left; x < left + 2 * (cw / 2); ++x) {
        const double v = a.mData[x + y * w];
        sum += v;
        sum2 += v * v;
      }
    const double n = double(2 * (ch / 2)) * double(2 * (cw / 2));
    const double variance = sum2 / n - (sum / n) * (sum / n);
    TArray spectrum = a;
    spectrum.FFT();
    std::vector<float> powers;
    for (long y = 0; y < h; ++y) {
      const double v = double(y <= h / 2 ? y : y - h) * dgy;
      for (long x = 0; x < w; ++x) {
        const double u = double(x <= w / 2 ? x : x - w) * dgx;
        if (u * u + v * v <= g2) continue;
        const float re = spectrum.mData[2 * (x + y * w)], im = spectrum.mData[2 * (x + y * w) + 1];
        powers.push_back(re * re + im * im);
      }
    }
    if (powers.size() * 10 < std::size_t(w * h) || !(variance > 0)) return;
    const auto middle = powers.begin() + std::ptrdiff_t(powers.size() / 2);
    std::nth_element(powers.begin(), middle, powers.end());
    each[std::size_t(k)] = {double(*middle) / (std::numbers::ln2 * double(w) * double(h)), variance};
  });
  return each;
}

// The chi-square the noise of the images alone gives, in the solver's measure (residuals in units
// of a tenth of the amplitude's standard deviation over the central three quarters): the mean over
// the images of their noise against their variance; 0 when an image's noise is not known.
double NoiseChiSquare(const std::vector<TImageNoise>& noise) {
  if (noise.empty()) return 0;
  double total = 0;
  for (const TImageNoise& n : noise) {
    if (!(n.noise > 0)) return 0;
    total += n.noise / (0.01 * n.variance);
  }
  return total / double(noise.size());
}

constexpr const char* kNoMemory =
    "QuorvalisX (32bit application) is unable to allocate sufficient memory to carry on with requested operation";

}  // namespace

TFocusLine FitFocusLine(const std::vector<float>& values) {
  TFocusLine line;
  const std::size_t n = values.size();
  if (n == 0) return line;
  float s = float(n), sx = 0, sy = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sx += float(k);
    sy += values[k];
  }
  float stt = 0, b = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const float t = float(k) - sx / s;
    stt += t * t;
    b += t * values[k];
  }
  if (stt > 0) b /= stt;
  else b = 0;
  const float a = (sy - sx * b) / s;
  line.increment = b;
  line.start = a;
  float chi2 = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const float d = values[k] - a - b * float(k);
    chi2 += d * d;
  }
  line.chiSquare = chi2 / float(n);
  // The foci carry no errors of their own: their scatter about the line, with n − 2 degrees of
  // freedom, is the error of one focus, and the standard errors of the two coefficients follow
  // from it. Two foci fix the line and tell no error.
  if (stt > 0 && n > 2) {
    const float sigma = std::sqrt(chi2 / float(n - 2));
    line.startError = sigma * std::sqrt((1 + sx * sx / (s * stt)) / s);
    line.incrementError = sigma * std::sqrt(1 / stt);
    line.errorsKnown = true;
  }
  return line;
}

numeric::Rect AlignmentBox(long areaWidth, long areaHeight, long imageWidth, long imageHeight,
                           const FRect& alignmentRect, const numeric::Rect& areaRect) {
  const float m = std::min(std::log2(float(areaWidth)), std::log2(float(areaHeight)));
  int p = int(std::floor(m));
  if (m - std::floor(m) < 0.1f) p -= 1;
  const long side = 1L << std::max(p, 0);
  long left = long(float(imageWidth) * alignmentRect.left) - areaRect.left;
  long top = long(float(imageHeight) * alignmentRect.top) - areaRect.top;
  long right = long(float(imageWidth) * alignmentRect.right) - areaRect.left;
  long bottom = long(float(imageHeight) * alignmentRect.bottom) - areaRect.top;
  left = std::max(left, 0L);
  top = std::max(top, 0L);
  right = std::min(right, areaWidth);
  bottom = std::min(bottom, areaHeight);
  const long cx = (left + right) / 2, cy = (top + bottom) / 2, h = side / 2;
  numeric::Rect box{int32_t(cy - h), int32_t(cx - h), int32_t(cy + h), int32_t(cx + h)};
  if (box.left < 0) box.right -= box.left, box.left = 0;
  if (box.top < 0) box.bottom -= box.top, box.top = 0;
  if (box.right > areaWidth) box.left -= int32_t(box.right - areaWidth), box.right = int32_t(areaWidth);
  if (box.bottom > areaHeight) box.top -= int32_t(box.bottom - areaHeight), box.bottom = int32_t(areaHeight);
  return box;
}

void NormaliseSeries(std::vector<TArray*>& images, bool normalise, bool individually, const FRect& n,
                     const FRect& r) {
  if (normalise && !images.empty()) {
    Report("Normalizing Images\n");
    FRect f{(n.top - r.top) / (r.bottom - r.top), (n.left - r.left) / (r.right - r.left),
            (n.bottom - r.top) / (r.bottom - r.top), (n.right - r.left) / (r.right - r.left)};
    f.top = std::max(f.top, 0.0f);
    f.left = std::max(f.left, 0.0f);
    f.bottom = std::min(f.bottom, 1.0f);
    f.right = std::min(f.right, 1.0f);
    if (!(f.left <= 1) || !(f.top <= 1) || !(f.right >= 0) || !(f.bottom >= 0) || !(f.left < f.right) ||
        !(f.top < f.bottom))
      f = FRect{0, 0, 1, 1};
    std::vector<float> means;
    means.reserve(images.size());
    for (TArray* a : images) means.push_back(float(a->Mean(&f)));
    float total = 0;
    for (float m : means) total += m;
    const float all = total / float(images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
      // Together, every image takes the one divisor, so the series keeps one intensity scale.
      const float m = individually ? means[k] : all;
      if (std::fabs(m) > 0.001f) *images[k] /= m;
      else *images[k] += 1.0f;
    }
  }
  for (TArray* a : images) {
    a->ResetStatistics();
    const float v = a->Min();
    if (v <= 0) *a += 0.001f - v;
    a->ResetStatistics();
  }
}

TGerchbergSaxtonRun::TGerchbergSaxtonRun(TIERecord& record) : mRecord(record) {}
TGerchbergSaxtonRun::~TGerchbergSaxtonRun() = default;

bool TGerchbergSaxtonRun::EarlyCancel() {
  ProcessEvents();
  if (!Stopped()) return false;
  Report("Canceled\n");
  WriteStatus("IDLE");
  return true;
}

std::string TGerchbergSaxtonRun::ResultName(const std::string& suffix) const {
  return SeriesResultName(mBaseName, suffix);
}

bool TGerchbergSaxtonRun::Run(std::stop_token stop) {
  mStop = std::move(stop);
  mTerminated = false;
  try {
    if (!Start() || !ReadSeries() || !Preprocess()) return false;
    AlignAndConvert();
    if (EarlyCancel()) return false;
    if (!BuildSolver()) return false;
    RunCycles();
    ShowResults();
    return true;
  } catch (const TOutOfMemory&) {
    PutMessage(kNoMemory);
  } catch (const std::bad_alloc&) {
    PutMessage(kNoMemory);
  }
  WriteStatus("IDLE");
  return false;
}

bool TGerchbergSaxtonRun::Start() {
  TIERecord& r = mRecord;
  OpenLogWindow();
  Report("\n\n*** Starting Gerchberg-Saxton Reconstruction ***\n\n");
  WriteStatus("Running GS Reconstruction...");
  mBaseName = r.baseName;
  mFitWarning.clear();
  mExtension = r.extension;
  auto refuse = [](const std::string& text) {
    PutMessage(text);
    Report(text + "\n");
    WriteStatus("IDLE");
    return false;
  };
  if (r.numberIncrement < 1) return refuse("The step of the file numbers must be at least 1");
  if (r.imageWidth < 1 || r.imageHeight < 1) return refuse("The images of the series have no size");

  const FRect& rect = r.reconstructionRect;
  mWholeArea = rect == FRect{0, 0, 1, 1};
  if (mWholeArea) {
    mAreaRect = {0, 0, r.imageHeight, r.imageWidth};
  } else {
    mAreaRect = {int32_t(NearestLong(double(r.imageHeight) * rect.top)), int32_t(NearestLong(double(r.imageWidth) * rect.left)),
                 int32_t(NearestLong(double(r.imageHeight) * rect.bottom)), int32_t(NearestLong(double(r.imageWidth) * rect.right))};
    mAreaRect.left = std::clamp<int32_t>(mAreaRect.left, 0, r.imageWidth);
    mAreaRect.right = std::clamp<int32_t>(mAreaRect.right, 0, r.imageWidth);
    mAreaRect.top = std::clamp<int32_t>(mAreaRect.top, 0, r.imageHeight);
    mAreaRect.bottom = std::clamp<int32_t>(mAreaRect.bottom, 0, r.imageHeight);
  }
  // One size for every work image: that of the copies of the area.
  mAreaWidth = mAreaRect.right - mAreaRect.left;
  mAreaHeight = mAreaRect.bottom - mAreaRect.top;
  if (mAreaWidth < 4 || mAreaHeight < 4) return refuse("The reconstruction area is too small");

  if (r.imageStack) {
    const int count = r.imageStack->ImageCount();
    if (r.firstNumber < 0 || r.lastNumber < r.firstNumber || r.lastNumber >= count)
      return refuse(platform::FormatText("The images %d to %d are not all in the stack of %d images", r.firstNumber + 1,
                                         r.lastNumber + 1, count));
    mCount = r.lastNumber - r.firstNumber + 1;
  } else {
    if (r.numberOfImages < 1) return refuse("The series has no images");
    r.lastNumber = int16_t(std::clamp<long>(long(r.firstNumber) + long(r.numberOfImages - 1) * r.numberIncrement,
                                            -32768, 32767));
    mCount = r.numberOfImages;
  }
  r.numberOfImagesToUse = int16_t(mCount);
  // Every image needs its entry of focus values.
  while (int(r.perImage.size()) < mCount) {
    TSeriesImageData d;
    d.startingFocus = d.foundFocus = r.DefaultFocus(int(r.perImage.size()));
    r.perImage.push_back(d);
  }

  // The memory the run will hold: per image its recorded intensity (kept while it is aligned),
  // amplitude, image wave, best wave, transfer function and a spectrum of the back-propagation;
  // the coefficient images; one read image.
  const double area = double(mAreaWidth) * double(mAreaHeight);
  const double need = double(mCount) * area * (4 + 4 + 8 + 8 + 8 + 8) + area * 4 * 16 +
                      double(r.imageWidth) * double(r.imageHeight) * 8;
  const std::uint64_t available = numeric::AvailableMemoryFor(std::uint64_t(need));
  if (available != 0 && need > double(available))
    return refuse(platform::FormatText(
        "The reconstruction of %d images of %ld x %ld pixels needs %.0f bytes of memory, but only %llu "
        "bytes are available",
        mCount, mAreaWidth, mAreaHeight, need, static_cast<unsigned long long>(available)));
  mImages.resize(std::size_t(mCount));
  Report("Setting Starting Images\n");
  return !EarlyCancel();
}

bool TGerchbergSaxtonRun::ReadSeries() {
  TIERecord& r = mRecord;
  TSeriesPreparation preparation;
  // The stack holds the whole file: the range chosen starts at firstNumber.
  preparation.first = r.imageStack ? r.firstNumber : 0;
  preparation.count = mCount;
  preparation.makeComplexReal = true;
  preparation.width = r.imageWidth;
  preparation.height = r.imageHeight;
  preparation.area = mWholeArea ? nullptr : &mAreaRect;
  preparation.cancelled = [this] { return EarlyCancel(); };
  preparation.stage = [](TSeriesStage stage, int k) {
    switch (stage) {
      case TSeriesStage::kReading:
        Report(platform::FormatText("Setting starting image Plane #%ld\n", long(k + 1)));
        break;
      case TSeriesStage::kRead: Report("Allocating Work Images\n"); break;
      case TSeriesStage::kRemovingDefects: Report("Removing any CCD defects...\n"); break;
    }
  };
  TPreparedSeries prepared = PrepareSeries(r, preparation);
  if (!prepared) {
    ReportPreparationFailure(prepared, TPreparationReport::kLog);
    return false;
  }
  mImages = std::move(prepared.images);
  return true;
}

bool TGerchbergSaxtonRun::Preprocess() {
  TIERecord& r = mRecord;
  const TMicroscope& mic = r.microscope;
  if (mic.mVibrationX != 0 || mic.mVibrationY != 0) {
    TArray factor(mAreaWidth, mAreaHeight);
    const float a2 = mic.mAperture * mic.mAperture;
    for (long j = 0; j < mAreaHeight; ++j)
      for (long i = 0; i < mAreaWidth; ++i) {
        const float gx = float(i - mAreaWidth / 2) / (float(mAreaWidth) * r.sampling);
        const float gy = float(j - mAreaHeight / 2) / (float(mAreaHeight) * r.sampling);
        const float g2 = gx * gx + gy * gy;
        float f = 1;
        if (g2 < a2) {
          const float a = float(std::numbers::pi * std::numbers::pi) *
                          (mic.mVibrationX * mic.mVibrationX * gx * gx + mic.mVibrationY * mic.mVibrationY * gy * gy);
          f = a < 2 ? std::exp(a) : 1.0f;
        }
        factor.mData[j * mAreaWidth + i] = f;
      }
    factor.ConvertToReciprocalSpaceStorage();
    float low = 10000000;
    for (auto& image : mImages) {
      TArray& d = *image->mData;
      d.FFT();
      for (long i = 0; i < d.mCount; ++i) {
        d.mData[2 * i] *= factor.mData[i];
        d.mData[2 * i + 1] *= factor.mData[i];
      }
      d.IFFT(false, true);
      d.ResetStatistics();
      low = std::min(low, d.Min());
    }
    for (auto& image : mImages) {
      *image->mData += 1 - low;
      image->mData->ResetStatistics();
    }
  }
  if (r.subtractBackground && r.backgroundValue > 0) {
    for (int k = 0; k < mCount; ++k) {
      Report(platform::FormatText("Subtracting Background; Image #%ld\n", long(k + 1)));
      ProcessEvents();
      if (Stopped()) break;
      *mImages[std::size_t(k)]->mData -= r.backgroundValue;
      mImages[std::size_t(k)]->mData->floor(0);
    }
  }
  if (r.applyPreFilter && !r.imagesAreSimulated && !Stopped()) {
    Report("Filtering the Images...\n");
    for (int k = 0; k < mCount; ++k) {
      Report(platform::FormatText("Filtering Image #%ld\n", long(k + 1)));
      ProcessEvents();
      if (Stopped()) break;
      auto& image = mImages[std::size_t(k)];
      if (r.applyPreLowFrequencyCutOff) {
        const double mean = image->mData->Mean();
        image->AnnularHighPassFilter(r.preLowFrequencyCutOff, 0, false);
        *image->mData += float(mean);
      }
      if (r.applyPreHighFrequencyCutOff) image->AnnularLowPassFilter(r.preHighFrequencyCutOff, 0);
      if (r.applyWienerFilter) {
        auto filtered = image->WienerFilter(1.0f);
        if (!filtered) {
          PutMessage(platform::FormatText("The Wiener filter could not be applied to image # %ld", long(k + 1)));
          Report("Canceled\n");
          WriteStatus("IDLE");
          return false;
        }
        image = std::move(filtered);
      }
      image->mData->ResetStatistics();
      if (const float low = image->mData->Min(); low < 0) *image->mData -= low;
      image->mData->ResetStatistics();
    }
  }
  if (EarlyCancel()) return false;
  std::vector<TArray*> arrays;
  for (auto& image : mImages) arrays.push_back(image->mData.get());
  NormaliseSeries(arrays, r.normalizeImages, r.normalizeIndividually, r.normalizationRect, r.reconstructionRect);
  return true;
}

void TGerchbergSaxtonRun::AlignAndConvert() {
  TIERecord& r = mRecord;
  mAlignBox = AlignmentBox(mAreaWidth, mAreaHeight, r.imageWidth, r.imageHeight, r.alignmentRect, mAreaRect);
  mAlignBoxAtOrigin = {0, 0, mAlignBox.bottom - mAlignBox.top, mAlignBox.right - mAlignBox.left};
  mWavelength = float(ElectronWavelength(r.microscope.mVoltage));
  mShifts.assign(std::size_t(mCount), TImageShift{});
  mHasShifts = false;
  mRecorded.clear();
  if (!r.imagesAreSimulated && r.alignImages) {
    // The images are registered to the series' own exit wave once the solver's imaging is known
    // (RegisterInitialAlignment); until then the recordings are kept as they are.
    Report("Initial Alignment of Images...\n");
    for (auto& image : mImages) mRecorded.push_back(*image->mData);
    mHasShifts = true;
  }
  WriteStatus("Reconstructing...");
  ProcessEvents();
  if (Stopped()) return;
  // With alignment the amplitudes are made from the recordings at the shifts kept.
  if (!mRecorded.empty()) return;
  for (auto& image : mImages) {
    image->mData->floor(0);
    image->mData->sqrt();
  }
}

std::vector<TArray> TGerchbergSaxtonRun::AmplitudesAt(const std::vector<TImageShift>& shifts) const {
  std::vector<TArray> amplitudes(mRecorded.size(), TArray(1, 1));
  numeric::ForEachBlock(long(mRecorded.size()), 1, [&](long k, long, long) {
    TArray a = AmplitudeShifted(mRecorded[std::size_t(k)], shifts[std::size_t(k)]);
    amplitudes[std::size_t(k)].Swap(a);
  });
  return amplitudes;
}

std::vector<TImageShift> TGerchbergSaxtonRun::MovesAgainstPredictions(const TGerchbergSaxtonSolver& solver,
                                                                      float fraction) const {
  const std::vector<TArray> predicted = solver.PredictedAmplitudes();
  numeric::Rect box = mAlignBox;
  std::vector<TImageShift> found(static_cast<std::size_t>(mCount));
  for (long k = 0; k < mCount; ++k) {
    TImage p(TArray(predicted[std::size_t(k)], &box));
    TImage q(TArray(solver.Amplitude(k), &box));
    CalibrateInAngstrom(p, mRecord.sampling);
    CalibrateInAngstrom(q, mRecord.sampling);
    found[std::size_t(k)] = CalculateSmallestImageShift(p, q, nullptr, nullptr, mRecord.maxAlignmentFrequency, fraction,
                                                        SeriesKind::kCrystalFocalSeries);
  }
  std::vector<TImageShift> moves(static_cast<std::size_t>(mCount));
  for (long k = 1; k < mCount; ++k)
    moves[std::size_t(k)] = {found[std::size_t(k)].dx - found[0].dx, found[std::size_t(k)].dy - found[0].dy};
  return moves;
}

TGerchbergSaxtonSolver TGerchbergSaxtonRun::RegistrationSolver(const std::vector<TImageShift>& shifts,
                                                               const std::vector<float>& focus,
                                                               const TGSImaging& imaging) const {
  TGerchbergSaxtonSolver solver(AmplitudesAt(shifts), focus, imaging);
  for (int i = 0; i < kRegistrationIterations; ++i) {
    solver.BackPropagate();
    solver.ForwardStep();
  }
  return solver;
}

std::vector<TImageShift> TGerchbergSaxtonRun::PlacesOfSquare(const TArray& from, const TArray& onto) const {
  // The alignment square of `from`, less its mean, on an empty area, against the whole of `onto`:
  // the square slides over the image without wrapping round for moves of up to the margin around
  // it, so that a place a cell away is measured as precisely as the nearest.
  const numeric::Rect& b = mAlignBox;
  double mean = 0;
  for (long y = b.top; y < b.bottom; ++y)
    for (long x = b.left; x < b.right; ++x) mean += from.mData[x + y * mAreaWidth];
  mean /= double(b.bottom - b.top) * double(b.right - b.left);
  TArray square(mAreaWidth, mAreaHeight);
  for (long y = b.top; y < b.bottom; ++y)
    for (long x = b.left; x < b.right; ++x)
      square.mData[x + y * mAreaWidth] = float(from.mData[x + y * mAreaWidth] - mean);
  TImage p(square);
  TImage q(onto);
  CalibrateInAngstrom(p, mRecord.sampling);
  CalibrateInAngstrom(q, mRecord.sampling);
  std::vector<TImageShift> places;
  for (const TImageShift c : CalculatePeakShifts(p, q, nullptr, nullptr, mRecord.maxAlignmentFrequency, kPlaceFraction))
    if (std::hypot(c.dx, c.dy) >= kOwnPlace) places.push_back(c);
  return places;
}

std::vector<std::vector<TImageShift>> TGerchbergSaxtonRun::OtherPlaces(const TGerchbergSaxtonSolver& solver) const {
  const std::vector<TArray> predicted = solver.PredictedAmplitudes();
  std::vector<std::vector<TImageShift>> places(static_cast<std::size_t>(mCount));
  for (long k = 0; k < mCount; ++k) {
    places[std::size_t(k)] = PlacesOfSquare(predicted[std::size_t(k)], solver.Amplitude(k));
    if (places[std::size_t(k)].size() > kPlacesTried) places[std::size_t(k)].resize(kPlacesTried);
  }
  return places;
}

namespace {

// The amplitudes at the foci of the images `at` that the exit wave of the images `from` gives
// after the iterations of a registration round from the zero-phase start.
std::vector<TArray> PredictedBy(const std::vector<TArray>& measured, const std::vector<long>& from,
                                const std::vector<long>& at, const std::vector<float>& focus,
                                const TGSImaging& imaging) {
  std::vector<TArray> amplitudes;
  std::vector<float> foci;
  amplitudes.reserve(from.size());
  foci.reserve(from.size());
  for (const long j : from) {
    amplitudes.push_back(measured[std::size_t(j)]);
    foci.push_back(focus[std::size_t(j)]);
  }
  TGerchbergSaxtonSolver solver(std::move(amplitudes), foci, imaging);
  for (int i = 0; i < kRegistrationIterations; ++i) {
    solver.BackPropagate();
    solver.ForwardStep();
  }
  solver.BackPropagate();
  const TArray spectrum = solver.ExitSpectrum();
  std::vector<TArray> out(at.size(), TArray(1, 1));
  numeric::ForEachBlock(long(at.size()), 1, [&](long, long i, long) {
    TArray p = solver.AmplitudeAtFocus(spectrum, focus[std::size_t(at[std::size_t(i)])]);
    out[std::size_t(i)].Swap(p);
  });
  return out;
}

// Of the amplitudes, the one of most contrast (variance).
const TArray& Richest(const std::vector<TArray>& amplitudes) {
  std::size_t richest = 0;
  double most = -1;
  for (std::size_t k = 0; k < amplitudes.size(); ++k) {
    double sum = 0, sum2 = 0;
    for (long i = 0; i < amplitudes[k].mCount; ++i) {
      sum += amplitudes[k].mData[i];
      sum2 += double(amplitudes[k].mData[i]) * amplitudes[k].mData[i];
    }
    const double v = sum2 - sum * sum / double(amplitudes[k].mCount);
    if (v > most) {
      most = v;
      richest = k;
    }
  }
  return amplitudes[richest];
}

// Of the images not yet weighed, the one nearest in focus to a certain one (the first of those
// alike); −1 when every image is weighed.
long NearestInDoubt(const std::vector<char>& weighed, const std::vector<char>& certain,
                    const std::vector<float>& focus) {
  long nearest = -1;
  float least = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < weighed.size(); ++i) {
    if (weighed[i] != 0) continue;
    float d = std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < certain.size(); ++j)
      if (certain[j] != 0) d = std::min(d, std::fabs(focus[i] - focus[j]));
    if (nearest < 0 || d < least) {
      nearest = long(i);
      least = d;
    }
  }
  return nearest;
}

TLatticeSweepWatcher& LatticeSweepWatcher() {
  static TLatticeSweepWatcher watcher;
  return watcher;
}

}  // namespace

TLatticeSweepWatcher WatchLatticeSweeps(TLatticeSweepWatcher watcher) {
  std::swap(watcher, LatticeSweepWatcher());
  return watcher;
}

std::vector<TArray> TGerchbergSaxtonRun::PredictionsByOtherHalf(const std::vector<TArray>& measured,
                                                                const std::vector<float>& focus,
                                                                const TGSImaging& imaging) const {
  std::vector<long> even, odd;
  for (long k = 0; k < mCount; ++k) (k % 2 == 0 ? even : odd).push_back(k);
  std::vector<TArray> predicted(static_cast<std::size_t>(mCount), TArray(1, 1));
  for (const auto& [from, at] : {std::pair{&even, &odd}, std::pair{&odd, &even}}) {
    std::vector<TArray> p = PredictedBy(measured, *from, *at, focus, imaging);
    for (std::size_t i = 0; i < at->size(); ++i) predicted[std::size_t((*at)[i])].Swap(p[i]);
    ProcessEvents();
  }
  return predicted;
}

std::vector<TImageShift> TGerchbergSaxtonRun::PlaceOnLattice(std::vector<TImageShift> shifts,
                                                             const std::vector<float>& focus, const TGSImaging& imaging,
                                                             const std::vector<double>& noise) const {
  // An image no other predicts has nothing to be weighed against.
  if (mCount < 2) return shifts;
  const numeric::Rect region{0, 0, int32_t(mAreaHeight), int32_t(mAreaWidth)};
  const float longest = float(std::min(mAreaWidth, mAreaHeight)) / 3;
  bool moved = false;
  std::vector<std::pair<long, TImageShift>> undecided;
  // The sweeps search for the places where no image decisively belongs elsewhere; a sweep's moves
  // are weighed against predictions by images that may not lie in place yet, and a later sweep,
  // its prediction made with them in place, can take an image back. The Log names only what the
  // search moved each image by in all (the first image: the others the opposite way), each move
  // held by the last sweep's evidence, which weighs every place of every image where it ends.
  std::vector<TImageShift> net(static_cast<std::size_t>(mCount)), last;
  bool settled = false;
  for (int sweep = 0; sweep < kLatticeSweeps && !Stopped(); ++sweep) {
    ProcessEvents();
    const std::vector<TArray> measured = AmplitudesAt(shifts);
    // Each image's prediction by the half of the series it is not in: like the prediction by all
    // the others it holds none of the image's own noise (the image waves of a series that holds an
    // image carry its noise into their phases, and with it into its prediction, which then favours
    // where the image lies over every other place).
    const std::vector<TArray> halves = PredictionsByOtherHalf(measured, focus, imaging);
    if (Stopped()) break;
    // The lattice, from the prediction of most contrast, refined over the alignment square: away
    // from the area's edges, where a field of no whole number of cells does not repeat.
    const TArray& lattice = Richest(halves);
    const std::vector<TImageShift> places = LatticeTranslations(
        FindLatticeBasis(lattice, PlacesOfSquare(lattice, lattice), mAlignBox), kLatticeReach, longest);
    if (places.empty()) break;
    // Only the images whose place the other half's prediction leaves in doubt are weighed, each
    // against the prediction of the images whose place is certain: those the other half's
    // prediction holds in place, and those already weighed this sweep that the evidence puts
    // decisively somewhere (where they lie or where they move). An image is weighed once the
    // certain images include one as near it in focus as any is (the nearest in focus weigh most in
    // a prediction), so that no image is judged by a neighbour whose own place is in doubt. With
    // fewer than kFewestCertain images certain, each is weighed against all the others.
    std::vector<char> certain(static_cast<std::size_t>(mCount));
    numeric::ForEachBlock(mCount, 1, [&](long, long k, long) {
      certain[std::size_t(k)] =
          StaysInPlace(halves[std::size_t(k)], measured[std::size_t(k)], places, noise[std::size_t(k)]) ? 1 : 0;
    });
    const bool byCertain = std::count(certain.begin(), certain.end(), char(1)) >= kFewestCertain;
    std::vector<char> weighed(certain);
    std::vector<TImageShift> moves(static_cast<std::size_t>(mCount));
    bool any = false, first = false;
    undecided.clear();
    std::vector<TArray> current = measured;
    for (;;) {
      if (Stopped()) break;
      const long k = NearestInDoubt(weighed, certain, focus);
      if (k < 0) break;
      weighed[std::size_t(k)] = 1;
      std::vector<long> from;
      for (long j = 0; j < mCount; ++j)
        if (j != k && (!byCertain || certain[std::size_t(j)] != 0)) from.push_back(j);
      const TArray predicted = std::move(PredictedBy(current, from, {k}, focus, imaging).front());
      const std::vector<double> evidence =
          PlaceEvidences(predicted, current[std::size_t(k)], places, noise[std::size_t(k)], region);
      ProcessEvents();
      const TPlaceDecision decision = DecidePlace(evidence);
      if (decision.moveTo >= 0) {
        const TImageShift c = places[std::size_t(decision.moveTo)];
        moves[std::size_t(k)] = c;
        (k == 0 ? first : any) = true;
        // The first image's move may give way to the others' (below): it joins no prediction.
        if (k != 0 && byCertain) {
          const TImageShift s = shifts[std::size_t(k)];
          current[std::size_t(k)] = AmplitudeShifted(mRecorded[std::size_t(k)], {s.dx + c.dx, s.dy + c.dy});
          certain[std::size_t(k)] = 1;
        }
      } else if (decision.open >= 0) {
        undecided.emplace_back(k, places[std::size_t(decision.open)]);
      } else if (byCertain) {
        certain[std::size_t(k)] = 1;
      }
    }
    if (Stopped()) break;
    settled = !any && !first;
    if (settled) break;
    moved = true;
    last = moves;
    const std::vector<TImageShift> before = shifts;
    if (any) {
      for (long k = 1; k < mCount; ++k) {
        const TImageShift c = moves[std::size_t(k)];
        if (c.dx == 0 && c.dy == 0) continue;
        TImageShift& s = shifts[std::size_t(k)];
        s = {s.dx + c.dx, s.dy + c.dy};
        net[std::size_t(k)] = {net[std::size_t(k)].dx + c.dx, net[std::size_t(k)].dy + c.dy};
      }
    } else {
      // The first image stays put: the others move the opposite way.
      const TImageShift c = moves[0];
      for (std::size_t j = 1; j < shifts.size(); ++j) shifts[j] = {shifts[j].dx - c.dx, shifts[j].dy - c.dy};
      net[0] = {net[0].dx + c.dx, net[0].dy + c.dy};
    }
    if (const TLatticeSweepWatcher& watcher = LatticeSweepWatcher()) watcher(before, shifts);
  }
  // Moves that came back to where they started are none.
  const auto isMove = [](TImageShift c) { return std::hypot(c.dx, c.dy) >= kOwnPlace; };
  if (isMove(net[0]))
    Report(platform::FormatText(
        "Image # 1 lies a lattice translation (%.2f , %.2f) pixels from the others: they moved by the opposite\n",
        net[0].dx, net[0].dy));
  for (long k = 1; k < mCount; ++k)
    if (isMove(net[std::size_t(k)])) Report(LatticeMoveNote(k + 1, net[std::size_t(k)]));
  // Sweeps that ran out while images still moved leave the last moves unweighed where they end:
  // such an image may lie back where it was.
  if (!settled && !Stopped())
    for (long k = 0; k < long(last.size()); ++k)
      if (isMove(last[std::size_t(k)]))
        undecided.emplace_back(k, TImageShift{-last[std::size_t(k)].dx, -last[std::size_t(k)].dy});
  if (moved && !Stopped()) shifts = RegisterSeries(std::move(shifts), focus, imaging, kLatticePeakFraction, nullptr);
  for (const auto& [k, c] : undecided) Report(LatticeDoubtNote(k + 1, c));
  return shifts;
}

bool TGerchbergSaxtonRun::WithinNoise(double chiSquare, double margin) const {
  return mNoiseChiSquare > 0 && chiSquare <= margin * mNoiseChiSquare;
}

std::vector<TImageShift> TGerchbergSaxtonRun::TryOtherPlaces(std::vector<TImageShift> shifts,
                                                             const std::vector<float>& focus, const TGSImaging& imaging,
                                                             double& fit) const {
  for (int sweep = 0; sweep < kPlaceSweeps && !WithinNoise(fit, kRegisteredMargin) && !Stopped(); ++sweep) {
    std::vector<TArray> amplitudes = AmplitudesAt(shifts);
    double quick = TrialChiSquare(amplitudes, focus, imaging, kTrialIterations);
    const std::vector<std::vector<TImageShift>> places = OtherPlaces(RegistrationSolver(shifts, focus, imaging));
    bool moved = false;
    for (long k = 0; k < mCount && !WithinNoise(fit, kRegisteredMargin) && !Stopped(); ++k) {
      ProcessEvents();
      for (const TImageShift c : places[std::size_t(k)]) {
        // The first image stays put: the others move the opposite way.
        std::vector<TImageShift> trial = shifts;
        std::vector<TArray> placed = amplitudes;
        if (k == 0) {
          for (std::size_t j = 1; j < trial.size(); ++j) trial[j] = {trial[j].dx - c.dx, trial[j].dy - c.dy};
          placed = AmplitudesAt(trial);
        } else {
          TImageShift& s = trial[std::size_t(k)];
          s = {s.dx + c.dx, s.dy + c.dy};
          placed[std::size_t(k)] = AmplitudeShifted(mRecorded[std::size_t(k)], s);
        }
        const double tried = TrialChiSquare(placed, focus, imaging, kTrialIterations);
        if (!(tried < (1 - kEqualFit) * quick)) continue;
        const double longer = TrialChiSquare(placed, focus, imaging, kConfirmIterations);
        if (!(longer < (1 - kEqualFit) * fit)) continue;
        Report(platform::FormatText("Image # %ld moved by (%.2f , %.2f) pixels: Chi**2 = %f, %f before\n", k + 1, c.dx,
                                    c.dy, longer, fit));
        shifts = std::move(trial);
        amplitudes = std::move(placed);
        quick = tried;
        fit = longer;
        moved = true;
        break;
      }
    }
    if (!moved) break;
    shifts = RegisterSeries(std::move(shifts), focus, imaging, kLatticePeakFraction, nullptr);
    fit = TrialChiSquare(AmplitudesAt(shifts), focus, imaging, kConfirmIterations);
  }
  return shifts;
}

std::vector<TImageShift> TGerchbergSaxtonRun::RegisterSeries(std::vector<TImageShift> shifts,
                                                             const std::vector<float>& focus, const TGSImaging& imaging,
                                                             float fraction, bool* settled) const {
  if (settled != nullptr) *settled = false;
  for (int round = 1; round <= kRegistrationRounds && !Stopped(); ++round) {
    const std::vector<TImageShift> moves =
        MovesAgainstPredictions(RegistrationSolver(shifts, focus, imaging), fraction);
    float largest = 0;
    std::vector<TImageShift> moved = shifts;
    for (long k = 1; k < mCount; ++k) {
      const TImageShift m = moves[std::size_t(k)];
      largest = std::max({largest, std::fabs(m.dx), std::fabs(m.dy)});
      if (std::fabs(m.dx) > kLeastMove || std::fabs(m.dy) > kLeastMove) {
        moved[std::size_t(k)].dx += m.dx;
        moved[std::size_t(k)].dy += m.dy;
      }
    }
    Report(platform::FormatText("Registration round %d: largest move %.4f pixels\n", round, largest));
    shifts = std::move(moved);
    if (!(largest > kSettled)) {
      if (settled != nullptr) *settled = true;
      break;
    }
    ProcessEvents();
  }
  return shifts;
}

double TGerchbergSaxtonRun::TrialChiSquare(const std::vector<TArray>& amplitudes, const std::vector<float>& focus,
                                           const TGSImaging& imaging, int iterations) const {
  TGerchbergSaxtonSolver trial(amplitudes, focus, imaging);
  double chiSquare = 0;
  for (int i = 0; i < iterations; ++i) {
    trial.BackPropagate();
    chiSquare = trial.ForwardStep();
  }
  return chiSquare;
}

double TGerchbergSaxtonRun::FitChiSquare(const std::vector<TImageShift>& shifts, const std::vector<float>& focus,
                                         const TGSImaging& imaging) const {
  return TrialChiSquare(AmplitudesAt(shifts), focus, imaging, kConfirmIterations);
}

std::vector<TArray> TGerchbergSaxtonRun::RegisterInitialAlignment(const std::vector<float>& focus,
                                                                  const TGSImaging& imaging) {
  TIERecord& r = mRecord;
  Report("Registering the Images to the Exit Wave of the Series...\n");
  const std::vector<TImageShift> none(static_cast<std::size_t>(mCount));
  const std::vector<TImageNoise> noise = ImageNoise(AmplitudesAt(none), imaging.outerAperture, imaging.sampling);
  mNoiseChiSquare = NoiseChiSquare(noise);
  bool settled = false;
  std::vector<TImageShift> kept = RegisterSeries(none, focus, imaging, kLatticePeakFraction, &settled);
  double fit = FitChiSquare(kept, focus, imaging);
  if (mNoiseChiSquare > 0)
    Report(platform::FormatText("Chi**2 = %f after the registration, %f from the noise of the images alone\n", fit,
                                mNoiseChiSquare));
  // Done: the series fits one exit wave as closely as its noise allows; where the noise is not
  // known, the registration settled.
  const auto done = [&] { return mNoiseChiSquare > 0 ? WithinNoise(fit, kRegisteredMargin) : settled; };
  const auto largest = [](const std::vector<TImageShift>& shifts) {
    float m = 0;
    for (const TImageShift s : shifts) m = std::max({m, std::fabs(s.dx), std::fabs(s.dy)});
    return m;
  };
  // Of two registrations the one that makes the series fit one exit wave better is kept; of two
  // that fit equally well (a lattice translation apart) the one of the smaller drift.
  const auto choose = [&](const char* name, std::vector<TImageShift> other, double otherFit, bool otherSettled) {
    const bool equal = std::fabs(otherFit - fit) <= kEqualFit * std::max(otherFit, fit);
    const bool better = equal ? largest(other) < largest(kept) : otherFit < fit;
    Report(platform::FormatText("%s %s: Chi**2 = %f from it, %f from the registration kept so far\n", name,
                                better ? "kept" : "refused", otherFit, fit));
    if (!better) return;
    kept = std::move(other);
    fit = otherFit;
    settled = otherSettled;
  };
  if (!done() && !Stopped()) {
    Report("Registering each image at its best match...\n");
    bool bestSettled = false;
    std::vector<TImageShift> best = RegisterSeries(none, focus, imaging, kBestMatchFraction, &bestSettled);
    const double bestFit = FitChiSquare(best, focus, imaging);
    if (!Stopped()) choose("Best-match registration", std::move(best), bestFit, bestSettled);
  }
  if (!done() && !Stopped()) {
    kept = TryOtherPlaces(std::move(kept), focus, imaging, fit);
    Report(platform::FormatText("Chi**2 = %f with the images at their other places tried\n", fit));
  }
  if (!done() && !Stopped()) {
    // The registration starts again from each image aligned to its neighbour (which can lock onto
    // a wrong peak where the neighbours' contrast differs, a lattice through Gaussian focus).
    Report("Aligning each image to its neighbour...\n");
    std::vector<TImage*> pointers;
    for (auto& image : mImages) pointers.push_back(image.get());
    std::vector<TImageShift> neighbours = AlignImages(pointers, r.alignmentMethod, r.maxAlignmentFrequency,
                                                      float(r.numberIncrement) * r.microscope.mFocusStep, mWavelength,
                                                      &mAlignBox, SeriesKind::kCrystalFocalSeries);
    neighbours.resize(std::size_t(mCount));
    Report("From the neighbour alignment:\n");
    bool alignedSettled = false;
    std::vector<TImageShift> aligned = RegisterSeries(neighbours, focus, imaging, kLatticePeakFraction, &alignedSettled);
    double alignedFit = FitChiSquare(aligned, focus, imaging);
    aligned = TryOtherPlaces(std::move(aligned), focus, imaging, alignedFit);
    if (!Stopped()) choose("Neighbour alignment", std::move(aligned), alignedFit, alignedSettled);
  }
  if (!Stopped() && mCheckLatticePlaces) {
    std::vector<double> variances(noise.size());
    std::transform(noise.begin(), noise.end(), variances.begin(), [](const TImageNoise& n) { return n.noise; });
    kept = PlaceOnLattice(std::move(kept), focus, imaging, variances);
  }
  mImages.clear();
  mShifts = std::move(kept);
  for (std::size_t k = 0; k < mShifts.size(); ++k)
    Report(platform::FormatText("Shift of image # %zu is (%.2f , %.2f) pixels\n", k + 1, mShifts[k].dx, mShifts[k].dy));
  return AmplitudesAt(mShifts);
}

bool TGerchbergSaxtonRun::BuildSolver() {
  TIERecord& r = mRecord;
  const TMicroscope& mic = r.microscope;
  const float dgx = 1.0f / (float(mAreaWidth) * r.sampling), dgy = 1.0f / (float(mAreaHeight) * r.sampling);
  if (mic.mPhasePlate) mPhasePlate = PhasePlate(mAreaWidth, mAreaHeight, dgx, dgy, 90.0f, PhasePlateShapeOf(*mic.mPhasePlate));
  TGSImaging imaging;
  imaging.wavelength = mWavelength;
  imaging.aberrations = Spherical(mic.mCsA, mic.mCs5A);
  imaging.focusSpread = mic.mFocusSpread;
  imaging.convergenceRad = mic.mConvergenceRad;
  imaging.innerAperture = mic.mInnerAperture;
  imaging.outerAperture = mic.mAperture;
  imaging.sampling = r.sampling;
  imaging.regularization = r.regularizationConstant;
  imaging.phasePlate = mPhasePlate.get();
  Report("Precomputing arrays\n");
  Report("Computing CTFs....\n");
  std::vector<TArray> amplitudes;
  std::vector<float> focus;
  for (int k = 0; k < mCount; ++k) {
    if (mRecorded.empty()) amplitudes.push_back(std::move(*mImages[std::size_t(k)]->mData));
    TSeriesImageData& d = r.perImage[std::size_t(k)];
    d.startingFocus = d.foundFocus;
    focus.push_back(d.foundFocus);
  }
  // The registration keeps the images for a neighbour alignment it may need.
  if (!mRecorded.empty()) amplitudes = RegisterInitialAlignment(focus, imaging);
  mImages.clear();
  mSolver = std::make_unique<TGerchbergSaxtonSolver>(std::move(amplitudes), focus, imaging);
  if (r.showPropagatedImages && ReconstructionHooks().showPropagated) mSolver->KeepModelImages();
  if (EarlyCancel()) return false;

  if (r.startFromWave) {
    std::unique_ptr<TImage> wave;
    std::string reason;
    const std::string ext = ImageFileExtension(r.startingWaveSpec);
    try {
      if (ext.empty() || ImageFileExtensionIs(r.startingWaveSpec, ".raw") || ImageFileExtensionIs(r.startingWaveSpec, ".dat"))
        wave = ImportRawImageFile(r.startingWaveSpec, mAreaWidth, mAreaHeight, ImageDataType::kComplex32, 0, false);
      else
        wave.reset(ReadImageFromFile(r.startingWaveSpec, {}));
    } catch (const TOutOfMemory&) {
      throw;
    } catch (const std::exception& e) {
      wave.reset();
      reason = e.what();
    }
    if (!wave || !wave->mData->mIsComplex || wave->mWidth != mAreaWidth || wave->mHeight != mAreaHeight) {
      Report("Could not open requested wavefunction file!\n");
      if (!reason.empty()) Report(reason + "\n");
      if (wave)
        Report(
            platform::FormatText("The starting wave must be complex with %ld x %ld pixels\n", mAreaWidth, mAreaHeight));
      WriteStatus("IDLE");
      return false;
    }
    mSolver->StartFromWave(*wave->mData);
  }
  return true;
}

bool TGerchbergSaxtonRun::ApplyShift(long k, TImageShift s, bool forward) {
  if (std::fabs(s.dx) > kLeastMove || std::fabs(s.dy) > kLeastMove) {
    if (mHasShifts) {
      mShifts[std::size_t(k)].dx += s.dx;
      mShifts[std::size_t(k)].dy += s.dy;
    }
    if (!mRecorded.empty()) {
      mSolver->SetAmplitude(k, AmplitudeShifted(mRecorded[std::size_t(k)], mShifts[std::size_t(k)]));
    } else {
      mSolver->Amplitude(k).ShiftOrigin(s.dx, s.dy);
    }
    mMovedSinceEvaluation = true;
    if (std::fabs(s.dx) > 10 || std::fabs(s.dy) > 10)
      Report(platform::FormatText(
          "*** WARNING *** UNEXPECTED LARGE IMAGE SHIFT!  Shifted Image # %ld by (%.4f , %.4f) pixels\n", k + 1, s.dx,
          s.dy));
    else
      Report(platform::FormatText("Shifted Image # %ld by (%.4f , %.4f) pixels\n", k + 1, s.dx, s.dy));
    return true;
  }
  if (forward) mAlignmentPending[std::size_t(k)] = false;
  Report(platform::FormatText("Shift for image %ld is less than 5/100 of a pixel in either direction.. Ignoring\n",
                              k + 1));
  return false;
}

void TGerchbergSaxtonRun::AlignmentCheck() {
  // Each image against the exit wave that the other images back-propagate, seen at its focus: the
  // same measure as the forward comparison, so that the two checks agree. An image compared with
  // its neighbour alone is led astray where the contrast reverses through Gaussian focus, and an
  // image of little contrast is placed by the noise of the pair.
  Report("Checking Alignment by Checking alignmnent of back-propagated exit wave for different focii...\n");
  ProcessEvents();
  const std::vector<TImageShift> moves = MovesAgainstPredictions(*mSolver, kLatticePeakFraction);
  for (long k = 1; k < mCount; ++k) {
    ApplyShift(k, moves[std::size_t(k)], false);
    ProcessEvents();
  }
  mAlignmentPending.assign(std::size_t(mCount), true);
  mAlignedThisCycle = true;
}

void TGerchbergSaxtonRun::ForwardComparison() {
  // Each image against the image the other images' exit wave gives at its focus; the first image
  // stays where it is, so that the exit wave stays under it.
  const std::vector<TImageShift> moves = MovesAgainstPredictions(*mSolver, kLatticePeakFraction);
  mAlignmentPending[0] = false;
  for (long k = 1; k < mCount; ++k) {
    if (!mAlignmentPending[std::size_t(k)]) continue;
    const TImageShift s = moves[std::size_t(k)];
    if (s.dx != 0 || s.dy != 0) ApplyShift(k, s, true);
    ProcessEvents();
  }
}

bool TGerchbergSaxtonRun::FocusSearch(double rel) {
  TIERecord& r = mRecord;
  if (std::fabs(100 * rel) >= 5) {
    mFocusSearchEnabled = true;
    return false;
  }
  const TArray spectrum = mSolver->ExitSpectrum();
  // Each image's search is independent: all run at once, their reports follow in image order.
  std::vector<std::string> logs(static_cast<std::size_t>(mCount));
  numeric::ForEachBlock(mCount, 1, [&](long, long k, long) {
    if (Stopped()) return;
    const TSeriesImageData& d = r.perImage[std::size_t(k)];
    std::string& log = logs[std::size_t(k)];
    if (d.focusLocked) {
      mFocusEstimates[std::size_t(k)] = d.foundFocus;
      log = platform::FormatText("Focus fixed at %.0f\n", d.foundFocus);
      return;
    }
    const float z0 = d.foundFocus;
    double best = mSolver->FocusChiSquare(spectrum, k, z0);
    log = platform::FormatText("Looking for Optimum focus for image # %d (%.0f)...", int(k + 1), z0);
    float z = z0, bestFocus = z0, step = -1.0f;
    int trials = 0;
    while (true) {
      z += step;
      ++trials;
      const double f = mSolver->FocusChiSquare(spectrum, k, z);
      if (Stopped()) break;
      if (best > f) {
        best = f;
        bestFocus = z;
        if (trials == 40) {
          bestFocus = z0;
          break;
        }
        continue;
      }
      if (bestFocus != z0 || step > 0) break;
      z = z0;
      bestFocus = z0;
      step = 1.0f;
      if (trials == 40) break;
    }
    mFocusEstimates[std::size_t(k)] = bestFocus;
    log += platform::FormatText("Found Optimum focus at %.0f\n", bestFocus);
  });
  float s = 0;
  for (int k = 0; k < mCount; ++k) {
    Report(logs[std::size_t(k)]);
    if (!r.perImage[std::size_t(k)].focusLocked) s += std::fabs(mFocusEstimates[std::size_t(k)] - r.perImage[std::size_t(k)].foundFocus);
  }
  ProcessEvents();
  const float c = s / float(mCount);
  if (!(c > 1.0f) || Stopped()) {
    mFocusSearchEnabled = false;
    return false;
  }
  Report(platform::FormatText("Average Focus Change is %.0f\n", c));
  if (r.alignImages && !mNoFocusTriggeredCheck) mAlignmentCheckDue = true;
  mFocusSearchEnabled = true;
  if (mResult.completedCycles >= r.numberOfCycles) return false;
  Report(" *** Assigning new values for focus and starting over again ***\n");
  Report("Re-Computing CTFs....\n");
  for (int k = 0; k < mCount; ++k) {
    TSeriesImageData& d = r.perImage[std::size_t(k)];
    if (d.foundFocus != mFocusEstimates[std::size_t(k)]) {
      d.foundFocus = mFocusEstimates[std::size_t(k)];
      mSolver->SetFocus(k, d.foundFocus);
    }
  }
  mSolver->StartFromWave(mSolver->ExitWave());
  mResult.completedCycles += 1;
  return true;
}

void TGerchbergSaxtonRun::RunCycles() {
  TIERecord& r = mRecord;
  const int c0 = r.numberOfCycles;
  TCycleState s;
  s.cycles = c0;
  s.nonLinear = r.useNonLinearImaging && r.startFromWave;
  mFocusEstimates.resize(std::size_t(mCount));
  for (int k = 0; k < mCount; ++k) mFocusEstimates[std::size_t(k)] = r.perImage[std::size_t(k)].foundFocus;
  mAlignmentPending.assign(std::size_t(mCount), true);
  TMicroscope microscope(r.microscope);
  if (r.useNonLinearImaging && !r.startFromWave)
    Report(platform::FormatText("\n -- The first complete pass of #%d cycles will be done using linear images -- \n",
                                s.cycles));

  const auto& host = ReconstructionHooks();
  if (host.showIterationImage) host.showIterationImage(-1, nullptr, "", 0, 0, 1);
  s.zoom = IterationWindowZoom(host, mAreaWidth);
  while (true) {
    Report(platform::FormatText(s.nonLinear ? "  **   Starting Non-Linear Reconstruction Cycle #%d  **\n"
                                            : "  **   Starting Linear Image Reconstruction Cycle #%d  **\n",
                                mResult.completedCycles + 1));
    mAlignmentPending.assign(std::size_t(mCount), true);
    const bool converged = RunIterations(s, microscope);
    if (!NextCycle(s, converged, c0)) break;
  }
  r.numberOfCycles = int16_t(c0);
  mResult.nonLinearPass = s.nonLinear;
  if (!Stopped() && mHasShifts && !mResult.chiSquares.empty() && mNoiseChiSquare > 0 &&
      !WithinNoise(mResult.chiSquares.back(), kNoiseMargin)) {
    // The image that fits worst is the one to look at: out of register, or taken far from the
    // focus the series gives it.
    long worst = 0;
    for (long k = 1; k < mCount; ++k)
      if (mSolver->BestChiSquare(k) > mSolver->BestChiSquare(worst)) worst = k;
    mFitWarning = platform::FormatText(
        "*** WARNING *** The series fits one exit wave to Chi**2 = %f, well above the %f "
        "its noise allows: image # %ld fits worst (Chi**2 = %f), out of register or far "
        "from its focus\n",
        mResult.chiSquares.back(), mNoiseChiSquare, worst + 1, mSolver->BestChiSquare(worst));
  }
  if (!Stopped() && r.searchForFocus) FocusReport();
}

void TGerchbergSaxtonRun::NoteCancel(const char* text) {
  if (Stopped() && !mCancelNoted) {
    Report(text);
    mCancelNoted = true;
  }
}

void TGerchbergSaxtonRun::ShowIteration(int total, float zoom) {
  const TIERecord& r = mRecord;
  const auto& host = ReconstructionHooks();
  if (!r.showIterationImages || !host.showIterationImage) return;
  auto amplitude = std::make_unique<TImage>(Modulus(mSolver->ExitWave()));
  auto phase = std::make_unique<TImage>(Phase(mSolver->ExitWave()));
  CalibrateInAngstrom(*amplitude, r.sampling);
  CalibrateInAngstrom(*phase, r.sampling);
  host.showIterationImage(0, std::move(amplitude), platform::FormatText("Amplitude Iteration #%d", total), 130, 90,
                          zoom);
  host.showIterationImage(1, std::move(phase), platform::FormatText("Phase Iteration #%d", total),
                          int(zoom * float(mAreaWidth) + 10 + 130), 90, zoom);
}

bool TGerchbergSaxtonRun::RunIterations(TCycleState& s, TMicroscope& microscope) {
  TIERecord& r = mRecord;
  const int iterations = r.numberOfIterations;
  constexpr const char* kCancel = "Cancel Requested. Upon completion of Iteration, current Exit Wave will be shown\n";
  bool converged = false;
  if (iterations < 1 || Stopped()) return converged;
  mAlignedThisCycle = false;
  for (int i = 1; i <= iterations; ++i) {
    ++s.total;
    ProcessEvents();
    NoteCancel(kCancel);
    if (i == 1) Report(platform::FormatText("Calculating Exit Wave for iteration #%d\n", 1));
    Report(platform::FormatText("Calculating Exit Wave from Back Propagated Image Waves for iteration # %d...\n", i));
    if (!s.nonLinear && i == iterations / 2 && !r.imagesAreSimulated && r.alignImages) mAlignmentCheckDue = true;
    if (!(r.startFromWave && i == 1)) {
      if (mAlignmentCheckDue) AlignmentCheck();
      mSolver->BackPropagate();
      if (mAlignedThisCycle) mAlignmentCheckDue = false;
    }
    ShowIteration(s.total, s.zoom);
    ProcessEvents();
    NoteCancel(kCancel);
    if (i == iterations || Stopped()) break;
    Report(platform::FormatText("Computing Image Waves for iteration # %d...\n", i));
    if (mAlignedThisCycle) {
      Report(platform::FormatText("Iteration # %d\n", i));
      if (!r.imagesAreSimulated && r.alignImages)
        Report("Checking Alignment by comparing forward calculated images with the experiment...\n");
    }
    const double c = ForwardStep(s, microscope);
    // Images moved since the last evaluation (by either check) are fitted afresh: the chi-square
    // of this step is no measure of the iterations' progress, so it neither counts as a rise nor
    // ends the cycle.
    const bool moved = std::exchange(mMovedSinceEvaluation, false);
    if (s.nonLinear && std::isnan(c)) {
      NoteCancel("\nCancel Requested. Upon completion of Iteration, current Exit Wave will be shown\n");
      break;
    }
    mResult.chiSquares.push_back(c);
    s.rel = (c - s.previous) / s.previous;
    Report(ChiSquareLine(mResult.completedCycles + 1, i, c, s.previous));
    ProcessEvents();
    if (s.rel >= 0 && !(s.nonLinear && s.firstNonLinearStep) && !moved) {
      ++s.rises;
      if (s.rises == 1) s.damping /= 2;
      if (s.rises == 2) {
        Report("Chi-Square Increasing (twice); Terminating!\n");
        mTerminated = true;
      }
    }
    if (s.rel > -(r.chiSquareChangeLimit / 100) && !moved) {
      if (mAlignedThisCycle || r.imagesAreSimulated || !r.alignImages) converged = !(s.nonLinear && s.firstNonLinearStep);
      else mAlignedThisCycle = true;
    }
    s.previous = c;
    if (s.nonLinear) s.firstNonLinearStep = false;
    if (converged || Stopped()) break;
  }
  return converged;
}

double TGerchbergSaxtonRun::ForwardStep(TCycleState& s, TMicroscope& microscope) {
  TIERecord& r = mRecord;
  if (!s.nonLinear) {
    if (mAlignedThisCycle && r.alignImages && !r.imagesAreSimulated) ForwardComparison();
    return mSolver->ForwardStep();
  }
  Report("Calculating non-linear images: ");
  ProcessEvents();
  const float sampling = r.sampling;
  auto image = [&](long k, TArray& result) {
    microscope.mFocus = r.perImage[std::size_t(k)].foundFocus;
    Report(platform::FormatText("..%ld", k + 1));
    ProcessEvents();
    if (Stopped()) return false;
    CalculateImageFromWaveFunction(mSolver->ExitWave(), microscope, sampling, result, false);
    return !Stopped();
  };
  const double c = mSolver->NonLinearForwardStep(image, s.firstNonLinearStep, s.damping, !s.rescaled);
  Report("\n");
  if (!std::isnan(c)) s.rescaled = true;
  return c;
}

bool TGerchbergSaxtonRun::NextCycle(TCycleState& s, bool converged, int c0) {
  TIERecord& r = mRecord;
  bool counted = false;
  if (r.searchForFocus && mFocusSearchEnabled && !Stopped()) {
    r.numberOfCycles = int16_t(s.cycles);
    counted = FocusSearch(s.rel);
  }
  if (Stopped()) return false;
  if (!counted) mResult.completedCycles += 1;
  else if (mResult.completedCycles < s.cycles) return true;
  if (!converged) {
    if (mResult.completedCycles < s.cycles) return true;
    if (!r.useNonLinearImaging || s.nonLinear) {
      const auto& host = ReconstructionHooks();
      const auto& ask = host.askContinue ? host.askContinue : host.ask;
      if (ask && ask("Specified Chi-Square Fit Threshold not yet reached. Do you want to continue?")) {
        s.cycles += c0;
        return true;
      }
      return false;
    }
  } else if (!r.useNonLinearImaging || s.nonLinear) {
    return false;
  }
  // On to the non-linear passes.
  s.cycles += c0;
  if (r.searchForFocus) {
    Report("\n* Focus search will be turned off for the non-linear passes *");
    mFocusSearchEnabled = false;
  }
  Report("\n* Further Alignment will be turned off for the non-linear passes * \n\n");
  mAlignmentCheckDue = false;
  s.nonLinear = true;
  mNoFocusTriggeredCheck = true;
  return true;
}

void TGerchbergSaxtonRun::FocusReport() {
  const auto& host = ReconstructionHooks();
  TArray row(mCount, 1, kRealArray, mFocusEstimates.data());
  auto image = std::make_unique<TImage>(&row, 90.0f);
  image->SetName("Optimum Focus");
  if (host.showImage) host.showImage(std::move(image));
  Report("\n\nEstimated Optimum Focus Values for the Series:\n");
  for (int k = 0; k < mCount; ++k)
    Report(platform::FormatText("\tImage # %d\t- Focus:%.0f [Å]\n", k + 1, mFocusEstimates[std::size_t(k)]));
  Report("\n\n");
  const TFocusLine line = FitFocusLine(mFocusEstimates);
  Report("\n----------------------------\nResult from focus series:\n");
  if (line.errorsKnown)
    Report(platform::FormatText(
        "Defocus Increment = %.2f Å (±%.2f),  Starting defocus = %.1f Å (±%.1f)   rms deviation "
        "= %.2f Å (the errors from the scatter of the foci about the line)\n",
        line.increment, line.incrementError, line.start, line.startError, std::sqrt(line.chiSquare)));
  else
    Report(platform::FormatText("Defocus Increment = %.2f Å,  Starting defocus = %.1f Å (two foci tell no error)\n",
                                line.increment, line.start));
}

void TGerchbergSaxtonRun::ShowResults() {
  TIERecord& r = mRecord;
  const auto& host = ReconstructionHooks();
  if (Stopped()) {
    Report("Canceled! Showing Current Exit Wave\n");
  }
  // The propagated-images window gets the wave before the post-processing below; a run cancelled
  // during a non-linear pass has no consistent model images and opens none.
  std::unique_ptr<TImage> propagatedWave;
  if (mSolver->KeepsModelImages() && !(mCancelNoted && mResult.nonLinearPass)) {
    propagatedWave = std::make_unique<TImage>(mSolver->ExitWave());
    CalibrateInAngstrom(*propagatedWave, r.sampling);
    propagatedWave->SetName(ResultName("ExitWave"));
  }
  auto exit = std::make_unique<TImage>(mSolver->ExitWave());
  CalibrateInAngstrom(*exit, r.sampling);
  if (r.applyPostLowFrequencyCutOff) exit->AnnularHighPassFilter(r.postLowFrequencyCutOff, 0, true);
  exit->SetName(ResultName("ExitWave"));
  if (!r.normalizeImages) {
    const double mean = Modulus(*exit->mData).Mean();
    if (mean > 0) *exit->mData /= float(mean);
  }
  if (r.applyAverageCTFTransfer) {
    TArray g = mSolver->AverageTransferModulus();
    TArray& d = *exit->mData;
    d.FFT();
    for (long i = 0; i < d.mCount; ++i) {
      d.mData[2 * i] *= g.mData[i];
      d.mData[2 * i + 1] *= g.mData[i];
    }
    d.IFFT(true, true);
    if (r.showAverageCTF && r.averageCTFAsDamping) {
      auto shown = std::make_unique<TImage>(g);
      shown->SetName("Average CTF Frequency Damping Function");
      if (host.showImage) host.showImage(std::move(shown));
    } else if (r.showAverageCTF && host.showGraph) {
      const long m = g.mWidth / 2;
      const float dg = 1.0f / (float(exit->mWidth) * r.sampling);
      std::vector<float> x, y;
      for (long i = 0; i < m; ++i) {
        x.push_back(float(i) * dg);
        y.push_back(g.mData[i]);
      }
      host.showGraph("Average CTF Frequency Damping", x, y, "1/Angstrom");
    }
  }
  exit->mData->ResetStatistics();
  mResult.exitWave.emplace(*exit->mData);
  if (host.showImage) host.showImage(std::move(exit));

  for (int k = 0; k < mCount; ++k) mResult.focus.push_back(r.perImage[std::size_t(k)].foundFocus);
  if (r.saveAlignedImages || r.showAlignedImages) {
    std::vector<std::unique_ptr<TImage>> intensities;
    for (long k = 0; k < mCount; ++k) {
      TArray a = mSolver->Amplitude(k);
      a.sq();
      auto image = std::make_unique<TImage>(a);
      CalibrateInAngstrom(*image, r.sampling);
      intensities.push_back(std::move(image));
    }
    if (r.saveAlignedImages) {
      WriteStatus("Saving Aligned Images...");
      // Numbered as the series' files: first + k × step.
      for (long k = 0; k < mCount; ++k) {
        const std::string name = AlignedImageName(ResultName("aligned"), long(r.firstNumber) + k * r.numberIncrement, r.numberDigits);
        Report(platform::FormatText("\nSaving Aligned Image %s\n", name.c_str()));
        if (!ExportRawImage(*intensities[std::size_t(k)], std::filesystem::path(r.folderPath) / name,
                            ImageDataType::kFloat32, false)) {
          PutMessage("Unable to save the aligned/filtered series");
          break;
        }
      }
      WriteStatus("Writing out Focus Values for the Images...");
      const std::string name = ResultName("aligned_focii.txt");
      Report(platform::FormatText("\nSaving Focii File %s\n", name.c_str()));
      std::string text;
      for (float f : mResult.focus) text += platform::FormatText("%.2f\n", f);
      if (std::string why; !platform::ReplaceFileContents(std::filesystem::path(r.folderPath) / name, text, &why))
        Report(platform::FormatText("\nERROR: Trying to Save Focii File %s: %s\n", name.c_str(), why.c_str()));
    }
    if (r.showAlignedImages && host.showAligned) {
      // The window gets the run's images and a record that counts exactly them.
      TIERecord shown(r);
      shown.numberOfImages = int16_t(mCount);
      shown.perImage.resize(std::size_t(mCount));
      host.showAligned(shown, std::move(intensities));
    }
  }
  if (mHasShifts) {
    for (int k = 0; k < mCount; ++k)
      Report(platform::FormatText("Total Shift of Image %ld : x = %.4f , y = %.4f\n", long(k + 1),
                                  mShifts[std::size_t(k)].dx, mShifts[std::size_t(k)].dy));
    for (int k = 0; k < mCount; ++k) r.perImage[std::size_t(k)].shift = mShifts[std::size_t(k)];
    mResult.shifts = mShifts;
    if (r.saveImageShifts) {
      const std::string name = ResultName("ImageShifts.txt");
      Report(platform::FormatText("\nSaving Image Shifts to File: %s\n", name.c_str()));
      if (std::string why;
          !platform::ReplaceFileContents(std::filesystem::path(r.folderPath) / name, FormatImageShifts(mShifts), &why))
        Report(
            platform::FormatText("\nERROR: Trying to Save Image Shifts to File: %s: %s\n", name.c_str(), why.c_str()));
    }
  }
  if (propagatedWave && host.showPropagated) {
    WriteStatus("Preparing Propagated Wave/Images...");
    TIERecord shown(r);
    shown.numberOfImages = int16_t(mCount);
    shown.perImage.resize(std::size_t(mCount));
    std::vector<std::unique_ptr<TImage>> models, measured;
    for (long k = 0; k < mCount; ++k) {
      models.push_back(std::make_unique<TImage>(mSolver->ModelImage(k)));
      CalibrateInAngstrom(*models.back(), r.sampling);
      measured.push_back(std::make_unique<TImage>(mSolver->Amplitude(k)));
      CalibrateInAngstrom(*measured.back(), r.sampling);
    }
    host.showPropagated(shown, std::move(models), std::move(measured), std::move(propagatedWave),
                        mResult.nonLinearPass);
  }
  // The warning comes last in the Log, where the Log scrolled to its end shows it, and first in
  // the report, which opens over the windows of the run.
  WriteReconstructionParametersToTextWindow(ResultName("Reconstruction"), r, mHasShifts ? &mShifts : nullptr,
                                            mFitWarning);
  if (!mFitWarning.empty()) Report("\n" + mFitWarning);
  Report("Finished\n");
  WriteStatus("IDLE");
  mResult.finished = true;
}

TGSRunResult GSReconstructExitWave(TIERecord& record) {
  TGerchbergSaxtonRun run(record);
  run.Run();
  return run.Result();
}
