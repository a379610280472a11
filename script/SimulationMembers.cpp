// The members of script simulations: microscope, specimen, crystal, tilt, thickness and focus
// parameters in the units of the script interface, the calculation steps, and the results as
// images (potentials, exit waves, images, propagator, lens function, supercells, frequency
// images, three-dimensional potentials).
#include "script/ScriptMembers.h"

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "specimen/TSpecimen.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "script/TScriptSimulation.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSimulation.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace qrvs::script {

// clang-format off
const TMemberRow gSimulationMemberFunctions[] = {
  {"calculate3dpotential", MemberCode("cP3D"), "image3d calculate3dpotential([image3d target]) - the three-dimensional potential of the cell, as the result or into the named 3-D image"},
  {"calculateall", MemberCode("cAll"), "number calculateall([number show]) - potential, exit waves and images in turn; 1 when all succeeded"},
  {"calculateexitwave", MemberCode("cXwf"), "number calculateexitwave([image wave] [, number show]) - the exit waves from the potential (from the given incident wave); 1 on success"},
  {"calculateimage", MemberCode("cImg"), "number calculateimage([number show]) - the images from the exit waves; 1 on success"},
  {"calculatepotential", MemberCode("cPot"), "number calculatepotential([number show]) - the projected potential of every slice; 1 on success"},
  {"createfrequencyimage", MemberCode("crDP"), "image createfrequencyimage(compleximage im [, number size [, number spotsize [, number gmax [, number logscale [, number u, number v, number w]]]]]) - the diffraction pattern of a transform as an image"},
  {"createhkltable", MemberCode("HKTb"), "void createhkltable(image im) - shows the table of the reflections of a transform (complex, in reciprocal space) with their indices, d*, amplitudes and phases"},
  {"createimage", MemberCode("crIm"), "image createimage(image im [, number size [, number dx]]) - a square image of size pixels of dx A tiled from one cell"},
  {"displayexitwave", MemberCode("dXwf"), "void displayexitwave([number which [, number nx [, number ny [, number zoom]]]]) - shows exit wave which (from 1)"},
  {"displayexitwavemodulus", MemberCode("dXwM"), "void displayexitwavemodulus([number which [, number nx [, number ny [, number zoom]]]]) - shows the modulus of exit wave which"},
  {"displayexitwavephase", MemberCode("dXwP"), "void displayexitwavephase([number which [, number nx [, number ny [, number zoom]]]]) - shows the phase of exit wave which"},
  {"displayimage", MemberCode("dImg"), "void displayimage([number which [, number nx, number ny [, number zoom]]]) - shows image which (from 1)"},
  {"displaypotential", MemberCode("dPot"), "void displaypotential([number which [, number nx [, number ny [, number zoom]]]]) - shows potential which (from 1)"},
  {"exitwave", MemberCode("Xwav"), "compleximage exitwave([number which]) - exit wave which (from 1) as calculated, one cell"},
  {"focus", MemberCode("gfoc"), "number focus() - the start focus in A"},
  {"geta", MemberCode("getA"), "number geta() - the specimen cell edge a in A"},
  {"getalpha", MemberCode("gAlp"), "number getalpha() - the specimen cell angle alpha in Deg"},
  {"getaperture", MemberCode("gAp2"), "number getaperture() - the outer objective aperture radius in 1/A"},
  {"getapertureangle", MemberCode("gApA"), "number getapertureangle() - the outer objective aperture as an angle in mrad"},
  {"getaperturecenter", MemberCode("gApC"), "void getaperturecenter(variable theta, variable phi) - the aperture centre as a tilt in mrad and its direction in Deg"},
  {"getaperturecenterhk", MemberCode("gAhk"), "void getaperturecenterhk(variable h, variable k) - the aperture centre in reciprocal cell units"},
  {"getb", MemberCode("getB"), "number getb() - the specimen cell edge b in A"},
  {"getbeta", MemberCode("gBet"), "number getbeta() - the specimen cell angle beta in Deg"},
  {"getbeamtilt", MemberCode("gtOA"), "void getbeamtilt(variable theta, variable phi) - the optic axis as a beam tilt in mrad and its direction in Deg"},
  {"getbeamtilthk", MemberCode("gOAx"), "void getbeamtilthk(variable h, variable k) - the optic axis in reciprocal cell units"},
  {"getc", MemberCode("getC"), "number getc() - the specimen cell edge c (along the beam) in A"},
  {"getcs", MemberCode("gtCs"), "number getcs() - the spherical aberration Cs in mm"},
  {"getcs5", MemberCode("gCs5"), "number getcs5() - the fifth-order spherical aberration in mm"},
  {"getdelta", MemberCode("gDel"), "number getdelta() - the focus spread in A"},
  {"getdeltafocus", MemberCode("gfcI"), "number getdeltafocus() - the focus step in A"},
  {"getdeltathickness", MemberCode("gTkI"), "number getdeltathickness() - the thickness step in A"},
  {"getdivergence", MemberCode("gDiv"), "number getdivergence() - the beam divergence in mrad"},
  {"getendfocus", MemberCode("gfcE"), "number getendfocus() - the end focus in A"},
  {"getendthickness", MemberCode("gTkE"), "number getendthickness() - the end thickness in A"},
  {"getexitwave", MemberCode("gXwf"), "compleximage getexitwave([number which [, number nx [, number ny [, number zoom]]]]) - exit wave which, repeated nx by ny, rectangular and zoomed"},
  {"getexitwavemodulus", MemberCode("gXwM"), "image getexitwavemodulus([number which [, number nx [, number ny [, number zoom]]]]) - the modulus of exit wave which"},
  {"getexitwavephase", MemberCode("gXwP"), "image getexitwavephase([number which [, number nx [, number ny [, number zoom]]]]) - the phase of exit wave which"},
  {"getfocus", MemberCode("gfoc"), "number getfocus() - the start focus in A"},
  {"getfocusspread", MemberCode("gDel"), "number getfocusspread() - the focus spread in A"},
  {"getgamma", MemberCode("gGam"), "number getgamma() - the specimen cell angle gamma in Deg"},
  {"getimage", MemberCode("gImg"), "image getimage([number which [, number nx [, number ny [, number zoom]]]]) - image which, repeated nx by ny, rectangular and zoomed"},
  {"getinneraperture", MemberCode("gAp1"), "number getinneraperture() - the inner objective aperture radius in 1/A"},
  {"getinnerapertureangle", MemberCode("gAA1"), "number getinnerapertureangle() - the inner objective aperture as an angle in mrad"},
  {"getinnerapertureangle", MemberCode("gAA1"), "number getinnerapertureangle() - 1000 asin(inner radius x wavelength)"},
  {"getinnerapertureangle", MemberCode("gAA1"), "number getinnerapertureangle() - see setinnerapertureangle"},
  {"getmicroscope", MemberCode("gMic"), "microscope getmicroscope() - a copy of the simulation's microscope"},
  {"getnumberofexitwaves", MemberCode("gNXW"), "number getnumberofexitwaves() - the number of exit waves (thicknesses)"},
  {"getnumberofimages", MemberCode("gNIm"), "number getnumberofimages() - exit waves times focus values"},
  {"getnumberofpotentials", MemberCode("gNPo"), "number getnumberofpotentials() - the number of slice potentials"},
  {"getopticaxis", MemberCode("gtOA"), "void getopticaxis(variable theta, variable phi) - the optic axis as a tilt in mrad and its direction in Deg"},
  {"getopticaxishk", MemberCode("gOAx"), "void getopticaxishk(variable h, variable k) - the optic axis in reciprocal cell units"},
  {"getouteraperture", MemberCode("gAp2"), "number getouteraperture() - the outer objective aperture radius in 1/A"},
  {"getouterapertureangle", MemberCode("gAA2"), "number getouterapertureangle() - the outer objective aperture as an angle in mrad"},
  {"getphaseshift", MemberCode("gPhs"), "number getphaseshift() - the phase plate's phase shift in units of pi (0 without a plate)"},
  {"getphaseshiftrad1", MemberCode("gPhR"), "number getphaseshiftrad1() - the phase plate's inner radius in 1/A (0 without a plate)"},
  {"getphaseshiftrad2", MemberCode("gPR2"), "number getphaseshiftrad2() - the phase plate's outer radius in 1/A (0 without a plate)"},
  {"getpotential", MemberCode("gPot"), "image getpotential([number which [, number nx [, number ny [, number zoom]]]]) - potential which, repeated nx by ny, rectangular and zoomed"},
  {"getstartfocus", MemberCode("gfcS"), "number getstartfocus() - the start focus in A"},
  {"getstartthickness", MemberCode("gTkS"), "number getstartthickness() - the start thickness in A"},
  {"getthickness", MemberCode("gThk"), "number getthickness() - the start thickness in A"},
  {"gettilt", MemberCode("gTlt"), "void gettilt(variable theta, variable phi) - the crystal tilt in mrad and its direction in Deg"},
  {"gettiltangle", MemberCode("gTlA"), "number gettiltangle() - the crystal tilt in mrad"},
  {"gettiltdirection", MemberCode("gTlD"), "number gettiltdirection() - the direction of the crystal tilt in Deg"},
  {"gettilth", MemberCode("gTlH"), "number gettilth() - h of the centre of the Laue circle"},
  {"gettilthk", MemberCode("gTlB"), "void gettilthk(variable h, variable k) - the centre of the Laue circle"},
  {"gettiltk", MemberCode("gTlK"), "number gettiltk() - k of the centre of the Laue circle"},
  {"getunitcella", MemberCode("geta"), "number getunitcella() - the crystal's lattice parameter a in A"},
  {"getunitcellalpha", MemberCode("galp"), "number getunitcellalpha() - the crystal's lattice angle alpha in Deg"},
  {"getunitcellb", MemberCode("getb"), "number getunitcellb() - the crystal's lattice parameter b in A"},
  {"getunitcellbeta", MemberCode("gbet"), "number getunitcellbeta() - the crystal's lattice angle beta in Deg"},
  {"getunitcellc", MemberCode("getc"), "number getunitcellc() - the crystal's lattice parameter c in A"},
  {"getunitcellgamma", MemberCode("ggam"), "number getunitcellgamma() - the crystal's lattice angle gamma in Deg"},
  {"getvibration", MemberCode("gVib"), "void getvibration(variable x, variable y) - the vibration along x and y in A"},
  {"getvibrationx", MemberCode("gVbX"), "number getvibrationx() - the vibration along x in A"},
  {"getvibrationy", MemberCode("gVbY"), "number getvibrationy() - the vibration along y in A"},
  {"getvoltage", MemberCode("gVol"), "number getvoltage() - the accelerating voltage in kV"},
  {"image", MemberCode("Imag"), "image image([number which]) - image which (from 1) as calculated, one cell"},
  {"lens", MemberCode("Lens"), "compleximage lens() - the lens function on the simulation's grid"},
  {"loadexitwave", MemberCode("lXwf"), "compleximage loadexitwave([number which [, number nx [, number ny [, number zoom]]]]) - exit wave which, repeated and zoomed, in its own cell"},
  {"loadexitwavemodulus", MemberCode("lXwM"), "image loadexitwavemodulus([number which [, number nx [, number ny [, number zoom]]]]) - the modulus of exit wave which, repeated and zoomed"},
  {"loadexitwavephase", MemberCode("lXwP"), "image loadexitwavephase([number which [, number nx [, number ny [, number zoom]]]]) - the phase of exit wave which, repeated and zoomed"},
  {"loadimage", MemberCode("lImg"), "image loadimage([number which [, number nx [, number ny [, number zoom]]]]) - image which, repeated and zoomed, in its own cell"},
  {"loadpotential", MemberCode("lPot"), "image loadpotential([number which]) - potential which in its own cell"},
  {"phasegrating", MemberCode("Phsg"), "compleximage phasegrating([number which]) - the phase grating of potential which (calculated first when missing)"},
  {"potential", MemberCode("Pote"), "image potential([number which]) - potential which (from 1) as calculated, one cell"},
  {"printatominfo", MemberCode("pAnf"), "void printatominfo([number which]) - writes the atoms of the specimen, or atom which, to the log window"},
  {"propagator", MemberCode("Prop"), "compleximage propagator() - the propagator of one slice, centred"},
  {"propagatewave", MemberCode("PrpW"), "compleximage3d propagatewave([number thickness]) - the wave after every slice down to the thickness (end thickness by default)"},
  {"setaperture", MemberCode("sAp2"), "void setaperture(number radius) - the outer objective aperture radius in 1/A"},
  {"setapertureangle", MemberCode("sApA"), "void setapertureangle(number mrad) - not implemented: use setinnerapertureangle or setouterapertureangle"},
  {"setaperturecenter", MemberCode("sApC"), "void setaperturecenter(number theta, number phi) - the aperture centre as a tilt in mrad and its direction in Deg"},
  {"setaperturecenterhk", MemberCode("sAhk"), "void setaperturecenterhk(number h, number k) - the aperture centre in reciprocal cell units"},
  {"setatomdebyewallerfactor", MemberCode("sDwI"), "void setatomdebyewallerfactor(number which, number b) - the Debye-Waller factor of atom which in A^2"},
  {"setatomdebyewallerfactor", MemberCode("sDwI"), "void setatomdebyewallerfactor(string element, number b) - the Debye-Waller factor of every atom of the element in A^2"},
  {"setatomoccupancy", MemberCode("sOcI"), "void setatomoccupancy(number which, number occupancy) - the occupancy of atom which"},
  {"setatomoccupancy", MemberCode("sOcI"), "void setatomoccupancy(string element, number occupancy) - the occupancy of every atom of the element"},
  {"setatommeansquaredisplacement", MemberCode("sR2I"), "void setatommeansquaredisplacement(number which, number u2) - the mean squared displacement of atom which along one direction in A^2 (B = 8 pi^2 u2)"},
  {"setatommeansquaredisplacement", MemberCode("sR2I"), "void setatommeansquaredisplacement(string element, number u2) - the mean squared displacement of every atom of the element along one direction in A^2"},
  {"setatomposition", MemberCode("sPos"), "void setatomposition(number which, number x, number y, number z) - the fractional position of atom which"},
  {"setbeamtilt", MemberCode("stOA"), "void setbeamtilt(number theta, number phi) - the optic axis as a beam tilt in mrad and its direction in Deg"},
  {"setbeamtilthk", MemberCode("sOAx"), "void setbeamtilthk(number h, number k) - the optic axis in reciprocal cell units"},
  {"setcs", MemberCode("stCs"), "void setcs(number cs) - the spherical aberration Cs in mm"},
  {"setcs5", MemberCode("sCs5"), "void setcs5(number cs5) - the fifth-order spherical aberration in mm"},
  {"setdelta", MemberCode("sDel"), "void setdelta(number delta) - the focus spread in A"},
  {"setdeltafocus", MemberCode("sfcI"), "void setdeltafocus(number step) - the focus step in A"},
  {"setdeltathickness", MemberCode("sTkI"), "void setdeltathickness(number step) - the thickness step in A"},
  {"setdivergence", MemberCode("sDiv"), "void setdivergence(number mrad) - the beam divergence in mrad"},
  {"setendfocus", MemberCode("sfcE"), "void setendfocus(number focus) - the end focus in A"},
  {"setendthickness", MemberCode("sTkE"), "void setendthickness(number thickness) - the end thickness in A"},
  {"setexitwave", MemberCode("uXwf"), "void setexitwave(compleximage wave) - stores the wave as the exit wave of the simulation"},
  {"setfocus", MemberCode("sfoc"), "void setfocus(number focus) - one focus in A (start and end, step 0)"},
  {"setfocusspread", MemberCode("sDel"), "void setfocusspread(number delta) - the focus spread in A"},
  {"setinneraperture", MemberCode("sAp1"), "void setinneraperture(number radius) - the inner objective aperture radius in 1/A"},
  {"setinnerapertureangle", MemberCode("sAA1"), "void setinnerapertureangle(number mrad) - the inner objective aperture as an angle in mrad"},
  {"setmicroscope", MemberCode("sMic"), "void setmicroscope(microscope m) - the simulation takes the parameters of the microscope"},
  {"setopticaxis", MemberCode("stOA"), "void setopticaxis(number theta, number phi) - the optic axis as a tilt in mrad and its direction in Deg"},
  {"setopticaxishk", MemberCode("sOAx"), "void setopticaxishk(number h, number k) - the optic axis in reciprocal cell units"},
  {"setouteraperture", MemberCode("sAp2"), "void setouteraperture(number radius) - the outer objective aperture radius in 1/A"},
  {"setouterapertureangle", MemberCode("sAA2"), "void setouterapertureangle(number mrad) - the outer objective aperture as an angle in mrad"},
  {"setphaseshift", MemberCode("sPhs"), "void setphaseshift(number shift) - the phase plate's phase shift in units of pi"},
  {"setphaseshiftrad1", MemberCode("sPhR"), "void setphaseshiftrad1(number radius) - the phase plate's inner radius in 1/A"},
  {"setphaseshiftrad2", MemberCode("sPR2"), "void setphaseshiftrad2(number radius) - the phase plate's outer radius in 1/A"},
  {"setpotential", MemberCode("uPot"), "void setpotential(image potential) - stores the image as the potential of the simulation"},
  {"setstartfocus", MemberCode("sfcS"), "void setstartfocus(number focus) - the start focus in A"},
  {"setstartthickness", MemberCode("sTkS"), "void setstartthickness(number thickness) - the start thickness in A"},
  {"setthickness", MemberCode("sThk"), "void setthickness(number thickness) - one thickness in A (start and end, step 0)"},
  {"settilt", MemberCode("sTlt"), "void settilt(number theta, number phi) - the crystal tilt in mrad and its direction in Deg"},
  {"settiltangle", MemberCode("sTlA"), "void settiltangle(number theta) - the crystal tilt in mrad"},
  {"settiltdirection", MemberCode("sTlD"), "void settiltdirection(number phi) - the direction of the crystal tilt in Deg"},
  {"settilth", MemberCode("sTlH"), "void settilth(number h) - h of the centre of the Laue circle"},
  {"settilthk", MemberCode("sTlB"), "void settilthk(number h, number k) - the centre of the Laue circle"},
  {"settiltk", MemberCode("sTlK"), "void settiltk(number k) - k of the centre of the Laue circle"},
  {"setunitcella", MemberCode("setA"), "void setunitcella(number a) - the crystal's lattice parameter a in A"},
  {"setunitcellalpha", MemberCode("sAlp"), "void setunitcellalpha(number alpha) - the crystal's lattice angle alpha in Deg"},
  {"setunitcellb", MemberCode("setB"), "void setunitcellb(number b) - the crystal's lattice parameter b in A"},
  {"setunitcellbeta", MemberCode("sBet"), "void setunitcellbeta(number beta) - the crystal's lattice angle beta in Deg"},
  {"setunitcellc", MemberCode("setC"), "void setunitcellc(number c) - the crystal's lattice parameter c in A"},
  {"setunitcellgamma", MemberCode("sGam"), "void setunitcellgamma(number gamma) - the crystal's lattice angle gamma in Deg"},
  {"setvibration", MemberCode("sVib"), "void setvibration(number x, number y) - the vibration along x and y in A"},
  {"setvibrationx", MemberCode("sVbX"), "void setvibrationx(number x) - the vibration along x in A"},
  {"setvibrationy", MemberCode("sVbY"), "void setvibrationy(number y) - the vibration along y in A"},
  {"setvoltage", MemberCode("sVol"), "void setvoltage(number kv) - the accelerating voltage in kV"},
  {"setzoneaxis", MemberCode("ZoNe"), "void setzoneaxis(number u, number v, number w) - the zone axis [uvw] of the crystal"},
  {"showexitwave", MemberCode("dXwf"), "void showexitwave([number which [, number nx [, number ny [, number zoom]]]]) - see displayexitwave"},
  {"showexitwavemodulus", MemberCode("dXwM"), "void showexitwavemodulus([number which [, number nx [, number ny [, number zoom]]]]) - see displayexitwavemodulus"},
  {"showexitwavephase", MemberCode("dXwP"), "void showexitwavephase([number which [, number nx [, number ny [, number zoom]]]]) - see displayexitwavephase"},
  {"showimage", MemberCode("dImg"), "void showimage([number which [, number nx, number ny [, number zoom]]]) - see displayimage"},
  {"showpotential", MemberCode("dPot"), "void showpotential([number which [, number nx [, number ny [, number zoom]]]]) - see displaypotential"},
  {"thickness", MemberCode("gThk"), "number thickness() - the start thickness in A"},
  {nullptr, 0, nullptr},
};
// clang-format on

void ReportSimulationMemberFunctions() {
  ReportMemberTable("Available Simulation Member Functions:\n\n", gSimulationMemberFunctions);
}

namespace {

constexpr double kSimDegrees = 180.0 / std::numbers::pi;

// Tilts in the simulation cell: (h, k) in reciprocal-cell units and the tilt [mrad] with its
// direction [degrees] at the wavelength, on the cell's oblique metric.
void TiltOfCellIndices(const TSimulationSpecimen& s, double lambda, double h, double k, float& mrad, float& degrees) {
  const TBeamTilt tilt = TiltOfLaueCentre(s.Metric(), lambda, h, k);
  mrad = float(tilt.mrad);
  degrees = float(tilt.degrees);
}

void CellIndicesOfTilt(const TSimulationSpecimen& s, double lambda, float mrad, float degrees, float& h, float& k) {
  const auto [x, y] = LaueCentreOfTilt(s.Metric(), lambda, {double(mrad), double(degrees)});
  h = static_cast<float>(x);
  k = static_cast<float>(y);
}

// γ of the specimen cell in degrees, 90 and 120 exactly when within 0.001 of them.
float SpecimenGammaOf(const TSimulation& s) {
  const double g = s.mSpecimen.GammaDegrees();
  if (std::fabs(g - 90) < 0.001) return 90;
  if (std::fabs(g - 120) < 0.001) return 120;
  return static_cast<float>(g);
}

// Results are numbered from 1 in scripts: the index (from 0) of the first argument.
int SimulationResultIndex(TMemberCall& call) {
  if (call.Count() == 0) return 0;
  const double index = std::trunc(static_cast<double>(call.Finite(0)) - 1.0);
  if (index < 0) call.Fail("The Number Index starts at 1");
  return static_cast<int>(std::min(index, 1e8));
}

enum class SimResult { kPotential, kExitWave, kImage };

// A simulated image of the cell: the array with the specimen's cell angle, calibrated by the
// cell extent in x and y.
std::unique_ptr<TImage> CellImageOfArray(const TSimulation& s, const TArray& array) {
  auto image = std::make_unique<TImage>(&array, SpecimenGammaOf(s));
  const float extentX = static_cast<float>(s.mSpecimen.a), extentY = static_cast<float>(s.mSpecimen.b);
  image->mCalibrationUnit = CalibrationUnit::kAngstrom;
  image->UpdateCalibrationUnitString();
  image->mXScale = extentX / static_cast<float>(std::max(1L, image->mWidth));
  image->mYScale = extentY / static_cast<float>(std::max(1L, image->mHeight));
  image->mData->ResetStatistics();
  return image;
}

std::unique_ptr<TImage> LoadSimulatedImage(TMemberCall& call, TSimulation& s, SimResult what, DisplayObjectType kind,
                                           int index) {
  std::unique_ptr<TArray> array;
  switch (what) {
    case SimResult::kPotential:
      array = s.ImageLoadPotential(index, DataSpace::kRealSpace);
      if (!array) call.Fail("The Potential does not exist");
      break;
    case SimResult::kExitWave:
      array = s.ImageLoadExitWaveFunction(index, kind, DataSpace::kRealSpace);
      if (!array) call.Fail("The Exit Wave does not exist");
      break;
    case SimResult::kImage:
      array = s.ImageLoadImage(index, DataSpace::kRealSpace);
      if (!array) call.Fail("The Image does not exist");
      break;
  }
  return CellImageOfArray(s, *array);
}

// Refuses sizes that the image limit of scripts does not allow.
void CheckSimulatedImageSize(TMemberCall& call, double width, double height) {
  if (!(width >= 1 && height >= 1 && width * height <= MaxScriptImagePixels()))
    call.Fail("The image size " + std::to_string(static_cast<long long>(std::min(width, 1e12))) + " x " +
              std::to_string(static_cast<long long>(std::min(height, 1e12))) + " is not possible");
}

// Repeats, zoom and orientation of the display, get and load members: nx and ny from the second
// and third arguments (at least 1), the zoom from the fourth (at least 0.01).
void FinishSimulatedImage(TMemberCall& call, TImage& image, bool readRepeats, bool adjust) {
  long nx = 1, ny = 1;
  if (readRepeats && call.Count() >= 2) nx = std::max(1L, call.Whole(1));
  if (readRepeats && call.Count() >= 3) ny = std::max(1L, call.Whole(2));
  float zoom = 1.0f;
  if (call.Count() >= 4) zoom = std::max(0.01f, call.Finite(3));
  CheckSimulatedImageSize(call, static_cast<double>(image.mWidth) * nx, static_cast<double>(image.mHeight) * ny);
  if (nx > 1 || ny > 1) image.Repeat(static_cast<int>(nx), static_cast<int>(ny));
  if (adjust) {
    image.AdjustAngle();
    image.AdjustSampling();
  }
  if (zoom != 1.0f) {
    CheckSimulatedImageSize(call, std::max(1.0, static_cast<double>(image.mWidth) * zoom),
                            std::max(1.0, static_cast<double>(image.mHeight) * zoom));
    image.AdjustZoom(zoom);
  }
  image.FlipVertical();
  image.mData->ResetStatistics();
}

const char* DisplayNameFormat(std::uint32_t code) {
  switch (code) {
    case MemberCode("dPot"): return "Potential %d";
    case MemberCode("dXwf"): return "Exit Wave %d";
    case MemberCode("dXwM"): return "Exit Wave Modulus %d";
    case MemberCode("dXwP"): return "Exit Wave Phase %d";
    default: return "Image %d";
  }
}

struct TResultMember {
  std::uint32_t code;
  SimResult what;
  DisplayObjectType kind;
  enum Finish { kRaw, kGet, kDisplay, kLoad, kLoadFlipOnly } finish;
};
const TResultMember kResultMembers[] = {
    {MemberCode("Pote"), SimResult::kPotential, DisplayObjectType::kDisplayPotential, TResultMember::kRaw},
    {MemberCode("Xwav"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveComplex, TResultMember::kRaw},
    {MemberCode("Imag"), SimResult::kImage, DisplayObjectType::kDisplayImage, TResultMember::kRaw},
    {MemberCode("gPot"), SimResult::kPotential, DisplayObjectType::kDisplayPotential, TResultMember::kGet},
    {MemberCode("gXwf"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveComplex, TResultMember::kGet},
    {MemberCode("gXwM"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveAmplitude, TResultMember::kGet},
    {MemberCode("gXwP"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWavePhase, TResultMember::kGet},
    {MemberCode("gImg"), SimResult::kImage, DisplayObjectType::kDisplayImage, TResultMember::kGet},
    {MemberCode("dPot"), SimResult::kPotential, DisplayObjectType::kDisplayPotential, TResultMember::kDisplay},
    {MemberCode("dXwf"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveComplex, TResultMember::kDisplay},
    {MemberCode("dXwM"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveAmplitude, TResultMember::kDisplay},
    {MemberCode("dXwP"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWavePhase, TResultMember::kDisplay},
    {MemberCode("dImg"), SimResult::kImage, DisplayObjectType::kDisplayImage, TResultMember::kDisplay},
    {MemberCode("lImg"), SimResult::kImage, DisplayObjectType::kDisplayImage, TResultMember::kLoad},
    {MemberCode("lXwf"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveComplex, TResultMember::kLoad},
    {MemberCode("lXwM"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWaveAmplitude, TResultMember::kLoad},
    {MemberCode("lXwP"), SimResult::kExitWave, DisplayObjectType::kDisplayExitWavePhase, TResultMember::kLoad},
    {MemberCode("lPot"), SimResult::kPotential, DisplayObjectType::kDisplayPotential, TResultMember::kLoadFlipOnly},
};

void RunResultMember(TMemberCall& call, TSimulation& s, const TResultMember& m) {
  const int index = SimulationResultIndex(call);
  auto image = LoadSimulatedImage(call, s, m.what, m.kind, index);
  switch (m.finish) {
    case TResultMember::kRaw: break;
    case TResultMember::kGet: FinishSimulatedImage(call, *image, true, true); break;
    case TResultMember::kLoad: FinishSimulatedImage(call, *image, true, false); break;
    case TResultMember::kLoadFlipOnly:
      image->FlipVertical();
      image->mData->ResetStatistics();
      break;
    case TResultMember::kDisplay: {
      // displayimage reads its repeats only when both are given.
      const bool repeats = m.code != MemberCode("dImg") || call.Count() >= 3;
      FinishSimulatedImage(call, *image, repeats, true);
      char name[64];
      platform::FormatInto(name, sizeof name, DisplayNameFormat(m.code), index + 1);
      GiveOrShowMemberImage(call, std::move(image), true, name);
      return;
    }
  }
  GiveOrShowMemberImage(call, std::move(image), false, "");
}

// ---- Microscope parameters -------------------------------------------------------------------

struct TSimMicroscopeField {
  std::uint32_t get;
  std::uint32_t set;
  float TMicroscope::*field;
  float toScript;
};
const TSimMicroscopeField kSimMicroscopeFields[] = {
    {MemberCode("gtCs"), MemberCode("stCs"), &TMicroscope::mCsA, 1e-7f},
    {MemberCode("gCs5"), MemberCode("sCs5"), &TMicroscope::mCs5A, 1e-7f},
    {MemberCode("gDel"), MemberCode("sDel"), &TMicroscope::mFocusSpread, 1.0f},
    {MemberCode("gDiv"), MemberCode("sDiv"), &TMicroscope::mConvergenceRad, 1000.0f},
    {MemberCode("gAp1"), MemberCode("sAp1"), &TMicroscope::mInnerAperture, 1.0f},
    {MemberCode("gAp2"), MemberCode("sAp2"), &TMicroscope::mAperture, 1.0f},
    {MemberCode("gVbX"), MemberCode("sVbX"), &TMicroscope::mVibrationX, 1.0f},
    {MemberCode("gVbY"), MemberCode("sVbY"), &TMicroscope::mVibrationY, 1.0f},
};

struct TSimMicroscopePair {
  std::uint32_t get;
  std::uint32_t set;
  float TMicroscope::*first;
  float TMicroscope::*second;
};
const TSimMicroscopePair kSimMicroscopePairs[] = {
    {MemberCode("gAhk"), MemberCode("sAhk"), &TMicroscope::mApertureCenterH, &TMicroscope::mApertureCenterK},
    {MemberCode("gOAx"), MemberCode("sOAx"), &TMicroscope::mOpticAxisH, &TMicroscope::mOpticAxisK},
    {MemberCode("gVib"), MemberCode("sVib"), &TMicroscope::mVibrationX, &TMicroscope::mVibrationY},
};

float ApertureAngleOf(float radius, float wavelength) {
  return 1000.0f * std::asin(std::clamp(radius * wavelength, -1.0f, 1.0f));
}

bool RunMicroscopeMember(TMemberCall& call, TScriptSimulation& ss, std::uint32_t code) {
  TMicroscope& m = ss.Microscope();
  TVariable& out = call.mResult;
  for (const TSimMicroscopeField& f : kSimMicroscopeFields) {
    if (code == f.get) {
      out.SetNumber(m.*f.field * f.toScript);
      return true;
    }
    if (code == f.set) {
      m.*f.field = call.Finite(0) / f.toScript;
      ss.MicroscopeChanged();
      return true;
    }
  }
  for (const TSimMicroscopePair& p : kSimMicroscopePairs) {
    if (code == p.get) {
      TVariable& a = call.Output(0);
      TVariable& b = call.Output(1);
      StoreNumberOutput(a, m.*p.first);
      StoreNumberOutput(b, m.*p.second);
      return true;
    }
    if (code == p.set) {
      const float a = call.Finite(0), b = call.Finite(1);
      m.*p.first = a, m.*p.second = b;
      ss.MicroscopeChanged();
      return true;
    }
  }
  const TSimulationSpecimen& cell = ss.Simulation().mSpecimen;
  switch (code) {
    case MemberCode("sVol"): {
      const float kv = call.Finite(0);
      if (!(kv > 0) || !m.SetVoltage(kv)) call.Fail("The voltage must be a positive number of kV");
      ss.MicroscopeChanged();
      return true;
    }
    case MemberCode("gVol"): out.SetNumber(m.mVoltage); return true;
    case MemberCode("sAA1"):
    case MemberCode("sAA2"): {
      const float radius = std::sin(call.Finite(0) * 0.001f) / m.mWavelength;
      (code == MemberCode("sAA1") ? m.mInnerAperture : m.mAperture) = radius;
      ss.MicroscopeChanged();
      return true;
    }
    case MemberCode("gAA1"): out.SetNumber(ApertureAngleOf(m.mInnerAperture, m.mWavelength)); return true;
    case MemberCode("gAA2"):
    case MemberCode("gApA"): out.SetNumber(ApertureAngleOf(m.mAperture, m.mWavelength)); return true;
    case MemberCode("sApA"):
      PutMessage(platform::FormatText("Function '%s'not yet implemented", call.mRow->name));
      return true;
    case MemberCode("sApC"):
    case MemberCode("stOA"): {
      float h = 0, k = 0;
      CellIndicesOfTilt(cell, m.mWavelength, call.Finite(0), call.Finite(1), h, k);
      if (code == MemberCode("sApC")) m.mApertureCenterH = h, m.mApertureCenterK = k;
      else m.mOpticAxisH = h, m.mOpticAxisK = k;
      ss.MicroscopeChanged();
      return true;
    }
    case MemberCode("gApC"):
    case MemberCode("gtOA"): {
      TVariable& a = call.Output(0);
      TVariable& b = call.Output(1);
      const bool aperture = code == MemberCode("gApC");
      float mrad = 0, degrees = 0;
      TiltOfCellIndices(cell, m.mWavelength, aperture ? m.mApertureCenterH : m.mOpticAxisH,
                        aperture ? m.mApertureCenterK : m.mOpticAxisK, mrad, degrees);
      StoreNumberOutput(a, mrad);
      StoreNumberOutput(b, degrees);
      return true;
    }
    case MemberCode("sPhs"):
    case MemberCode("sPhR"):
    case MemberCode("sPR2"): {
      const float x = call.Finite(0);
      if (m.mPhasePlate == nullptr) return true;
      (code == MemberCode("sPhs") ? m.mPhasePlate->mPhaseShift
                                  : code == MemberCode("sPhR") ? m.mPhasePlate->mInnerRadius
                                                               : m.mPhasePlate->mOuterRadius) = x;
      ss.MicroscopeChanged();
      return true;
    }
    case MemberCode("gPhs"): out.SetNumber(m.mPhasePlate ? m.mPhasePlate->mPhaseShift : 0.0f); return true;
    case MemberCode("gPhR"): out.SetNumber(m.mPhasePlate ? m.mPhasePlate->mInnerRadius : 0.0f); return true;
    case MemberCode("gPR2"): out.SetNumber(m.mPhasePlate ? m.mPhasePlate->mOuterRadius : 0.0f); return true;
    case MemberCode("gMic"): {
      TVariable value(kMicroscope);
      value.mMicroscope = std::make_unique<TScriptMicroscope>(m);
      out.DeAllocate();
      assign_var(&out, value);
      return true;
    }
    case MemberCode("sMic"): {
      TVariable& source = call.Output(0);
      if (source.mType != kMicroscope || !source.mMicroscope)
        call.Fail("Argument 1 of 'setmicroscope' must be a microscope");
      // The new values go into the simulation's own microscope record, so nothing that refers
      // to it is left pointing at a deleted one.
      TMicroscope copy(static_cast<const TMicroscope&>(*source.mMicroscope));
      ss.SetMicroscope(copy);
      return true;
    }
    default: return false;
  }
}

// ---- Atoms -----------------------------------------------------------------------------------

// The atoms of the simulation's specimen: the document's while the simulation is linked to it,
// else the simulation's own copy.
class TSimulationAtomList {
public:
  explicit TSimulationAtomList(TScriptSimulation& ss) : mSpecimen(ss.LinkedSpecimen()), mSim(ss.Simulation()) {}
  long Count() const {
    if (mSpecimen != nullptr)
      return static_cast<long>(std::min<std::size_t>(mSpecimen->mGeneratedAtoms.size(),
                                                     static_cast<std::size_t>(std::max(mSpecimen->mNumAtoms, 0))));
    return static_cast<long>(mSim.mSpecimen.atoms.size());
  }
  int AtomicNumber(long i) const {
    return mSpecimen ? mSpecimen->mGeneratedAtoms[std::size_t(i)].atomicNumber
                     : mSim.mSpecimen.atoms[std::size_t(i)].atomicNumber;
  }
  void Line(long i, char* text, std::size_t size) const {
    double x, y, z;
    float dw, occ;
    if (mSpecimen) {
      const TAtom& a = mSpecimen->mGeneratedAtoms[std::size_t(i)];
      x = a.x, y = a.y, z = a.z, dw = a.debyeWaller, occ = a.occupancy;
    } else {
      const TPotentialAtom& a = mSim.mSpecimen.atoms[std::size_t(i)];
      x = a.x, y = a.y, z = a.z, dw = a.thermal, occ = a.occupancy;
    }
    const int zNumber = AtomicNumber(i);
    const char* symbol = ElementSymbol(zNumber);
    platform::FormatInto(text, size, "Atom # %ld: %s [%d]  pos = (%.4f , %.4f , %.4f) ; dw = %.4f ; occ = %.4f\n",
                         i + 1, symbol ? symbol : "?", zNumber, x, y, z, static_cast<double>(dw),
                         static_cast<double>(occ));
  }
  void SetPosition(long i, float x, float y, float z) {
    if (mSpecimen) {
      TAtom& a = mSpecimen->mGeneratedAtoms[std::size_t(i)];
      a.x = x, a.y = y, a.z = z;
    } else {
      TPotentialAtom& a = mSim.mSpecimen.atoms[std::size_t(i)];
      a.x = x, a.y = y, a.z = z;
    }
  }
  // which: 0 Debye-Waller factor, 1 occupancy.
  void SetValue(long i, int which, float value) {
    if (mSpecimen) {
      TAtom& a = mSpecimen->mGeneratedAtoms[std::size_t(i)];
      (which == 0 ? a.debyeWaller : a.occupancy) = value;
    } else {
      TPotentialAtom& a = mSim.mSpecimen.atoms[std::size_t(i)];
      (which == 0 ? a.thermal : a.occupancy) = value;
    }
  }

private:
  TSpecimen* mSpecimen;
  TSimulation& mSim;
};

// The atom (from 0) that a "which" argument names, or -1 after the out-of-range log line.
long AtomIndexOf(TMemberCall& call, const TSimulationAtomList& atoms, std::size_t i) {
  const long which = call.Whole(i);
  if (which < 1 || which > atoms.Count()) {
    char text[128];
    std::snprintf(text, sizeof text, "Atom with index %ld is out of range [1 - %ld]\n", which, atoms.Count());
    Report(text);
    return -1;
  }
  return which - 1;
}

bool RunAtomMember(TMemberCall& call, TScriptSimulation& ss, std::uint32_t code) {
  switch (code) {
    case MemberCode("pAnf"): {
      TSimulationAtomList atoms(ss);
      char text[256];
      if (call.Count() == 0) {
        for (long i = 0; i < atoms.Count(); ++i) {
          atoms.Line(i, text, sizeof text);
          Report(text);
        }
        return true;
      }
      const long i = AtomIndexOf(call, atoms, 0);
      if (i < 0) return true;
      atoms.Line(i, text, sizeof text);
      Report(text);
      return true;
    }
    case MemberCode("sPos"): {
      TSimulationAtomList atoms(ss);
      const float x = call.Finite(1), y = call.Finite(2), z = call.Finite(3);
      const long i = AtomIndexOf(call, atoms, 0);
      if (i < 0) return true;
      atoms.SetPosition(i, x, y, z);
      ss.AtomsChanged();
      return true;
    }
    case MemberCode("sDwI"):
    case MemberCode("sR2I"):
    case MemberCode("sOcI"): {
      TSimulationAtomList atoms(ss);
      float value = call.Finite(1);
      // B = 8 pi^2 <u^2>, <u^2> the mean squared displacement along any one direction (the
      // convention the specimen's random displacements follow).
      if (code == MemberCode("sR2I")) value *= static_cast<float>(8 * std::numbers::pi * std::numbers::pi);
      const int field = code == MemberCode("sOcI") ? 1 : 0;
      if (call.Count() >= 1 && call.Arg(0).mType == kString) {
        const int z = atomno(call.Arg(0).mText.c_str());
        if (z < 1) call.Fail("'" + call.Arg(0).mText + "' is not the symbol of an element");
        for (long i = 0; i < atoms.Count(); ++i)
          if (atoms.AtomicNumber(i) == z) atoms.SetValue(i, field, value);
      } else {
        const long i = AtomIndexOf(call, atoms, 0);
        if (i < 0) return true;
        atoms.SetValue(i, field, value);
      }
      ss.AtomsChanged();
      return true;
    }
    default: return false;
  }
}

// ---- Specimen, crystal, tilt, thickness and focus ---------------------------------------------

// The thickness and focus series: a setter replaces start, end or step (or sets one value with
// step 0); a getter reads one of the three.
struct TSeriesMember {
  std::uint32_t set;
  std::uint32_t get;
  bool focus;
  int part;  // 0 start, 1 end, 2 step, 3 one value (set) or start (get)
};
const TSeriesMember kSeriesMembers[] = {
    {MemberCode("sThk"), MemberCode("gThk"), false, 3}, {MemberCode("sTkS"), MemberCode("gTkS"), false, 0},
    {MemberCode("sTkE"), MemberCode("gTkE"), false, 1}, {MemberCode("sTkI"), MemberCode("gTkI"), false, 2},
    {MemberCode("sfoc"), MemberCode("gfoc"), true, 3},  {MemberCode("sfcS"), MemberCode("gfcS"), true, 0},
    {MemberCode("sfcE"), MemberCode("gfcE"), true, 1},  {MemberCode("sfcI"), MemberCode("gfcI"), true, 2},
};

bool RunSeriesMember(TMemberCall& call, TSimulation& s, std::uint32_t code) {
  for (const TSeriesMember& m : kSeriesMembers) {
    if (code != m.set && code != m.get) continue;
    const float start = m.focus ? s.mFocusStart : s.mThicknessStart;
    const float end = m.focus ? s.mFocusEnd : s.mThicknessEnd;
    const float step = m.focus ? s.mFocusStep : s.mThicknessStep;
    if (code == m.get) {
      call.mResult.SetNumber(m.part == 1 ? end : m.part == 2 ? step : start);
      return true;
    }
    const float x = call.Finite(0);
    TVector range(start, end, step, 0);
    if (m.part == 3) range = TVector(x, x, 0, 0);
    else if (m.part == 0) range.x = x;
    else if (m.part == 1) range.y = x;
    else range.z = x;
    if (m.focus) s.ChangeFocus(range);
    else s.ChangeThickness(range);
    return true;
  }
  return false;
}

bool RunGeometryMember(TMemberCall& call, TScriptSimulation& ss, std::uint32_t code) {
  TSimulation& s = ss.Simulation();
  TVariable& out = call.mResult;
  // Values the crystal cannot take stop the script before anything changes.
  const auto edge = [&]() {
    const float x = call.Finite(0);
    if (!(x > 0))
      call.Fail(std::string("The lattice parameter of '") + call.mRow->name + "' must be a positive length in Å");
    return x;
  };
  const auto angle = [&]() {
    const float x = call.Finite(0);
    if (!(x > 0 && x < 180))
      call.Fail(std::string("The lattice angle of '") + call.mRow->name + "' must lie between 0 and 180 Deg");
    return x;
  };
  const auto lattice = [&](bool ok) {
    if (!ok) call.Fail(std::string("The lattice parameter of '") + call.mRow->name + "' was refused");
    ss.LinkedSpecimenChanged();
  };
  if (RunSeriesMember(call, s, code)) return true;
  const auto tiltHK = [&](float h, float k) {
    float mrad = 0, degrees = 0;
    TiltOfCellIndices(s.mSpecimen, s.mMicroscope.wavelength, h, k, mrad, degrees);
    s.mCrystalTilt = TVector(h, k, mrad * 0.001f, degrees);
    s.mCalculationState = calcstate::Cleared(s.mCalculationState, calcstate::kExitWaves);
  };
  switch (code) {
    case MemberCode("getA"): out.SetNumber(s.GetA()); return true;
    case MemberCode("getB"): out.SetNumber(s.GetB()); return true;
    case MemberCode("getC"): out.SetNumber(s.GetC()); return true;
    case MemberCode("gAlp"): out.SetNumber(s.GetAlpha()); return true;
    case MemberCode("gBet"): out.SetNumber(s.GetBeta()); return true;
    case MemberCode("gGam"): out.SetNumber(SpecimenGammaOf(s)); return true;
    case MemberCode("geta"): out.SetNumber(s.GetLatticeParameterA()); return true;
    case MemberCode("getb"): out.SetNumber(s.GetLatticeParameterB()); return true;
    case MemberCode("getc"): out.SetNumber(s.GetLatticeParameterC()); return true;
    case MemberCode("galp"): out.SetNumber(s.GetLatticeParameterAlpha()); return true;
    case MemberCode("gbet"): out.SetNumber(s.GetLatticeParameterBeta()); return true;
    case MemberCode("ggam"): out.SetNumber(s.GetLatticeParameterGamma()); return true;
    case MemberCode("setA"): lattice(s.SetLatticeParameterA(edge())); return true;
    case MemberCode("setB"): lattice(s.SetLatticeParameterB(edge())); return true;
    case MemberCode("setC"): lattice(s.SetLatticeParameterC(edge())); return true;
    case MemberCode("sAlp"): lattice(s.SetLatticeParameterAlpha(angle())); return true;
    case MemberCode("sBet"): lattice(s.SetLatticeParameterBeta(angle())); return true;
    case MemberCode("sGam"): lattice(s.SetLatticeParameterGamma(angle())); return true;
    case MemberCode("ZoNe"): {
      const TVector uvw(call.Finite(0), call.Finite(1), call.Finite(2), 0);
      if (uvw.x == 0 && uvw.y == 0 && uvw.z == 0) call.Fail("The zone axis [0 0 0] is not a direction");
      if (ss.LinkedSpecimen() == nullptr) call.Fail("The zone axis can only be changed while the structure is open");
      s.SetZoneAxis(uvw);
      ss.LinkedSpecimenChanged();
      return true;
    }
    case MemberCode("sTlt"): {
      const float theta = call.Finite(0), phi = call.Finite(1);
      s.SetCrystalTiltAngle(theta);
      s.SetCrystalTiltDirection(phi);
      s.mCalculationState = calcstate::Cleared(s.mCalculationState, calcstate::kExitWaves);
      return true;
    }
    case MemberCode("gTlt"): {
      TVariable& a = call.Output(0);
      TVariable& b = call.Output(1);
      StoreNumberOutput(a, s.GetCrystalTiltAngle());
      StoreNumberOutput(b, s.GetCrystalTiltDirection());
      return true;
    }
    case MemberCode("sTlA"):
      s.SetCrystalTiltAngle(call.Finite(0));
      s.mCalculationState = calcstate::Cleared(s.mCalculationState, calcstate::kExitWaves);
      return true;
    case MemberCode("sTlD"):
      s.SetCrystalTiltDirection(call.Finite(0));
      s.mCalculationState = calcstate::Cleared(s.mCalculationState, calcstate::kExitWaves);
      return true;
    case MemberCode("gTlA"): out.SetNumber(s.GetCrystalTiltAngle()); return true;
    case MemberCode("gTlD"): out.SetNumber(s.GetCrystalTiltDirection()); return true;
    case MemberCode("sTlH"): tiltHK(call.Finite(0), s.mCrystalTilt.y); return true;
    case MemberCode("sTlK"): tiltHK(s.mCrystalTilt.x, call.Finite(0)); return true;
    case MemberCode("sTlB"): {
      const float h = call.Finite(0), k = call.Finite(1);
      tiltHK(h, k);
      return true;
    }
    case MemberCode("gTlH"): out.SetNumber(s.mCrystalTilt.x); return true;
    case MemberCode("gTlK"): out.SetNumber(s.mCrystalTilt.y); return true;
    case MemberCode("gTlB"): {
      TVariable& a = call.Output(0);
      TVariable& b = call.Output(1);
      StoreNumberOutput(a, s.mCrystalTilt.x);
      StoreNumberOutput(b, s.mCrystalTilt.y);
      return true;
    }
    case MemberCode("gNXW"): out.SetNumber(s.mNumThickness); return true;
    case MemberCode("gNIm"): out.SetNumber(static_cast<float>(s.mNumThickness) * static_cast<float>(s.mNumFocus)); return true;
    case MemberCode("gNPo"):
      out.SetNumber((s.m3DPotential || s.mSpecimen.subSlicing) ? s.mSpecimen.slicesPerCell : 1);
      return true;
    default: return false;
  }
}

// ---- Calculations and images from other images ------------------------------------------------

bool CalculationFlag(TMemberCall& call, std::size_t i) {
  return call.Count() > i && call.Finite(i) != 0.0f;
}

void SetCalculationOutcome(TMemberCall& call, bool ok) { call.mResult.SetNumber(ok ? 1.0f : 0.0f); }

void Calculate3DPotential(TMemberCall& call, TScriptSimulation& ss) {
  if (call.Count() > 1) return;  // other counts do nothing
  TVariable* target = nullptr;
  if (call.Count() == 1) {
    target = &call.Output(0);
    if (!target->IsVolumeType()) return;
  }
  TSpecimen* specimen = ss.LinkedSpecimen();
  if (specimen == nullptr) call.Fail("The three-dimensional potential needs the open structure of the simulation");
  TSimulation& s = ss.Simulation();
  // The specimen computes the volume in its three-dimensional mode; a mode that was off is
  // switched off again afterwards.
  const bool wasOn = specimen->mThreeDCalculation;
  if (!wasOn) specimen->Set3DCalculation(true);
  const auto restore = [&] {
    if (!wasOn) specimen->Set3DCalculation(false);
  };
  const double voxels = static_cast<double>(s.mNx) * static_cast<double>(s.mNy) * static_cast<double>(s.mNz);
  if (s.mNx < 1 || s.mNy < 1 || s.mNz < 1 || voxels > MaxScriptImagePixels()) {
    restore();
    call.Fail("The 3D potential of " + std::to_string(s.mNx) + " x " + std::to_string(s.mNy) + " x " +
              std::to_string(s.mNz) + " voxels is not possible");
  }
  auto volume =
      std::make_unique<TImage3D>(s.mNx, s.mNy, s.mNz, kComplexArray, static_cast<float>(s.mSpecimen.GammaDegrees()));
  volume->mXScale = static_cast<float>(s.mSpecimen.a / double(s.mNx));
  volume->mYScale = static_cast<float>(s.mSpecimen.b / double(s.mNy));
  volume->mZScale = static_cast<float>(s.mSpecimen.c / double(s.mNz));
  volume->mName = "3D Potential " + s.mBaseName;
  const bool ok = specimen->CalculateFull3DPotential(volume->mData.get(), true);
  restore();
  if (!ok) call.Fail("The 3D potential could not be calculated");
  volume->FlipVertical();
  VolumeChanged(*volume);
  if (target == nullptr) {
    call.mResult.SetVolume(volume.release(), kComplexImage3D);
    return;
  }
  target->SetVolume(volume.release(), kComplexImage3D);
}

// The argument image of createimage, createfrequencyimage and createhkltable.
const TImage& ImageArgument(TMemberCall& call, const char* function, bool acceptComplexTag) {
  const std::string notCalled = std::string("The function '") + function + "' is not called with an image";
  if (call.Count() == 0) call.Fail(notCalled);
  const TVariable& v = call.Arg(0);
  if (!(v.mType == kImage || (acceptComplexTag && v.mType == kComplexImage))) call.Fail(notCalled);
  if (v.mImage == nullptr)
    call.Fail(std::string("The function '") + function + "' is  called with an image that does not exist");
  return *v.mImage;
}

void CreateSupercellImage(TMemberCall& call, TSimulation& s) {
  if (call.Count() == 0) {
    call.mResult.SetImage(nullptr, kImage);
    return;
  }
  const TImage& source = ImageArgument(call, "CreateImage", true);
  if (!source.mIsRealSpace) call.Fail("The function 'CreateImage' must be called with an image in real space");
  const long size = call.Count() >= 2 ? call.Whole(1) : 512;
  const float dx = call.Count() >= 3 ? call.Finite(2) : 0.1f;
  CheckSimulatedImageSize(call, static_cast<double>(size), static_cast<double>(size));
  if (!(dx > 0)) call.Fail("The sampling of 'createimage' must be positive");
  auto image = CellImageOfArray(s, *source.mData);
  const double extentX = s.mSpecimen.a, extentY = s.mSpecimen.b;
  const double h = std::sin(SpecimenGammaOf(s) / kSimDegrees);
  const double nxWanted = static_cast<double>(size) * dx / extentX;
  const double nyWanted = static_cast<double>(size) * dx / (extentY * h);
  const long nx = std::max(1L, numeric::near(static_cast<float>(std::min(nxWanted, 32767.0))));
  const long ny = std::max(1L, numeric::near(static_cast<float>(std::min(nyWanted, 32767.0))));
  CheckSimulatedImageSize(call, static_cast<double>(image->mWidth) * nx, static_cast<double>(image->mHeight) * ny);
  if (!image->AdjustNumberOfUnits(static_cast<short>(nx), static_cast<short>(ny)))
    call.Fail("The supercell image could not be made");
  image->AdjustAngle();
  image->FlipVertical();
  const long w = image->mWidth, hgt = image->mHeight;
  numeric::Rect square;
  const long side = std::min(w, hgt);
  if (nx == 1 && ny == 1) {
    square.left = static_cast<std::int32_t>(w / 2 - side / 2);
    square.top = static_cast<std::int32_t>(hgt / 2 - side / 2);
  }
  square.right = static_cast<std::int32_t>(square.left + side);
  square.bottom = static_cast<std::int32_t>(square.top + side);
  auto cut = std::make_unique<TImage>(*image, &square);
  if (!cut->ReSize(size, size)) call.Fail("The supercell image could not be resized");
  cut->SetName("Image 1");
  GiveOrShowMemberImage(call, std::move(cut), false, "");
}

// A transform's data in the unshifted order the patterns read.
TArray UnshiftedTransform(const TImage& image) {
  TArray transform(*image.mData);
  transform.ConvertToReciprocalSpaceStorage();
  return transform;
}

void CreateFrequencyImage(TMemberCall& call, TSimulation& s) {
  const TImage& source = ImageArgument(call, "CreateFrequencyImage", true);
  if (!source.mData->mIsComplex) call.Fail("The function 'CreateFrequencyImage' must be called with a complex image");
  if (source.mIsRealSpace)
    call.Fail("The function 'CreateFrequencyImage' must be called with a complex image in reciprocal space");
  const long size = call.Count() >= 2 ? call.Whole(1) : 512;
  CheckSimulatedImageSize(call, static_cast<double>(size), static_cast<double>(size));
  TDPDataObject options;
  if (call.Count() >= 3) options.mSpotSize = call.Finite(2);
  options.mUseOwnGMax = true;
  options.mImageGMax = call.Count() >= 4 ? call.Finite(3) : 2.0f;
  if (call.Count() >= 5) options.mLogIntensityScale = call.Finite(4);
  std::optional<TVector> direction;
  if (call.Count() >= 6) direction = TVector(call.Finite(5), call.Finite(6), call.Finite(7), 0);
  TDiffractionPattern pattern(UnshiftedTransform(source), DPGeometryOf(s.mSpecimen, s.mMicroscope, false), options,
                              1.0f);
  auto image = pattern.CreateImage(size, direction ? &*direction : nullptr);
  if (!image) call.Fail("The frequency image could not be made");
  GiveOrShowMemberImage(call, std::move(image), false, "");
}

void StoreResultImage(TMemberCall& call, TSimulation& s, bool wave) {
  const char* function = wave ? "SetExitWave" : "SetPotential";
  if (call.Count() != 1 || !call.Arg(0).IsImageType() || call.Arg(0).mImage == nullptr)
    call.Fail(std::string("The function '") + function + "' is not called with an image");
  const TImage& image = *call.Arg(0).mImage;
  if (image.mWidth != s.mNx || image.mHeight != s.mNy) {
    char text[160];
    std::snprintf(text, sizeof text, "The Simulation Dimensions (%ld by %ld) are different from the %s to set (%ld by %ld)",
                  s.mNx, s.mNy, wave ? "exit wave" : "potential", image.mWidth, image.mHeight);
    call.Fail(text);
  }
  if (wave && !image.mData->mIsComplex) call.Fail("The image to be used as a wave function is not complex");
  // The stored data are flipped; the script's image stays as it is.
  TImage flipped(image);
  flipped.FlipVertical();
  const bool ok = wave ? s.StoreExitWaveFunction(flipped.mData.get()) : s.StorePotential(flipped.mData.get());
  if (!ok) call.Fail(std::string("The ") + (wave ? "exit wave" : "potential") + " could not be stored");
  s.mCalculationState = calcstate::Cleared(s.mCalculationState, wave ? calcstate::kImages : calcstate::kExitWaves);
}

bool RunCalculationMember(TMemberCall& call, TScriptSimulation& ss, std::uint32_t code) {
  TSimulation& s = ss.Simulation();
  switch (code) {
    case MemberCode("cPot"): SetCalculationOutcome(call, s.CalculatePotential(CalculationFlag(call, 0))); return true;
    case MemberCode("cImg"): SetCalculationOutcome(call, s.CalculateImages(CalculationFlag(call, 0))); return true;
    case MemberCode("cAll"): {
      const bool show = CalculationFlag(call, 0);
      bool ok = s.CalculatePotential(show);
      if (ok) ok = s.CalculateExitWaveFunctions(show);
      if (ok) ok = s.CalculateImages(show);
      SetCalculationOutcome(call, ok);
      return true;
    }
    case MemberCode("cXwf"): {
      if (call.Count() == 0 || (call.Count() == 1 && call.IsNumber(0))) {
        SetCalculationOutcome(call, s.CalculateExitWaveFunctions(CalculationFlag(call, 0)));
        return true;
      }
      const TVariable& first = call.Arg(0);
      if (!first.IsImageType() || call.Count() > 2 || (call.Count() == 2 && !call.IsNumber(1))) return true;
      if (first.mImage == nullptr) ImageDoesNotExist(first.mName);
      const TArray& wave = *first.mImage->mData;
      if (wave.mWidth != s.mNx || wave.mHeight != s.mNy) {
        char text[160];
        std::snprintf(text, sizeof text, "The Simulation Dimensions (%ld by %ld) are different from the wave (%ld by %ld)",
                      s.mNx, s.mNy, wave.mWidth, wave.mHeight);
        call.Fail(text);
      }
      SetCalculationOutcome(call, s.CalculateExitWaveFunctions(wave, CalculationFlag(call, 1)));
      return true;
    }
    case MemberCode("cP3D"): Calculate3DPotential(call, ss); return true;
    case MemberCode("crIm"): CreateSupercellImage(call, s); return true;
    case MemberCode("crDP"): CreateFrequencyImage(call, s); return true;
    case MemberCode("HKTb"): {
      const TImage& image = ImageArgument(call, "CreateHKLTable", true);
      if (!image.mData->mIsComplex) call.Fail("The function 'CreateHKLTable' must be called with a complex image");
      if (image.mIsRealSpace)
        call.Fail("The function 'CreateHKLTable' must be called with a complex image in reciprocal space");
      call.mResult.SetImage(nullptr, kImage);
      // The table window belongs to the windows above the interpreter: it opens through the
      // computed patterns' table request.
      const auto& showRows = DiffractionPatternHooks().showHKLRows;
      if (!showRows) {
        call.NotImplemented();
        return true;
      }
      showRows("HKL Table of " + image.mName,
               THKLTableRows::FromStructureFactors(UnshiftedTransform(image),
                                                   DPGeometryOf(s.mSpecimen, s.mMicroscope, false), PlaneGroup::kP1));
      return true;
    }
    case MemberCode("uPot"): StoreResultImage(call, s, false); return true;
    case MemberCode("uXwf"): StoreResultImage(call, s, true); return true;
    case MemberCode("Phsg"): {
      const int index = SimulationResultIndex(call);
      auto array = s.ImageLoadPotential(index, DataSpace::kRealSpace);
      if (!array) {
        // The potential is calculated first (as the Calculate Potential command does).
        s.CalculatePotential(false);
        array = s.ImageLoadPotential(index, DataSpace::kRealSpace);
      }
      if (!array) call.Fail("The Potential does not exist");
      s.CalculatePhaseGrating(array.get());
      GiveOrShowMemberImage(call, CellImageOfArray(s, *array), false, "");
      return true;
    }
    case MemberCode("Prop"): {
      if (s.mNx < 1 || s.mNy < 1) call.Fail("The simulation has no calculation size");
      TArray array(s.mNx, s.mNy, kComplexArray);
      s.CalculatePropagator(&array);
      array.mStorageMode = StorageMode::kReciprocalSpaceStorage;
      array.ConvertToRealSpaceStorage();
      // The transform's grid of the cell: a* and b* meet at 180° − γ.
      auto image = std::make_unique<TImage>(&array, 180.0f - SpecimenGammaOf(s));
      image->mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
      image->UpdateCalibrationUnitString();
      image->mXScale = static_cast<float>(s.mSpecimen.aStar);
      image->mYScale = static_cast<float>(s.mSpecimen.bStar);
      image->mIsRealSpace = true;
      image->mData->ResetStatistics();
      GiveOrShowMemberImage(call, std::move(image), false, "");
      return true;
    }
    case MemberCode("Lens"): {
      TScriptMicroscope lens(ss.Microscope());
      lens.mFocus = s.mFocusStart;
      const bool made = s.mNx > 0 && s.mNy > 0 &&
                        lens.CreateLensFunction(s.mNx, static_cast<float>(s.mSpecimen.a / double(s.mNx)), s.mNy,
                                                static_cast<float>(s.mSpecimen.b / double(s.mNy)), SpecimenGammaOf(s));
      if (!made || lens.mLens.empty()) call.Fail("The Lens was not created");
      GiveOrShowMemberImage(call, FrequencyImage(lens, lens.mLens, true), false, "");
      return true;
    }
    case MemberCode("PrpW"): {
      const float t = call.Count() >= 1 ? call.Finite(0) : s.mThicknessEnd;
      auto array = s.PropagateExitWaveFunction(t);
      if (!array) call.Fail("Error computing the Wafunction as a function of thickness");
      auto volume = std::make_unique<TImage3D>(*array);
      call.mResult.SetVolume(volume.release(), array->mIsComplex ? kComplexImage3D : kImage3D);
      return true;
    }
    default: return false;
  }
}

}  // namespace

void call_SimulationMemberFunction(TMemberCall& call) {
  TScriptSimulation& ss = *call.mObject.mSimulation;
  const std::uint32_t code = call.mRow->code;
  for (const TResultMember& m : kResultMembers) {
    if (m.code == code) {
      RunResultMember(call, ss.Simulation(), m);
      return;
    }
  }
  if (RunMicroscopeMember(call, ss, code)) return;
  if (RunGeometryMember(call, ss, code)) return;
  if (RunAtomMember(call, ss, code)) return;
  if (RunCalculationMember(call, ss, code)) return;
  PutMessage(platform::FormatText("Function '%s'not yet implemented", call.mRow->name));
}

}  // namespace qrvs::script
