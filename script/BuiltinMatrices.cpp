// Images as matrices and vectors, vector maps and warping.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "app/EncodeNumber.h"
#include "app/UserMessages.h"
#include "gpa/VectorMapArrows.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "script/TScriptInterpreter.h"
#include "platform/FormatText.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qrvs::script {
namespace {

// The real parts of an image as a matrix: m[y][x] is the value at column x, row y.
struct TMatrixOfImage {
  // MatrixOf fills these from the array's own width, height and count, and operator() relies on
  // values holding width * height entries.
  long width = 0;
  long height = 0;
  std::vector<double> values;  // row by row
  // Column first, row second: in a matrix 3 wide, m(1, 2) reads values[1 + 2 * 3] = values[7].
  // Nothing checks the range, so callers keep x below width and y below height.
  double operator()(long x, long y) const { return values[static_cast<std::size_t>(x + y * width)]; }
};

// The values are copied and widened to double, so the matrix no longer depends on the image once
// this returns. That lets a result be stored over one of its own operands.
TMatrixOfImage MatrixOf(const TImage& image) {
  const TArray& a = *image.mData;
  TMatrixOfImage m;
  m.width = a.mWidth;
  m.height = a.mHeight;
  m.values.resize(static_cast<std::size_t>(a.mCount));
  // Complex data lie as real, imaginary pairs, so the real part of pixel i is at 2 * i and the
  // imaginary part is dropped. mCount counts pixels, not floats.
  for (long i = 0; i < a.mCount; ++i) m.values[static_cast<std::size_t>(i)] = a.mIsComplex ? a.mData[2 * i] : a.mData[i];
  return m;
}

// The loop runs over values.size(), not over the new image, so values must hold exactly width *
// height entries, row by row. This is where the double results are narrowed to float.
std::unique_ptr<TImage> ImageOfMatrix(long width, long height, const std::vector<double>& values) {
  auto image = std::make_unique<TImage>(width, height);
  for (std::size_t i = 0; i < values.size(); ++i) image->mData->mData[i] = static_cast<float>(values[i]);
  ResetDisplay(*image);
  return image;
}

// Returns a reference to the image the argument holds, without a copy. The message knows only
// "First" and "Second", so i is 0 or 1. Both error calls have to leave the function, because the
// last line dereferences mImage.
const TImage& MatrixArgument(TBuiltinCall& call, std::size_t i, const char* what) {
  const TVariable& v = call.Arg(i);
  if (!v.IsImageType()) ScriptExecutionError(std::string(i == 0 ? "First" : "Second") + " argument to " + what + " is not an image");
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  return *v.mImage;
}

// The result: the call's value, or (with a result argument) the named variable's, once made.
bool MatrixResult(TBuiltinCall& call, std::size_t resultArgument, std::unique_ptr<TImage> image) {
  // resultArgument is a zero-based position, so it is absent when Count() does not exceed it.
  // MatrixMultiply passes 2: with two arguments the image becomes the call's value, with three it
  // goes into the third.
  if (call.Count() <= resultArgument) return call.ReturnImage(std::move(image));
  TVariable* target = call.Variable(resultArgument);
  if (target == nullptr) ThrowScriptText("The result of " + call.Name() + " must be a variable");
  // The storing comes last, when the result is complete in an image of its own. The target may
  // therefore be an operand too, as in MatrixTranspose(a, a).
  StoreImage(*target, std::move(image));
  return call.ReturnNothing();
}

bool call_matrixtranspose(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to MatrixTranspose(Image,Image) or MatrixTranspose(Image)");
  const TMatrixOfImage m = MatrixOf(MatrixArgument(call, 0, "MatrixTranspose"));
  std::vector<double> t(m.values.size());
  // The result is m.height wide, so the value at column x, row y moves to column y, row x. For a
  // matrix 2 wide and 3 high, (1, 2) goes to index 2 + 1 * 3 = 5, the last of six.
  for (long y = 0; y < m.height; ++y)
    for (long x = 0; x < m.width; ++x) t[static_cast<std::size_t>(y + x * m.height)] = m(x, y);
  return MatrixResult(call, 1, ImageOfMatrix(m.height, m.width, t));
}

// R(x, y) = Σ_j A(x, j)·B(j, y): the width of B must equal the height of A; R has A's width and
// B's height.
bool call_matrixmultiply(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to MatrixMultiply(Image,Image,Image) or MatrixMultiply(Image,Image)");
  const TMatrixOfImage a = MatrixOf(MatrixArgument(call, 0, "MatrixMultiply"));
  const TMatrixOfImage b = MatrixOf(MatrixArgument(call, 1, "MatrixMultiply"));
  // With A 2 wide and 3 high and B 3 wide and 4 high, j runs over the shared 3 and R is 2 wide and
  // 4 high. In the usual row-by-column notation this product is B·A, so swapping the arguments
  // changes the result or fails this test.
  if (b.width != a.height) ThrowScriptText("The width of the second image must equal the height of the first");
  std::vector<double> r(static_cast<std::size_t>(a.width * b.height), 0.0);
  for (long y = 0; y < b.height; ++y)
    for (long x = 0; x < a.width; ++x) {
      // The sum is kept in double over the whole inner loop and is rounded to float only once, in
      // ImageOfMatrix.
      double sum = 0;
      for (long j = 0; j < a.height; ++j) sum += a(x, j) * b(j, y);
      r[static_cast<std::size_t>(x + y * a.width)] = sum;
    }
  return MatrixResult(call, 2, ImageOfMatrix(a.width, b.height, r));
}

bool call_crossproduct(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to void CrossProduct(Image,Image,Image) orimage  CrossProduct(Image,Image)");
  const TMatrixOfImage a = MatrixOf(MatrixArgument(call, 0, "CrossProduct"));
  const TMatrixOfImage b = MatrixOf(MatrixArgument(call, 1, "CrossProduct"));
  // Only row vectors are taken, 3 pixels wide and 1 high; a column of 3 pixels is refused and
  // would have to be transposed first.
  if (a.width != 3 || a.height != 1 || b.width != 3 || b.height != 1) ThrowScriptText("Images do not have dimensions 3 by 1");
  // Order matters, since swapping a and b turns the sign of each component: (1, 0, 0) and (0, 1,
  // 0) give (0, 0, 1), the reverse gives (0, 0, -1).
  const std::vector<double> c{a(1, 0) * b(2, 0) - a(2, 0) * b(1, 0), a(2, 0) * b(0, 0) - a(0, 0) * b(2, 0),
                              a(0, 0) * b(1, 0) - a(1, 0) * b(0, 0)};
  return MatrixResult(call, 2, ImageOfMatrix(3, 1, c));
}

// The rows of a matrix in the log, values separated by tabs.
bool call_matrixprint(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to MatrixPrint(Image)");
  const TMatrixOfImage m = MatrixOf(MatrixArgument(call, 0, "MatrixPrint"));
  for (long y = 0; y < m.height; ++y) {
    // A row is put together completely before it is reported, so each row makes one Report call.
    // The tab goes before every value but the first, which leaves none at the end of the line.
    std::string line;
    for (long x = 0; x < m.width; ++x) line += (x > 0 ? "\t" : "") + EncodeNumber(static_cast<float>(m(x, y)));
    Report(line + "\n");
  }
  return call.ReturnNothing();
}

// Gauss-Jordan elimination with partial pivoting on a square matrix (rows are y); the
// determinant, and the inverse in place of `inverse` when asked.
double Eliminate(const TMatrixOfImage& m, std::vector<double>* inverse) {
  // n is also taken as the height, so the matrix must be square; both callers get theirs from
  // SquareMatrix. The work is done on the copy a, and m stays as it was.
  const long n = m.width;
  std::vector<double> a = m.values;
  // inv starts as the identity and undergoes each row operation that a does. When a has been
  // reduced to the identity, inv holds the inverse.
  std::vector<double> inv(static_cast<std::size_t>(n * n), 0.0);
  for (long i = 0; i < n; ++i) inv[static_cast<std::size_t>(i + i * n)] = 1.0;
  // Row first, column second here, the other way round from TMatrixOfImage's operator().
  const auto at = [n](std::vector<double>& v, long row, long column) -> double& { return v[static_cast<std::size_t>(column + row * n)]; };
  double determinant = 1.0;
  for (long c = 0; c < n; ++c) {
    // The entry of largest magnitude on or below the diagonal becomes the pivot. Dividing by a
    // small one would magnify rounding errors.
    long pivot = c;
    for (long r = c + 1; r < n; ++r)
      if (std::fabs(at(a, r, c)) > std::fabs(at(a, pivot, c))) pivot = r;
    // If even the largest candidate is zero, the matrix is singular. The function leaves at once
    // and does not touch *inverse.
    if (at(a, pivot, c) == 0.0) return 0.0;
    if (pivot != c) {
      for (long k = 0; k < n; ++k) {
        std::swap(at(a, pivot, k), at(a, c, k));
        std::swap(at(inv, pivot, k), at(inv, c, k));
      }
      // Exchanging two rows turns the sign of the determinant. The rows (0, 1) and (1, 0) need one
      // exchange, then both pivots are 1, and the result is -1.
      determinant = -determinant;
    }
    // The pivot is copied because the loop below overwrites it with 1 at k == c; dividing by the
    // element itself would leave the later columns unscaled. The rows (2, 1) and (1, 1) have
    // pivots 2 and 0.5, so the determinant is 1.
    const double p = at(a, c, c);
    determinant *= p;
    for (long k = 0; k < n; ++k) {
      at(a, c, k) /= p;
      at(inv, c, k) /= p;
    }
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed
    // at the end.
    for (long r = 0; r < n; ++r) {
      if (r == c) continue;
      // The factor is saved first, since the loop sets this very element to zero at k == c while
      // later columns still need it.
      const double f = at(a, r, c);
      if (f == 0.0) continue;
      for (long k = 0; k < n; ++k) {
        at(a, r, k) -= f * at(a, c, k);
        at(inv, r, k) -= f * at(inv, c, k);
      }
    }
  }
  if (inverse != nullptr) *inverse = std::move(inv);
  return determinant;
}

TMatrixOfImage SquareMatrix(TBuiltinCall& call, const char* what) {
  TMatrixOfImage m = MatrixOf(MatrixArgument(call, 0, what));
  if (m.width != m.height) ThrowScriptText(std::string(what) + " needs a square image");
  // Elimination time grows with the cube of the side. At 2048 each array of doubles takes 32 MiB,
  // and the input, the working copy and the inverse exist together.
  if (m.width > 2048) ThrowScriptText(std::string(what) + " takes images of at most 2048 x 2048 pixels");
  return m;
}

bool call_matrixinverse(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to MatrixInverse(Image) or MatrixInverse(Image,Image)");
  const TMatrixOfImage m = SquareMatrix(call, "MatrixInverse");
  std::vector<double> inverse;
  // On a zero pivot Eliminate returns 0 and leaves `inverse` empty, so this test has to come
  // before the image is built from it.
  if (Eliminate(m, &inverse) == 0.0) ThrowScriptText("The matrix is singular");
  return MatrixResult(call, 1, ImageOfMatrix(m.width, m.height, inverse));
}

bool call_matrixdeterminant(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to MatrixDeterminant(Image)");
  // A singular matrix is no error here, unlike in MatrixInverse: its determinant is simply 0. The
  // product is formed in double and narrowed at the end.
  return call.ReturnNumber(static_cast<float>(Eliminate(SquareMatrix(call, "MatrixDeterminant"), nullptr)));
}

// Forward mapping into an image of the script's image size: every source pixel goes to the
// target (near(X), near(Y)) of its coordinate maps, and the largest value (modulus) stays.
bool call_warp(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to Warp(Image,image,image)");
  // The result's size comes from the interpreter and not from the source, so the two may differ.
  const long w = call.Interpreter().mImageWidth, h = call.Interpreter().mImageHeight;
  if (w <= 0 || h <= 0) ThrowScriptText("Unknown Image Dimensions");
  const TVariable& source = call.Arg(0);
  if (!source.IsImageType())
    ScriptExecutionError(platform::FormatText("First argument %s to Warp is not an image", source.mName.c_str()));
  if (source.mImage == nullptr) ImageDoesNotExist(source.mName);
  const TArray& s = *source.mImage->mData;
  // A map is a number, or an image with a value for every source pixel.
  const auto mapValue = [&](std::size_t i) -> std::function<float(long)> {
    // The argument is checked once, and the reader returned is then called for each source pixel.
    // For an image the reader refers to the map's array without copying it; a complex map supplies
    // its real part.
    const TVariable& m = call.Arg(i);
    if (m.IsImageType()) {
      if (m.mImage == nullptr) ImageDoesNotExist(m.mName);
      const TArray& a = *m.mImage->mData;
      if (a.mWidth != s.mWidth || a.mHeight != s.mHeight) ThrowScriptText("The coordinate maps of Warp must have the size of the source");
      return [&a](long k) { return a.mIsComplex ? a.mData[2 * k] : a.mData[k]; };
    }
    if (m.mType != kNumber) ThrowScriptText("The coordinate maps of Warp must be images or numbers");
    // A number sends every pixel to the same column or row: with 5 as the x map, all of the source
    // lands in column 5.
    const float constant = m.mNumber;
    return [constant](long) { return constant; };
  };
  const auto xs = mapValue(1);
  const auto ys = mapValue(2);
  auto target = std::make_unique<TImage>(w, h, nullptr, 90.0f, s.mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  if (s.mIsComplex) MakeImageComplex(*target);
  float* r = target->mData->mData;
  for (long k = 0; k < s.mCount; ++k) {
    const float fx = xs(k), fy = ys(k);
    // Written as a negated test so that NaN is skipped along with infinite and huge coordinates.
    // The bound also keeps the rounded value within the range of long.
    if (!(std::fabs(fx) < 1e9f && std::fabs(fy) < 1e9f)) continue;
    const long tx = numeric::near(fx), ty = numeric::near(fy);
    // Pixels that fall outside the target are dropped, neither wrapped round nor moved to the
    // edge.
    if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
    const long t = tx + ty * w;
    if (s.mIsComplex) {
      // Squared moduli are compared, which gives the same order without a root. Both parts are
      // then stored together, so the phase stays with its modulus.
      const float re = s.mData[2 * k], im = s.mData[2 * k + 1];
      if (re * re + im * im > r[2 * t] * r[2 * t] + r[2 * t + 1] * r[2 * t + 1]) {
        r[2 * t] = re;
        r[2 * t + 1] = im;
      }
    } else if (s.mData[k] > r[t]) {
      // Real values are compared with their sign, not by magnitude. The comparison is strict, so
      // among equal values the first source pixel stays.
      r[t] = s.mData[k];
    }
  }
  ResetDisplay(*target);
  return call.ReturnImage(std::move(target));
}


// ---- Vector maps ---------------------------------------------------

// CreateVectorMap(ux, uy [, samplingx = 16] [, samplingy = 16] [, magnification = 10]): black
// arrows on a blank canvas in a window of their own; the y image is taken with its sign turned.
bool call_CreateVectorMap(TBuiltinCall& call) {
  call.Fetch(5);
  call.ExpectCountBetween(2, 5, "Wrong number of arguments to CreateVectorMap(Image ux,Umage uy [,number samplingx] [,number samplingy] [, number magnification])");
  const TImage& ux = call.ImageArgument(0, "CreateVectorMap");
  const TImage& uy = call.ImageArgument(1, "CreateVectorMap");
  if (ux.mData->mWidth != uy.mData->mWidth || ux.mData->mHeight != uy.mData->mHeight)
    ThrowScriptText("The two images of CreateVectorMap must have the same size");
  // The sign is turned on a copy, so the script's own y image keeps its values.
  auto downwards = CopyOfImage(uy);
  downwards->Invert();
  // The defaults go by the number of arguments, so an option can be left out only together with
  // those after it: setting the magnification means giving both samplings.
  const long sx = call.Count() > 2 ? call.Whole(2) : 16;
  const long sy = call.Count() > 3 ? call.Whole(3) : 16;
  const float scale = call.Count() > 4 ? call.Number(4) : 10.0f;
  if (!gpa::ShowVectorMap(ux, *downwards, sx, sy, scale)) ThrowScriptText("The vector map could not be made");
  return call.ReturnNothing();
}

// Names are in lower case and alphabetical order, each with its handler and help text.
// createvectormap and vectormap share one handler.
const TBuiltinFunction kMatrixRows[] = {
    {"createvectormap", call_CreateVectorMap,
     "CreateVectorMap(Image ux,Umage uy [,number samplingx] [,number samplingy] [, number magnification])"},
    {"crossproduct", call_crossproduct,
     "CrossProduct()"},
    {"matrixdeterminant", call_matrixdeterminant,
     "MatrixDeterminant()"},
    {"matrixinverse", call_matrixinverse,
     "MatrixInverse()  - Not yet implemented"},
    {"matrixmultiply", call_matrixmultiply,
     "Image MatrixMultiply(Image,Image)\nvoid MatrixMultiply(image i1,image i2,image result)\n\tDoes a matrix multiplication of two images"},
    {"matrixprint", call_matrixprint,
     "MatrixPrint()  - Not yet implemented"},
    {"matrixtranspose", call_matrixtranspose,
     "Image MatrixTranspose(Image)\nvoid MatrixTranspose(image i1,image result)\n\tDoes a matrix trnspose of a real image"},
    {"vectormap", call_CreateVectorMap,
     "VectorMap()\n\tEquivalent to CreateVectorMap: See CreateVectorMap"},
    {"warp", call_warp,
     "Warp()"},
};

}  // namespace

// The span refers to a table with static storage, so it stays valid after the call.
std::span<const TBuiltinFunction> MatrixBuiltins() { return kMatrixRows; }

}  // namespace qrvs::script
