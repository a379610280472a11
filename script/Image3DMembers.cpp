// The members of 3-D images: element-wise mathematics, transforms, filters, rotations, voxels,
// sections, fills, display and saving.
#include "script/ScriptMembers.h"

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TSectionImage.h"
#include "numeric/TArray3D.h"
#include "script/ScriptErrors.h"
#include "script/TScriptInterpreter.h"
#include "platform/FormatText.h"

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

using VolumeArrayOp = void (TArray3D::*)();
struct TVolumeElementOp {
  std::uint32_t code;
  VolumeArrayOp op;
};
constexpr TVolumeElementOp kVolumeElementOps[] = {
    {MemberCode("sin "), &TArray3D::sin},   {MemberCode("cos "), &TArray3D::cos},
    {MemberCode("tan "), &TArray3D::tan},   {MemberCode("asin"), &TArray3D::asin},
    {MemberCode("acos"), &TArray3D::acos},  {MemberCode("atan"), &TArray3D::atan},
    {MemberCode("sinh"), &TArray3D::sinh},  {MemberCode("cosh"), &TArray3D::cosh},
    {MemberCode("tanh"), &TArray3D::tanh},  {MemberCode("asnh"), &TArray3D::asinh},
    {MemberCode("acsh"), &TArray3D::acosh}, {MemberCode("atnh"), &TArray3D::atanh},
    {MemberCode("exp "), &TArray3D::exp},   {MemberCode("log "), &TArray3D::log},
    {MemberCode("log2"), &TArray3D::log2},  {MemberCode("lg10"), &TArray3D::log10},
    {MemberCode("sqrt"), &TArray3D::sqrt},  {MemberCode("sqr "), &TArray3D::sq},
    {MemberCode("pow2"), &TArray3D::pow2},  {MemberCode("pw10"), &TArray3D::pow10},
};

void MarkVolumeReal(TImage3D& volume) {
  volume.mIsComplex = false;
  volume.mTransformOfReal = true;
}

void CheckVoxel(TMemberCall& call, const TImage3D& v, float x, float y, float z) {
  if (x >= 0 && y >= 0 && z >= 0 && x < static_cast<float>(v.mData->mNx) &&
      y < static_cast<float>(v.mData->mNy) && z < static_cast<float>(v.mData->mNz))
    return;
  char text[256];
  std::snprintf(text, sizeof text, "Voxel out of range. [%.0f, %.0f, %.0f] not within [%ld, %ld, %ld]", x, y, z,
                v.mData->mNx - 1, v.mData->mNy - 1, v.mData->mNz - 1);
  call.Fail(text);
}

void ReadThreeVoxelCoordinates(TMemberCall& call, const char* which, float& x, float& y, float& z) {
  for (std::size_t i = 0; i < 3; ++i)
    if (!call.IsNumber(i))
      call.Fail(std::string("First, second and third argument to ") + which + " must be a number");
  x = call.Arg(0).mNumber, y = call.Arg(1).mNumber, z = call.Arg(2).mNumber;
}

}  // namespace

void ReportImage3DMemberFunctions() {
  ReportMemberTable("Available Image3D Member Functions:\n\n", gImage3DFunctions);
}

