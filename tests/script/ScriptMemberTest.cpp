// Member calls of script values: the family (dispatch, arguments, errors, listings), image data
// operations and statistics against values computed independently, complex numbers and files.
#include "ScriptTestSupport.h"

#include "app/TObjectWindow.h"
#include "fileformats/ImageFiles.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "numeric/TArray.h"
#include "script/ImageMemberTable.h"
#include "script/ScriptMembers.h"
#include "script/TScriptMicroscope.h"
#include "propagation/WaveFocus.h"

#include "specimen/Aberrations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <chrono>
#include <thread>
#include <atomic>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using qrvs::script::gComplexNumberFunctions;
using qrvs::script::gFileFunctions;
using qrvs::script::gImage3DFunctions;
using qrvs::script::gImageStackFunctions;
using qrvs::script::gMicroscopeMemberFunctions;
using qrvs::script::gImageMemberFunctions;
using qrvs::script::TMemberRow;

// Gives an empty string when the script ran without a message, so a test that searches for an
// expected error text then fails on its expectation instead of reading past the end of an empty
// vector.
std::string FirstMessage(const TScriptOutcome& o) { return o.messages.empty() ? "" : o.messages[0]; }

// Runs the script, expects that it raised no message and reads the first number of its log. strtod
// stops at the first character that does not belong to the number, so text printed after it is
// ignored. An empty log reads as 0, which is why the message check comes first and prints the
// script with its error.
double LoggedNumber(const std::string& script) {
  const TScriptOutcome o = RunCaptured(script);
  EXPECT_TRUE(o.messages.empty()) << script << "\n" << FirstMessage(o);
  return std::strtod(o.log.c_str(), nullptr);
}

// A 4 x 3 image with pixels 1..12 row by row (x fastest).
const char* const kRamp =
    "image a = createimage(4, 3)\nnumber i\nnumber j\n"
    "for (j = 0; j < 3; j++) { for (i = 0; i < 4; i++) { a.setpixel(i, j, 1 + i + 4 * j) } }\n";

// The ramp 1..12 sums to 78, and 78 / 12 gives the 6.5 that the upper-case call has to return.
TEST(ScriptMembers, FamilyLooksUpLowerCasedNamesAfterEvaluatingArguments) {
  // Upper-case names run the same member.
  EXPECT_EQ(LoggedNumber(std::string(kRamp) + "print(a.MEAN())"), 6.5);
  // An unknown member evaluates its arguments first (the setpixel runs) and names itself in
  // lower case.
  const TScriptOutcome o = RunCaptured(std::string(kRamp) + "a.NoSuch(a.setpixel(0, 0, 100))");
  // Only part of the message is compared, so the text around it may change. The class name is
  // spelled as the interpreter prints it: Image with a capital here, complexnumber in lower case
  // for the next script.
  EXPECT_NE(FirstMessage(o).find("nosuch is not a member function of class Image"), std::string::npos)
      << FirstMessage(o);
  // A plain number initialises the complex variable, so the only thing that can fail in this
  // script is the member lookup.
  const TScriptOutcome c = RunCaptured("cmplx z = 1\nz.foo()");
  EXPECT_NE(FirstMessage(c).find("foo is not a member function of class complexnumber"), std::string::npos);
}


// Worked value: 16 x 16 pixels of 1 sum to 256, the unnormalised transform holds 256 at frequency
// 0, and its squared modulus is 65536. The power spectrum keeps frequency 0 at the centre, hence
// the read at (8, 8).
TEST(ScriptMembers, ReplacingMembersKeepTheWindowsImage) {
  // The power spectrum and the noise filters put their result into the image object the window
  // shows rather than a new one.
  TMemberTestWindow window;
  // The test owns the image and the script reaches it only through the hook below. The expected
  // 65536 needs the pixels to be exactly 1, so the image has to start at 0 before 1 is added.
  auto shown = std::make_unique<TImage>(16, 16);
  *shown->mData += 1.0f;
  shown->SetWindow(&window);
  qrvs::script::TScriptHooks sinks;
  // The script writes A2 but the hook compares with "a2": window tags arrive here in lower case.
  // Other tags give null, meaning that no such image is open.
  sinks.findImageWithWindowTag = [&](std::string_view tag) -> TImage* { return tag == "a2" ? shown.get() : nullptr; };
  // The hooks are global to the process. The set that was installed before is kept and put back
  // right after the run, ahead of the expectations, so that later tests do not call a lambda whose
  // captured image is gone.
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  const TScriptOutcome o = RunCaptured("A2.ps()\nprint(A2.getpixel(8, 8))\nA2.wf(1)\nA2.bgs()");
  qrvs::script::InstallScriptHooks(previous);
  EXPECT_EQ(o.log, "65536\n") << FirstMessage(o);
  // Checked after all three members have run: the image still points at the same window and has
  // kept its width, so the results went into this object and not into a replacement.
  EXPECT_EQ(shown->GetWindow(), &window);
  EXPECT_EQ(shown->mData->mWidth, 16);
  // The window is a local object that the image must not outlive or delete, so the link is cut
  // before both go out of scope.
  shown->SetWindow(nullptr);
}

// Both calls get an image of height 1. The refusal is an error that a script can catch: the catch
// blocks print, the second try still runs after the first, and no message is left for the caller.
TEST(ScriptMembers, OneRowImagesAreRefusedWithAThrowThatTryCatches) {
  const TScriptOutcome o = RunCaptured(
      "image a = createimage(8, 1)\ntry { a.rotateleft() } catch { print(\"caught\") }\n"
      "try { a.wf(1, 2) } catch { print(\"again\") }");
  EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
  EXPECT_EQ(o.log, "caught\nagain\n");
}

// A table row without an action writes a note to the log rather than raising an error, so the
// print that follows must still run. Each expected log therefore holds the note and then the
// printed 1.
TEST(ScriptMembers, RowsWithoutActionSaySoAndTheScriptGoesOn) {
  struct {
    const char* script;
    // In the volume case icol is the column index, so voxel (1, 0, 0) holds 1, and printing it
    // shows that the volume can still be used after the note.
    const char* log;
  } const kCases[] = {
      {"image a = createimage(4, 4)\na.selectallobjects()\nprint(1)",
       "The Function selectallobjects is not yet implemented for the class Image\n1\n"},
      {"image3d v = exprsize3(2, 2, 2, icol)\nv.clip(0, 1)\nprint(v.getvoxel(1, 0, 0))",
       "The Function clip is not yet implemented for the class Image3D\n1\n"},
      {"file f\nf.addatom(\"C 0 0 0 1 1 1\")\nprint(1)", "The Function addatom is not yet implemented for the class File\n1\n"},
  };
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(c.script);
    EXPECT_EQ(o.log, c.log) << c.script << "\n" << FirstMessage(o);
  }
  // A simulation that was declared but never created is a different case: the call raises an error
  // that names the variable, and it is found in the messages, not in the log.
  const TScriptOutcome s = RunCaptured("simulation s\ns.calculateall()");
  EXPECT_NE(FirstMessage(s).find("The simulation s does not exist"), std::string::npos) << FirstMessage(s);
}

// Builds the expected help text from the same tables that the interpreter uses, so a changed name
// or help text needs no change here. What this test fixes is the layout: the header, then a tab,
// the name, two tabs, the help text and a newline for each row.
TEST(ScriptMembers, HelpListsEveryRowOfTheTable) {
  struct {
    const char* topic;
    const TMemberRow* table;
    // The header for complex numbers ends in one newline and the others in two. The comparison is
    // exact, so this difference matters.
    const char* header;
  } const kTopics[] = {
      {"image", gImageMemberFunctions, "Available Image Member Functions:\n\n"},
      {"complexnumber", gComplexNumberFunctions, "Available Complex Number Member Functions:\n"},
      {"file", gFileFunctions, "Available File Member Functions:\n\n"},
      {"image3d", gImage3DFunctions, "Available Image3D Member Functions:\n\n"},
      {"imagestack", gImageStackFunctions, "Available ImageStack Member Functions:\n\n"},
      {"microscope", gMicroscopeMemberFunctions, "Available Microscope Member Functions:\n\n"},
      {"simulation", qrvs::script::gSimulationMemberFunctions, "Available Simulation Member Functions:\n\n"},
  };
  for (const auto& [topic, table, header] : kTopics) {
    std::string expected = header;
    int rows = 0;
    // The tables carry no length. A row whose name is null ends them, and a table without that row
    // would be read past its end.
    for (const TMemberRow* row = table; row->name != nullptr; ++row, ++rows)
      expected += std::string("\t") + row->name + "\t\t" + row->help + "\n";
    const TScriptOutcome o = RunCaptured(std::string("help ") + topic);
    EXPECT_EQ(o.log, expected) << topic;
    // The expected text follows the table, so a lost row would go unnoticed without these fixed
    // counts. Adding or removing a row in one of the five tables means changing its number here,
    // and for images also the list in EveryImageMemberIsDispatched.
    if (std::string(topic) == "image") { EXPECT_EQ(rows, 151); }
    if (std::string(topic) == "image3d") { EXPECT_EQ(rows, 74); }
    if (std::string(topic) == "imagestack") { EXPECT_EQ(rows, 89); }
    if (std::string(topic) == "microscope") { EXPECT_EQ(rows, 86); }
    if (std::string(topic) == "simulation") { EXPECT_EQ(rows, 149); }
  }
}

