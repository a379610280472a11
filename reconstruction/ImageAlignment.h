#pragma once
// The translation between two images and the alignment of a series. A shift (dx, dy) in pixels is
// how far the content of the second image lies from that of the first, dx to the right and dy down
// the rows; shifting the second image's origin by it (TImage::ShiftOrigin) brings it onto the
// first.
//
// Correlation maps are centred: a displacement (dx, dy) lies at column W/2 + dx, row H/2 − dy.
// The peak of a map more than 10 pixels from every border is refined to a fraction of a pixel by
// the vertex of parabolas through its 3 × 3 neighbourhood; nearer the border the whole pixel is
// kept.

#include "numeric/Rect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TArray;
class TImage;
class TImageStack;

enum class AlignmentMethod : std::int32_t { kCrossCorrelation = 0, kPhaseCorrelation = 1 };

// What the images of a series show, which decides how they are correlated.
enum class SeriesKind : std::uint8_t {
  // Any images: phase correlation, each frequency normalised, and each map's largest value.
  kImages,
  // A crystal's focal series: few reflections out of a band of noise, weighted by their strength
  // (not normalised), and a lattice that correlates at every one of its translations.
  kCrystalFocalSeries,
};

struct TImageShift {
  float dx = 0;
  float dy = 0;
};

// The phase correlation of the two images, each over its rectangle (null: the whole image): the
// spectra without their zero frequency, limited to the disc of radius gmax (1/Å for images in Å or
// nm, else gmax / 2 per pixel), the first weighted by cos(π λ df q²) when df is not 0, their
// product normalised by |X| + 0.01. Null, reported, for rectangles of different sizes
// ("Images need to have the same dimensions") or complex images ("Images need to be real").
std::unique_ptr<TImage> PhaseCorrelate(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                       const numeric::Rect* rect2, float gmax, float df, float lambda);
// The live phase-correlation window (contrast transfer installs it): it takes the conjugated,
// band-limited spectrum of the first image, that of the second, dgx², dgy² [1/Å²], the focus
// difference [Å] and the wavelength [Å], and recomputes the correlation as the user varies the
// focus difference.
using LivePhaseCorrelationOpener = std::function<void(const TArray& conjugatedSpectrum1, const TArray& spectrum2,
                                                      float dgx2, float dgy2, float focusDifference, float wavelength)>;
LivePhaseCorrelationOpener InstallLivePhaseCorrelationWindow(LivePhaseCorrelationOpener opener);
bool HasLivePhaseCorrelationWindow();
// Opens the live window on the two images' spectra (the checks and messages of PhaseCorrelate);
// false when no window is installed or the images were refused.
bool FindPhaseCorrelationFocusDifference(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                         const numeric::Rect* rect2, float gmax, float df, float lambda);

// The shift of image2 against image1 by phase correlation; (0, 0) when there is no correlation.
TImageShift CalculateImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                const numeric::Rect* rect2, float gmax, float df, float lambda);
// The same by the normalised cross-correlation; refined only with fit.
TImageShift CalculateCCImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                  const numeric::Rect* rect2, bool fit);

// The shift of image2 against image1 by phase correlation without focus weighting (or, for a
// crystal's focal series, by the band-limited cross-correlation, whose frequencies count by their
// strength: the least-squares match, which an image of little contrast needs, where the phase
// correlation weighs its noise as much as its content), for images whose drift is small: a periodic
// specimen correlates at every lattice translation with peaks of nearly one height, so of the
// local maxima that reach `fraction` of the largest value the one of the smallest displacement
// is taken (refined as CalculateImageShift refines its peak). (0, 0) when there is no
// correlation.
TImageShift CalculateSmallestImageShift(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                        const numeric::Rect* rect2, float gmax, float fraction,
                                        SeriesKind kind = SeriesKind::kImages);

// The shifts of image2 against image1 at every local maximum of the band-limited cross-correlation
// that reaches `fraction` of the largest value, the smallest displacement first, each refined as
// CalculateImageShift refines its peak: the places a periodic specimen may have moved to, for a
// caller that chooses among them by more than the correlation. None when there is no
// correlation.
std::vector<TImageShift> CalculatePeakShifts(const TImage& image1, const TImage& image2, const numeric::Rect* rect1,
                                             const numeric::Rect* rect2, float gmax, float fraction);

// Moves (x, y) to the vertex of the parabolas through the 3 × 3 neighbourhood m[row][column]
// (centre m[1][1]) along each axis; a flat axis keeps its coordinate.
void FindParabolicPeakPosition(float& x, float& y, const std::array<std::array<float, 3>, 3>& m);

// Measures the shift of image2 against image1 over the whole images (method 0 cross-correlation
// with the fit, 1 phase correlation, anything else nothing), moves image2 onto image1 by it and
// shows "Image Shift dx = …, dy = …" on the status line and in the log.
TImageShift AlignTwoImages(const TImage& image1, TImage& image2, AlignmentMethod method, float gmax, float df,
                           float lambda);

// Aligns images 1 … n − 1 each to the one before it (already aligned), over the rectangle (null: the
// centred power-of-two square of image 0, side 2^⌊log2 min(W, H)⌋, halved when the fraction of
// that logarithm is below 0.1), shifting each in place. Status "Aligning Image k of n − 1...", a
// log line "Shift of image # k is (dx , dy) pixels" per image. The shifts measured, one per
// image, (0, 0) first: each against its neighbour already aligned, so against the first; all zero
// for another method.
// For the focal series of a crystal phase correlation is the band-limited correlation weighted
// by the focus difference but not normalised per frequency: the few reflections stand out of a
// band of noise that a normalisation would weigh as much as them. A crystal correlates at every
// lattice translation with peaks of nearly one height, and where a second column sits at the
// cell's centre also, a little less strongly, half a cell off (a pseudo-translation). With the
// square chosen here, the previous image's square as recorded, faded to its edges, is correlated
// over a frame of the next image half a side larger on every side (so that no lattice translation
// wraps round), and the move found is added to the previous image's shift. The lattice is found
// from the series' mean autocorrelation over the frame, without its pseudo-translations (the
// translations that map the image of most contrast onto itself as well as the best do). Each
// move is the strongest extremum of the sign the lowest reflections agree with, refined on the
// cross-power itself; of the places a whole lattice translation apart, the one nearest where the
// first image lies, unless what is not periodic in the pair decides for another (DecidePlace);
// where it cannot tell, the Log says "Image # k may lie a lattice translation …". The move
// decided is refined over the whole area the pair's frames share at it, which halves the error
// the noise of an image of little contrast makes against the square's. Over a
// rectangle given, the extrema reaching 0.6 of the strongest, the smallest displacement.
// Otherwise each map's largest value gives the shift.
std::vector<TImageShift> AlignImages(const std::vector<TImage*>& images, AlignmentMethod method, float gmax, float df,
                                     float lambda, const numeric::Rect* area, SeriesKind kind = SeriesKind::kImages);

// Aligns the images of a stack in memory to each other (AlignImages with the wavelength of the
// voltage [kV], the whole square) and renders them again; a window showing the stack shows the
// aligned current image (a graph window rebuilds its graphs). A stack on disk is refused (its images
// are read one at a time into one image): false, reported.
bool AlignImageStack(TImageStack& stack, AlignmentMethod method, float gmax, float df, float kilovolts);