void call_Image3DMemberFunction(TMemberCall& call) {
  TImage3D& volume = *call.mObject.mVolume;
  TArray3D& data = *volume.mData;
  TVariable& out = call.mResult;
  const std::uint32_t code = call.mRow->code;
  for (const TVolumeElementOp& row : kVolumeElementOps) {
    if (row.code != code) continue;
    (data.*row.op)();
    VolumeChanged(volume);
    return;
  }
  const auto failed = [&](bool ok) {
    if (!ok) call.Fail(std::string(call.mRow->name) + " could not be applied to the 3D image " + volume.mName);
    VolumeChanged(volume);
  };
  switch (code) {
    case MemberCode("exp1"):
      data.exp();
      data -= 1.0f;
      VolumeChanged(volume);
      return;
    case MemberCode("log1"):
      data += 1.0f;
      data.log();
      VolumeChanged(volume);
      return;
    case MemberCode("pow "):
      call.ExpectCount(1, "Wrong number of arguments to 'pow(number power)'");
      data.pow(call.Number(0));
      VolumeChanged(volume);
      return;
    case MemberCode("flor"):
      call.ExpectCount(1, "Wrong number of arguments to 'floor(number power)'");
      data.floor(call.Number(0));
      VolumeChanged(volume);
      return;
    case MemberCode("atn2"): data.atan2(); MarkVolumeReal(volume); VolumeChanged(volume); return;
    case MemberCode("int "): data.Intensity(false); MarkVolumeReal(volume); VolumeChanged(volume); return;
    case MemberCode("modu"): data.Modulus(false); MarkVolumeReal(volume); VolumeChanged(volume); return;
    case MemberCode("phas"): data.Phase(false); MarkVolumeReal(volume); VolumeChanged(volume); return;
    case MemberCode("real"): data.RealPart(false); MarkVolumeReal(volume); VolumeChanged(volume); return;
    case MemberCode("imag"): data.ImaginaryPart(false); MarkVolumeReal(volume); VolumeChanged(volume); return;
    case MemberCode("rnd "): volume.round(); VolumeChanged(volume); return;
    case MemberCode("trnc"): volume.trunc(); VolumeChanged(volume); return;
    case MemberCode("fact"): volume.factorial(); VolumeChanged(volume); return;
    // ---- transforms, filters, geometry ------------------------------------------------------------
    case MemberCode("I3fF"): failed(volume.FFT()); return;
    case MemberCode("fft "): failed(volume.FFT2()); return;
    case MemberCode("I3iF"):
    case MemberCode("ifft"): {
      call.ExpectCountBetween(0, 1);
      const bool keep = call.Count() == 1 && call.Number(0) != 0;
      failed(code == MemberCode("I3iF") ? volume.IFFT(keep) : volume.IFFT2(keep));
      return;
    }
    case MemberCode("lpsf"): call.ExpectCount(1); failed(volume.LowpassFilter(call.Number(0), 0)); return;
    case MemberCode("hpsf"): call.ExpectCount(1); failed(volume.HighpassFilter(call.Number(0), 0)); return;
    case MemberCode("wlsf"): call.ExpectCount(1); failed(volume.WilsonGSquareFilter(call.Number(0))); return;
    case MemberCode("I3rX"): call.ExpectCount(1); failed(volume.RotateAboutX(call.Number(0))); return;
    case MemberCode("I3rY"): call.ExpectCount(1); failed(volume.RotateAboutY(call.Number(0))); return;
    case MemberCode("I3rZ"): call.ExpectCount(1); failed(volume.RotateAboutZ(call.Number(0))); return;
    case MemberCode("rept"): {
      call.ExpectCount(2);
      const long nx = call.Whole(0), ny = call.Whole(1);
      if (nx < 1 || ny < 1) call.Fail("Repeat counts must be at least 1");
      failed(volume.Repeat(nx, ny, 1));
      return;
    }
    case MemberCode("angl"): volume.AdjustAngle(); VolumeChanged(volume); return;
    case MemberCode("smpl"):
      if (call.Count() == 1 && call.Number(0) != 0) failed(volume.AdjustSampling(call.Number(0)));
      else failed(volume.AdjustSampling(false));
      return;
    case MemberCode("BgFl"): volume.InitializeFill(); return;
    case MemberCode("EnFl"): volume.EndFill(); VolumeChanged(volume); return;
    case MemberCode("fill"): {
      call.ExpectCountBetween(2, 3);
      TVariable& projection = call.Arg(0);
      if (!projection.IsImageType() || projection.mImage == nullptr)
        call.Fail(platform::FormatText("The image %s does not exist", projection.mName.c_str()));
      const float a = call.Number(1);
      const float b = call.Count() == 3 ? call.Number(2) : 90.0f;
      failed(volume.Fill(*projection.mImage, a, b));
      return;
    }
    // ---- sizes, voxels, sections ---------------------------------------------------------------------
    case MemberCode("wdth"): out.SetNumber(static_cast<float>(data.mNx)); return;
    case MemberCode("hght"): out.SetNumber(static_cast<float>(data.mNy)); return;
    case MemberCode("dpth"): out.SetNumber(static_cast<float>(data.mNz)); return;
    case MemberCode("gsiz"): {
      call.ExpectCount(3);
      TVariable& w = call.Output(0);
      TVariable& h = call.Output(1);
      TVariable& d = call.Output(2);
      StoreNumberOutput(w, static_cast<float>(data.mNx));
      StoreNumberOutput(h, static_cast<float>(data.mNy));
      StoreNumberOutput(d, static_cast<float>(data.mNz));
      return;
    }
    case MemberCode("gNam"): {
      call.ExpectCount(1);
      TVariable& s = call.Output(0);
      s.DeAllocate();
      s.mType = kString;
      s.SetString(volume.mName);
      return;
    }
    case MemberCode("Gvxl"): {
      if (call.Count() != 3) call.Fail("Number of arguments to GetVoxel must be 3");
      float x = 0, y = 0, z = 0;
      ReadThreeVoxelCoordinates(call, "GetVoxel", x, y, z);
      CheckVoxel(call, volume, x, y, z);
      if (data.mIsComplex) {
        const long i = static_cast<long>(z) * data.mNx * data.mNy + static_cast<long>(y) * data.mNx +
                       static_cast<long>(x);
        out.SetComplex(Cmplx{data.mData[2 * i], data.mData[2 * i + 1]});
      } else {
        out.SetNumber(data.GetVoxelAmplitude(x, y, z));
      }
      return;
    }
    case MemberCode("Svxl"): {
      call.ExpectCount(4, "Wrong number of arguments to 'SetVoxel(number x, number y, number z, number value)'");
      float x = 0, y = 0, z = 0;
      ReadThreeVoxelCoordinates(call, "SetVoxel", x, y, z);
      CheckVoxel(call, volume, x, y, z);
      TVariable& v = call.Arg(3);
      if (v.mType != kNumber && v.mType != kComplexNumber)
        call.Fail("Argument 4 to SetVoxel must be a number or complexnumber");
      if (!data.mIsComplex) data.SetVoxel(x, y, z, v.mType == kNumber ? v.mNumber : v.mComplex.re);
      else data.SetVoxel(x, y, z, v.mType == kNumber ? Cmplx{v.mNumber, 0} : v.mComplex);
      VolumeChanged(volume);
      return;
    }
    case MemberCode("I3gt"): {
      call.ExpectCount(1);
      const float position = call.Number(0);
      if (!(position >= 0 && position < static_cast<float>(data.mNz))) {
        char text[128];
        std::snprintf(text, sizeof text, "Position of image to retrieve is out of range [%d - %ld]", 0, data.mNz - 1);
        call.Fail(text);
      }
      std::unique_ptr<TImage> section = volume.GetImage(static_cast<long>(position));
      if (!section) call.Fail("The section could not be made");
      section->mXScale = volume.mXScale;
      section->mYScale = volume.mYScale;
      section->mPhysicalWidth = volume.mXScale * static_cast<float>(section->mWidth);
      section->mPhysicalHeight = volume.mYScale * static_cast<float>(section->mHeight);
      section->mCalibrationUnit = volume.mCalibrationUnit;
      section->UpdateCalibrationUnitString();
      out.SetImage(section.release(), kImage);
      out.mType = out.mImage->mData->mIsComplex ? kComplexImage : kImage;
      return;
    }
    case MemberCode("I3st"): {
      call.ExpectCount(2);
      TVariable& im = call.Arg(0);
      if (!im.IsImageType() || im.mImage == nullptr) call.Fail("Image does not exist");
      const float position = call.Number(1);
      if (!(position >= 0 && position < static_cast<float>(data.mNz))) {
        char text[128];
        std::snprintf(text, sizeof text, "Position of image to set is out of range [%d - %ld]", 0, data.mNz - 1);
        call.Fail(text);
      }
      const TImage& image = *im.mImage;
      if (volume.SetImage(image, static_cast<long>(position)) != 0)
        call.Fail("The image " + image.mName + " does not fit the sections of " + volume.mName);
      volume.mXScale = image.mXScale;
      volume.mYScale = image.mYScale;
      volume.mPhysicalWidth = static_cast<float>(volume.mWidth) * volume.mXScale;
      volume.mPhysicalHeight = static_cast<float>(volume.mHeight) * volume.mYScale;
      volume.mPhysicalDepth = static_cast<float>(volume.mDepth) * volume.mZScale;
      volume.mCalibrationUnit = image.mCalibrationUnit;
      volume.UpdateCalibrationUnitString();
      VolumeChanged(volume);
      return;
    }
    case MemberCode("PkLs"): {
      if (!volume.mPeaks || volume.mPeaks->GetCount() == 0) call.Fail("The Image has no peak list");
      const long n = volume.mPeaks->GetCount();
      auto list = std::make_unique<TImage>(4, n);
      for (long k = 0; k < n; ++k) {
        const TPeak3D* p = volume.mPeaks->GetEntry(k);
        float* row = list->mData->mData + 4 * k;
        row[0] = p->x, row[1] = p->y, row[2] = p->z, row[3] = p->value;
      }
      list->mData->ResetStatistics();
      out.SetImage(list.release(), kImage);
      return;
    }
    case MemberCode("sspc"):
      call.ExpectCount(1);
      volume.mIsRealSpace = call.Number(0) < 1;
      if (volume.Section() != nullptr) volume.Section()->mIsRealSpace = volume.mIsRealSpace;
      return;
    case MemberCode("surv"): {
      call.ExpectCount(1);
      const SurveyMode mode = call.Number(0) >= 1 ? SurveyMode::kEntireImage : SurveyMode::kCrossHair;
      volume.mSurveyMode = mode;
      if (TSectionImage* s = volume.Section()) {
        s->SetSurveyMode(mode);
        if (s->HasPicture() || s->GetWindow() != nullptr) s->Update(true);
      }
      return;
    }
    case MemberCode("sNam"):
      call.ExpectCount(1);
      volume.mName = call.String(0);
      if (volume.Section() != nullptr) volume.Section()->SetName(volume.mName);
      return;
    case MemberCode("dspl"): {
      if (call.Count() >= 1 && call.IsNumber(0) && call.Arg(0).mNumber == 1) {
        volume.AdjustAngle();
        volume.AdjustSampling(call.Count() == 2 && call.Number(1) != 0);
        VolumeChanged(volume);
      }
      if (VolumeShown(volume)) return;
      // A window takes the volume; the variable keeps pointing at it, as for window tags.
      std::unique_ptr<TImage3D> owned(&volume);
      if (!TImage3D::Display(owned, nullptr)) (void)owned.release();
      return;
    }
    case MemberCode("save"): {
      if (call.Count() > 1) call.Fail("Argument to Save is either none or a filename");
      std::filesystem::path path;
      if (call.Count() == 0) path = ResolveMemberFilePath(volume.mName + ".mrc");
      else if (call.Arg(0).mType != kString) call.Fail("Argument to Save must be a string");
      else path = ResolveMemberFilePath(call.Arg(0).mText);
      if (!volume.Save(path)) call.Fail("The 3D image " + volume.mName + " could not be saved to " + path.string());
      return;
    }
    default: call.NotImplemented(); return;
  }
}

}  // namespace qrvs::script