// Every row with no, too many and mistyped arguments: a value or an error, never a crash.
TEST(ScriptMembers, EveryRowSurvivesBadArguments) {
  // The lists cover no arguments, more than a member takes, strings in place of numbers, a
  // variable that output arguments can write to, and a negative number beside one far too large
  // for an index.
  const char* const kArgumentLists[] = {"()", "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "(\"x\", \"y\", \"z\")",
                                        "(q, q)", "(-5, 1e30)"};
  // Some members write files when given a name such as "x", so the scripts run in a folder of
  // their own that is removed at the end.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qrvs_member_rows";
  std::filesystem::create_directories(folder);
  qrvs::script::SetScriptWorkingFolder(folder);
  // Each table is paired with the declaration of an object o of its class. Images, volumes and
  // stacks appear twice, to reach both the real and the complex kind, and both a filled and an
  // empty stack.
  struct {
    const TMemberRow* table;
    const char* declaration;
  } const kObjects[] = {
      {gImageMemberFunctions, "image o = createimage(16, 8)\no[3, 2] = 5\n"},
      {gImageMemberFunctions, "compleximage o = createcompleximage(8, 8)\n"},
      {gComplexNumberFunctions, "cmplx o = 3\n"},
      {gFileFunctions, "file o\n"},
      {gImage3DFunctions, "image3d o = exprsize3(4, 4, 3, icol)\nimage p = createimage(4, 4)\n"},
      {gImage3DFunctions, "compleximage3d o = exprsize3(4, 2, 2, icol)\n"},
      {gImageStackFunctions, "image3d v = exprsize3(8, 8, 3, icol + iplane)\nimagestack o\no = v\nimage p = createimage(8, 8)\n"},
      {gImageStackFunctions, "imagestack o\n"},
      {gMicroscopeMemberFunctions, "microscope o\no.setimagesize(32)\nimage p = createimage(16, 8)\n"},
  };
  // Runs the full product of objects, rows and argument lists. Each combination is a new script
  // with a newly declared object, so damage done by one call cannot hide or cause a failure in the
  // next.
  for (const auto& [table, declaration] : kObjects) {
    for (const TMemberRow* row = table; row->name != nullptr; ++row) {
      if (std::string(row->name) == "save") continue;  // without arguments it asks for a file
      for (const char* args : kArgumentLists) {
        const std::string script =
            std::string(declaration) + "number q = 2\ntry { o." + row->name + args + " } catch { }\n";
        // Puts the whole script into the failure output; without it a failure would not tell which
        // of the many combinations was running.
        SCOPED_TRACE(script);
        const TScriptOutcome o = RunCaptured(script);
        // The try block absorbs an error of the call itself, so at most one message may remain.
        // More than one would mean that the interpreter went on after an error had already ended
        // the script.
        EXPECT_LE(o.messages.size(), 1u);
      }
    }
  }
  std::filesystem::remove_all(folder);
}

// Every image member through the script language: each runs on a fitting call without an error
// or a note that it is not implemented, names that share an action give the same result, a
// wrong argument count gives the member's own message, and every action of the table is reached
// by a name of the help table (only selectallobjects has none yet).
TEST(ScriptMembers, EveryImageMemberIsDispatched) {
  // One row for each member name. The last two fields belong together: countMessage is read only
  // when wrongCount is set.
  struct TCase {
    const char* name;
    const char* arguments;   // a call that works
    bool complex;            // on the complex image (else the real one)
    const char* wrongCount;  // arguments of a wrong count, or null when any count is taken
    const char* countMessage;
  };
  // Names that lead to the same action must be listed with the same arguments and the same kind of
  // image, because their logs are compared with each other further down.
  const TCase kCases[] = {
      {"ac", "()", false, nullptr, nullptr},
      {"acos", "()", false, nullptr, nullptr},
      {"acosh", "()", false, nullptr, nullptr},
      {"amplitude", "()", false, nullptr, nullptr},
      {"annularhighpassfilter", "(1)", false, "()",
       "Wrong number of arguments to 'AnnularHighPassFilter(number x,[number y])'"},
      {"annularlowpassfilter", "(1)", false, "()",
       "Wrong number of arguments to 'AnnularLowPassFilter(number x., [number y])'"},
      {"adjustangle", "()", false, nullptr, nullptr},
      {"adjustsampling", "()", false, nullptr, nullptr},
      {"applyannularmask", "(2, 3)", false, "()",
       "ApplyAnnularMask must be called with inner and outer radius as parameters"},
      {"applycircularmask", "()", false, "(1, 2, 3)",
       "Wrong number of arguments to ApplyCircularMask([, number radius = 0.5*min(width,height)] [, number edgewidth=0])"},
      {"applycosinemask", "()", false, nullptr, nullptr},
      {"applyfocusplate", "(1)", false, "()",
       "Wrong number of arguments to 'ApplyfocusPlate(image focusplate [, number voltage] [,number sampling])'"},
      {"applyhanningmask", "()", false, "(1)", "ApplyHanningMask takes no arguments"},
      {"applymasksfromimage", "(a)", false, "()",
       "Wrong number of arguments to 'ApplyMasksFromImage(image sourceImage)'"},
      {"asin", "()", false, nullptr, nullptr},
      {"asinh", "()", false, nullptr, nullptr},
      {"atan", "()", false, nullptr, nullptr},
      {"atanh", "()", false, nullptr, nullptr},
      {"atan2", "()", false, nullptr, nullptr},
      {"autocorrelation", "()", false, nullptr, nullptr},
      {"autocorrelate", "()", false, nullptr, nullptr},
      {"bgs", "()", false, nullptr, nullptr},
      {"ccd", "()", false, nullptr, nullptr},
      {"ceiling", "(1)", false, "()", "Wrong number of arguments to 'ceiling(number x'"},
      {"centerofmass", "(q, q)", false, "()", "Wrong number of arguments to 'centerofmass(variable x, variable y)'"},
      {"clip", "(2, 3)", false, "()", "Wrong number of arguments to 'clip(number min, number max)'"},
      {"cmsq", "()", false, nullptr, nullptr},
      {"complexconjugate", "()", false, nullptr, nullptr},
      {"conjugate", "()", false, nullptr, nullptr},
      {"cc", "()", false, nullptr, nullptr},
      {"converttorealspacestorage", "()", false, nullptr, nullptr},
      {"converttoreciprocalspacestorage", "()", false, nullptr, nullptr},
      {"cos", "()", false, nullptr, nullptr},
      {"cosh", "()", false, nullptr, nullptr},
      {"display", "()", false, nullptr, nullptr},
      {"displayonlogscale", "(1)", false, "()", "Wrong number of arguments to 'DisplayLogScale(Boolean(1,0))'"},
      {"exp", "()", false, nullptr, nullptr},
      {"exp1", "()", false, nullptr, nullptr},
      {"factorial", "()", false, nullptr, nullptr},
      {"fft", "()", false, nullptr, nullptr},
      {"fillfromprojection", "(a, 0.3)", false, "()",
       "Wrong number of arguments to 'fillfromprojection(image projection, number angle)'"},
      {"flipaboutvertical", "()", false, nullptr, nullptr},
      {"flipabouthorizontal", "()", false, nullptr, nullptr},
      {"floor", "(1)", false, "()", "Wrong number of arguments to 'floor(number x'"},
      {"gaussianhighpassfilter", "(1)", false, "()", "Wrong number of arguments to 'GaussianHighPassFilter(number x)'"},
      {"gaussianlowpassfilter", "(1)", false, "()", "Wrong number of arguments to 'GaussianLowPassFilter(number x)'"},
      {"getangle", "()", false, nullptr, nullptr},
      {"getcalibration", "()", false, nullptr, nullptr},
      {"getcalibrationx", "()", false, nullptr, nullptr},
      {"getcalibrationy", "()", false, nullptr, nullptr},
      {"getcalibrationunit", "()", false, nullptr, nullptr},
      {"getgamma", "()", false, nullptr, nullptr},
      {"getlattice", "()", false, nullptr, nullptr},
      {"getname", "()", false, nullptr, nullptr},
      {"getpeaklist", "()", false, nullptr, nullptr},
      {"getpixel", "(2, 3)", false, "()", "Wrong number of arguments to 'GetPixel(number x,number y)'"},
      {"getscale", "()", false, nullptr, nullptr},
      {"getscalex", "()", false, nullptr, nullptr},
      {"getscaley", "()", false, nullptr, nullptr},
      {"getsize", "(q, q)", false, "()", "Wrong number of arguments to 'getsize(variable width, variable height)'"},
      {"haspeaklist", "()", false, nullptr, nullptr},
      {"haslattice", "()", false, nullptr, nullptr},
      {"height", "()", false, nullptr, nullptr},
      {"highpassfilter", "(1)", false, "()",
       "Wrong number of arguments to 'AnnularHighPassFilter(number x,[number y])'"},
      {"ifft", "()", false, nullptr, nullptr},
      {"imaginary", "()", false, nullptr, nullptr},
      {"intensity", "()", false, nullptr, nullptr},
      {"inverse", "()", false, nullptr, nullptr},
      {"invert", "()", false, nullptr, nullptr},
      {"invertpalette", "()", false, nullptr, nullptr},
      {"laplacian", "()", false, nullptr, nullptr},
      {"length", "()", false, nullptr, nullptr},
      {"log", "()", false, nullptr, nullptr},
      {"log1", "()", false, nullptr, nullptr},
      {"trunc", "()", false, nullptr, nullptr},
      {"log10", "()", false, nullptr, nullptr},
      {"log2", "()", false, nullptr, nullptr},
      {"lowpassfilter", "(1)", false, "()",
       "Wrong number of arguments to 'AnnularLowPassFilter(number x., [number y])'"},
      {"magnify", "(2, 3)", false, "()",
       "Wrong number of arguments to 'magnify(number percent) or magnify(number width, number height)'"},
      {"max", "()", false, nullptr, nullptr},
      {"mean", "()", false, nullptr, nullptr},
      {"median", "()", false, nullptr, nullptr},
      {"min", "()", false, nullptr, nullptr},
      {"modulussq", "()", false, nullptr, nullptr},
      {"modulus", "()", false, nullptr, nullptr},
      {"noisespectrum", "()", false, nullptr, nullptr},
      {"padwithconstant", "(24, 10, 1)", true, "()",
       "PadWithConstant must be called with Width and Height and value to be used for padding as parameters"},
      {"padwithmean", "(24, 10)", true, "()", "PadWithMean must be called with Width and Height as parameters"},
      {"padwithzero", "(24, 10)", true, "()", "PadWithZero must be called with Width and Height as parameters"},
      {"phase", "()", false, nullptr, nullptr},
      {"polar", "()", false, nullptr, nullptr},
      {"pow", "(1)", false, "()", "Wrong number of arguments to 'pow(number power)'"},
      {"pow2", "()", false, nullptr, nullptr},
      {"pow10", "()", false, nullptr, nullptr},
      {"ps", "()", false, nullptr, nullptr},
      {"rccd", "()", false, nullptr, nullptr},
      {"real", "()", false, nullptr, nullptr},
      {"rect", "()", false, nullptr, nullptr},
      {"removeccddefects", "()", false, nullptr, nullptr},
      {"resize", "(2, 3)", false, "()",
       "Wrong number of arguments to 'resize(number percent) or resize(number width, number height)'"},
      {"repeat", "(2, 3)", false, "()", "Wrong number of arguments to 'Repeat(number x,number y)'"},
      {"rms", "()", false, nullptr, nullptr},
      {"rotate", "(1)", false, "()", "Wrong number of arguments to 'Rotate(number degrees [clockwise])'"},
      {"rotateleft", "()", false, nullptr, nullptr},
      {"rotateright", "()", false, nullptr, nullptr},
      {"round", "()", false, nullptr, nullptr},
      {"save", "(\"x\")", false, nullptr, nullptr},
      {"scale", "(2, 3)", false, "()",
       "Wrong number of arguments to 'scale(number percent) or scale(number width, number height)'"},
      {"setangle", "(1)", false, "()", "Wrong number of arguments to 'setangle(number degrees)'"},
      {"setblackwhite", "(2, 3)", false, "()", "SetBlackAndWhite must be called with values for black and white"},
      {"setcalibration", "(1)", false, "()",
       "Wrong number of arguments to 'setcalibration(number scale [, number unit])'"},
      {"setcalibrationunit", "(1)", false, "()", "Wrong number of arguments to 'setcalibrationunit(number code)'"},
      {"setgamma", "(1)", false, "()", "Wrong number of arguments to 'setgamma(number degrees)'"},
      {"setimagespace", "(1)", false, "()", "Wrong number of arguments to 'setimagespace(number space)'"},
      {"setdisplaytype", "(1)", false, "()", "Wrong number of arguments to 'setdisplaytype(number type)'"},
      {"setname", "(\"x\")", false, "()", "Wrong number of arguments to 'setname(string name)'"},
      {"setpalette", "(1)", false, "()", "Wrong number of arguments to 'setpalette(number kind)'"},
      {"setpixel", "(1, 2, 3)", false, "()", "Wrong number of arguments to 'SetPixel(number x,number y,number val)'"},
      {"setsampling", "()", false, nullptr, nullptr},
      {"setscale", "(1)", false, "()", "Wrong number of arguments to 'setscale(number scale [, number unit])'"},
      {"setsurveymode", "(1)", false, "()", "Wrong number of arguments to 'setsurveymode(number mode)'"},
      {"setlimits", "(2, 3)", false, "()", "SetBlackAndWhite must be called with values for black and white"},
      {"sharpen", "()", false, nullptr, nullptr},
      {"shift", "()", false, "(1)", "Wrong number of arguments to 'ShiftOrigin(number x,number y)'"},
      {"shiftcenter", "()", false, "(1)", "Wrong number of arguments to 'ShiftOrigin(number x,number y)'"},
      {"shiftwavefocus", "(1)", true, "()",
       "Wrong number of arguments to 'ShiftWaveFocus(number focus [, number voltage][ ,number sampling])'"},
      {"shiftorigin", "()", false, "(1)", "Wrong number of arguments to 'ShiftOrigin(number x,number y)'"},
      {"show", "()", false, nullptr, nullptr},
      {"showimage", "()", false, nullptr, nullptr},
      {"sigma", "()", false, nullptr, nullptr},
      {"sin", "()", false, nullptr, nullptr},
      {"sinh", "()", false, nullptr, nullptr},
      {"smooth", "()", false, nullptr, nullptr},
      {"sobel", "()", false, nullptr, nullptr},
      {"sort", "()", false, nullptr, nullptr},
      {"sq", "()", false, nullptr, nullptr},
      {"sqrt", "()", false, nullptr, nullptr},
      {"square", "()", false, nullptr, nullptr},
      {"stdv", "()", false, nullptr, nullptr},
      {"sum", "()", false, nullptr, nullptr},
      {"tan", "()", false, nullptr, nullptr},
      {"tanh", "()", false, nullptr, nullptr},
      {"thf", "()", false, nullptr, nullptr},
      {"thresholdfilter", "()", false, nullptr, nullptr},
      {"transpose", "()", false, nullptr, nullptr},
      {"update", "()", false, nullptr, nullptr},
      {"variance", "()", false, nullptr, nullptr},
      {"wf", "()", false, nullptr, nullptr},
      {"width", "()", false, nullptr, nullptr},
      {"wienerfilter", "()", false, nullptr, nullptr},
  };
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qrvs_member_dispatch";
  std::filesystem::create_directories(folder);
  qrvs::script::SetScriptWorkingFolder(folder);
  const std::string real =
      "image o = exprsize(16, 16, sin(icol) * cos(irow * 0.7) + 2)\nimage a = exprsize(16, 16, icol + 1)\n"
      "number q = 2\n";
  // An 8 x 8 complex image with two pixels set, for the members that pad a complex image or change
  // the focus of a wave. The helper image a has the same size as o.
  const std::string complex =
      "compleximage o = createcompleximage(8, 8)\no[3, 2] = 5\no[1, 1] = 2\n"
      "image a = exprsize(8, 8, 1)\nnumber q = 2\n";
  // Appended after the call under test. Size and sum act as a fingerprint of the image that is
  // left behind, so two names are compared by their effect on the image and not only by the value
  // they return.
  const std::string tail = "print(o.width())\nprint(o.height())\nprint(o.sum())\n";
  // Maps an action code and the kind of image to the first name seen and its log. The kind is part
  // of the key because the two starting images differ, so the same action would print different
  // numbers on them.
  std::map<std::pair<std::uint32_t, bool>, std::pair<std::string, std::string>> byAction;
  std::size_t rows = 0;
  for (const TMemberRow* row = gImageMemberFunctions; row->name != nullptr; ++row) ++rows;
  // The one row without a case is selectallobjects, which is checked on its own below. A member
  // added to the table without a case here fails at this count.
  EXPECT_EQ(std::size(kCases) + 1, rows);
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const TMemberRow* row = qrvs::script::FindMemberRow(gImageMemberFunctions, c.name);
    // The lookup must succeed before row->code is used below, so a missing name ends the test
    // here.
    ASSERT_NE(row, nullptr);
    std::string script = c.complex ? complex : real;
    script.append("print(o.").append(c.name).append(c.arguments).append(")\n").append(tail);
    const TScriptOutcome o = RunCaptured(script);
    EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
    EXPECT_EQ(o.log.find("not yet implemented"), std::string::npos) << o.log;
    // try_emplace stores the entry only if the key is new. The first name of an action sets the
    // reference log; a later name finds it and must have produced the same text.
    const auto [at, first] = byAction.try_emplace({row->code, c.complex}, c.name, o.log);
    if (!first) {
      EXPECT_EQ(o.log, at->second.second) << c.name << " and " << at->second.first;
    }
    // The wrong call is made on the real image even for members listed as complex. For
    // shiftwavefocus this means that the argument count has to be checked before the image is
    // refused for not being complex.
    if (c.wrongCount != nullptr) {
      // The message, then the line of the call.
      std::string wrong = real;
      wrong.append("o.").append(c.name).append(c.wrongCount).append("\n");
      const TScriptOutcome w = RunCaptured(wrong);
      // Only the start of the message is compared, so the interpreter may add more after the line
      // number.
      const std::string expected = std::string("Error: ") + c.countMessage + " in line 4 \n";
      EXPECT_EQ(FirstMessage(w).substr(0, expected.size()), expected);
    }
  }
  EXPECT_EQ(RunCaptured(real + "o.selectallobjects()\n").log,
            "The Function selectallobjects is not yet implemented for the class Image\n");
  // The opposite direction to the loop above: it starts from the actions and looks up their names
  // in the help table. An action that no name reaches, or whose code differs from its row, would
  // otherwise stay unnoticed.
  for (const qrvs::script::TImageMemberAction& action : qrvs::script::ImageMemberActions()) {
    const TMemberRow* row = qrvs::script::FindMemberRow(gImageMemberFunctions, std::string(action.name));
    ASSERT_NE(row, nullptr) << action.name;
    EXPECT_EQ(row->code, action.code) << action.name;
  }
  std::filesystem::remove_all(folder);
}

