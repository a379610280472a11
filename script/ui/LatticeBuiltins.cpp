/*
 * Binds script calls that read and refine a window's lattice, fit and subtract background planes,
 * and fit circles to points held in complex images. Each handler fetches its arguments first, then
 * checks count and types, and only then touches image data, so a bad call fails before anything
 * changes. LatticeOf finds the lattice for all lattice calls. The background calls share one path:
 * ExclusionRadius gives a disc, a mask leaves it out, and FitRamp fits what remains. The circle
 * calls pass through CircleData, CirclePoints and FittedCircle. The installer also registers
 * WindowLattice as a script hook.
 */
#include "script/ui/LatticeBuiltins.h"

#include "script/ui/PeakBuiltins.h"

#include "app/TDisplayObjectList.h"
#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/CircleFit.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/PeakBackground.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"
#include "script/BuiltinTable.h"
#include "script/ScriptRun.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qrvs::script_ui {
namespace {

using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// Gives null for a null image, an image without a window, a window of another kind, or a lattice
// object that is not a TLattice, because dynamic_cast turns a null or mismatched pointer into
// null. Callers need only the one test. The lattice still belongs to the window.
TLattice* LatticeOf(const TImage* image) {
  if (image == nullptr) return nullptr;
  if (auto* w = dynamic_cast<TImageWindow*>(image->GetWindow())) return dynamic_cast<TLattice*>(w->GetLattice());
  if (auto* g = dynamic_cast<TGraphWindow*>(image->GetWindow())) return dynamic_cast<TLattice*>(g->GetLattice());
  return nullptr;
}

// The lattice image "Lattice" of the window's lattice: origin, u and v in rows 0 to 2; null
// without one.
std::unique_ptr<TImage> WindowLattice(const TImage& image) {
  const TLattice* object = LatticeOf(&image);
  if (object == nullptr) return nullptr;
  const TLattice& l = *object;
  // Two columns by three rows: column 0 holds x and column 1 holds y, so u.y is at column 1, row
  // 1.
  auto table = std::make_unique<TImage>(2, 3);
  const float values[3][2] = {{l.origin.x, l.origin.y}, {l.u.x, l.u.y}, {l.v.x, l.v.y}};
  for (long r = 0; r < 3; ++r)
    for (long c = 0; c < 2; ++c) *table->mData->GetRealHK(c, r) = values[r][c];
  table->SetName("Lattice");
  return table;
}

bool call_GetLattice(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to GetLattice(Image)");
  TVariable& v = NamedImageVariable(call, "First argument to GetLattice is not an image");
  // An image without a window gives a null image quietly, whereas a window without a lattice is an
  // error below.
  if (v.mImage == nullptr || v.mImage->GetWindow() == nullptr) return call.ReturnImage(nullptr);
  std::unique_ptr<TImage> table = WindowLattice(*v.mImage);
  if (table == nullptr)
    ScriptExecutionError(platform::FormatText("The Image %s has no lattice defined", v.mName.c_str()));
  return call.ReturnImage(std::move(table));
}

// Raises no error for an empty variable or a missing window: LatticeOf accepts a null image, and
// the answer is then 0.
bool call_HasLattice(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to HasLattice(Image)");
  TVariable& v = NamedImageVariable(call, "First argument to HasLattice is not an image");
  return call.ReturnNumber(LatticeOf(v.mImage) != nullptr ? 1.0f : 0.0f);
}

// Refinements until the deviation settles within 0.001; a refinement that does not settle
// stops after this many passes and says so.
constexpr int kLatticePasses = 100;

// Refines the window's own lattice in place against its peaks, restricted to the selection if an
// image window has one, and returns the last deviation. A missing window, lattice or peak list is
// an error; an empty variable or another kind of window gives 0.
bool call_FitLattice(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to FitLattice(Image, [number maxDeviation = 0.1])");
  TVariable& v = call.Target(0);
  if (!v.IsImageType()) ThrowScriptText("First argument to FitLattice is not an image");
  // Sets the result to 0 beforehand, so the early exits that return true leave a defined number.
  call.ReturnNumber(0);
  if (v.mImage == nullptr) return true;
  TObjectWindow* window = v.mImage->GetWindow();
  if (window == nullptr)
    ScriptExecutionError(platform::FormatText("The Image %s has no window associated with it", v.mName.c_str()));
  auto* imageWindow = dynamic_cast<TImageWindow*>(window);
  auto* graphWindow = dynamic_cast<TGraphWindow*>(window);
  if (imageWindow == nullptr && graphWindow == nullptr) return true;
  TLattice* lattice = LatticeOf(v.mImage);
  if (lattice == nullptr) ThrowScriptText("The image does not have a lattice associated with it");
  auto* list = dynamic_cast<TPeakList*>(imageWindow != nullptr ? imageWindow->GetPeakList() : graphWindow->GetPeakList());
  if (list == nullptr) ThrowScriptText("The image does not have a peak list associated with it");
  TSelection* selection = imageWindow != nullptr ? imageWindow->Selection() : nullptr;
  TPeakArray peaks;
  // Graph windows come here too, since their selection is set to null above; the whole list is
  // then used.
  if (selection == nullptr) {
    peaks = TPeakArray(*list);
  } else if (selection->GetObjectType() == platform::FourChar("tsel")) {
    peaks = TPeakArray(*list, &selection->mSelectionRect);
  } else {
    // RemovePeaksOutside deletes from the list it is called on, so it works on a copy and the
    // window keeps its peaks outside the selection.
    TPeakList inside(std::vector<TPeak>(list->peaks));
    inside.RemovePeaksOutside([selection](platform::Point p) { return selection->IsInside(p); });
    peaks = TPeakArray(inside);
  }
  const float deviation = call.Count() >= 2 ? call.Number(1) : 0.1f;
  // The start value 10 only stands in for a previous deviation. If the first pass gives 0.5, the
  // difference is 9.5 and a second pass follows; if that gives 0.5004, the difference is 0.0004
  // and the loop ends.
  float previous = 10.0f, r = 0;
  bool settled = false;
  for (int pass = 0; pass < kLatticePasses && !settled; ++pass) {
    r = lattice->Refine(peaks, deviation);
    // A NaN deviation fails this comparison, so it cannot count as settled and the loop runs to
    // its limit.
    settled = std::fabs(r - previous) <= 0.001f;
    previous = r;
  }
  // Not settling is reported but is no error: the lattice keeps its last refinement and that
  // deviation is returned.
  if (!settled) Report("FitLattice did not settle after " + std::to_string(kLatticePasses) + " passes\n");
  if (imageWindow != nullptr)
    imageWindow->DoUpdate();
  else
    graphWindow->DoUpdate(false);
  return call.ReturnNumber(r);
}

// ---- Background planes ---------------------------------------------------------------------

// The background fits use 20 robust passes at least, for their own fits only.
TSpotCriteria BackgroundFitCriteria() {
  // Works on a copy, so raising the pass count does not reach the remembered criteria that other
  // code reads.
  TSpotCriteria criteria = RememberedSpotCriteria();
  // A remembered count of 5 becomes 20, while 30 stays 30.
  criteria.numbBiwt = std::max<std::int32_t>(criteria.numbBiwt, 20);
  return criteria;
}

// The radius of the disc the background fit leaves out: 3/4 of the half size for width −1,
// else twice the width, held to 0.9 of the half size.
long ExclusionRadius(long width, long height, long peakWidth) {
  // The halves are integer divisions, matching the centre that the masks use: a 201 × 300 image
  // gives r0 = 100.
  const float r0 = std::min(float(width / 2), float(height / 2));
  if (peakWidth == -1) return numeric::near(0.75f * r0);
  // The doubled width is clamped before the narrowing cast, so a huge width becomes 32767 instead
  // of wrapping to a negative radius.
  const long r = static_cast<std::int16_t>(std::clamp(2 * peakWidth, -32768L, 32767L));
  // The reduction applies only above the half size itself. With r0 = 100, width 48 gives 96 and is
  // kept, while width 60 gives 120 and becomes 90. Width 0 gives radius 0, with which OuterMask
  // keeps every pixel.
  return float(r) > r0 ? numeric::near(0.9f * r0) : r;
}

// The mask of the pixels at least r from the centre.
TArray OuterMask(long width, long height, long r) {
  TArray mask(width, height);
  // The cast makes the product a long long even where long has 32 bits. Comparing squares avoids a
  // square root per pixel.
  const long long r2 = (long long)r * r;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      // The centre is pixel (width / 2, height / 2), which for a width of 4 is column 2. A pixel
      // exactly at r is kept: with r = 5, the offset (3, 4) gives 25 ≤ 25 and weight 1.
      const long long dx = x - width / 2, dy = y - height / 2;
      *mask.GetRealHK(x, y) = r2 <= dx * dx + dy * dy ? 1.0f : 0.0f;
    }
  return mask;
}

