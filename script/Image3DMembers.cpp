// The members of 3-D images: element-wise mathematics, transforms, filters, rotations, voxels,
// sections, fills, display and saving.
#include "script/ScriptMembers.h"
#include "script/MemberActionTable.h"

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TSectionImage.h"
#include "numeric/TArray3D.h"
#include "script/ScriptErrors.h"
#include "script/TScriptInterpreter.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <cstdio>

namespace qrvs::script {

// clang-format off
const TMemberRow gImage3DFunctions[] = {
  {"acos", MemberCode("acos"), "void acos() - arc cosine of every voxel"},
  {"acosh", MemberCode("acsh"), "void acosh() - inverse hyperbolic cosine of every voxel"},
  {"adjustangle", MemberCode("angl"), "void adjustangle() - resamples an oblique cell onto a 90 Deg grid"},
  {"adjustsampling", MemberCode("smpl"), "void adjustsampling([number d]) - the sampling d along x, y and z, or the coarsest of the three"},
  {"amplitude", MemberCode("modu"), "void amplitude() - the modulus of every voxel"},
  {"asin", MemberCode("asin"), "void asin() - arc sine of every voxel"},
  {"asinh", MemberCode("asnh"), "void asinh() - inverse hyperbolic sine of every voxel"},
  {"atan", MemberCode("atan"), "void atan() - arc tangent of every voxel"},
  {"atan2", MemberCode("atn2"), "void atan2() - the angle of every complex voxel"},
  {"atanh", MemberCode("atnh"), "void atanh() - inverse hyperbolic tangent of every voxel"},
  {"beginfill", MemberCode("BgFl"), "void beginfill() - starts filling the volume from projections"},
  {"ceiling", MemberCode("ceil"), "void ceiling(number max) - values above max become max"},
  {"clip", MemberCode("clip"), "void clip(number min, number max) - values are clipped to min and max"},
  {"cmsq", MemberCode("cmsq"), "void cmsq() - every voxel times its complex conjugate"},
  {"cos", MemberCode("cos "), "void cos() - cosine of every voxel"},
  {"cosh", MemberCode("cosh"), "void cosh() - hyperbolic cosine of every voxel"},
  {"depth", MemberCode("dpth"), "number depth() - the number of sections"},
  {"display", MemberCode("dspl"), "void display([number 1 [, number finer]]) - shows the current section; with 1 first adjusts angle and sampling"},
  {"endfill", MemberCode("EnFl"), "void endfill() - ends filling the volume from projections"},
  {"exp", MemberCode("exp "), "void exp() - e to the value of every voxel"},
  {"exp1", MemberCode("exp1"), "void exp1() - e to the value of every voxel, minus 1"},
  {"factorial", MemberCode("fact"), "void factorial() - factorial of the nearest integer of every voxel"},
  {"fft2", MemberCode("fft "), "void fft2() - 2-D Fourier transform of every section"},
  {"fft", MemberCode("I3fF"), "void fft() - 3-D Fourier transform"},
  {"fillfromprojection", MemberCode("fill"), "void fillfromprojection(image projection, number angle1 [, number angle2 = 90]) - adds a projection to the fill"},
  {"floor", MemberCode("flor"), "void floor(number min) - values below min become min"},
  {"getimage", MemberCode("I3gt"), "image getimage(number position) - a calibrated copy of the section"},
  {"getname", MemberCode("gNam"), "void getname(variable s) - the volume's name into s"},
  {"getsize", MemberCode("gsiz"), "void getsize(variable w, variable h, variable d) - the sizes into w, h and d"},
  {"getvoxel", MemberCode("Gvxl"), "number getvoxel(number x, number y, number z) - the voxel value"},
  {"height", MemberCode("hght"), "number height() - the height in voxels"},
  {"highpassfilter", MemberCode("hpsf"), "void highpassfilter(number frequency) - removes frequencies below the cutoff"},
  {"ifft2", MemberCode("ifft"), "void ifft2([number keepComplex]) - inverse 2-D Fourier transform of every section"},
  {"ifft", MemberCode("I3iF"), "void ifft([number keepComplex]) - inverse 3-D Fourier transform"},
  {"imaginary", MemberCode("imag"), "void imaginary() - the imaginary part of every voxel"},
  {"intensity", MemberCode("int "), "void intensity() - the squared modulus of every voxel"},
  {"inverse", MemberCode("nvrs"), "void inverse() - 1/value of every voxel"},
  {"log", MemberCode("log "), "void log() - natural logarithm of every voxel"},
  {"log1", MemberCode("log1"), "void log1() - ln(value + 1) of every voxel"},
  {"log10", MemberCode("lg10"), "void log10() - decimal logarithm of every voxel"},
  {"log2", MemberCode("log2"), "void log2() - binary logarithm of every voxel"},
  {"lowpassfilter", MemberCode("lpsf"), "void lowpassfilter(number frequency) - removes frequencies above the cutoff"},
  {"modulus", MemberCode("modu"), "void modulus() - the modulus of every voxel"},
  {"modulussq", MemberCode("cmsq"), "void modulussq() - every voxel times its complex conjugate"},
  {"getpeaklist", MemberCode("PkLs"), "image getpeaklist() - x, y, z and value of the volume's peaks (4 x N)"},
  {"phase", MemberCode("phas"), "void phase() - the phase of every voxel"},
  {"polar", MemberCode("polr"), "void polar() - (re, im) to (r, theta)"},
  {"pow", MemberCode("pow "), "void pow(number power) - every voxel to the power"},
  {"pow2", MemberCode("pow2"), "void pow2() - 2 to the value of every voxel"},
  {"pow10", MemberCode("pw10"), "void pow10() - 10 to the value of every voxel"},
  {"real", MemberCode("real"), "void real() - the real part of every voxel"},
  {"repeat", MemberCode("rept"), "void repeat(number nx, number ny) - tiles the volume nx by ny times"},
  {"rotatex", MemberCode("I3rX"), "void rotatex(number degrees) - rotates about the x axis"},
  {"rotatey", MemberCode("I3rY"), "void rotatey(number degrees) - rotates about the y axis"},
  {"rotatez", MemberCode("I3rZ"), "void rotatez(number degrees) - rotates about the z axis"},
  {"round", MemberCode("rnd "), "void round() - the nearest integer of every voxel"},
  {"save", MemberCode("save"), "void save([string filename]) - saves the volume as an MRC file"},
  {"setimage", MemberCode("I3st"), "void setimage(image im, number position) - copies the image into the section"},
  {"setimagespace", MemberCode("sspc"), "void setimagespace(number space) - 0 real space, otherwise reciprocal space"},
  {"setname", MemberCode("sNam"), "void setname(string name) - sets the volume's name"},
  {"setsampling", MemberCode("smpl"), "void setsampling([number d]) - the sampling d along x, y and z, or the coarsest of the three"},
  {"setvoxel", MemberCode("Svxl"), "void setvoxel(number x, number y, number z, number value) - sets the voxel"},
  {"show", MemberCode("dspl"), "void show([number 1 [, number finer]]) - shows the current section; with 1 first adjusts angle and sampling"},
  {"sin", MemberCode("sin "), "void sin() - sine of every voxel"},
  {"sinh", MemberCode("sinh"), "void sinh() - hyperbolic sine of every voxel"},
  {"sq", MemberCode("sqr "), "void sq() - the square of every voxel"},
  {"sqrt", MemberCode("sqrt"), "void sqrt() - the square root of every voxel"},
  {"square", MemberCode("sqr "), "void square() - the square of every voxel"},
  {"setsurveymode", MemberCode("surv"), "void setsurveymode(number mode) - display limits from 0 the cross-hair, 1 the whole section"},
  {"tan", MemberCode("tan "), "void tan() - tangent of every voxel"},
  {"tanh", MemberCode("tanh"), "void tanh() - hyperbolic tangent of every voxel"},
  {"trunc", MemberCode("trnc"), "void trunc() - drops the fractional part of every voxel"},
  {"width", MemberCode("wdth"), "number width() - the width in voxels"},
  {"wilsonfilter", MemberCode("wlsf"), "void wilsonfilter(number parameter) - Wilson g-squared filter"},
  {nullptr, 0, nullptr},
};
// clang-format on

namespace {

// Sets two flags of the volume object only. The voxel array carries its own mIsComplex, which
// GetVoxel and SetVoxel read, so callers first run the array operation that leaves real values and
// then call this to bring the volume into line.
void MarkVolumeReal(TImage3D& volume) {
  volume.mIsComplex = false;
  volume.mTransformOfReal = true;
}

// A volume member that may fail: the failure stops the script (as the user's stop when that was
// the cause); either way the volume changed.
void VolumeDone(TMemberCall& call, TImage3D& volume, bool ok) {
  // The operation has already run when this is reached, because its result is passed in as ok.
  // VolumeChanged follows a success, so handlers that end here do not call it themselves.
  if (!ok) {
    // Must come before Fail: a user's stop also makes an operation return false, and it would
    // otherwise be reported as an ordinary failure of the member.
    StopIfAsked();
    call.Fail(std::string(call.mRow->name) + " could not be applied to the 3D image " + volume.mName);
  }
  VolumeChanged(volume);
}

// Guards the index arithmetic in GetVoxel and SetVoxel. The limits apply to the untruncated
// coordinates: with a width of 10, x = 9.7 passes and later truncates to 9, while x = -0.5 is
// refused although truncation would give 0.
void CheckVoxel(TMemberCall& call, const TImage3D& v, float x, float y, float z) {
  // The test asks for what is allowed, not for what is forbidden, so a NaN coordinate fails the
  // comparisons and ends in the error message.
  if (x >= 0 && y >= 0 && z >= 0 && x < static_cast<float>(v.mData->mNx) &&
      y < static_cast<float>(v.mData->mNy) && z < static_cast<float>(v.mData->mNz))
    return;
  char text[256];
  // The message shows the largest allowed indices, one less than the sizes: a volume of 64 x 64 x
  // 20 is reported as [63, 63, 19].
  platform::FormatInto(text, sizeof text, "Voxel out of range. [%.0f, %.0f, %.0f] not within [%ld, %ld, %ld]", x, y, z,
                       v.mData->mNx - 1, v.mData->mNy - 1, v.mData->mNz - 1);
  // The handlers count on Fail not returning. PeakList, for one, goes on to dereference the
  // pointer it has just tested for null.
  call.Fail(text);
}

// Checks the types of all three arguments before reading one, so a wrong third argument is found
// before x and y are set. The rows of getvoxel and setvoxel fix the count at 3 and 4, so arguments
// 0 to 2 exist here. The range is left to CheckVoxel.
void ReadThreeVoxelCoordinates(TMemberCall& call, const char* which, float& x, float& y, float& z) {
  for (std::size_t i = 0; i < 3; ++i)
    if (!call.IsNumber(i))
      call.Fail(std::string("First, second and third argument to ") + which + " must be a number");
  x = call.Arg(0).mNumber, y = call.Arg(1).mNumber, z = call.Arg(2).mNumber;
}

// The section at the position of argument arg; what the message says is retrieved or set.
long SectionPosition(TMemberCall& call, const TImage3D& volume, std::size_t arg, const char* what) {
  const float position = call.Number(arg);
  const long depth = volume.mData->mNz;
  // The negated range test also refuses NaN, and it has to precede the conversion below, since
  // converting a float that does not fit a long is undefined.
  if (!(position >= 0 && position < static_cast<float>(depth))) {
    char text[128];
    std::snprintf(text, sizeof text, "Position of image to %s is out of range [%d - %ld]", what, 0, depth - 1);
    call.Fail(text);
  }
  // A fraction is dropped, so in a volume of 10 sections position 9.9 means section 9. Positions
  // count from 0.
  return static_cast<long>(position);
}

// ---- element-wise ---------------------------------------------------------------------------------

template <void (TArray3D::*op)()>
void VoxelOp(TMemberCall&, TImage3D& volume) {
  (volume.mData.get()->*op)();
  VolumeChanged(volume);
}

// Counterpart of VoxelOp for operations that belong to the volume and not to its array: round,
// trunc, factorial, AdjustAngle and EndFill. They return nothing, so there is no result to pass to
// VolumeDone. The operation is a template argument, which gives each table row a plain function
// pointer of the common handler type.
template <void (TImage3D::*op)()>
void VolumeOp(TMemberCall&, TImage3D& volume) {
  (volume.*op)();
  VolumeChanged(volume);
}

void ExpMinusOne(TMemberCall&, TImage3D& volume) {
  // The exponential has to come first. A voxel of 0 becomes 1 and then 0; subtracting first would
  // give e to the power of -1, about 0.37.
  volume.mData->exp();
  *volume.mData -= 1.0f;
  // Reported once, after both steps, so the intermediate values are not announced as a result.
  VolumeChanged(volume);
}

// The mirror image of ExpMinusOne: 1 is added before the logarithm, so a voxel of 0 becomes 1 and
// then 0. Both steps work in place on the volume's own array.
void LogOfOnePlus(TMemberCall&, TImage3D& volume) {
  *volume.mData += 1.0f;
  volume.mData->log();
  VolumeChanged(volume);
}

// Argument 0 can be read without a test because the row of pow admits exactly one argument. The
// same holds for Floor.
void Power(TMemberCall& call, TImage3D& volume) {
  volume.mData->pow(call.Number(0));
  VolumeChanged(volume);
}

// Not a rounding function: the argument is the lower limit that values are raised to, so floor(2)
// turns 1.5 into 2 and leaves 3.7 alone. Rounding is done by round and trunc, which take no
// argument.
void Floor(TMemberCall& call, TImage3D& volume) {
  volume.mData->floor(call.Number(0));
  VolumeChanged(volume);
}

// The complex views leave a real volume.
template <void (TArray3D::*op)(bool)>
void RealView(TMemberCall&, TImage3D& volume) {
  (volume.mData.get()->*op)(false);
  // The flags are set after the array operation and before VolumeChanged, so that the change is
  // reported with array and flags in agreement.
  MarkVolumeReal(volume);
  VolumeChanged(volume);
}

// Has a handler of its own because TArray3D::atan2 takes no bool and so does not fit the template
// parameter of RealView. The steps and their order are the same.
void Atan2View(TMemberCall&, TImage3D& volume) {
  volume.mData->atan2();
  MarkVolumeReal(volume);
  VolumeChanged(volume);
}

// ---- transforms, filters, geometry ----------------------------------------------------------------

template <bool (TImage3D::*op)()>
void Transform(TMemberCall& call, TImage3D& volume) {
  // The transform runs while the arguments are evaluated, so VolumeDone sees only its outcome.
  VolumeDone(call, volume, (volume.*op)());
}

// The inverse keeps the volume complex when the one argument is not 0.
template <bool (TImage3D::*op)(bool)>
void InverseTransform(TMemberCall& call, TImage3D& volume) {
  // The count is tested first because the argument is optional and Number(0) may only be read when
  // it exists. ifft() and ifft(0) give false, ifft(1) and ifft(-2) give true.
  const bool keep = call.Count() == 1 && call.Number(0) != 0;
  VolumeDone(call, volume, (volume.*op)(keep));
}

// Low-pass and high-pass filters take a second, integer parameter that scripts have no argument
// for; it is fixed at 0 here. The cutoff is handed on as given, without a range check at this
// level.
template <bool (TImage3D::*op)(float, int)>
void FrequencyFilter(TMemberCall& call, TImage3D& volume) {
  VolumeDone(call, volume, (volume.*op)(call.Number(0), 0));
}

// Serves the Wilson filter and the three rotations, which share the form of one float in and
// success out. The number is passed on unchanged, so the rotations receive the angle in degrees as
// the script wrote it.
template <bool (TImage3D::*op)(float)>
void ByNumber(TMemberCall& call, TImage3D& volume) {
  VolumeDone(call, volume, (volume.*op)(call.Number(0)));
}

void Repeat(TMemberCall& call, TImage3D& volume) {
  const long nx = call.Whole(0), ny = call.Whole(1);
  // Tested before the volume is touched, so a refused call leaves it as it was.
  if (nx < 1 || ny < 1) call.Fail("Repeat counts must be at least 1");
  // The third count is fixed at 1: tiling works within the sections and the depth stays the same.
  // repeat(2, 3) turns 64 x 64 x 20 into 128 x 192 x 20.
  VolumeDone(call, volume, volume.Repeat(nx, ny, 1));
}

// Also reached through the name setsampling, which has the same code.
void AdjustSampling(TMemberCall& call, TImage3D& volume) {
  // A sampling of 0 counts as not given: adjustsampling(0) takes the same path as
  // adjustsampling(), while adjustsampling(0.5) hands on 0.5. Since the row accepts any count, a
  // call with two arguments also ends in the second branch.
  if (call.Count() == 1 && call.Number(0) != 0) VolumeDone(call, volume, volume.AdjustSampling(call.Number(0)));
  else VolumeDone(call, volume, volume.AdjustSampling(false));
}

// First step of a fill: beginfill, then fillfromprojection once for each projection, then endfill.
// Nothing is reported as changed yet; that happens in the two later steps.
void BeginFill(TMemberCall&, TImage3D& volume) { volume.InitializeFill(); }

// The projection is checked for type and for a null pointer before the angles are read, because
// Fill receives it by dereferencing that pointer. The image stays with its variable.
void FillFromProjection(TMemberCall& call, TImage3D& volume) {
  TVariable& projection = call.Arg(0);
  if (!projection.IsImageType() || projection.mImage == nullptr)
    call.Fail(platform::FormatText("The image %s does not exist", projection.mName.c_str()));
  const float a = call.Number(1);
  // The row admits two or three arguments, so a count other than 3 means that the second angle was
  // left out.
  const float b = call.Count() == 3 ? call.Number(2) : 90.0f;
  VolumeDone(call, volume, volume.Fill(*projection.mImage, a, b));
}

// ---- sizes, voxels, sections ----------------------------------------------------------------------

template <long TArray3D::*size>
void Size(TMemberCall& call, TImage3D& volume) {
  // Script numbers are floats, which hold whole numbers exactly up to 16777216, far beyond a usual
  // edge length. The member pointer in the template selects the axis, so width, height and depth
  // share this code.
  call.mResult.SetNumber(static_cast<float>((*volume.mData).*size));
}

// The three output variables are all obtained before the first one is written, so no size is
// stored until the whole set is available.
void GetSize(TMemberCall& call, TImage3D& volume) {
  TVariable& w = call.Output(0);
  TVariable& h = call.Output(1);
  TVariable& d = call.Output(2);
  StoreNumberOutput(w, static_cast<float>(volume.mData->mNx));
  StoreNumberOutput(h, static_cast<float>(volume.mData->mNy));
  StoreNumberOutput(d, static_cast<float>(volume.mData->mNz));
}

void GetName(TMemberCall& call, TImage3D& volume) {
  TVariable& s = call.Output(0);
  // The old contents are released while mType still says what the variable holds; only then does
  // it become a string.
  s.DeAllocate();
  s.mType = kString;
  s.SetString(volume.mName);
}

void GetVoxel(TMemberCall& call, TImage3D& volume) {
  const TArray3D& data = *volume.mData;
  float x = 0, y = 0, z = 0;
  ReadThreeVoxelCoordinates(call, "GetVoxel", x, y, z);
  CheckVoxel(call, volume, x, y, z);
  // The array's own flag decides, as it describes how the voxels are stored. The script therefore
  // gets a complex number from a complex volume and a plain number from a real one.
  if (data.mIsComplex) {
    // Each coordinate is truncated before it is multiplied; otherwise a fraction of z or y would
    // move the index by many voxels. In a volume of 10 x 8 x 5 the voxel (3, 2, 1) has the index 1
    // * 80 + 2 * 10 + 3 = 103, and as complex voxels are stored in pairs, its parts are elements
    // 206 and 207.
    const long i = static_cast<long>(z) * data.mNx * data.mNy + static_cast<long>(y) * data.mNx + static_cast<long>(x);
    call.mResult.SetComplex(Cmplx{data.mData[2 * i], data.mData[2 * i + 1]});
  } else {
    call.mResult.SetNumber(data.GetVoxelAmplitude(x, y, z));
  }
}

// Coordinates, range and type of the value are all checked before the write, so a refused call
// changes no voxel.
void SetVoxel(TMemberCall& call, TImage3D& volume) {
  TArray3D& data = *volume.mData;
  float x = 0, y = 0, z = 0;
  ReadThreeVoxelCoordinates(call, "SetVoxel", x, y, z);
  CheckVoxel(call, volume, x, y, z);
  TVariable& v = call.Arg(3);
  if (v.mType != kNumber && v.mType != kComplexNumber) call.Fail("Argument 4 to SetVoxel must be a number or complexnumber");
  // The value is fitted to the volume, never the volume to the value. Writing 3+4i into a real
  // volume stores 3 and drops the imaginary part; writing 5 into a complex volume stores 5+0i.
  if (!data.mIsComplex) data.SetVoxel(x, y, z, v.mType == kNumber ? v.mNumber : v.mComplex.re);
  else data.SetVoxel(x, y, z, v.mType == kNumber ? Cmplx{v.mNumber, 0} : v.mComplex);
  VolumeChanged(volume);
}

// A copy of the section, calibrated as the volume.
void GetSection(TMemberCall& call, TImage3D& volume) {
  const long position = SectionPosition(call, volume, 0, "retrieve");
  std::unique_ptr<TImage> section = volume.GetImage(position);
  if (!section) call.Fail("The section could not be made");
  // Scales and unit are copied by hand, and the unit's text is rebuilt afterwards because it
  // depends on the unit just set.
  section->mXScale = volume.mXScale;
  section->mYScale = volume.mYScale;
  section->mCalibrationUnit = volume.mCalibrationUnit;
  section->UpdateCalibrationUnitString();
  TVariable& out = call.mResult;
  // The result variable takes over the image from the unique_ptr. It is stored as a plain image
  // first; the next line corrects the type once the array can be asked whether it is complex, as
  // scripts tell the two types apart.
  out.SetImage(section.release(), kImage);
  out.mType = out.mImage->mData->mIsComplex ? kComplexImage : kImage;
}

// The image goes into the section, and the volume takes its calibration.
void SetSection(TMemberCall& call, TImage3D& volume) {
  TVariable& im = call.Arg(0);
  if (!im.IsImageType() || im.mImage == nullptr) call.Fail("Image does not exist");
  // The position is validated before SetImage, so that call never sees an index outside the depth.
  const long position = SectionPosition(call, volume, 1, "set");
  const TImage& image = *im.mImage;
  // SetImage returns 0 for success, unlike the bool operations above. On failure the calibration
  // below is not reached and the volume keeps its own.
  if (volume.SetImage(image, position) != 0)
    call.Fail("The image " + image.mName + " does not fit the sections of " + volume.mName);
  // The calibration applies to the whole volume, not to the one section, so after several setimage
  // calls the last image decides.
  volume.mXScale = image.mXScale;
  volume.mYScale = image.mYScale;
  volume.mCalibrationUnit = image.mCalibrationUnit;
  volume.UpdateCalibrationUnitString();
  VolumeChanged(volume);
}

void PeakList(TMemberCall& call, TImage3D& volume) {
  // Only hands out peaks that the volume already has; it does not search for them. A missing list
  // and an empty one are refused alike, so the image below has at least one row.
  if (!volume.mPeaks || volume.mPeaks->GetCount() == 0) call.Fail("The Image has no peak list");
  const long n = volume.mPeaks->GetCount();
  auto list = std::make_unique<TImage>(4, n);
  for (long k = 0; k < n; ++k) {
    const TPeak3D* p = volume.mPeaks->GetEntry(k);
    // One row of four values per peak: peak 2 starts at element 8 and fills elements 8 to 11.
    float* row = list->mData->mData + 4 * k;
    row[0] = p->x, row[1] = p->y, row[2] = p->z, row[3] = p->value;
  }
  // The values were written straight through the pointer, past the image's own bookkeeping, so its
  // statistics have to be reset before the script gets it.
  list->mData->ResetStatistics();
  call.mResult.SetImage(list.release(), kImage);
}

// ---- properties, display, files -------------------------------------------------------------------

void SetSpace(TMemberCall& call, TImage3D& volume) {
  // The limit is 1, not 0: values below 1, such as 0.5 or -1, mean real space, and 1 or more means
  // reciprocal space. Only the flag changes; no voxel is transformed.
  volume.mIsRealSpace = call.Number(0) < 1;
  // The section image keeps its own copy of the flag, which would otherwise disagree with the
  // volume. There may be no section yet.
  if (volume.Section() != nullptr) volume.Section()->mIsRealSpace = volume.mIsRealSpace;
}

void SetSurveyMode(TMemberCall& call, TImage3D& volume) {
  const SurveyMode mode = call.Number(0) >= 1 ? SurveyMode::kEntireImage : SurveyMode::kCrossHair;
  // Stored in the volume even when no section exists; an existing section is given the mode as
  // well.
  volume.mSurveyMode = mode;
  if (TSectionImage* s = volume.Section()) {
    s->SetSurveyMode(mode);
    // Redrawn only when there is something to refresh, a picture or a window. A section without
    // either just keeps the new mode.
    if (s->HasPicture() || s->GetWindow() != nullptr) s->Update(true);
  }
}

// The name lives in the volume and in its section, and both are set. It also serves as the default
// file name in Save.
void SetName(TMemberCall& call, TImage3D& volume) {
  volume.mName = call.String(0);
  if (volume.Section() != nullptr) volume.Section()->SetName(volume.mName);
}

void Display(TMemberCall& call, TImage3D& volume) {
  // Only a first argument of exactly 1 asks for the adjustment; display() and display(2) show the
  // volume as it is.
  if (call.Count() >= 1 && call.IsNumber(0) && call.Arg(0).mNumber == 1) {
    // The angle is adjusted before the sampling, so the sampling is worked out on the grid that is
    // already at right angles. The optional second argument counts only when exactly two are
    // given.
    volume.AdjustAngle();
    volume.AdjustSampling(call.Count() == 2 && call.Number(1) != 0);
    VolumeChanged(volume);
  }
  // Has to come before the unique_ptr below: a volume that is already shown must not be given a
  // second owner.
  if (VolumeShown(volume)) return;
  // A window takes the volume; the variable keeps pointing at it, as for window tags.
  std::unique_ptr<TImage3D> owned(&volume);
  // When Display returns false the volume still belongs to the script's variable, so the pointer
  // is released without deleting; otherwise its destructor would destroy a volume that the
  // variable still refers to.
  if (!TImage3D::Display(owned, nullptr)) (void)owned.release();
}

void Save(TMemberCall& call, TImage3D& volume) {
  // The row of save accepts any count, so the limit is enforced here with a message of its own.
  if (call.Count() > 1) call.Fail("Argument to Save is either none or a filename");
  std::filesystem::path path;
  // Without an argument a volume named "cell" goes to "cell.mrc". A name given by the script is
  // used as written, with no extension added here. Both pass through the same path resolution.
  if (call.Count() == 0) path = ResolveMemberFilePath(volume.mName + ".mrc");
  else if (call.Arg(0).mType != kString) call.Fail("Argument to Save must be a string");
  else path = ResolveMemberFilePath(call.Arg(0).mText);
  if (!volume.Save(path)) call.Fail("The 3D image " + volume.mName + " could not be saved to " + path.string());
}

// ---- The table ----------------------------------------------------------------------------------

using TVolumeAction = TMemberAction<TImage3D>;

// clang-format off
constexpr TVolumeAction kVolumeActions[] = {
  // element-wise
  {"sin", MemberCode("sin "), kAnyCount, nullptr, &VoxelOp<&TArray3D::sin>},
  {"cos", MemberCode("cos "), kAnyCount, nullptr, &VoxelOp<&TArray3D::cos>},
  {"tan", MemberCode("tan "), kAnyCount, nullptr, &VoxelOp<&TArray3D::tan>},
  {"asin", MemberCode("asin"), kAnyCount, nullptr, &VoxelOp<&TArray3D::asin>},
  {"acos", MemberCode("acos"), kAnyCount, nullptr, &VoxelOp<&TArray3D::acos>},
  {"atan", MemberCode("atan"), kAnyCount, nullptr, &VoxelOp<&TArray3D::atan>},
  {"sinh", MemberCode("sinh"), kAnyCount, nullptr, &VoxelOp<&TArray3D::sinh>},
  {"cosh", MemberCode("cosh"), kAnyCount, nullptr, &VoxelOp<&TArray3D::cosh>},
  {"tanh", MemberCode("tanh"), kAnyCount, nullptr, &VoxelOp<&TArray3D::tanh>},
  {"asinh", MemberCode("asnh"), kAnyCount, nullptr, &VoxelOp<&TArray3D::asinh>},
  {"acosh", MemberCode("acsh"), kAnyCount, nullptr, &VoxelOp<&TArray3D::acosh>},
  {"atanh", MemberCode("atnh"), kAnyCount, nullptr, &VoxelOp<&TArray3D::atanh>},
  {"exp", MemberCode("exp "), kAnyCount, nullptr, &VoxelOp<&TArray3D::exp>},
  {"log", MemberCode("log "), kAnyCount, nullptr, &VoxelOp<&TArray3D::log>},
  {"log2", MemberCode("log2"), kAnyCount, nullptr, &VoxelOp<&TArray3D::log2>},
  {"log10", MemberCode("lg10"), kAnyCount, nullptr, &VoxelOp<&TArray3D::log10>},
  {"sqrt", MemberCode("sqrt"), kAnyCount, nullptr, &VoxelOp<&TArray3D::sqrt>},
  {"sq", MemberCode("sqr "), kAnyCount, nullptr, &VoxelOp<&TArray3D::sq>},
  {"pow2", MemberCode("pow2"), kAnyCount, nullptr, &VoxelOp<&TArray3D::pow2>},
  {"pow10", MemberCode("pw10"), kAnyCount, nullptr, &VoxelOp<&TArray3D::pow10>},
  {"exp1", MemberCode("exp1"), kAnyCount, nullptr, &ExpMinusOne},
  {"log1", MemberCode("log1"), kAnyCount, nullptr, &LogOfOnePlus},
  {"pow", MemberCode("pow "), Exactly(1), "Wrong number of arguments to 'pow(number power)'", &Power},
  {"floor", MemberCode("flor"), Exactly(1), "Wrong number of arguments to 'floor(number power)'", &Floor},
  {"round", MemberCode("rnd "), kAnyCount, nullptr, &VolumeOp<&TImage3D::round>},
  {"trunc", MemberCode("trnc"), kAnyCount, nullptr, &VolumeOp<&TImage3D::trunc>},
  {"factorial", MemberCode("fact"), kAnyCount, nullptr, &VolumeOp<&TImage3D::factorial>},
  // complex views
  {"atan2", MemberCode("atn2"), kAnyCount, nullptr, &Atan2View},
  {"intensity", MemberCode("int "), kAnyCount, nullptr, &RealView<&TArray3D::Intensity>},
  {"amplitude", MemberCode("modu"), kAnyCount, nullptr, &RealView<&TArray3D::Modulus>},
  {"phase", MemberCode("phas"), kAnyCount, nullptr, &RealView<&TArray3D::Phase>},
  {"real", MemberCode("real"), kAnyCount, nullptr, &RealView<&TArray3D::RealPart>},
  {"imaginary", MemberCode("imag"), kAnyCount, nullptr, &RealView<&TArray3D::ImaginaryPart>},
  // transforms, filters, geometry
  {"fft", MemberCode("I3fF"), kAnyCount, nullptr, &Transform<&TImage3D::FFT>},
  {"fft2", MemberCode("fft "), kAnyCount, nullptr, &Transform<&TImage3D::FFT2>},
  {"ifft", MemberCode("I3iF"), CountsBetween(0, 1), nullptr, &InverseTransform<&TImage3D::IFFT>},
  {"ifft2", MemberCode("ifft"), CountsBetween(0, 1), nullptr, &InverseTransform<&TImage3D::IFFT2>},
  {"lowpassfilter", MemberCode("lpsf"), Exactly(1), nullptr, &FrequencyFilter<&TImage3D::LowpassFilter>},
  {"highpassfilter", MemberCode("hpsf"), Exactly(1), nullptr, &FrequencyFilter<&TImage3D::HighpassFilter>},
  {"wilsonfilter", MemberCode("wlsf"), Exactly(1), nullptr, &ByNumber<&TImage3D::WilsonGSquareFilter>},
  {"rotatex", MemberCode("I3rX"), Exactly(1), nullptr, &ByNumber<&TImage3D::RotateAboutX>},
  {"rotatey", MemberCode("I3rY"), Exactly(1), nullptr, &ByNumber<&TImage3D::RotateAboutY>},
  {"rotatez", MemberCode("I3rZ"), Exactly(1), nullptr, &ByNumber<&TImage3D::RotateAboutZ>},
  {"repeat", MemberCode("rept"), Exactly(2), nullptr, &Repeat},
  {"adjustangle", MemberCode("angl"), kAnyCount, nullptr, &VolumeOp<&TImage3D::AdjustAngle>},
  {"adjustsampling", MemberCode("smpl"), kAnyCount, nullptr, &AdjustSampling},
  {"beginfill", MemberCode("BgFl"), kAnyCount, nullptr, &BeginFill},
  {"endfill", MemberCode("EnFl"), kAnyCount, nullptr, &VolumeOp<&TImage3D::EndFill>},
  {"fillfromprojection", MemberCode("fill"), CountsBetween(2, 3), nullptr, &FillFromProjection},
  // sizes, voxels, sections
  {"width", MemberCode("wdth"), kAnyCount, nullptr, &Size<&TArray3D::mNx>},
  {"height", MemberCode("hght"), kAnyCount, nullptr, &Size<&TArray3D::mNy>},
  {"depth", MemberCode("dpth"), kAnyCount, nullptr, &Size<&TArray3D::mNz>},
  {"getsize", MemberCode("gsiz"), Exactly(3), nullptr, &GetSize},
  {"getname", MemberCode("gNam"), Exactly(1), nullptr, &GetName},
  {"getvoxel", MemberCode("Gvxl"), Exactly(3), "Number of arguments to GetVoxel must be 3", &GetVoxel},
  {"setvoxel", MemberCode("Svxl"), Exactly(4), "Wrong number of arguments to 'SetVoxel(number x, number y, number z, number value)'", &SetVoxel},
  {"getimage", MemberCode("I3gt"), Exactly(1), nullptr, &GetSection},
  {"setimage", MemberCode("I3st"), Exactly(2), nullptr, &SetSection},
  {"getpeaklist", MemberCode("PkLs"), kAnyCount, nullptr, &PeakList},
  // properties, display, files
  {"setimagespace", MemberCode("sspc"), Exactly(1), nullptr, &SetSpace},
  {"setsurveymode", MemberCode("surv"), Exactly(1), nullptr, &SetSurveyMode},
  {"setname", MemberCode("sNam"), Exactly(1), nullptr, &SetName},
  {"display", MemberCode("dspl"), kAnyCount, nullptr, &Display},
  {"save", MemberCode("save"), kAnyCount, nullptr, &Save},
};
// clang-format on

}  // namespace

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const TMemberAction<TImage3D>> Image3DMemberActions() { return kVolumeActions; }

void ReportImage3DMemberFunctions() {
  ReportMemberTable("Available Image3D Member Functions:\n\n", gImage3DFunctions);
}

// The codes without a row (ceiling, clip, the squared modulus, polar, inverse) have no action yet.
void call_Image3DMemberFunction(TMemberCall& call) {
  // The volume is dereferenced without a test, so the call must already be bound to one. Rows are
  // matched by code, so names sharing a code, such as amplitude and modulus, run the same handler.
  RunMemberAction<TImage3D>(kVolumeActions, call, *call.mObject.mVolume);
}

}  // namespace qrvs::script