// The pixel at (x, y) is 1 + x + 4y, so (2, 1) holds 7. At x = 2.5 the value lies halfway between
// 7 and 8, which shows that reads between pixels interpolate linearly. The squares 1 to 144 add up
// to 650, the number behind length and rms.
TEST(ScriptMembers, StatisticsOfARamp) {
  // Pixels 1..12: population variance (144 - 1) / 12, median of an even count as the array
  // defines it, sum, length sqrt(650).
  struct {
    const char* call;
    double value;
  } const kCases[] = {
      {"a.mean()", 6.5},       {"a.sum()", 78},         {"a.variance()", 143.0 / 12},
      {"a.sigma()", std::sqrt(143.0 / 12)},             {"a.length()", std::sqrt(650.0)},
      {"a.min()", 1},          {"a.max()", 12},         {"a.width()", 4},
      {"a.height()", 3},       {"a.getpixel(2, 1)", 7}, {"a.getpixel(2.5, 1)", 7.5},
      {"a.rms()", std::sqrt(650.0 / 12)},
  };
  for (const auto& c : kCases)
    EXPECT_NEAR(LoggedNumber(std::string(kRamp) + "print(" + c.call + ")"), c.value, 1e-4) << c.call;
  // With two arguments max writes the position of the maximum into the variables: 12 lies in
  // column 3 of row 2. x starts as 7 to show that an old value is overwritten.
  EXPECT_EQ(RunCaptured(std::string(kRamp) + "number x = 7\nnumber y\na.max(x, y)\nprint(x)\nprint(y)").log,
            "3\n2\n");
  // Width and height are packed into one number, 4 * 10 + 3, so that swapped outputs would print
  // 34 and fail.
  EXPECT_EQ(RunCaptured(std::string(kRamp) + "number w\nnumber h\na.getsize(w, h)\nprint(w * 10 + h)").log, "43\n");
}