// Stricter than NamedImageVariable: the type must be kImage itself, not just one that IsImageType
// accepts. The variable's image may still be null, so callers test mImage before using it.
TVariable& RealImageVariable(TBuiltinCall& call, const std::string& text) {
  TVariable* v = call.Variable(0);
  if (v == nullptr || v->mType != script::kImage) ThrowScriptText(text);
  return *v;
}

// Leaves the image as it is and returns the fitted ramp as a new image; the constant goes into the
// second argument. The exclusion width is the third argument, not the second as in the removing
// calls.
bool call_FitRamp(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to FitRamp(Image,number bg , number radius=0)");
  TVariable& v = RealImageVariable(call, "First argument to FitRamp/Ramp is not an image");
  if (call.Count() >= 2 && call.Arg(1).mType != script::kNumber) ThrowScriptText("Second argument to FitRamp/Ramp is not a number");
  if (call.Count() >= 3 && call.Arg(2).mType != script::kNumber) ThrowScriptText("Third argument to FitRamp/Ramp is not a number");
  const long peakWidth = call.Count() >= 3 ? call.Whole(2) : -1;
  if (v.mImage == nullptr) return call.ReturnImage(nullptr);
  const TArray& data = *v.mImage->mData;
  const TArray mask = OuterMask(data.mWidth, data.mHeight, ExclusionRadius(data.mWidth, data.mHeight, peakWidth));
  auto ramp = std::make_unique<TImage>(data.mWidth, data.mHeight);
  float c = 0;
  {
    c = FitRamp(data, mask, *ramp->mData, BackgroundFitCriteria());
  }
  // The constant is stored only if the second argument is a variable; without one it is not passed
  // back.
  if (call.Count() >= 2)
    if (TVariable* constant = call.Variable(1)) script::StoreNumber(*constant, c);
  return call.ReturnImage(std::move(ramp));
}

