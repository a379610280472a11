// Every member of stacks and 3-D images through the script language: each name of the help
// table reaches its own action. Element-wise members and filters must give, image by image, what
// the image member of the same action gives on the same image; the others give closed-form values
// or their own messages; the members without an action say so.
#include "ScriptTestSupport.h"

#include "script/MemberActionTable.h"
#include "script/ScriptMembers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace member_dispatch {
namespace {

using qrvs::script::TMemberRow;

std::string FirstMessage(const TScriptOutcome& o) { return o.messages.empty() ? "" : o.messages[0]; }

enum TValues { kSmall, kAboveOne, kComplex, kSpiked };

// A member call and what the same action is on one image.
struct TSameAsImage {
  const char* name;
  const char* arguments;
  const char* imageCall;  // member name and arguments on an image
  TValues values = kSmall;
};

// A member call in a script and the log or the message it must give.
struct TClosedForm {
  const char* name;
  const char* script;
  const char* log;      // the whole log, or null
  const char* message;  // a part of the first message, or null
  const char* file = nullptr;  // a file the script must have written into the working folder
};

// A volume v of three 8 x 8 planes, each a little apart: values between 0.1 and 0.95 (the inverse
// trigonometric functions see no NaN), between 1.1 and 1.95, complex with real parts between
// -0.4 and 0.45 (the complex views change them), or 16 x 16 with a spike of 500 at (3, 3) (an
// outlier beyond 10 sigma for the filters of defects, which a single pixel of 64 cannot be).
std::string Planes(TValues values) {
  const std::string wave = "sin(icol * 0.9) * cos(irow * 0.7)";
  switch (values) {
    case kSmall: return "image3d v = exprsize3(8, 8, 3, 0.55 + 0.35 * " + wave + " + 0.04 * iplane)\n";
    case kAboveOne: return "image3d v = exprsize3(8, 8, 3, 1.55 + 0.35 * " + wave + " + 0.04 * iplane)\n";
    case kComplex:
      return "compleximage3d v = exprsize3(8, 8, 3, 0.35 * " + wave + " + 0.04 * iplane)\n";
    case kSpiked:
      return "image3d v = exprsize3(16, 16, 3, 2 + " + wave +
             " + iplane + 500 * exp(-((icol - 3) * (icol - 3) + (irow - 3) * (irow - 3)) * 10))\n";
  }
  return {};
}

// The sum, a pixel and the size of the images named <prefix>0 to <prefix>2.
std::string PrintPlanes(const std::string& prefix) {
  std::string text;
  for (int k = 0; k < 3; ++k) {
    const std::string n = prefix + std::to_string(k);
    text += "print(" + n + ".sum())\nprint(" + n + ".getpixel(1, 2))\nprint(" + n + ".width() * 1000 + " + n +
            ".height())\n";
  }
  return text;
}

// Each call on `object` (the volume v, or what `make` makes of it) gives on every plane what the
// image call gives on that plane alone, and changes the planes.
void ExpectSameAsImages(const std::vector<TSameAsImage>& cases, const std::string& make, const std::string& object) {
  for (const TSameAsImage& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string planes = Planes(c.values);
    std::string called = planes + make + object + "." + c.name + c.arguments + "\n";
    std::string images = planes, untouched = planes;
    for (int k = 0; k < 3; ++k) {
      const std::string a = "a" + std::to_string(k), at = ".getimage(" + std::to_string(k) + ")\n";
      called += "image " + a + " = " + object + at;
      images += "image " + a + " = v" + at + a + "." + c.imageCall + "\n";
      untouched += "image " + a + " = v" + at;
    }
    const TScriptOutcome byObject = RunCaptured(called + PrintPlanes("a"));
    const TScriptOutcome byImages = RunCaptured(images + PrintPlanes("a"));
    EXPECT_TRUE(byObject.messages.empty()) << FirstMessage(byObject);
    EXPECT_TRUE(byImages.messages.empty()) << FirstMessage(byImages);
    EXPECT_EQ(byObject.log, byImages.log);
    EXPECT_NE(byObject.log, RunCaptured(untouched + PrintPlanes("a")).log) << "the planes are as they were";
  }
}

// Every name of the help table is one of the lists, and the action table's names are its own.
template <class Object>
void ExpectEveryRowCovered(const TMemberRow* table, const std::set<std::string>& covered,
                           std::span<const qrvs::script::TMemberAction<Object>> actions) {
  for (const TMemberRow* row = table; row->name != nullptr; ++row)
    EXPECT_EQ(covered.count(row->name), 1u) << row->name << " is in no list";
  for (const auto& action : actions) {
    const TMemberRow* row = qrvs::script::FindMemberRow(table, std::string(action.name));
    ASSERT_NE(row, nullptr) << action.name;
    EXPECT_EQ(row->code, action.code) << action.name;
  }
}

void ExpectClosedForms(const std::string& declaration, const std::vector<TClosedForm>& cases,
                       const std::filesystem::path& folder) {
  for (const TClosedForm& c : cases) {
    SCOPED_TRACE(c.script);
    const TScriptOutcome o = RunCaptured(declaration + c.script);
    if (c.log != nullptr) {
      EXPECT_EQ(o.log, c.log);
      EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
    }
    if (c.message != nullptr) {
      std::string said;
      for (const std::string& m : o.messages) said += m;
      EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
    if (c.file != nullptr) {
      EXPECT_GT(std::filesystem::file_size(folder / c.file), 1024u);
    }
  }
}

// The members whose action comes later say so, and the script goes on.
void ExpectNotImplemented(const std::string& declaration, const std::vector<const char*>& names, const char* className) {
  for (const char* name : names) {
    const TScriptOutcome o = RunCaptured(declaration + "o." + name + "()\nprint(1)");
    EXPECT_EQ(o.log, std::string("The Function ") + name + " is not yet implemented for the class " + className + "\n1\n");
  }
}

// Members that run on every image may not leave it as it was, and two of them not alike: the
// fingerprints of the images after each differ from the untouched ones and from each other.
void ExpectDistinctEffects(const std::string& declaration, const std::vector<const char*>& calls,
                           const std::string& fingerprint) {
  std::set<std::string> logs{RunCaptured(declaration + fingerprint).log};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    const TScriptOutcome o = RunCaptured(declaration + call + "\n" + fingerprint);
    EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
    EXPECT_EQ(o.log.find("not yet implemented"), std::string::npos) << o.log;
    EXPECT_TRUE(logs.insert(o.log).second) << call << " left the same values as another call or none";
  }
}

TEST(ScriptStackMembers, EveryMemberReachesItsAction) {
  const std::vector<TSameAsImage> kSameAsImage = {
      {"acos", "()", "acos()"},      {"acosh", "()", "acosh()", kAboveOne},
      {"asin", "()", "asin()"},      {"asinh", "()", "asinh()"},
      {"atan", "()", "atan()"},      {"atanh", "()", "atanh()"},
      {"atan2", "()", "atan2()", kComplex},    {"cos", "()", "cos()"},
      {"cosh", "()", "cosh()"},      {"exp", "()", "exp()"},
      {"exp1", "()", "exp1()"},      {"factorial", "()", "factorial()", kAboveOne},
      {"inverse", "()", "inverse()"}, {"log", "()", "log()"},
      {"log1", "()", "log1()"},      {"log10", "()", "log10()"},
      {"log2", "()", "log2()"},      {"trunc", "()", "trunc()", kAboveOne},
      {"pow", "(3)", "pow(3)"},      {"pow2", "()", "pow2()"},
      {"pow10", "()", "pow10()"},    {"round", "()", "round()", kAboveOne},
      {"sin", "()", "sin()"},        {"sinh", "()", "sinh()"},
      {"sq", "()", "sq()"},          {"square", "()", "sq()"},
      {"sqrt", "()", "sqrt()"},      {"tan", "()", "tan()"},
      {"tanh", "()", "tanh()"},      {"ceiling", "(0.5)", "ceiling(0.5)"},
      {"floor", "(0.5)", "floor(0.5)"}, {"clip", "(0.3, 0.6)", "clip(0.3, 0.6)"},
      {"modulus", "()", "modulus()", kComplex}, {"phase", "()", "phase()", kComplex},
      {"intensity", "()", "intensity()", kComplex}, {"real", "()", "real()", kComplex},
      {"imaginary", "()", "imaginary()", kComplex}, {"smooth", "()", "smooth()"},
      {"sharpen", "()", "sharpen()"}, {"laplacian", "()", "laplacian()"},
      {"sobel", "()", "sobel()"},
      {"wf", "()", "wf()", kSpiked},       {"wienerfilter", "()", "wienerfilter()", kSpiked},
      {"thf", "()", "thf()", kSpiked},     {"thresholdfilter", "(2)", "thresholdfilter(2)", kSpiked},
      {"bgs", "()", "bgs()", kSpiked},     {"ccd", "()", "ccd()", kSpiked},
      {"rccd", "()", "ccd()", kSpiked},    {"removeccddefects", "()", "ccd()", kSpiked},
      {"rotateleft", "()", "rotateleft()"}, {"rotateright", "()", "rotateright()"},
      {"fliphorizontal", "()", "flipaboutvertical()"},
      {"flipvertical", "()", "flipabouthorizontal()"},
      {"invert", "()", "invert()"},  {"rotate", "(30)", "rotate(30)"},  {"padwithzero", "(12, 10)", "padwithzero(12, 10)"},
      {"padwithmean", "(12, 10)", "padwithmean(12, 10)"},
  };
  // Three 4 x 4 images holding x + 10 z.
  const std::string kStack = "image3d v = exprsize3(4, 4, 3, icol + 10 * iplane)\nimagestack o\no = v\n";
  const std::vector<TClosedForm> kClosedForms = {
      {"depth", "print(o.depth())", "3\n", nullptr},
      {"getnumberofimages", "print(o.getnumberofimages())", "3\n", nullptr},
      {"getimage", "image a = o.getimage(2)\nprint(a.getpixel(3, 0))", "23\n", nullptr},
      {"addimage", "image c = createimage(4, 4)\no.addimage(c)\nimage b = o.getimage(3)\nprint(o.depth() + b.sum())",
       "4\n", nullptr},
      {"deleteimage", "o.deleteimage(0)\nimage b = o.getimage(0)\nprint(o.depth() * 100 + b.getpixel(3, 0))", "213\n",
       nullptr},
      {"updateimage", "image c = createimage(4, 4)\nc = c + 7\no.updateimage(c, 1)\nimage b = o.getimage(1)\nprint(b.sum())",
       "112\n", nullptr},
      {"setimage", "image c = createimage(4, 4)\nc = c + 7\no.setimage(c, 1)\nimage b = o.getimage(1)\nprint(b.sum())",
       "112\n", nullptr},
      {"setname", "o.setname(\"renamed\")\nimage c = createimage(5, 5)\no.addimage(c)", nullptr, "of the stack renamed"},
      {"setsurveymode", "o.setsurveymode(1)\nprint(o.depth())", "3\n", nullptr},
      // The unnormalised transform holds the sum of the image at its origin (16 x 1.5 + 16 x 20
      // for image 2), and the inverse after it brings every image back.
      {"fft", "o.fft()\nimage a = o.getimage(2)\ncmplx z = a.getpixel(0, 0)\nprint(z.x())",
       "Fourier Transforming Image # 1...\nFourier Transforming Image # 2...\nFourier Transforming Image # 3...\n344\n",
       nullptr},
      {"ifft", "o.fft()\no.ifft()\nimage b = o.getimage(2)\nprint(b.getpixel(3, 1))",
       "Fourier Transforming Image # 1...\nFourier Transforming Image # 2...\nFourier Transforming Image # 3...\n23\n",
       nullptr},
      // The Wiener filter of image 1 alone keeps images 0 and 2 as they were (sums 24 and 344).
      {"wf", "o.wf(1)\nimage a = o.getimage(0)\nimage b = o.getimage(2)\nprint(a.sum() + b.sum())", "368\n", nullptr},
      {"save", "o.save(\"stack.mrc\")", "", nullptr, "stack.mrc"},
      {"saveasmovie", "o.saveasmovie(3)", nullptr, "Argument to SaveAsMovie must be a string"},
  };
  // With their own tests: align (ScriptStackMembers.AlignBringsAShiftedBlobOntoTheFirst), display,
  // show and saveasimageseries (ScriptFileMembers.StacksShowAndSaveAsSeries).
  const std::vector<const char*> kOwnTests = {"align", "display", "show", "saveasimageseries"};
  const std::vector<const char*> kNotImplemented = {
      "annularhighpassfilter", "annularlowpassfilter", "applyannularmask", "applycircularmask", "applycosinemask",
      "applyhanningmask", "complexconjugate", "conjugate", "gaussianhighpassfilter", "gaussianlowpassfilter",
      "modulussq", "polar", "ps", "rect", "sort"};

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qrvs_stack_dispatch";
  std::filesystem::create_directories(folder);
  qrvs::script::SetScriptWorkingFolder(folder);
  ExpectSameAsImages(kSameAsImage, "imagestack s\ns = v\n", "s");
  ExpectClosedForms(kStack, kClosedForms, folder);
  ExpectNotImplemented(kStack, kNotImplemented, "ImageStack");
  std::filesystem::remove_all(folder);

  std::set<std::string> covered;
  for (const auto& c : kSameAsImage) covered.insert(c.name);
  for (const auto& c : kClosedForms) covered.insert(c.name);
  covered.insert(kOwnTests.begin(), kOwnTests.end());
  covered.insert(kNotImplemented.begin(), kNotImplemented.end());
  ExpectEveryRowCovered(qrvs::script::gImageStackFunctions, covered, qrvs::script::ImageStackMemberActions());
}

TEST(ScriptVolumeMembers, EveryMemberReachesItsAction) {
  const std::vector<TSameAsImage> kSameAsImage = {
      {"acos", "()", "acos()"},      {"acosh", "()", "acosh()", kAboveOne},
      {"asin", "()", "asin()"},      {"asinh", "()", "asinh()"},
      {"atan", "()", "atan()"},      {"atanh", "()", "atanh()"},
      {"cos", "()", "cos()"},
      {"cosh", "()", "cosh()"},      {"exp", "()", "exp()"},
      {"exp1", "()", "exp1()"},      {"factorial", "()", "factorial()", kAboveOne},
      {"log", "()", "log()"},        {"log1", "()", "log1()"},
      {"log10", "()", "log10()"},    {"log2", "()", "log2()"},
      {"trunc", "()", "trunc()", kAboveOne},     {"pow", "(3)", "pow(3)"},
      {"pow2", "()", "pow2()"},      {"pow10", "()", "pow10()"},
      {"round", "()", "round()", kAboveOne},     {"sin", "()", "sin()"},
      {"sinh", "()", "sinh()"},      {"sq", "()", "sq()"},
      {"square", "()", "sq()"},      {"sqrt", "()", "sqrt()"},
      {"tan", "()", "tan()"},        {"tanh", "()", "tanh()"},
      {"floor", "(0.5)", "floor(0.5)"}, {"amplitude", "()", "modulus()", kComplex},
      {"modulus", "()", "modulus()", kComplex}, {"phase", "()", "phase()", kComplex},
      {"intensity", "()", "intensity()", kComplex}, {"real", "()", "real()", kComplex},
      {"imaginary", "()", "imaginary()", kComplex},
  };
  // A 4 x 3 x 2 volume holding x + 10 y + 100 z.
  const std::string kVolume = "image3d o = exprsize3(4, 3, 2, icol + 10 * irow + 100 * iplane)\n";
  const std::vector<TClosedForm> kClosedForms = {
      // The unnormalised transforms hold the sum at their origin: of all 24 voxels (3-D), or of
      // the 12 of the section (2-D).
      // The angle of 1 + i, whichever part the angle is measured from.
      {"atan2", "compleximage3d f = exprsize3(2, 2, 2, 1)\ncmplx z = 1\nz.imag(1)\nf.setvoxel(1, 1, 1, z)\nf.atan2()\n"
                "print(f.getvoxel(1, 1, 1))",
       "0.785398\n", nullptr},
      {"fft", "o.fft()\nimage a = o.getimage(0)\ncmplx z = a.getpixel(0, 0)\nprint(z.x())", "1476\n", nullptr},
      {"fft2", "o.fft2()\nimage a = o.getimage(1)\ncmplx z = a.getpixel(0, 0)\nprint(z.x())", "1338\n", nullptr},
      {"ifft", "o.fft()\no.ifft()\nprint(int(o.getvoxel(3, 2, 1) + 0.5))", "123\n", nullptr},
      {"ifft2", "o.fft2()\no.ifft2()\nprint(int(o.getvoxel(3, 2, 1) + 0.5))", "123\n", nullptr},
      {"repeat", "o.repeat(2, 1)\nprint(o.width())\nprint(o.getvoxel(5, 2, 1))", "8\n121\n", nullptr},
      {"width", "print(o.width())", "4\n", nullptr},
      {"height", "print(o.height())", "3\n", nullptr},
      {"depth", "print(o.depth())", "2\n", nullptr},
      {"getsize", "number w\nnumber h\nnumber d\no.getsize(w, h, d)\nprint(w * 100 + h * 10 + d)", "432\n", nullptr},
      {"getvoxel", "print(o.getvoxel(3, 2, 1))", "123\n", nullptr},
      {"setvoxel", "o.setvoxel(1, 1, 1, -4)\nprint(o.getvoxel(1, 1, 1))", "-4\n", nullptr},
      {"setname", "string s\no.setname(\"vol\")\no.getname(s)\nprint(s)", "vol\n", nullptr},
      {"getname", "string s\no.getname(s)\nprint(s)", "untitled\n", nullptr},
      {"getimage", "image s = o.getimage(1)\nprint(s.getpixel(3, 2))", "123\n", nullptr},
      {"setimage", "image s = o.getimage(0)\no.setimage(s, 1)\nprint(o.getvoxel(3, 2, 1))", "23\n", nullptr},
      {"getpeaklist", "image p = o.getpeaklist()", nullptr, "The Image has no peak list"},
      {"setimagespace", "o.setimagespace(\"a\")", nullptr, "must be a number"},
      {"setsurveymode", "o.setsurveymode(1, 2)", nullptr, "Wrong number of arguments to 'setsurveymode"},
      {"save", "o.save(\"volume.mrc\")", "", nullptr, "volume.mrc"},
      // A projection at 0 Deg lands in the middle plane of an empty volume, there with the weight
      // of its count: its value 3 at x = 2 twice gives 6, averaged at the end of the fill 3.
      {"beginfill", "image3d f = exprsize3(4, 4, 3, 0)\nimage p = exprsize(4, 4, icol + 1)\nf.beginfill()\n"
                    "f.fillfromprojection(p, 0)\nf.fillfromprojection(p, 0)\nprint(f.getvoxel(2, 1, 1) * 10 + f.getvoxel(2, 1, 0))",
       "60\n", nullptr},
      {"endfill", "image3d f = exprsize3(4, 4, 3, 0)\nimage p = exprsize(4, 4, icol + 1)\nf.beginfill()\n"
                  "f.fillfromprojection(p, 0)\nf.fillfromprojection(p, 0)\nf.endfill()\nprint(f.getvoxel(2, 1, 1))",
       "3\n", nullptr},
      {"fillfromprojection", "o.fillfromprojection(3, 0)", nullptr, "does not exist"},
      {"adjustangle", "o.adjustangle()\nprint(o.getvoxel(3, 2, 1))", "123\n", nullptr},
      {"adjustsampling", "o.adjustsampling()\nprint(o.getvoxel(3, 2, 1))", "123\n", nullptr},
      {"setsampling", "o.setsampling()\nprint(o.getvoxel(3, 2, 1))", "123\n", nullptr},
  };
  // Filters and rotations whose values have no simple form: each changes the volume its own way.
  const std::vector<const char*> kReshaping = {"o.lowpassfilter(0.3)", "o.highpassfilter(0.3)", "o.wilsonfilter(0.3)",
                                               "o.rotatex(30)", "o.rotatey(30)", "o.rotatez(30)"};
  // With their own tests: show and display (TomographyBuiltins.VolumeMaximaMotifAndThreshold).
  const std::vector<const char*> kOwnTests = {"display", "show"};
  const std::vector<const char*> kNotImplemented = {"ceiling", "clip", "cmsq", "inverse", "modulussq", "polar"};

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qrvs_volume_dispatch";
  std::filesystem::create_directories(folder);
  qrvs::script::SetScriptWorkingFolder(folder);
  ExpectSameAsImages(kSameAsImage, "", "v");
  ExpectClosedForms(kVolume, kClosedForms, folder);
  const std::string blob = "image3d o = exprsize3(8, 8, 8, exp(-((icol-3)*(icol-3) + (irow-4)*(irow-4) + "
                           "(iplane-5)*(iplane-5)) / 4))\n";
  ExpectDistinctEffects(blob, kReshaping,
                        "print(o.getvoxel(3, 4, 5))\nprint(o.getvoxel(2, 4, 5))\nprint(o.getvoxel(3, 3, 5))\n"
                        "print(o.getvoxel(3, 4, 4))\n");
  ExpectNotImplemented(kVolume, kNotImplemented, "Image3D");
  std::filesystem::remove_all(folder);

  std::set<std::string> covered;
  for (const auto& c : kSameAsImage) covered.insert(c.name);
  for (const auto& c : kClosedForms) covered.insert(c.name);
  for (const char* call : kReshaping) covered.insert(std::string(call).substr(2, std::string(call).find('(') - 2));
  covered.insert(kOwnTests.begin(), kOwnTests.end());
  covered.insert(kNotImplemented.begin(), kNotImplemented.end());
  ExpectEveryRowCovered(qrvs::script::gImage3DFunctions, covered, qrvs::script::Image3DMemberActions());
}

}  // namespace
}  // namespace member_dispatch