// Members that return values through their arguments need variables to write to. The literal 3 is
// refused although the count is right, while a call without arguments gets the count message
// instead.
TEST(ScriptMembers, OutputArgumentsMustNameVariables) {
  const TScriptOutcome o = RunCaptured(std::string(kRamp) + "number w\na.getsize(w, 3)");
  EXPECT_NE(FirstMessage(o).find("must name a variable"), std::string::npos) << FirstMessage(o);
  const TScriptOutcome n = RunCaptured(std::string(kRamp) + "a.getsize()");
  EXPECT_NE(FirstMessage(n).find("Wrong number of arguments to 'getsize(variable width, variable height)'"),
            std::string::npos)
      << FirstMessage(n);
}

// Columns run from 0 to 255. The message names the nearest pixel, 256 for 255.6 and 255 for 255.4,
// but both reads are refused because interpolation would need column 256.
TEST(ScriptMembers, PixelAccessChecksTheCellsRead) {
  const std::string base = "image a = createimage(256, 4)\n";
  EXPECT_NE(FirstMessage(RunCaptured(base + "print(a.getpixel(255.6, 0))")).find("Pixel [256,0] is not within image"),
            std::string::npos);
  // 255.4 would interpolate with column 256.
  EXPECT_NE(FirstMessage(RunCaptured(base + "print(a.getpixel(255.4, 0))")).find("Pixel [255,0] is not within image"),
            std::string::npos);
  // Writing does not interpolate: the fraction is dropped, so 2.6 stores into column 2 and not
  // into the nearer column 3.
  EXPECT_EQ(RunCaptured(base + "a.setpixel(2.6, 1, 5)\nprint(a.getpixel(2, 1))").log, "5\n");
  EXPECT_NE(FirstMessage(RunCaptured(base + "a.getpixel(1)")).find("Wrong number of arguments to 'GetPixel"),
            std::string::npos);
}

// The cell angle turns into its reciprocal counterpart, 180 - 80 = 100 degrees, with the forward
// transform and back into 80 with the inverse. The transform is read here as a complex image with
// frequency 0 at pixel (0, 0).
TEST(ScriptMembers, FourierTransformRoundTripAndValues) {
  // The transform is unnormalised: F(0,0) is the sum; the inverse brings the real image back
  // with its cell angle.
  const TScriptOutcome o = RunCaptured(std::string(kRamp) +
                                       "a.setgamma(80)\na.fft()\ncmplx z = a.getpixel(0, 0)\nprint(z.real())\n"
                                       "print(a.getgamma())\na.ifft()\nprint(a.getpixel(3, 2))\nprint(a.getgamma())");
  EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
  std::istringstream in(o.log);
  double f0 = 0, g1 = 0, v = 0, g2 = 0;
  in >> f0 >> g1 >> v >> g2;
  // The values arrive in the order of the prints: the sum of 1..12, the reciprocal angle, the last
  // pixel of the ramp and the restored angle.
  EXPECT_NEAR(f0, 78, 1e-3);
  EXPECT_NEAR(g1, 100, 1e-4);
  EXPECT_NEAR(v, 12, 1e-4);
  EXPECT_NEAR(g2, 80, 1e-4);
}

// After real(1) frequency 0 is read at the centre (32, 24), so the peaks for +3 and -3 lie in
// columns 35 and 29. Column 36 must be empty because exactly three periods fit into the width,
// which leaves no leakage into neighbouring frequencies.
TEST(ScriptMembers, FourierTransformOfACosine) {
  // cos(2 pi 3 x / 64) on 64 x 48: the unnormalised transform holds N/2 = 1536 at u = +-3 and
  // nothing elsewhere; the inverse is normalised by 1/N.
  const TScriptOutcome o = RunCaptured(
      "image a = exprsize(64, 48, icol * 2 * 3.14159265 * 3 / 64)\na.cos()\nimage b = a\nb.fft()\nb.real(1)\n"
      "print(b.getpixel(35, 24))\nprint(b.getpixel(29, 24))\nprint(b.getpixel(36, 24))\nprint(b.getpixel(32, 24))\n"
      "a.fft()\na.ifft()\nprint(a.getpixel(5, 7))");
  std::istringstream in(o.log);
  double plus = 0, minus = 0, next = 0, zero = 0, back = 0;
  in >> plus >> minus >> next >> zero >> back;
  // 64 * 48 / 2 = 1536: each of the two exponentials that make up a cosine carries half of the
  // pixel count.
  EXPECT_NEAR(plus, 1536, 0.05) << o.log << FirstMessage(o);
  EXPECT_NEAR(minus, 1536, 0.05);
  EXPECT_NEAR(next, 0, 0.05);
  EXPECT_NEAR(zero, 0, 0.05);
  // The cosine does not depend on the row, so pixel (5, 7) is compared with the value for column 5
  // alone.
  EXPECT_NEAR(back, std::cos(2 * std::numbers::pi * 3 * 5 / 64), 1e-5);
}

// The images arrive in the order in which they were displayed, the transfer function before the
// image a.
TEST(ScriptMembers, DisplayedFunctionsGoToWindows) {
  std::vector<TImage*> shown;
  TScriptOutcome o;
  {
    // Displayed images are collected only while this object lives. The list is copied out before
    // the scope ends, so the checks below run with the display hook already gone.
    TShownImages display;
    o = RunCaptured("microscope m\nm.displayctf(64, 0.25)\nimage a = createimage(4, 4)\na.display()");
    shown = display.shown;
  }
  EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
  // Has to stop the test if it fails, since the lines below index into the list.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->mName, "Microscope CTF Function");
  EXPECT_EQ(shown[0]->mData->mWidth, 64);
  // The collected images now belong to the test: each is detached from its window and then
  // deleted.
  for (TImage* image : shown) {
    image->SetWindow(nullptr);
    delete image;
  }
}

// Each script starts from a new ramp. The clip to 3..5 turns 1, 2, 3 into 3, keeps 4 and turns
// 5..12 into 5, which gives 9 + 4 + 40 = 53. Turning left makes the image 3 wide and brings the
// old top right pixel 4 to the origin, hence 304. Transposing moves pixel (0, 2), a 9, to (2, 0).
// A 2 x 2 repeat holds four ramps, 4 * 78 = 312.
TEST(ScriptMembers, ElementwiseAndGeometry) {
  struct {
    const char* script;
    double value;
  } const kCases[] = {
      {"a.sqrt()\nprint(a.getpixel(3, 2))", std::sqrt(12.0)},
      {"a.log1()\nprint(a.getpixel(0, 0))", std::log(2.0)},
      {"a.exp1()\nprint(a.getpixel(0, 0))", std::exp(1.0) - 1},
      {"a.pow(2)\nprint(a.sum())", 650},
      {"a.clip(3, 5)\nprint(a.sum())", 3 * 3 + 4 + 5 * 8},
      {"a.rotateleft()\nprint(a.width() * 100 + a.getpixel(0, 0))", 304},
      {"a.flipaboutvertical()\nprint(a.getpixel(0, 0))", 4},
      {"a.transpose()\nprint(a.getpixel(2, 0))", 9},
      {"a.padwithzero(8, 5)\nprint(a.width() * 1000 + a.sum())", 8078},
      {"a.repeat(2, 2)\nprint(a.sum())", 312},
      {"a.sq()\nprint(a.getpixel(1, 1))", 36},
  };
  for (const auto& c : kCases)
    EXPECT_NEAR(LoggedNumber(std::string(kRamp) + c.script), c.value, 1e-4) << c.script;
  // A complex constant does not pad a real image: the size grows, the values stay 0.
  EXPECT_EQ(RunCaptured(std::string(kRamp) + "cmplx z = 5\na.padwithconstant(6, 4, z)\nprint(a.sum())").log, "78\n");
}

// A wave of one tilted beam on a unit background: a focus change turns the beam's phase by
// +pi lambda df q^2 (the focus kernel exp(+i pi lambda df q^2)) and leaves the background; the member undoes itself with the opposite shift.
TEST(ScriptMembers, ShiftWaveFocusTurnsTheFresnelPhase) {
  // Four periods across 64 columns, a whole number, so the tilted beam occupies a single frequency
  // and the result has a closed form.
  const long w = 64, h = 8;
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double a = 2 * std::numbers::pi * 4.0 * double(x) / double(w);
      // Complex pixels are stored as real and imaginary part side by side, so pixel (x, y) starts
      // at float 2 * (x + y * w). The wave is 1 + 0.1 exp(i a).
      wave.Pixels()[2 * (x + y * w)] = static_cast<float>(1 + 0.1 * std::cos(a));
      wave.Pixels()[2 * (x + y * w) + 1] = static_cast<float>(0.1 * std::sin(a));
    }
  // Focus change 100 A, 300 kV and a sampling of 0.2 A in both directions. The image is changed in
  // place.
  ASSERT_TRUE(::ShiftWaveFocus(&wave, 100, 300, 0.2f, 0.2f));
  // Four periods over 64 * 0.2 = 12.8 A give q = 0.3125 1/A, and the phase below comes to about
  // 0.604 rad, large enough for a wrong sign to show clearly at the tolerance used.
  const double q = 4.0 / (64 * 0.2);
  const double phi = std::numbers::pi * 0.019687 * 100 * q * q;  // lambda at 300 kV: 1.9687 pm
  // Two columns suffice to fix amplitude and phase: column 0 shows the added phase alone, column 5
  // shows that the beam kept its period.
  for (long x : {0L, 5L}) {
    const double a = 2 * std::numbers::pi * 4.0 * double(x) / double(w) + phi;
    EXPECT_NEAR(wave.Pixels()[2 * (x + 3 * w)], 1 + 0.1 * std::cos(a), 2e-5);
    EXPECT_NEAR(wave.Pixels()[2 * (x + 3 * w) + 1], 0.1 * std::sin(a), 2e-5);
  }
  // Pixel (5, 3) starts as 5 + 3 = 8 and must return to it after +80 and -80. The real image comes
  // last in the script because its error ends the run, after the print has reached the log.
  const TScriptOutcome o = RunCaptured(
      "compleximage c = createcompleximage(32, 16)\nc = exprsize(32, 16, icol + irow)\nc.shiftwavefocus(80, 200)\n"
      "c.shiftwavefocus(-80, 200)\nc.real()\nprint(c.getpixel(5, 3))\nimage r = createimage(8, 8)\nr.shiftwavefocus(10)");
  EXPECT_NEAR(std::strtod(o.log.c_str(), nullptr), 8, 1e-4) << o.log;
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_NE(o.messages[0].find("The Image r is not complex"), std::string::npos) << o.messages[0];
}