// Changes the image's own pixels and returns the constant. Only the ramp is subtracted: c is not
// added to it first, unlike in the two-pass background removal.
bool call_FitAndSubtractRamp(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to RemoveRamp(Image,[fittingRadius = -1])");
  TVariable& v = RealImageVariable(call, "First argument to RemoveRamp is not an image");
  if (call.Count() >= 2 && call.Arg(1).mType != script::kNumber) ThrowScriptText("Second argument to RemoveRamp is not a number");
  const long peakWidth = call.Count() >= 2 ? call.Whole(1) : -1;
  if (v.mImage == nullptr) return call.ReturnNumber(0);
  TImage& image = *v.mImage;
  TArray& data = *image.mData;
  const TArray mask = OuterMask(data.mWidth, data.mHeight, ExclusionRadius(data.mWidth, data.mHeight, peakWidth));
  TArray ramp(data.mWidth, data.mHeight);
  float c = 0;
  {
    c = FitRamp(data, mask, ramp, BackgroundFitCriteria());
  }
  data -= ramp;
  data.floor(0);
  // The pixels were changed directly, so the display state is reset before the window, if there is
  // one, is updated.
  script::ResetDisplay(image);
  if (image.GetWindow() != nullptr) image.Update(true);
  return call.ReturnNumber(c);
}

// The background in two passes: a plane fitted outside the disc of r × radSize, then one fitted
// to what is left, weighted 1 just outside the disc and 0.5 beyond. The image keeps the residual;
// the two planes are returned.
bool call_FitAndSubtractBackground(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to RemoveBackground(Image,[fittingRadius = -1])");
  TVariable& v = RealImageVariable(call, "First argument to RemoveBackground is not an image");
  if (call.Count() >= 2 && call.Arg(1).mType != script::kNumber)
    ThrowScriptText("Second argument to RemoveBackground is not a number");
  const long peakWidth = call.Count() >= 2 ? call.Whole(1) : -1;
  if (v.mImage == nullptr) return call.ReturnImage(nullptr);
  TImage& image = *v.mImage;
  TArray& data = *image.mData;
  const long w = data.mWidth, h = data.mHeight;
  // R stays a double because radSize scales the whole-pixel radius; the masks compare squared
  // distances with it.
  const double R = double(ExclusionRadius(w, h, peakWidth)) * RememberedSpotCriteria().radSize;
  TArray outside(w, h), rim(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // With R = 10, pixels with d2 up to 100 get 0 in both masks. Those between 100 and 144 get 1
      // in both, and those from 144 on get 1 in outside but 0.5 in rim.
      const double dx = double(x - w / 2), dy = double(y - h / 2), d2 = dx * dx + dy * dy;
      *outside.GetRealHK(x, y) = d2 > R * R ? 1.0f : 0.0f;
      *rim.GetRealHK(x, y) = d2 <= R * R ? 0.0f : (d2 < (R + 2) * (R + 2) ? 1.0f : 0.5f);
    }
  // Both passes run on a copy, because the untouched data are needed afterwards to work out the
  // planes.
  TArray work(data);
  {
    const TSpotCriteria criteria = BackgroundFitCriteria();
    // The order matters: the rim fit must see the residual of the outer fit, which is why work is
    // reduced inside the loop.
    for (const TArray* mask : {&outside, &rim}) {
      TArray ramp(w, h);
      const float c = FitRamp(work, *mask, ramp, criteria);
      // FitRamp hands the constant back separately. Adding it turns the ramp into the full plane,
      // so the offset is removed from the residual as well.
      ramp += c;
      work -= ramp;
    }
  }
  // The sum of both planes is recovered as data minus residual, which must happen before data is
  // overwritten. A pixel of 100 with planes 60 and 5 leaves 35 in work and 65 in planes.
  auto planes = std::make_unique<TImage>(w, h);
  *planes->mData = data;
  *planes->mData -= work;
  data = work;
  script::ResetDisplay(image);
  if (image.GetWindow() != nullptr) image.Update(true);
  return call.ReturnImage(std::move(planes));
}