// A plate of two focus levels: each half of the result is the wave shifted by its half's level.
TEST(ScriptMembers, FocusPlateShiftsEachPixelByItsLevel) {
  // The plate splits the image down the middle: -40 A for columns 0 to 15 and +60 A for columns 16
  // to 31.
  const long w = 32, h = 16;
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  TImage plate(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double a = 2 * std::numbers::pi * (3.0 * double(x) / double(w) + 2.0 * double(y) / double(h));
      wave.Pixels()[2 * (x + y * w)] = static_cast<float>(1 + 0.2 * std::cos(a));
      // The term 0.05 * x is not periodic over the width, so it spreads over many frequencies and
      // the comparison covers more than a single beam.
      wave.Pixels()[2 * (x + y * w) + 1] = static_cast<float>(0.2 * std::sin(a) + 0.05 * x);
      plate.Pixels()[x + y * w] = x < w / 2 ? -40.0f : 60.0f;
    }
  // Returns a new image and must leave the wave as it was: the two reference waves below are
  // copied from it only after this call.
  auto result = ::ApplyFocusPlate(&wave, &plate, 200, 0.25f, 0.25f, false);
  ASSERT_TRUE(result);
  TImage low(wave), high(wave);
  ::ShiftWaveFocus(&low, -40, 200, 0.25f, 0.25f);
  ::ShiftWaveFocus(&high, 60, 200, 0.25f, 0.25f);
  double worst = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // The level under a pixel decides which reference counts: the left half is compared with the
      // wave shifted by -40 A, the right half with the one shifted by +60 A.
      const TImage& expected = x < w / 2 ? low : high;
      for (int part = 0; part < 2; ++part)
        worst = std::max(worst, double(std::fabs(result->Pixels()[2 * (x + y * w) + part] -
                                                 expected.Pixels()[2 * (x + y * w) + part])));
    }
  // Bounds the largest difference over both parts of all pixels, so a single pixel shifted by the
  // wrong level is enough to fail.
  EXPECT_LT(worst, 1e-4);
  // The member: a real plate on a complex wave changes it; a real wave is left alone.
  const TScriptOutcome o = RunCaptured(
      "compleximage c = createcompleximage(16, 8)\nc = exprsize(16, 8, icol)\nimage p = exprsize(16, 8, 0)\n"
      "c.applyfocusplate(p, 300)\nc.real()\nprint(c.getpixel(5, 3))\nimage r = createimage(16, 8)\n"
      "r.applyfocusplate(p)\nprint(r.getpixel(5, 3))\nc.applyfocusplate()");
  // The plate in the script is 0 everywhere, a focus change of nothing, so pixel (5, 3) still
  // prints its column number 5. The real image r prints its untouched 0, and the last call,
  // without arguments, supplies the one message.
  EXPECT_EQ(o.log.substr(0, 4), "5\n0\n") << o.log;
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_NE(o.messages[0].find("Wrong number of arguments to 'ApplyfocusPlate"), std::string::npos);
}

TEST(ScriptMembers, ComplexStatisticsAndVariance) {
  // Pixels 0 and 2i: mean i, variance mean |z - mean|^2 = 1.
  const std::string base =
      "compleximage c = createcompleximage(2, 1)\ncmplx z = 0\nz.set(0, 2)\nc.setpixel(1, 0, z)\n";
  // Both pixels lie at distance 1 from the mean i, so the mean squared distance is 1. Leaving out
  // the modulus would give (0 - i)^2 = -1 instead.
  EXPECT_NEAR(LoggedNumber(base + "print(c.variance())"), 1.0, 1e-6);
  // The mean of a complex image is itself complex; (0 + 2i) / 2 has the imaginary part 1.
  EXPECT_EQ(RunCaptured(base + "cmplx m = c.mean()\nprint(m.imag())").log, "1\n");
}

// The number is 3 + 4i. angle gives degrees and phase gives radians for the same direction:
// 53.130102 degrees are 0.9272952 rad.
TEST(ScriptMembers, ComplexNumberMembers) {
  struct {
    const char* call;
    double value;
  } const kCases[] = {
      {"z.modulus()", 5}, {"z.modsq()", 25}, {"z.angle()", 53.130102}, {"z.phase()", 0.9272952},
      {"z.real()", 3},    {"z.y()", 4},
  };
  // imag, x and y work both ways: with an argument they set the part, without one they read it.
  for (const auto& c : kCases)
    EXPECT_NEAR(LoggedNumber(std::string("cmplx z = 3\nz.imag(4)\nprint(") + c.call + ")"), c.value, 1e-4);
  // conjugate returns a new number. w.y() is -4 while z.y() still prints 4, so z itself has not
  // been changed.
  EXPECT_EQ(RunCaptured("cmplx z = 3\nz.y(4)\ncmplx w = z.conjugate()\nprint(w.y())\nprint(z.y())\nz.x(7)\nprint(z.x())").log,
            "-4\n4\n7\n");
  EXPECT_NE(FirstMessage(RunCaptured("cmplx z = 3\nz.set(1)")).find("wrong number of arguments to complexnumber.set(x,y)"),
            std::string::npos);
}

// A 4 x 3 x 2 volume holding x + 10 y + 100 z.
const char* const kVolume = "image3d v = exprsize3(4, 3, 2, icol + 10 * irow + 100 * iplane)\n";

// The digits of a voxel spell its position: (3, 2, 1) holds 3 + 20 + 100 = 123, so mixed-up axes
// show at once in the printed number.
TEST(ScriptVolumeMembers, VoxelsSectionsAndSizes) {
  // A section taken with getimage is a copy: setting s to 0 leaves the volume at 123. setimage
  // copies the other way, so after section 0 has been written to plane 1, voxel (3, 2, 1) reads
  // 23. After the transforms, adding 0.5 before int rounds away small floating-point errors.
  struct {
    const char* script;
    const char* log;
  } const kCases[] = {
      {"print(v.getvoxel(3, 2, 1))", "123\n"},
      {"print(v.width() * 100 + v.height() * 10 + v.depth())", "432\n"},
      {"number w\nnumber h\nnumber d\nv.getsize(w, h, d)\nprint(w + h + d)", "9\n"},
      {"image s = v.getimage(1)\nprint(s.getpixel(3, 2))\ns = s * 0\nprint(v.getvoxel(3, 2, 1))", "123\n123\n"},
      {"v.setvoxel(1, 1, 1, -4)\nprint(v.getvoxel(1, 1, 1))", "-4\n"},
      {"string s\nv.setname(\"vol\")\nv.getname(s)\nprint(s)", "vol\n"},
      {"image s = v.getimage(0)\nv.setimage(s, 1)\nprint(v.getvoxel(3, 2, 1))", "23\n"},
      {"v.sq()\nprint(v.getvoxel(2, 0, 0))", "4\n"},
      // A 3-D transform and its inverse bring the voxels back.
      {"v.fft()\nv.ifft()\nprint(int(v.getvoxel(3, 2, 1) + 0.5))", "123\n"},
  };
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(std::string(kVolume) + c.script);
    EXPECT_EQ(o.log, c.log) << c.script << "\n" << FirstMessage(o);
  }
  // A real number stored in a complex voxel sets the real part and leaves the imaginary part at 0.
  const TScriptOutcome z = RunCaptured("compleximage3d c = exprsize3(2, 2, 2, 0)\nc.setvoxel(1, 1, 1, 2)\n"
                                       "cmplx q = c.getvoxel(1, 1, 1)\nprint(q.x())\nprint(q.y())");
  EXPECT_EQ(z.log, "2\n0\n") << FirstMessage(z);
}

// The range message lists the largest valid index on each axis, [3, 2, 1] for a 4 x 3 x 2 volume,
// and not the sizes. The depth, 2, is therefore the first section number that is refused.
TEST(ScriptVolumeMembers, ErrorsAndRowsWithoutAction) {
  struct {
    const char* script;
    const char* message;
  } const kCases[] = {
      {"print(v.getvoxel(4, 0, 0))", "Voxel out of range. [4, 0, 0] not within [3, 2, 1]"},
      {"print(v.getvoxel(1, 0))", "Number of arguments to GetVoxel must be 3"},
      {"print(v.getvoxel(1, 0, \"a\"))", "First, second and third argument to GetVoxel must be a number"},
      {"image s = v.getimage(v.depth())", "Position of image to retrieve is out of range [0 - 1]"},
      {"v.setimage(3, 0)", "Image does not exist"},
      {"v.getpeaklist()", "The Image has no peak list"},
      {"number w\nv.getsize(w, 1, 2)", "must name a variable"},
  };
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(std::string(kVolume) + c.script);
    // The volume declaration comes first in each script, so the searched message must come from
    // the member call that follows it.
    EXPECT_NE(FirstMessage(o).find(c.message), std::string::npos) << c.script << "\n" << FirstMessage(o);
  }
}

// Three 4 x 4 images holding x + 10 z.
const char* const kStack = "image3d v = exprsize3(4, 4, 3, icol + 10 * iplane)\nimagestack s\ns = v\n";

// Image z holds x + 10 z, so a value names its image and column: 13 is column 3 of image 1. With
// an image number a member changes that image alone, without one it changes the whole stack.
TEST(ScriptStackMembers, OneImageOrEvery) {
  struct {
    const char* script;
    const char* log;
  } const kCases[] = {
      {"print(s.depth())\nprint(s.getnumberofimages())", "3\n3\n"},
      {"image a = s.getimage(2)\nprint(a.getpixel(3, 0))\na = a * 0\nimage b = s.getimage(2)\nprint(b.getpixel(3, 0))",
       "23\n23\n"},
      // One image turns; the others keep their orientation.
      {"s.fliphorizontal(1)\nimage a = s.getimage(1)\nimage b = s.getimage(2)\nprint(a.getpixel(0, 0))\n"
       "print(b.getpixel(0, 0))",
       "13\n20\n"},
      {"s.fliphorizontal()\nimage b = s.getimage(2)\nprint(b.getpixel(0, 0))", "23\n"},
      {"s.sq()\nimage b = s.getimage(1)\nprint(b.getpixel(2, 0))", "144\n"},
      {"s.clip(5, 15)\nimage b = s.getimage(0)\nprint(b.getpixel(1, 0))", "5\n"},
      {"image c = createimage(4, 4)\ns.addimage(c)\nprint(s.depth())\ns.deleteimage(0)\nimage b = s.getimage(0)\n"
       "print(s.depth() * 100 + b.getpixel(3, 0))",
       "4\n313\n"},
      {"image c = createimage(4, 4)\nc = c + 7\ns.setimage(c, 1)\nimage b = s.getimage(1)\nprint(b.getpixel(0, 0))",
       "7\n"},
      {"s.setimage(3, 0)\nprint(1)", "1\n"},
      // One forward transform: image 0 holds the sum 16 * 1.5 at its origin; the inverse restores it.
      {"s.fft(0)\nimage a = s.getimage(0)\ncmplx z = a.getpixel(0, 0)\nprint(z.x())\ns.ifft(0)\n"
       "image b = s.getimage(0)\nprint(b.getpixel(3, 1))",
       "24\n3\n"},
      {"s.conjugate()\nprint(2)", "The Function conjugate is not yet implemented for the class ImageStack\n2\n"},
  };
  // Comparing the whole log also catches scripts that stop early. setimage with a number instead
  // of an image is passed over without an error, so the 1 after it must still be printed. Deleting
  // image 0 of four moves the others down: depth 3 and the old image 1 in front give 3 * 100 + 13
  // = 313.
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(std::string(kStack) + c.script);
    EXPECT_EQ(o.log, c.log) << c.script << "\n" << FirstMessage(o);
  }
  // Transforming the whole stack writes progress lines that count images from 1, while the members
  // themselves number images from 0.
  const TScriptOutcome all = RunCaptured(std::string(kStack) + "s.fft()");
  EXPECT_EQ(all.log, "Fourier Transforming Image # 1...\nFourier Transforming Image # 2...\n"
                     "Fourier Transforming Image # 3...\n");
}

TEST(ScriptStackMembers, AlignBringsAShiftedBlobOntoTheFirst) {
  // Two Gaussian blobs, the second 3 columns right and 2 rows down; after aligning by phase
  // correlation the second image's maximum lies where the first one's does.
  const TScriptOutcome o = RunCaptured(
      "image a = exprsize(64, 64, -((icol - 30) * (icol - 30) + (irow - 28) * (irow - 28)) / 20)\na.exp()\n"
      "image b = exprsize(64, 64, -((icol - 33) * (icol - 33) + (irow - 30) * (irow - 30)) / 20)\nb.exp()\n"
      "imagestack s\ns.addimage(a)\ns.addimage(b)\ns.align(1, 0.9)\nimage c = s.getimage(1)\n"
      "number x\nnumber y\nc.max(x, y)\nprint(x)\nprint(y)");
  // Only the last six characters are compared, the two printed coordinates, because aligning may
  // write text of its own to the log before them.
  EXPECT_EQ(o.log.substr(o.log.size() - 6), "30\n28\n") << o.log << FirstMessage(o);
}

// The stack holds images 0 to 2, so 3, which is also what s.depth() returns, is the first invalid
// number. An argument of the wrong type and a number out of range lead to different messages,
// depending on the member.
TEST(ScriptStackMembers, Errors) {
  struct {
    const char* script;
    const char* message;
  } const kCases[] = {
      {"s.rotateleft(3)", "The number of the image is outside the range of number of images on the stack"},
      {"image a = s.getimage(s.depth())", "Invalid number for the image to retrieve"},
      {"s.fft(\"a\")", "ImageStack function FFT must be called with a number for an existing image"},
      {"s.addimage(3)", "ImageStack function AddImage must be called with an existing image"},
      {"s.deleteimage(7)", "ImageStack function DeleteImage must be called with an existing image"},
      {"image c = createimage(4, 4)\ns.setimage(c, 3)", "Image Position outside the range of images in the stack"},
      {"s.pow()", "Wrong number of arguments to 'pow(number power)'"},
      {"imagestack e\ne.save(\"x.mrc\")", "The Image Stack contains no Images"},
      {"s.save(3)", "Argument to Save must be a string"},
  };
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(std::string(kStack) + c.script);
    EXPECT_NE(FirstMessage(o).find(c.message), std::string::npos) << c.script << "\n" << FirstMessage(o);
  }
}

// Setters and getters use the same units, so a value comes back as it was given. The pair for the
// threefold astigmatism is added, 40 + 30 = 70, to check both outputs with one number.
TEST(ScriptMicroscopeMembers, ParametersInScriptUnits) {
  struct {
    const char* script;
    double value;
  } const kCases[] = {
      {"m.setcs(1.2)\nprint(m.cs())", 1.2},
      {"m.setcs5(3)\nprint(m.getcs5())", 3},
      {"m.setdivergence(0.5)\nprint(m.divergence())", 0.5},
      {"m.setfocus(-500)\nprint(m.focus())", -500},
      {"m.setfocusspread(35)\nprint(m.delta())", 35},
      // The relativistic wavelength at 300 kV is 1.9687 pm; a second 300 kV keeps it.
      {"m.setvoltage(300)\nprint(m.wavelength())", 0.0196875},
      {"m.setvoltage(200)\nprint(m.wavelength())", 0.0250793},
      // A new microscope's outer aperture is 2.5 1/A: asin(2.5 lambda) in mrad.
      {"print(m.aperture())", 1000 * std::asin(2.5 * 0.0196875)},
      {"number h\nm.setaperturehk(3, -2)\nm.getapertureh(h)\nprint(h)", 3},
      {"number a\nnumber t\nm.set3foldastigmatism(40, 30)\nm.threefoldastigmatism(a, t)\nprint(a + t)", 70},
      {"print(m.phaseshift())", 0},
  };
  // The tolerance is relative, with a small fixed part added so that the case expecting 0 does not
  // demand an exact match.
  for (const auto& c : kCases)
    EXPECT_NEAR(LoggedNumber(std::string("microscope m\n") + c.script), c.value, 1e-4 * std::abs(c.value) + 1e-6)
        << c.script;
  // A tilt of the optic axis in mrad and degrees comes back as it went in.
  const TScriptOutcome o = RunCaptured("microscope m\nm.setimagesize(256)\nm.setimagesampling(0.25)\n"
                                       "m.setbeamtilt(5, 30)\nnumber t\nnumber d\nm.getbeamtilt(t, d)\nprint(t)\nprint(d)");
  // Size and sampling are set before the tilt in this script, so the tilt is stored and read back
  // on the same grid.
  std::istringstream in(o.log);
  double t = 0, d = 0;
  in >> t >> d;
  EXPECT_NEAR(t, 5, 1e-3) << FirstMessage(o);
  EXPECT_NEAR(d, 30, 1e-3);
}