// ---- Circles --------------------------------------------------------------------------------

// Row `row` of a complex image as the points of a circle: x from the real parts, y from the
// imaginary parts.
TArray CirclePoints(const TArray& data, long row) {
  // One column per point, x in row 0 and y in row 1, which is the layout CircleResidual reads.
  TArray points(data.mWidth, 2);
  for (long i = 0; i < data.mWidth; ++i) {
    *points.GetRealHK(i, 0) = *data.GetRealHK(i, row);
    *points.GetRealHK(i, 1) = *data.GetImagHK(i, row);
  }
  return points;
}

// The sum over the points of ((x − x0)² + (y − y0)² − r0²)².
double CircleResidual(const TArray& points, float x0, float y0, float r0) {
  double sum = 0;
  for (long i = 0; i < points.mWidth; ++i) {
    const double dx = double(*points.GetRealHK(i, 0)) - x0, dy = double(*points.GetRealHK(i, 1)) - y0;
    // For centre (0, 0) and radius 5, the point (3, 4) adds 25 − 25 = 0, while (6, 0) gives 36 −
    // 25 = 11 and adds 121. The sum is kept in double because these are fourth powers of lengths.
    const double f = dx * dx + dy * dy - double(r0) * r0;
    sum += f * f;
  }
  return sum;
}

// The refined circle and its chi-square. The refinement's fixed step overshoots on small
// circles and can run away; then the algebraic estimate it started from is kept.
float FittedCircle(const TArray& points, float& x0, float& y0, float& r0, long iterations, float gamma) {
  float ex = 0, ey = 0, er = 0;
  // The estimate goes into variables of its own, so it is still there for comparison after
  // FitCircle has overwritten x0, y0 and r0.
  const bool estimated = EstimateCircle1(points, ex, ey, er);
  const TCircleFit fit = FitCircle(points, x0, y0, r0, iterations, gamma, false, 0.00001f, 1);
  const double refined = CircleResidual(points, x0, y0, r0);
  // The test is negated so that a NaN or infinite residual also falls back to the estimate. On a
  // tie the refined circle stays, and without an estimate it is kept whatever its residual.
  if (estimated && !(std::isfinite(refined) && refined <= CircleResidual(points, ex, ey, er))) {
    x0 = ex, y0 = ey, r0 = er;
    return static_cast<float>(CircleResidual(points, ex, ey, er));
  }
  return fit.residual;
}

// The reference points into the variable's image, so it lasts only as long as that image. The null
// test must come before the two that read mData.
const TArray& CircleData(TBuiltinCall& call, const char* who) {
  const TVariable& v = call.Arg(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), who));
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  if (!v.mImage->mData->mIsComplex)
    ScriptExecutionError(platform::FormatText("The Image %s is not complex", v.mName.c_str()));
  // Fewer than three points do not determine a circle.
  if (v.mImage->mData->mWidth < 3)
    ScriptExecutionError(platform::FormatText("The Image %s holds fewer than 3 points", v.mName.c_str()));
  return *v.mImage->mData;
}