// With these numbers q0 is about 0.4637 1/A, or 29.68 pixels from the centre at 128. The sign
// change must fall between columns 157 and 158.
TEST(ScriptMicroscopeMembers, TransferFunctionAgainstPhysics) {
  // Cs 1.2 mm, focus -500 A, 300 kV: chi = pi lambda df q^2 + pi/2 lambda^3 Cs q^4 vanishes at
  // q^2 = -2 df / (Cs lambda^2); on a 256 grid of 0.25 A (du = 1/64 1/A) the CTF changes sign there.
  const double lambda = 0.0196875, cs = 1.2e7, df = -500;
  const double q0 = std::sqrt(-2 * df / (cs * lambda * lambda));
  // The last whole pixel below the zero. The script reads this one, expected negative, and its
  // neighbour, expected positive.
  const int below = static_cast<int>(std::floor(q0 * 64));
  std::string script = "microscope m\nm.setcs(1.2)\nm.setfocus(-500)\nimage c = m.ctf(256, 0.25)\n";
  script += "print(c.getpixel(" + std::to_string(128 + below) + ", 128))\nprint(c.getpixel(" +
            std::to_string(129 + below) + ", 128))\nprint(c.width())\nprint(c.getscale())";
  const TScriptOutcome o = RunCaptured(script);
  std::istringstream in(o.log);
  double a = 0, b = 0, w = 0, scale = 0;
  in >> a >> b >> w >> scale;
  EXPECT_LT(a, 0) << o.log << FirstMessage(o);
  EXPECT_GT(b, 0);
  EXPECT_EQ(w, 256);
  // The sampling of the result is that of reciprocal space, 1 / (256 * 0.25 A) = 1/64 1/A for each
  // pixel.
  EXPECT_NEAR(scale, 1.0 / 64, 1e-7);

  // The lens function at (u, v) = (10, -6) du with every term: exp(-i chi) Et Es, chi the
  // aberration model's with A2 at 20 Deg, A3 at 50 Deg, coma at 10 Deg and Cs5.
  const double du = 1.0 / 64, u = 10 * du, v = 6 * du, q2 = u * u + v * v, q = std::sqrt(q2);
  const double pi = std::numbers::pi;
  // The focus spread is in Angstrom and alpha in radians; the script passes the same alpha as 0.5
  // mrad.
  const double spread = 40, alpha = 5e-4;
  // The model takes lengths in Angstrom and angles in radians, while the script takes Cs and Cs5
  // in mm and angles in degrees. So setcs(1.2) corresponds to 1.2e7 and setcs5(2) to 2e7.
  TAberrations lens;
  lens.focusA = df, lens.csA = cs, lens.c5A = 2e7;
  lens.a1A = 30, lens.a1AngleRad = DegreesToRadians(20);
  lens.a2A = 400, lens.a2AngleRad = DegreesToRadians(50);
  lens.b2A = 200, lens.b2AngleRad = DegreesToRadians(10);
  const double chi = AberrationPhase(lens, lambda, u, v);
  // The damping by focus spread depends on q^4: the phase changes with focus as pi lambda q^2, and
  // the spread enters squared.
  const double et = std::exp(-pi * pi * lambda * lambda * q2 * q2 * spread * spread / (4 * std::log(2.0)));
  // The slope of chi divided by 2 pi lambda, taken from the focus and Cs terms only. The other
  // aberrations enter the phase but not this damping.
  const double f = df * q + lambda * lambda * cs * q2 * q;
  const double es = std::exp(-(pi * pi * alpha * alpha / std::log(2.0)) * f * f);
  const TScriptOutcome l = RunCaptured(
      "microscope m\nm.setcs(1.2)\nm.setfocus(-500)\nm.setcs5(2)\nm.set2foldastigmatism(30, 20)\n"
      "m.set3foldastigmatism(400, 50)\nm.setcoma(200, 10)\nm.setfocusspread(40)\nm.setdivergence(0.5)\n"
      "compleximage z = m.lensfunction(256, 0.25)\ncmplx p = z.getpixel(138, 122)\nprint(p.x())\nprint(p.y())\n"
      "image x = m.chi(256, 0.25)\nprint(x.getpixel(138, 122))");
  std::istringstream lin(l.log);
  double re = 0, im = 0, chiImage = 0;
  lin >> re >> im >> chiImage;
  // The phase image is compared relative to the size of chi, while the two lens parts, which
  // cannot exceed 1, are compared with a fixed tolerance.
  EXPECT_NEAR(chiImage, chi, 1e-4 * std::abs(chi)) << l.log << FirstMessage(l);
  EXPECT_NEAR(re, std::cos(chi) * et * es, 2e-5);
  // The minus sign belongs to exp(-i chi). With the opposite sign convention the real part would
  // still agree and only this line would fail.
  EXPECT_NEAR(im, -std::sin(chi) * et * es, 2e-5);
}

// With Cs, focus, spread and divergence at 0 the lens is exactly 1 wherever nothing else acts, so
// each script tests one effect by itself. Pixel 160 lies 32 steps of 1/64 from the centre, which
// is q = 0.5.
TEST(ScriptMicroscopeMembers, VibrationApertureAndCache) {
  // Only vibration of 1 A: the lens at |q| = 0.5 1/A is exp(-pi^2 / 4).
  const char* const kFlat = "microscope m\nm.setcs(0)\nm.setfocus(0)\nm.setfocusspread(0)\nm.setdivergence(0)\n";
  EXPECT_NEAR(LoggedNumber(std::string(kFlat) + "m.setvibration(1, 1)\ncompleximage z = m.lensfunction(256, 0.25)\n"
                                                 "cmplx p = z.getpixel(160, 128)\nprint(p.x())"),
              std::exp(-std::numbers::pi * std::numbers::pi / 4), 1e-5);
  // An outer aperture of 0.5 1/A passes q = 0.5 and stops q = 0.52.
  EXPECT_EQ(RunCaptured(std::string(kFlat) + "m.setaperture(0.5)\ncompleximage z = m.lensfunction(256, 0.25)\n"
                                             "cmplx p = z.getpixel(160, 128)\ncmplx r = z.getpixel(161, 128)\n"
                                             "print(p.x())\nprint(r.x())")
                .log,
            "1\n0\n");
  // The lens function is computed again only after a change.
  qrvs::script::TScriptMicroscope m;
  // Two identical requests in a row must count as one computation.
  ASSERT_TRUE(m.CreateLensFunction(64, 0.25f, 0, 0));
  ASSERT_TRUE(m.CreateLensFunction(64, 0.25f, 0, 0));
  EXPECT_EQ(m.mLensComputations, 1);
  // The field is written directly, without a setter, so the change has to be announced with
  // ParametersChanged before the next request. The count then rises by exactly one.
  m.mFocus = -100;
  m.ParametersChanged(false);
  ASSERT_TRUE(m.CreateLensFunction(64, 0.25f, 0, 0));
  EXPECT_EQ(m.mLensComputations, 2);
  // A copy of a simulation's microscope keeps its aperture.
  TMicroscope source;
  // Starts from a plain TMicroscope, the type that the converting constructor takes, with an
  // aperture that differs from the 2.5 of a new script microscope.
  source.mAperture = 0.9f;
  EXPECT_EQ(qrvs::script::TScriptMicroscope(source).mAperture, 0.9f);
}

// A 256 × 256 image of 0.25 Å on axes at 120°: fringes cos 2π(h x/W + k y/H), y down the rows,
// have the spatial frequency |h a* + k b*|, a* = b* = 1/(W 0.25 sin 120°) at 60° (h² + k² + hk
// for equal a* and b*): 15/32 1/Å for 15 15, √3 times less for 15 −15, where a right-angled grid
// of the same pixels would put both at 15 √2/64. The lens function of the image passes the
// transform pixel of each just inside its aperture and stops it just outside; a beam tilt set on
// that grid comes back as it went in, at the frequency it says.
TEST(ScriptMicroscopeMembers, ObliqueImagesGiveTheLensTheirOwnFrequencies) {
  // Comes to about 0.01804 1/A. Without the sine it would be 1/64, the step of a right-angled
  // grid.
  const double aStar = 1 / (256 * 0.25 * std::sin(120 * std::numbers::pi / 180));
  const struct { int h, k; } fringes[] = {{15, 15}, {15, -15}, {-7, 12}};
  for (const auto& f : fringes) {
    // With equal axes at 60 degrees the cross term is + h k. For 15, 15 the root of 675 gives
    // 0.46875 1/A, for 15, -15 the root of 225 gives 0.2706, and for -7, 12 the root of 109 gives
    // 0.1884.
    const double g = aStar * std::sqrt(double(f.h * f.h + f.k * f.k + f.h * f.k));
    // Apertures 2 percent inside and outside the frequency bracket it from both sides. A lens that
    // used the frequencies of a right-angled grid would miss at least one of these brackets.
    for (const double radius : {0.98 * g, 1.02 * g}) {
      SCOPED_TRACE(testing::Message() << f.h << " " << f.k << ": |g| " << g << ", aperture " << radius);
      const TScriptOutcome o = RunCaptured(
          "microscope m\nm.setcs(0)\nm.setfocus(0)\nm.setfocusspread(0)\nm.setdivergence(0)\nm.setaperture(" +
          std::to_string(radius) + ")\nimage i = createimage(256, 256)\nsetcalibration(i, 0.25, \"A\")\n" +
          "i.setangle(120)\ncompleximage z = m.lensfunction(i)\ncmplx p = z.getpixel(" + std::to_string(128 + f.h) +
          ", " + std::to_string(128 + f.k) + ")\nprint(p.x())");
      // The other lens parameters are 0, so a passed pixel prints exactly 1 and a stopped one
      // exactly 0.
      EXPECT_EQ(o.log, radius < g ? "0\n" : "1\n") << FirstMessage(o);
    }
  }
  // 5 mrad towards 120° on the oblique grid and back; the pixel it lands on lies at sin θ / λ.
  const TScriptOutcome t = RunCaptured(
      "microscope m\nimage i = createimage(256, 256)\nsetcalibration(i, 0.25, \"A\")\ni.setangle(120)\n"
      "image z = m.chi(i)\nm.setbeamtilt(5, 120)\nnumber a\nnumber d\nm.getbeamtilt(a, d)\nprint(a)\nprint(d)\n"
      "number h\nnumber k\nm.opticaxishk(h, k)\nprint(h)\nprint(k)\nprint(m.wavelength())");
  std::istringstream in(t.log);
  double mrad = 0, degrees = 0, h = 0, k = 0, lambda = 0;
  in >> mrad >> degrees >> h >> k >> lambda;
  // chi(i) comes before setbeamtilt in the script, so the microscope already works on the oblique
  // grid of the image when the tilt is set and read back.
  EXPECT_NEAR(mrad, 5, 1e-3) << t.log << FirstMessage(t);
  EXPECT_NEAR(degrees, 120, 1e-3);
  // k counts up the rows, against the rows of the fringes above: h² + k² − hk.
  EXPECT_NEAR(aStar * std::sqrt(h * h + k * k - h * k), std::sin(0.005) / lambda, 1e-4);
}

// The printout is searched for whole lines with their tabs, so a change in the layout fails here
// as well. The voltage was not set in the script: 300 kV is what a new microscope starts with.
TEST(ScriptMicroscopeMembers, PrintAndErrors) {
  const TScriptOutcome p = RunCaptured("microscope m\nm.set3foldastigmatism(10, 30)\nm.print()");
  EXPECT_NE(p.log.find("Angle of 3-fold Astigmatism\t30.00 Deg.\n"), std::string::npos) << p.log;
  EXPECT_NE(p.log.find("Voltage\t\t\t\t\t300 kV"), std::string::npos);
  struct {
    const char* script;
    const char* message;
  } const kCases[] = {
      {"m.foo()", "foo is not a member function of class Microscope"},
      {"compleximage z = m.phaseplate()", "The Phase Plate was not created"},
      {"m.getapertureh(3)", "must name a variable"},
      {"m.setcs()", "Wrong number of arguments to 'setcs(number cs)'"},
      {"m.setimagesize(-4)", "The image size -4 x -4 is not allowed"},
  };
  // The phase plate case shows that asking for a plate that was never made is an error and does
  // not give an empty image.
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(std::string("microscope m\n") + c.script);
    EXPECT_NE(FirstMessage(o).find(c.message), std::string::npos) << c.script << "\n" << FirstMessage(o);
  }
}