// Fits the points in row 0 only; call_FitCircles handles every row. The centre and radius go into
// arguments 1 to 3, and the chi-square is the result.
bool call_FitCircle(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() < 4)
    ThrowScriptText("Wrong number of arguments to 'FitCircle(compleximage dataxy, number &x0, number &y0, number &r0 [ number niter=100 , number gamma = 0.0001])'");
  const TArray& data = CircleData(call, "FitCircle");
  static const char* const kNames[] = {"x0", "y0", "r0"};
  // All three output variables are checked before the fit, so a wrong argument leaves none of them
  // half updated.
  TVariable* out[3];
  for (int i = 0; i < 3; ++i) {
    out[i] = call.Variable(std::size_t(i) + 1);
    if (out[i] == nullptr)
      ThrowScriptText(platform::FormatText("Argument %s of FitCircle must name a number variable", kNames[i]));
  }
  const long iterations = call.Count() >= 5 ? call.Whole(4) : 100;
  const float gamma = call.Count() >= 6 ? call.Number(5) : 0.0001f;
  float x0 = 0, y0 = 0, r0 = 0;
  const float chi = FittedCircle(CirclePoints(data, 0), x0, y0, r0, iterations, gamma);
  script::StoreNumber(*out[0], x0);
  script::StoreNumber(*out[1], y0);
  script::StoreNumber(*out[2], r0);
  return call.ReturnNumber(chi);
}

// Fits one circle per image row. With the image alone the circles are listed in the log using
// default settings; with a second argument they go into a table of x0, y0, r0 and chi-square, one
// row per circle.
bool call_FitCircles(TBuiltinCall& call) {
  call.Fetch(4);
  if (call.Count() == 0)
    ThrowScriptText("Wrong number of arguments to 'FitCircles(compleximage dataxy[,image result , number niter=100 , number gamma = 0.0001])'");
  call.ReturnNothing();
  const TArray& data = CircleData(call, "FitCircles");
  if (call.Count() == 1) {
    OpenLogWindow();
    for (long i = 0; i < data.mHeight; ++i) {
      float x0 = 0, y0 = 0, r0 = 0;
      const float chi = FittedCircle(CirclePoints(data, i), x0, y0, r0, 100, 0.0001f);
      char line[200];
      // Circles are numbered from 1 although rows count from 0. The size limit cuts an overlong
      // line instead of writing past the buffer.
      std::snprintf(line, sizeof line, "Circle Number %ld : x0 = %f , y0 = %f , r0 = %f  ; ChiSq = %f  \n", i + 1, x0, y0, r0,
                    chi);
      Report(line);
    }
    return false;
  }
  TVariable* result = call.Variable(1);
  if (result == nullptr || result->mType != script::kImage)
    ScriptExecutionError(
        platform::FormatText("Second argument %s to FitCircles is not an image", call.Arg(1).mName.c_str()));
  const long iterations = call.Count() >= 3 ? call.Whole(2) : 100;
  const float gamma = call.Count() >= 4 ? call.Number(3) : 0.0001f;
  auto table = std::make_unique<TImage>(4, data.mHeight);
  for (long i = 0; i < data.mHeight; ++i) {
    float x0 = 0, y0 = 0, r0 = 0;
    const float chi = FittedCircle(CirclePoints(data, i), x0, y0, r0, iterations, gamma);
    const float row[4] = {x0, y0, r0, chi};
    for (long c = 0; c < 4; ++c) *table->mData->GetRealHK(c, i) = row[c];
  }
  TImage* old = result->mImage;
  // A result image that already has the right shape gets new pixel values and remains the same
  // object; otherwise the variable receives the new table.
  if (old != nullptr && old->mData->mWidth == 4 && old->mData->mHeight == data.mHeight)
    *old->mData = *table->mData;
  else
    script::StoreImage(*result, std::move(table));
  return false;
}

}  // namespace

void InstallLatticeBuiltins() {
  struct TBinding {
    const char* name;
    script::BuiltinHandler handler;
  };
  // Several names share a handler, so error messages use one fixed name: a wrong call of
  // subtractramp speaks of RemoveRamp.
  static constexpr TBinding kBindings[] = {
      {"getlattice", call_GetLattice},         {"haslattice", call_HasLattice},
      {"fitlattice", call_FitLattice},         {"fitramp", call_FitRamp},
      {"ramp", call_FitRamp},                  {"removeramp", call_FitAndSubtractRamp},
      {"subtractramp", call_FitAndSubtractRamp}, {"fitcircle", call_FitCircle},
      {"fitcircles", call_FitCircles},         {"removebackground", call_FitAndSubtractBackground},
      {"subtractbackground", call_FitAndSubtractBackground},
  };
  for (const TBinding& b : kBindings) script::InstallBuiltinHandler(b.name, b.handler);
  // Takes the current hooks out, changes one field and puts the set back, so that hooks set
  // elsewhere, such as windowPeakList, are not lost.
  script::TScriptHooks sinks = script::InstallScriptHooks({});
  sinks.windowLattice = WindowLattice;
  script::InstallScriptHooks(std::move(sinks));
}

}  // namespace qrvs::script_ui