// Gives each file test a folder of its own as the script working folder, so relative names in
// scripts end up there. The process number in the folder name keeps test processes that run at the
// same time apart.
class ScriptFileMembers : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = std::filesystem::temp_directory_path() / ("qrvs_member_files_" + std::to_string(::getpid()));
    // The subfolder is made in advance because scripts do not create missing folders: a name below
    // a folder that does not exist is reported as an error.
    std::filesystem::create_directories(mFolder / "sub");
    qrvs::script::SetScriptWorkingFolder(mFolder);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }
  // Returns the whole file byte for byte; binary mode prevents any newline translation. A file
  // that cannot be opened gives an empty string, so a comparison with expected content then fails.
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path mFolder;
};

// write adds neither a separator nor a newline, so "ab" and "c d" join to "abc d". createxyzfile
// appends .xyz to "atoms" but leaves "my_xyz_data" as it is, since that name already contains xyz.
TEST_F(ScriptFileMembers, CreateWriteCloseAreByteExact) {
  const TScriptOutcome o = RunCaptured(
      "file f\nf.create(\"sub/out\")\nf.write(\"ab\")\nf.write(\"c d\")\nf.close()\n"
      "file g\ng.createxyzfile(\"atoms\")\ng.write(\"1\")\ng.close()\nfile h\nh.createxyzfile(\"my_xyz_data\")");
  EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
  EXPECT_EQ(Read(mFolder / "sub/out"), "abc d");
  EXPECT_EQ(Read(mFolder / "atoms.xyz"), "1");
  EXPECT_TRUE(std::filesystem::exists(mFolder / "my_xyz_data"));
}

// A stack shown from a script goes to its window, which owns it; its images saved as a series of
// raw files hold the values the script gave them.
TEST_F(ScriptFileMembers, StacksShowAndSaveAsSeries) {
  std::vector<TImage*> shown;
  TScriptOutcome o;
  {
    // Collects what the script displays; the list is copied out before this object ends, and the
    // test then has to release the image.
    TShownImages display;
    o = RunCaptured(
        "imagestack s\ns = exprsize3(4, 2, 3, iplane + 1)\ns.display()\ns.sq()\ns.show()\n"
        "s.saveasimageseries(\"sub/plane\")\nimagestack e\ne.saveasimageseries()");
    shown = display.shown;
  }
  // The one message comes from the empty stack e at the end of the script, so everything before it
  // ran without an error.
  ASSERT_EQ(o.messages.size(), 1u) << o.log;
  EXPECT_NE(o.messages[0].find("The Image Stack contains no Images"), std::string::npos) << o.messages[0];
  // display and show were both called, yet there is one image: a second call on a stack that is
  // already shown must not open another window.
  ASSERT_EQ(shown.size(), 1u);
  auto* view = dynamic_cast<TStackImage*>(shown[0]);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Stack(), nullptr);
  // Plane 2 held 3 when it was displayed and was squared afterwards. Reading 9 through the window
  // proves that both share one stack and not a copy.
  EXPECT_EQ(view->Stack()->GetImage(2)->Pixels()[0], 9.0f);  // the window's stack is the script's
  // Files of a series are numbered from 1 with three digits, so the third plane is _003. It holds
  // 4 x 2 floats without a header, 32 bytes.
  const std::string third = Read(mFolder / "sub" / "plane_003.raw");
  ASSERT_EQ(third.size(), 8 * sizeof(float));
  float first = 0;
  std::memcpy(&first, third.data(), sizeof first);
  EXPECT_EQ(first, 9.0f);
  view->SetWindow(nullptr);
  delete view;  // and with it the stack
}

// The same member can fail for different reasons, such as the type of an argument, their number, a
// missing folder or a file that was never created, and each must be told apart by its text.
TEST_F(ScriptFileMembers, ErrorsNameTheirCause) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  struct {
    const char* script;
    const char* message;
  } const kCases[] = {
      {"file f\nf.create(\"no/such/dir/x\")", "Failed to set path to the file"},
      {"file f\nf.create(3)", "Argument to Create must be a string"},
      {"file f\nf.createxyzfile(3)", "Argument to CreateXYZFile must be a string"},
      {"file f\nf.create(\"a\", \"b\")", "Argument to Create is either none or a filename"},
      {"file f\nf.create(\"x\")\nf.write(3)", "Argument to Write must be a string"},
      {"file f\nf.write(\"x\")", "The File f has not been created"},
      {"file f\nf.open()", "The File f has not been created"},
      {"image a = createimage(4, 4)\na.save(3)", "Argument to Save must be a string"},
      {"image a = createimage(4, 4)\na.save(\"q.bin\", 9)", "Unknown file type 9"},
      {"image a = createimage(4, 4)\na.save(\"no/such/q.bin\", 0)", "Failed to set path to the file"},
  };
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(c.script);
    EXPECT_NE(FirstMessage(o).find(c.message), std::string::npos) << c.script << "\n" << FirstMessage(o);
  }
  // Failing to reach a folder must not leave the process in another current directory, which would
  // redirect relative paths in whatever runs next.
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  // The unknown file type has to be refused before the file is created, so no empty q.bin may be
  // left behind.
  EXPECT_FALSE(std::filesystem::exists(mFolder / "q.bin"));
}

// A named pipe where the script names its file is refused at once: creating it for writing
// used to wait for a reader that never came.
TEST_F(ScriptFileMembers, ANamedPipeIsRefusedNotWaitedOn) {
  // Opening a named pipe for writing normally blocks until some process opens it for reading, and
  // no reader exists here.
  const std::filesystem::path pipe = mFolder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // done tells the watcher that the script has returned; released records that the watcher had to
  // step in. Both are atomic because two threads use them.
  std::atomic<bool> done{false}, released{false};
  // Should the open wait after all, a reader comes after a patience and the test fails instead
  // of hanging.
  std::thread watch([&] {
    // Waits up to 500 * 20 ms = 10 s but looks at done every 20 ms, so a passing test is held up
    // only briefly.
    for (int k = 0; k < 500 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done) return;
    // Opening for reading with O_NONBLOCK returns at once even without a writer, so the watcher
    // cannot get stuck itself. The new reader is what lets a blocked writer go on.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    released = true;
    // Keeps the reading end open for a moment, so that a writer that was waiting has time to
    // finish its open.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (fd >= 0) ::close(fd);
  });
  const TScriptOutcome o = RunCaptured("file f\nf.create(\"pipe\")\nf.write(\"x\")");
  // Must be set before the join; otherwise the watcher would run through its full patience and
  // report a wait that did not happen.
  done = true;
  watch.join();
  EXPECT_FALSE(released) << "the create waited for a reader";
  EXPECT_NE(FirstMessage(o).find("could not be created: it is not a regular file"), std::string::npos)
      << FirstMessage(o);
}

// b is a copy, so transforming it leaves a as the ramp that is saved to the MRC file.
TEST_F(ScriptFileMembers, SavedTiffAndMrcReadBack) {
  // A transformed image saved as float TIFF keeps both parts; MRC keeps the real values.
  const TScriptOutcome o = RunCaptured(std::string(kRamp) +
                                       "image b = a\nb.fft()\nprint(b.mean())\nb.save(\"out.tif\", 5)\na.save(\"m.mrc\", 7)");
  ASSERT_TRUE(o.messages.empty()) << FirstMessage(o);
  // The reader returns a plain pointer that the caller has to delete, so it is put into a
  // unique_ptr at once.
  std::unique_ptr<TImage> tiff(ReadImageFromFile(mFolder / "out.tif", nullptr));
  ASSERT_NE(tiff, nullptr);
  // Has to stop the test if it fails, since the complex mean below makes sense only for complex
  // data.
  ASSERT_TRUE(tiff->mData->mIsComplex);
  // The sum of F over the frequencies is N f(0, 0) = 12; the imaginary parts cancel.
  EXPECT_NEAR(tiff->mData->CMean(nullptr).re * 12, 12, 1e-3);
  // The mean is multiplied by the 12 pixels to get the sum back. A file that had kept only the
  // real part or the modulus would already have failed the check for complex data.
  EXPECT_NEAR(tiff->mData->CMean(nullptr).im * 12, 0, 1e-3);
  std::unique_ptr<TImage> mrc = ImportMRCFile(mFolder / "m.mrc");
  ASSERT_NE(mrc, nullptr);
  EXPECT_EQ(mrc->mData->mWidth, 4);
  EXPECT_EQ(mrc->mData->mHeight, 3);
  EXPECT_NEAR(mrc->mData->Mean(nullptr), 6.5, 1e-6);
  // The last pixel of the ramp, at (3, 2). The mean alone would not notice rows or columns written
  // in another order.
  EXPECT_EQ(mrc->mData->GetPixelAmplitude(3.0f, 2.0f), 12.0f);
}

// The twelve floats take 48 bytes without a header, and the last one, at byte 44, is pixel (3, 2)
// with the value 12.
TEST_F(ScriptFileMembers, SavedImagesHoldTheirValues) {
  // Raw binary (type 0) holds the floats row by row; float TIFF (5) and MRC (7) are written.
  const TScriptOutcome o = RunCaptured(std::string(kRamp) +
                                       "a.save(\"r.bin\", 0)\na.save(\"t.tif\", 5)\na.save(\"sub/m.mrc\", 7)");
  EXPECT_TRUE(o.messages.empty()) << FirstMessage(o);
  const std::string raw = Read(mFolder / "r.bin");
  ASSERT_EQ(raw.size(), 48u);
  float last = 0;
  std::memcpy(&last, raw.data() + 44, 4);
  EXPECT_EQ(last, 12.0f);
  // A TIFF file starts with its byte order mark, and II stands for little-endian.
  EXPECT_EQ(Read(mFolder / "t.tif").substr(0, 2), "II");
  // An MRC file begins with a header of 1024 bytes, so with 48 bytes of pixels it must be at least
  // 1072 bytes long.
  EXPECT_GT(Read(mFolder / "sub/m.mrc").size(), 1024u + 47u);
}

}  // namespace
