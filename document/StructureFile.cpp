/*
 * Converts between the text of structure files, plain and layered, and the program's data. The
 * readers go through the text line by line in a fixed order and fill a TQuorvalisDataRec; the
 * writers build the same lines from live specimen, microscope and simulation objects. Both kinds
 * of file share the block from the microscope to the aperture centres and the optional lines at
 * the end, so a change to a shared line must be made in its reader and its writer together. Values
 * already in the record serve as defaults for much that a file leaves out. A reader that returns
 * false has shown a message and may leave the record partly filled.
 */
#include "document/StructureFile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "crystal/StructureTextParsers.h"
#include "crystal/SymopText.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "document/StructureFileHelpers.h"
#include "multislice/TLayerList.h"
#include "multislice/TSimulation.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

namespace {

constexpr long kStructureLineLength = 256;  // 255 characters and the terminator
// In the plain file a vibration line longer than this ends the optional lines without an error, so
// the absorption, mono-layer and intensity values stay as they were in the record.
constexpr long kVibrationLineLength = 80;
constexpr std::int32_t kMaxStoredReflections = 32767;

// Reads one line for a field of the file; a line longer than the reader keeps does not belong to
// the format, and is refused rather than read as two.
class TStructureFileLines {
public:
  explicit TStructureFileLines(std::string_view text) : mReader(text) {}
  // False at the end of the file or for an over-long line (then *tooLong is set).
  bool Next(std::string* line, long length = kStructureLineLength) {
    // Cleared on each call, so the flag speaks of the latest line and tells an over-long line from
    // the end of the text.
    mTooLong = false;
    if (!mReader.ReadLine(line, length)) return false;
    if (mReader.Truncated()) {
      mTooLong = true;
      return false;
    }
    return true;
  }
  bool TooLong() const { return mTooLong; }

private:
  TStructureLineReader mReader;
  bool mTooLong = false;
};

// Returns false in every case, so a reader can show its message and leave in one statement.
bool FailStructureRead(const std::string& message) {
  PutMessage(message);
  return false;
}

// "%f,%f,%f" when the line holds a comma, else "%f" with end = start and step 0. False when no
// value converts.
bool ReadSeriesLine(const std::string& line, float* start, float* end, float* step) {
  if (line.find(',') != std::string::npos) {
    // Works on copies, so a line that does not convert leaves the caller's values alone.
    // "0,100,10" gives all three values, "50,80" gives a step of 0, and "50," gives 50 for both
    // start and end.
    float a = *start, b = *end, c = *step;
    const int n = platform::ScanText(line.c_str(), "%f,%f,%f", &a, &b, &c);
    if (n < 1) return false;
    *start = a;
    *end = n >= 2 ? b : a;
    *step = n >= 3 ? c : 0;
    return true;
  }
  float a = 0;
  if (platform::ScanText(line.c_str(), "%f", &a) != 1) return false;
  *start = *end = a;
  *step = 0;
  return true;
}

// Used after scanning, because a value can convert and still be infinite or NaN.
bool FiniteValues(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Divides the vector by its smallest nonzero absolute component when every component is a whole
// multiple of it.
TVector ReduceZone(TVector zone) {
  float v[3] = {zone.x, zone.y, zone.z};
  float smallest = 0;
  for (const float c : v) {
    const float a = std::fabs(c);
    if (a > 0 && (smallest == 0 || a < smallest)) smallest = a;
  }
  // A zero vector has no component to divide by and comes back as it is.
  if (smallest == 0) return zone;
  for (const float c : v) {
    const float q = c / smallest;
    // The quotient may miss a whole number by 0.0001, which absorbs float rounding. (2, 4, 6)
    // becomes (1, 2, 3); (4, 6, 0) gives 6 / 4 = 1.5 and stays as it is, although 2 divides it.
    if (std::fabs(q - std::round(q)) > 1e-4f) return zone;
  }
  return TVector(std::round(v[0] / smallest), std::round(v[1] / smallest), std::round(v[2] / smallest), zone.w);
}

// Reads exactly count lines, drops atoms without occupancy and then repeated atoms in the plane z
// = 0. The number of basis atoms is set from what remains, so it can be lower than the count in
// the file.
bool ReadAtomLines(TStructureFileLines& lines, std::int32_t count, TQuorvalisDataRec& r) {
  auto& atoms = r.mStructure.atoms;
  atoms.clear();
  // The count comes from the file, so the memory taken in advance is limited; a longer list grows
  // as its lines are really read.
  atoms.reserve(static_cast<std::size_t>(std::min<std::int32_t>(count, 100000)));
  std::string line;
  for (std::int32_t i = 0; i < count; ++i) {
    // Messages number the atoms kept, not the lines: after one dropped line, the fourth line is
    // reported as atom #3.
    const long kept = static_cast<long>(atoms.size()) + 1;
    const std::string coordinateError = platform::FormatText("Error reading atom coordinates for atom #%ld", kept);
    if (!lines.Next(&line)) return FailStructureRead(coordinateError);
    // Every line starts from the defaults: a B or occupancy missing here is 0.5 and 1, never the
    // previous line's.
    TAtom atom;
    short type = 1;
    char symbol[256] = {};
    float x = 0, y = 0, z = 0, b = 0.5f, occupancy = 1.0f, red = 0, green = 0, blue = 0, radius = 0;
    // Type, symbol and the three coordinates must be there; B, occupancy, colour and radius may be
    // missing from the right. The width 255 leaves room for the terminator in symbol.
    const int n = platform::ScanText(line.c_str(), "%hd %255s %f %f %f %f %f %f %f %f %f", &type, symbol, &x, &y, &z,
                                     &b, &occupancy, &red, &green, &blue, &radius);
    if (n < 5 || !FiniteValues({x, y, z, b, occupancy})) return FailStructureRead(coordinateError);
    // Comes before the symbol is looked up, so a line with zero occupancy is passed over even if
    // its element is unknown.
    if (occupancy <= 0) continue;
    // A symbol of more than 7 characters counts as unknown without a lookup. Elements 1 to 92 are
    // accepted.
    const int number = std::strlen(symbol) > 7 ? -1 : atomno(symbol);
    if (number < 1 || number > 92 || !CompleteAtom(atom, symbol))
      return FailStructureRead(
          platform::FormatText("Unsupported atomic element number: %ld from atomic symbol %s for atom number %ld",
                               long(number), symbol, kept));
    // The file's values are set after CompleteAtom has had the atom, so they stand over whatever
    // it put in these fields.
    atom.type = type;
    atom.x = x, atom.y = y, atom.z = z;
    atom.debyeWaller = b;
    atom.occupancy = occupancy;
    if (n >= 10) {
      // A colour given in full; part of a colour (eight or nine values) is no colour.
      auto component = [](float f) {
        // Maps 0 to 1 onto 0 to 65535 and cuts off the fraction: 0.5 gives 32767, and 1.2 is
        // limited to 65535.
        return static_cast<std::uint16_t>(std::clamp(f, 0.0f, 1.0f) * 65535.0f);
      };
      atom.color = platform::RGBColor{component(red), component(green), component(blue)};
      if (n == 11 && std::isfinite(radius) && radius > 0) atom.radius = radius;
    }
    atoms.push_back(atom);
  }
  // Atoms repeated in the plane z = 0 are kept once.
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // Repeats are marked with occupancy 0 and erased after the loops, so the indices hold while
    // comparing. The first of the equal atoms stays. The match is exact in x, y and element; B and
    // occupancy are not compared, and an atom at z = 1 is not matched with one at z = 0.
    if (atoms[i].z != 0 || atoms[i].occupancy <= 0) continue;
    for (std::size_t j = i + 1; j < atoms.size(); ++j)
      if (atoms[j].z == 0 && atoms[j].x == atoms[i].x && atoms[j].y == atoms[i].y &&
          atoms[j].atomicNumber == atoms[i].atomicNumber)
        atoms[j].occupancy = 0;
  }
  std::erase_if(atoms, [](const TAtom& a) { return a.occupancy <= 0; });
  if (atoms.empty()) return FailStructureRead("The file contains no atoms");
  r.mStructure.numBasisAtoms = static_cast<std::int32_t>(atoms.size());
  return true;
}

// Scans into local copies that start from the record's values. Fields missing at the end of the
// line thus keep those values, and a line that is refused changes nothing in the record.
bool ReadMicroscopeLine(const std::string& line, TQuorvalisDataRec& r) {
  char name[256] = {};
  float cs = r.mCsMm, spread = r.mFocusSpread, convergence = r.mConvergenceMrad;
  float a2 = r.mAstigmatism2, a2a = r.mAstigmatism2Angle, a3 = r.mAstigmatism3, a3a = r.mAstigmatism3Angle;
  float coma = r.mComa, comaAngle = r.mComaAngle, other = r.mOtherAberration, otherAngle = r.mOtherAberrationAngle;
  float shift = r.mPhaseShift, inner = r.mPhasePlateInnerRadius, cs5 = r.mCs5Mm, outer = r.mPhasePlateOuterRadius;
  // Unlike the other fields, the active flag starts at 0 and not from the record, so a line that
  // ends before it switches the plate off.
  short linear = r.mLinearImaging, active = 0;
  long arms = r.mPhasePlateArmCount;
  float width = r.mPhasePlateArmWidth;
  auto angles = r.mPhasePlateArmAngles;
  const int n = platform::ScanText(
      line.c_str(), "%255s %f %f %f %f %f %f %f %f %f %f %f %f %f %hd %f %f %ld %f %f %f %f %f %hd", name, &cs, &spread,
      &convergence, &a2, &a2a, &a3, &a3a, &coma, &comaAngle, &other, &otherAngle, &shift, &inner, &linear, &cs5, &outer,
      &arms, &width, &angles[0], &angles[1], &angles[2], &angles[3], &active);
  // The name and the first three numbers (cs, spread, convergence) are required.
  if (n < 4) return false;
  if (!FiniteValues({cs, spread, convergence, a2, a2a, a3, a3a, coma, comaAngle, other, otherAngle, shift, inner, cs5,
                     outer, width, angles[0], angles[1], angles[2], angles[3]}))
    return false;
  if (arms < 0 || arms > 4) return false;  // a plate has at most four arms
  r.mMicroscopeName = name;
  r.mCsMm = cs, r.mFocusSpread = spread, r.mConvergenceMrad = convergence;
  r.mAstigmatism2 = a2, r.mAstigmatism2Angle = a2a, r.mAstigmatism3 = a3, r.mAstigmatism3Angle = a3a;
  r.mComa = coma, r.mComaAngle = comaAngle, r.mOtherAberration = other, r.mOtherAberrationAngle = otherAngle;
  r.mPhaseShift = shift, r.mPhasePlateInnerRadius = inner, r.mLinearImaging = linear;
  r.mCs5Mm = cs5, r.mPhasePlateOuterRadius = outer;
  r.mPhasePlateArmCount = static_cast<std::int32_t>(arms), r.mPhasePlateArmWidth = width;
  r.mPhasePlateArmAngles = angles;
  r.mPhasePlateActive = active;
  return true;
}

// The lines from the microscope to the aperture and optic-axis centres, which the structure file
// and the layered file share.
bool ReadMicroscopeThroughCentres(TStructureFileLines& lines, TQuorvalisDataRec& r) {
  std::string line;
  // Every call overwrites the one shared line, so a line must be scanned before the next is asked
  // for. The message names what was expected at that place.
  auto need = [&](const char* message) {
    if (lines.Next(&line)) return true;
    PutMessage(message);
    return false;
  };

  if (!need("Error reading the microscope information")) return false;
  if (!ReadMicroscopeLine(line, r)) return FailStructureRead("Error reading the microscope information");

  if (!need("Error reading the voltage")) return false;
  // From here on values go straight into the record, so a later failure leaves the earlier ones
  // changed.
  if (platform::ScanText(line.c_str(), "%f", &r.mVoltage) != 1) return FailStructureRead("Error reading the voltage");

  if (!need("Error reading the Cent of Laue circle")) return false;
  if (platform::ScanText(line.c_str(), "%f %f", &r.mLaueCenterH, &r.mLaueCenterK) != 2)
    return FailStructureRead("Error reading the Cent of Laue circle");

  if (!need("Error reading the File. EOF found. Expected thickness information")) return false;
  // The result is not looked at: a thickness line that does not convert leaves the three values as
  // they were. The defocus line below is treated the same way.
  ReadSeriesLine(line, &r.mThicknessStart, &r.mThicknessEnd, &r.mThicknessStep);

  if (!need("Error reading the File. EOF found. Expected pendellosung flag information")) return false;
  // Emptied before the flag is looked at, so a file that says no leaves no reflections from an
  // earlier use of the record.
  r.mStoredH.clear(), r.mStoredK.clear(), r.mStoredL.clear();
  r.mStoredAmplitudes = 0;
  // The first letter decides. An empty line is no, since line[0] of an empty string is the null
  // character.
  if (line[0] == 'y' || line[0] == 'Y') {
    r.mStoredAmplitudes = 1;
    constexpr const char* kIndicesError = "Error reading the Pendellosung Option Indices";
    long count = 0;
    if (!need(kIndicesError)) return false;
    // The count is bounded before the loop, which then needs one line of three indices for each
    // reflection.
    if (platform::ScanText(line.c_str(), "%ld", &count) != 1 || count < 0 || count > kMaxStoredReflections)
      return FailStructureRead(kIndicesError);
    for (long i = 0; i < count; ++i) {
      short h = 0, k = 0, l = 0;
      if (!need(kIndicesError)) return false;
      if (platform::ScanText(line.c_str(), "%hd %hd %hd", &h, &k, &l) != 3) return FailStructureRead(kIndicesError);
      r.mStoredH.push_back(h), r.mStoredK.push_back(k), r.mStoredL.push_back(l);
    }
  }

  if (!need("Error reading the defocus information")) return false;
  ReadSeriesLine(line, &r.mFocus, &r.mFocusEnd, &r.mFocusStep);

  if (!need("Error reading microscope objective lens aperture")) return false;
  {
    // The outer aperture must be there; a missing inner one keeps the record's value.
    float outer = 0, inner = r.mInnerAperture;
    const int n = platform::ScanText(line.c_str(), "%f %f", &outer, &inner);
    if (n < 1) return FailStructureRead("Error reading microscope objective lens aperture");
    r.mAperture = outer;
    if (n >= 2) r.mInnerAperture = inner;
  }

  if (!need("Error reading microscope information")) return false;
  if (platform::ScanText(line.c_str(), "%f %f %f %f", &r.mApertureCenterH, &r.mApertureCenterK, &r.mOpticAxisH,
                         &r.mOpticAxisK) != 4)
    return FailStructureRead("Error reading the center of the Laue circle and optic axis parameters");
  return true;
}

// The optional lines after the operators; each may be missing from the end of the file on.
// The layered file has no mono-layer line and reads the vibration line in full. False (told)
// when the calculation state or the vibration is not a number.
bool ReadOptionalLines(TStructureFileLines& lines, TQuorvalisDataRec& r, bool layered = false) {
  std::string line;
  // The end of the text, here or at a later optional line, is a success and leaves the remaining
  // fields as they were.
  if (!lines.Next(&line)) return true;
  short state = 0;
  float stateNumber = 0;
  // Scanned as a float first, because the integer scan below would just fail on text such as nan
  // and the line would pass unnoticed.
  if (platform::ScanText(line.c_str(), "%f", &stateNumber) == 1 && !std::isfinite(stateNumber))
    return FailStructureRead("The calculation state in the file is not a number");
  // A state of 15 in the file is taken as 31; other numbers go through unchanged, and text that is
  // no number keeps the record's state.
  if (platform::ScanText(line.c_str(), "%hd", &state) == 1) r.mCalculationState = state == 15 ? 31 : state;

  if (!lines.Next(&line, layered ? kStructureLineLength : kVibrationLineLength)) return true;
  {
    float sx = 0, sy = 0, angle = 0;
    const int n = platform::ScanText(line.c_str(), "%f %f %f", &sx, &sy, &angle);
    // One number stands for both directions with angle 0: "0.1" gives 0.1, 0.1 and 0. With two
    // numbers the angle stays 0 from its initial value.
    if (n == 1) sy = sx, angle = 0;
    if (n >= 1 && !FiniteValues({sx, sy, angle}))
      return FailStructureRead("The thermal vibration in the file is not a number");
    if (n >= 1) r.mVibrationX = sx, r.mVibrationY = sy, r.mVibrationAngle = angle;
  }

  if (!lines.Next(&line)) return true;
  {
    long type = 0;
    // A type outside 1 to 3 leaves all absorption settings alone.
    if (platform::ScanText(line.c_str(), "%ld", &type) == 1 && type >= 1 && type <= 3) {
      r.mAbsorptionType = static_cast<std::int32_t>(type);
      float p1 = 0, p2 = 0, p3 = 0;
      int inelastic = 0;
      // Scans the line again from its start, passing over the type. The parameters are taken when
      // the line is complete, as in "2 10 1"; with a shorter line the new type stands but the
      // record's parameters stay.
      if (type == 2 && platform::ScanText(line.c_str(), "%ld %f %d", &type, &p1, &inelastic) == 3 &&
          std::isfinite(p1)) {
        r.mAbsorptionPercent = p1;
        r.mInelasticAbsorption = inelastic;
      } else if (type == 3 &&
                 platform::ScanText(line.c_str(), "%ld %f %f %f %d", &type, &p1, &p2, &p3, &inelastic) == 5 &&
                 FiniteValues({p1, p2, p3})) {
        r.mAbsorptionParameters = {p1, p2, p3};
        r.mInelasticAbsorption = inelastic;
      }
    }
  }

  // The layered file goes from the absorption straight to the lens intensity. Reading a mono-layer
  // line here would swallow the intensity.
  if (layered) {
    r.mMonoLayer = 0;
  } else {
    if (!lines.Next(&line)) return true;
    int flag = 0, custom = 0;
    float m[9] = {}, size[3] = {r.mBoundsSize[0], r.mBoundsSize[1], r.mBoundsSize[2]};
    // The count n tells how far the line went: 1 is the flag, 2 to 10 the matrix, 11 the custom
    // flag and 12 to 14 the sizes.
    const int n =
        platform::ScanText(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %d %f %f %f", &flag, &m[0], &m[1], &m[2], &m[3],
                           &m[4], &m[5], &m[6], &m[7], &m[8], &custom, &size[0], &size[1], &size[2]);
    // This line can raise the two flags but not lower them: a 0 leaves what the record held.
    if (n >= 1 && flag != 0) r.mMonoLayer = 1;
    if (n >= 11 && custom != 0) r.mCustomBoundsSize = 1;
    if (n >= 10 && FiniteValues({m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]})) {
      // Starts from a fresh matrix and fills it row by row, so m[5] goes to row 1, column 2. It
      // takes all nine finite values; otherwise the old bounds stay.
      r.mMonoLayerBounds = TMatrix();
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.mMonoLayerBounds.m[i][j] = m[3 * i + j];
    }
    // Size i is conversion 12 + i, so with n = 12 the first size alone is taken. Zero, negative or
    // non-finite sizes keep the record's value.
    for (int i = 0; i < 3 && i + 11 < n; ++i)
      if (std::isfinite(size[i]) && size[i] > 0) r.mBoundsSize[static_cast<std::size_t>(i)] = size[i];
  }

  if (!lines.Next(&line)) return true;
  float intensity = 0;
  // Stored without a range check; both callers test it afterwards and put 8 in place of a value
  // out of range.
  if (platform::ScanText(line.c_str(), "%f", &intensity) == 1) r.mLensIntensity = intensity;
  return true;
}

// The lines from the microscope to the aperture and optic-axis centres.
void WriteMicroscopeThroughCentres(std::string& out, const TSpecimen& specimen, const TMicroscope& microscope,
                                   const TSimulation* simulation) {
  const TMicroscope& m = microscope;
  // The reader scans the name as one word that ends at white space. A blank inside it would shift
  // every number that follows.
  const std::string name = MicroscopeNameForFile(m.mName);
  const int linear = simulation != nullptr && simulation->mLinearImaging ? 1 : 0;
  // When the microscope has a phase plate object, its shift and radii are written in place of the
  // microscope's own fields.
  const TPhasePlate* plate = m.mPhasePlate.get();
  const double shift = plate ? plate->mPhaseShift : m.mPhaseShift;
  const double inner = plate ? plate->mInnerRadius : m.mPhasePlateInnerRadius;
  const double outer = plate ? plate->mOuterRadius : m.mPhasePlateOuterRadius;
  // The order must match the scan in ReadMicroscopeLine. Lengths held in Å are written in mm, so
  // 1e7 Å becomes 1.0000, and the convergence goes from rad to mrad.
  out += platform::FormatText("%s %.4f %.2f %.4f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.4f %f %d %.2f %f",
                              name.c_str(), double(m.mCsA) * 1e-7, double(m.mFocusSpread), double(m.mConvergenceRad) * 1e3,
                              double(m.mAstigmatism2), double(m.mAstigmatism2Angle), double(m.mAstigmatism3),
                              double(m.mAstigmatism3Angle), double(m.mComa), double(m.mComaAngle),
                              double(m.mOtherAberration), double(m.mOtherAberrationAngle), shift, inner, linear,
                              double(m.mCs5A) * 1e-7, outer);
  // Without a plate the line ends at the outer radius, and the reader then sets the active flag to
  // 0. The file has a single arm width, taken from the first arm.
  if (plate != nullptr)
    out += platform::FormatText(" %d %f %f %f %f %f %d", int(plate->mNumArms), double(plate->mArms[0].mWidth),
                                double(plate->mArms[0].mAngle), double(plate->mArms[1].mAngle),
                                double(plate->mArms[2].mAngle), double(plate->mArms[3].mAngle), plate->mActive ? 1 : 0);
  out += "\n";
  out += platform::FormatText("%f\n", double(m.mVoltage));
  out += platform::FormatText("%f %f\n", double(specimen.mBeamTilt.x), double(specimen.mBeamTilt.y));
  // A series is written with commas when it really has a range and a step. Start 50, end 100 and
  // step 0 is written as 50 alone and reads back with end 50.
  auto series = [&](float start, float end, float step) {
    if (step != 0 && end != start)
      out += platform::FormatText("%f,%f,%f\n", double(start), double(end), double(step));
    else
      out += platform::FormatText("%f\n", double(start));
  };
  series(specimen.mThickness.x, specimen.mThickness.y, specimen.mThickness.z);
  if (specimen.mStoredAmplitudes) {
    // The shortest of the three lists sets the count, so the loop stays inside each of them and
    // the count matches the lines written.
    const std::size_t n = std::min({specimen.mStoredH.size(), specimen.mStoredK.size(), specimen.mStoredL.size()});
    out += platform::FormatText("YES\n%d\n", int(n));
    for (std::size_t i = 0; i < n; ++i)
      out += platform::FormatText("%d %d %d\n", int(specimen.mStoredH[i]), int(specimen.mStoredK[i]),
                                  int(specimen.mStoredL[i]));
  } else {
    out += "NO\n";
  }
  series(m.mFocus, m.mFocusEnd, m.mFocusStep);
  out += platform::FormatText("%f %f\n", double(m.mAperture), double(m.mInnerAperture));
  out += platform::FormatText(" %f %f %f %f\n", double(m.mApertureCenterH), double(m.mApertureCenterK),
                              double(m.mOpticAxisH), double(m.mOpticAxisK));
}

// The calculation state, the vibration and the absorption.
void WriteStateThroughAbsorption(std::string& out, const TSpecimen& specimen, const TMicroscope& m,
                                 const TSimulation* simulation) {
  // Without a simulation the state is written as 1.
  out += platform::FormatText("%d\n", simulation != nullptr ? int(simulation->mCalculationState) : 1);
  out += platform::FormatText("%f %f %f\n", double(m.mVibrationX), double(m.mVibrationY), double(m.mVibrationAngle));
  // The type decides how many values follow on the same line. They must be the ones
  // ReadOptionalLines asks for: two for type 2, four for type 3 and none for the rest.
  out += platform::FormatText("%ld", long(specimen.mAbsorptionType));
  if (specimen.mAbsorptionType == 2)
    out += platform::FormatText(" %f %d\n", double(specimen.mAbsorptionPercent), specimen.mInelasticAbsorption ? 1 : 0);
  else if (specimen.mAbsorptionType == 3)
    out += platform::FormatText(" %f %f %f %d\n", double(specimen.mAbsorptionParameters[0]),
                                double(specimen.mAbsorptionParameters[1]), double(specimen.mAbsorptionParameters[2]),
                                specimen.mInelasticAbsorption ? 1 : 0);
  else
    out += "\n";
}

}  // namespace

// Reads the lines in file order, and some lines steer later ones: the setting after the space
// group decides how many zone indices are read, and the operator and atom counts decide how many
// lines follow. Values that are merely scanned on the way are tested at the end. Use the record
// after a true result.
bool ReadStructureFileText(std::string_view text, TQuorvalisDataRec& r) {
  TStructureFileLines lines(text);
  std::string line;
  // A line too long for the format fails with the message of the line it stands for.
  auto need = [&](const char* message, long length = kStructureLineLength) {
    if (lines.Next(&line, length)) return true;
    PutMessage(message);
    return false;
  };

  if (!need("Error reading the title line")) return false;
  r.mTitle = line;

  if (!need("Error reading the space group number")) return false;
  {
    // The character after the first dash gives the setting: "166-h" is group 166 on hexagonal
    // axes, "227-2" is group 227 in the alternate setting. Without a dash the whole line is the
    // number.
    const std::size_t dash = line.find('-');
    const std::string number = line.substr(0, dash);
    r.mStructure.hexagonalAxes = 0;
    r.mStructure.alternateSetting = 0;
    if (dash != std::string::npos && dash + 1 < line.size()) {
      if (line[dash + 1] == 'h') r.mStructure.hexagonalAxes = 1;
      if (line[dash + 1] == '2') r.mStructure.alternateSetting = 1;
    }
    // Text without digits reads as 0 (P1); a number that is not finite is no group at all.
    if (const float given = platform::ReadFloat(number.c_str(), nullptr); !std::isfinite(given))
      return FailStructureRead("The space-group number in the file is not a number");
    long group = std::strtol(number.c_str(), nullptr, 10);
    if (group == 0) group = 1;
    // The range test comes before the cast to 16 bits, so a large number is refused instead of
    // wrapping into a valid group.
    if (group < 1 || group > 230) return FailStructureRead("Error interpreting the spacegroup number");
    r.mStructure.spaceGroup = static_cast<std::int16_t>(group);
  }

  if (!need("Error reading a,b,c,alpha,beta,gamma")) return false;
  {
    auto& s = r.mStructure;
    // The number of values converted is not tested here. Missing ones keep the record's values,
    // and CheckStructureRecord judges the cell at the end.
    platform::ScanText(line.c_str(), "%f %f %f %f %f %f", &s.a, &s.b, &s.c, &s.alpha, &s.beta, &s.gamma);
  }

  if (!need("Error reading g-max")) return false;
  platform::ScanText(line.c_str(), "%f", &r.mGMax);

  if (!need("Error reading the zone axis. EOF found")) return false;
  {
    float v[4] = {};
    if (r.mStructure.hexagonalAxes) {
      if (platform::ScanText(line.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 4 ||
          !FiniteValues({v[0], v[1], v[2], v[3]}))
        return FailStructureRead("Error reading the zone axis");
      r.mZoneAxis = TVector(v[0], v[1], v[2], v[3]);
      // Turns the four-index direction into three indices; the fourth value takes no part. (1, 0,
      // 0, -1) becomes [2 1 0], and (2, -1, 0, -1) becomes [3 0 0], which ReduceZone makes [1 0
      // 0].
      r.mZoneAxis3 = TVector(2 * v[0] + v[1], 2 * v[1] + v[0], v[2], 0);
    } else {
      if (platform::ScanText(line.c_str(), "%f %f %f", &v[0], &v[1], &v[2]) != 3 || !FiniteValues({v[0], v[1], v[2]}))
        return FailStructureRead("Error reading the zone axis");
      r.mZoneAxis = r.mZoneAxis3 = TVector(v[0], v[1], v[2], 0);
    }
    // A zone of zero length has no direction, so both forms are set to point along z.
    if (r.mZoneAxis3.x == 0 && r.mZoneAxis3.y == 0 && r.mZoneAxis3.z == 0) {
      r.mZoneAxis3.z = 1;
      r.mZoneAxis.z = 1;
    }
    // The three-index form is reduced, while mZoneAxis keeps the numbers given in the file.
    r.mZoneAxis3 = ReduceZone(r.mZoneAxis3);
  }

  if (!need("Error reading the File. EOF found")) return false;
  {
    // A missing sub-slicing or non-uniform value keeps the record's setting, but a missing method
    // becomes 0. The first two numbers must be there and be at least 1.
    short ops = 0, slices = 0, method = 0, sub = r.mSubSlicing, nonUniform = r.mNonUniformSlices;
    const int n = platform::ScanText(line.c_str(), "%hd %hd %hd %hd %hd", &ops, &slices, &method, &sub, &nonUniform);
    if (n < 2 || ops < 1 || ops > kMaxSymops || slices < 1)
      return FailStructureRead("Error reading number of symmetry operators and number of slices");
    r.mStructure.numSymops = ops;
    r.mSlicesPerCell = slices;
    r.mSliceMethod = n >= 3 ? method : 0;
    r.mSubSlicing = sub;
    r.mNonUniformSlices = nonUniform;
  }

  if (!need("Error reading the File. EOF found")) return false;
  long atomCount = 0;
  {
    short typeCount = 0;
    // Both limits are tested while the count is still a long, before it is narrowed for
    // ReadAtomLines.
    if (platform::ScanText(line.c_str(), "%ld %hd", &atomCount, &typeCount) != 2 || atomCount < 0 ||
        atomCount > kMaxBasisAtoms)
      return FailStructureRead("Error reading the number of atoms in the basis or different type of atoms");
    if (atomCount == 0) return FailStructureRead("The file contains no atoms");
    r.mStructure.numTypes = typeCount;
  }
  if (!ReadAtomLines(lines, static_cast<std::int32_t>(atomCount), r)) return false;

  if (!ReadMicroscopeThroughCentres(lines, r)) return false;

  // The operators come after the microscope block, although their number was given before the
  // atoms. One text is set up for each, and each needs a line of its own.
  r.mStructure.symopTexts.assign(static_cast<std::size_t>(r.mStructure.numSymops), {});
  for (std::int16_t i = 0; i < r.mStructure.numSymops; ++i) {
    const std::string message = platform::FormatText("Error reading symmetry operator #%ld", long(i) + 1);
    if (!lines.Next(&line)) return FailStructureRead(message);
    std::string op;
    // Blanks are dropped, so "x, y, z" is stored as "x,y,z".
    for (const char c : line)
      if (c != ' ') op.push_back(c);
    TMatrix decoded;
    // Decoding serves as a check here; the text itself is kept. The size must be below
    // kSymopTextSize so that the terminator fits in the copy that follows.
    if (op.size() >= kSymopTextSize || !DecodeGeneralSymop(op.c_str(), &decoded)) return FailStructureRead(message);
    std::memcpy(r.mStructure.symopTexts[static_cast<std::size_t>(i)].data(), op.c_str(), op.size() + 1);
  }

  if (!ReadOptionalLines(lines, r)) return false;
  // Written as a negated range so that NaN, which fails every comparison, is replaced as well.
  if (!(r.mLensIntensity >= kMinLensIntensity && r.mLensIntensity <= kMaxLensIntensity)) r.mLensIntensity = 8;

  if (const auto problem = CheckStructureRecord(r.mStructure))
    return FailStructureRead("The structure in the file cannot be used: " + *problem);
  // Gathers the values that were scanned without a test for infinity or NaN, among them both
  // series, so none of them gets out of a successful read.
  if (!FiniteValues({r.mGMax, r.mVoltage, r.mLaueCenterH, r.mLaueCenterK, r.mThicknessStart, r.mThicknessEnd,
                     r.mThicknessStep, r.mFocus, r.mFocusEnd, r.mFocusStep, r.mAperture, r.mInnerAperture,
                     r.mApertureCenterH, r.mApertureCenterK, r.mOpticAxisH, r.mOpticAxisK}))
    return FailStructureRead("The file holds a simulation parameter that is not a number");
  return true;
}

// Puts out the lines in the order ReadStructureFileText expects them. The simulation may be null;
// the linear-imaging flag is then 0 and the calculation state 1.
std::string WriteStructureFileText(const TCrystal& crystal, const TSpecimen& specimen, const TMicroscope& microscope,
                                   const TSimulation* simulation) {
  std::string out;
  out += "Quorvalis Structure File\n";
  out += platform::FormatText("%d", int(crystal.mSpaceGroup));
  const bool fourIndex = crystal.mHexagonalAxes != 0;
  if (fourIndex) out += "-h";
  if (crystal.mAlternateSetting) out += "-2";
  out += "\n";
  // The crystal holds its angles in radians, the file in degrees.
  out += platform::FormatText("%f %f %f %f %f %f\n", double(crystal.mA), double(crystal.mB), double(crystal.mC),
                              double(RadToDegree(crystal.mAlpha)), double(RadToDegree(crystal.mBeta)),
                              double(RadToDegree(crystal.mGamma)));
  out += platform::FormatText("%f\n", double(specimen.mGMax));
  const TVector& given = specimen.mGivenZoneAxis;
  if (fourIndex) {
    if (specimen.mFourIndexZone) {
      out += platform::FormatText("%f %f %f %f\n", double(given.x), double(given.y), double(given.z), double(given.w));
    } else {
      // A zone given with three indices [U V W] in the four-index form (u, v, w, t) that reads
      // back as the same zone.
      const double u = (2.0 * given.x - given.y) / 3.0, v = (2.0 * given.y - given.x) / 3.0;
      // The inverse of the sum in the reader: [2 1 0] gives u = (4 - 1) / 3 = 1 and v = (2 - 2) /
      // 3 = 0, written as 1, 0, 0, -1. Reading that gives 2u + v = 2 and 2v + u = 1 again.
      out += platform::FormatText("%f %f %f %f\n", u, v, double(given.z), -(u + v));
    }
  } else if (specimen.mFourIndexZone) {
    // The zone was given with four indices but the file will be read with three, so the specimen's
    // three-index zone is written in place of the given one.
    const TVector& z3 = specimen.mSpecimenZoneAxis;
    out += platform::FormatText("%.0f %.0f %.0f\n", double(z3.x), double(z3.y), double(z3.z));
  } else {
    out += platform::FormatText("%.0f %.0f %.0f\n", double(given.x), double(given.y), double(given.z));
  }
  out += platform::FormatText("%d %d %d %d %d\n", int(crystal.mNumSymops), int(specimen.mSlicesPerCell),
                              specimen.mThreeDCalculation ? 1 : 0, int(specimen.mSubSlicing),
                              int(specimen.mNonUniformSlices));
  out += platform::FormatText("%ld %d\n", long(crystal.mNumBasisAtoms), int(crystal.mNumTypes));
  for (std::int32_t i = 0; i < crystal.mNumBasisAtoms && i < static_cast<std::int32_t>(crystal.mBasisAtoms.size()); ++i) {
    const TAtom& a = crystal.mBasisAtoms[static_cast<std::size_t>(i)];
    // Seven values are written, without colour or radius. The reader needs at least ten before it
    // takes a colour, so those two do not survive saving and reading.
    out += platform::FormatText("%d %s %f %f %f %f %f\n", int(a.type), a.symbol != nullptr ? a.symbol : "Cu",
                                double(a.x), double(a.y), double(a.z), double(a.debyeWaller), double(a.occupancy));
  }
  WriteMicroscopeThroughCentres(out, specimen, microscope, simulation);
  for (std::int16_t i = 0; i < crystal.mNumSymops && i < static_cast<std::int16_t>(crystal.mSymopText.size()); ++i)
    out += platform::FormatText("%s\n", crystal.mSymopText[static_cast<std::size_t>(i)].data());
  WriteStateThroughAbsorption(out, specimen, microscope, simulation);
  const TMatrix& b = specimen.mMonoLayerBounds;
  // The fourteen values follow the scan in ReadOptionalLines: flag, matrix by rows, custom flag,
  // three sizes.
  out += platform::FormatText("%d %f %f %f %f %f %f %f %f %f %d %f %f %f\n", specimen.mMonoLayer ? 1 : 0,
                              double(b.m[0][0]), double(b.m[0][1]), double(b.m[0][2]), double(b.m[1][0]),
                              double(b.m[1][1]), double(b.m[1][2]), double(b.m[2][0]), double(b.m[2][1]),
                              double(b.m[2][2]), specimen.mCustomBoundsSize ? 1 : 0, double(specimen.mBoundsSize[0]),
                              double(specimen.mBoundsSize[1]), double(specimen.mBoundsSize[2]));
  out += platform::FormatText("%f\n", double(microscope.mLensIntensity));
  return out;
}

// Reads a stack of named layers and the order in which they repeat, in place of atoms and symmetry
// operators. The microscope block and the optional lines go through the same helpers as in the
// plain file.
bool ReadLayeredStructureFileText(std::string_view text, TQuorvalisDataRec& r, TLayerList& layers) {
  TStructureFileLines lines(text);
  std::string line;
  auto need = [&](const char* message) {
    if (lines.Next(&line)) return true;
    PutMessage(message);
    return false;
  };
  if (!need("Error reading the title line")) return false;
  r.mTitle = line;
  // The space group is always P1: the line is there but says nothing.
  if (!need("Error reading the space group number")) return false;
  if (!need("Error reading a,b,c,alpha,beta,gamma")) return false;
  {
    auto& s = r.mStructure;
    platform::ScanText(line.c_str(), "%f %f %f %f %f %f", &s.a, &s.b, &s.c, &s.alpha, &s.beta, &s.gamma);
  }
  if (!need("Error reading g-max")) return false;
  platform::ScanText(line.c_str(), "%f", &r.mGMax);
  if (!need("Error reading the zone axis. EOF found")) return false;
  {
    float v[3] = {};
    // Three numbers must be present, but their values are dropped: a layered structure is viewed
    // along [001] whatever the line says.
    if (platform::ScanText(line.c_str(), "%f %f %f", &v[0], &v[1], &v[2]) != 3)
      return FailStructureRead("Error reading the zone axis");
    r.mZoneAxis = r.mZoneAxis3 = TVector(0, 0, 1, 0);
    r.mLayeredFlag = 1;
  }

  constexpr const char* kCountsError = "Error reading the number of phase gratings or number of slices";
  if (!need("Error reading the File. EOF found")) return false;
  // Emptied before the counts are read, so from here on a failure leaves the caller without its
  // former layers.
  layers = TLayerList();
  long layerCount = 0, sequenceLength = 0;
  if (platform::ScanText(line.c_str(), "%ld %ld", &layerCount, &sequenceLength) != 2 || layerCount < 0 ||
      layerCount > TLayerList::kMaxLayers || sequenceLength < 0 || sequenceLength > TLayerList::kMaxSequence)
    return FailStructureRead(kCountsError);

  constexpr const char* kLayerError = "Error reading the slicethicknesses or the names of the layers";
  for (long l = 0; l < layerCount; ++l) {
    if (!need("Error reading the File. EOF found")) return false;
    float thickness = 0;
    char name[256] = {};
    // The volume and folder numbers of the original's file references say nothing on this
    // system: the layer's potential file is found by its name.
    const int n = platform::ScanText(line.c_str(), "%f %255s", &thickness, name);
    // A layer needs a positive, finite thickness and a name of at most 31 characters. The name is
    // scanned as one word, so it cannot contain blanks.
    if (n < 2 || !std::isfinite(thickness) || !(thickness > 0) || std::strlen(name) > 31)
      return FailStructureRead(kLayerError);
    layers.mLayers.push_back(TLayer{thickness, name, {}});
  }

  constexpr const char* kSequenceError = "Error reading the phasegrating sequence";
  std::vector<std::int16_t> sequence;
  sequence.reserve(std::size_t(sequenceLength));
  // The sequence may be spread over any number of lines, and empty lines among them are passed
  // over. Reading stops at the announced length, and whatever is left on that last line is
  // ignored.
  while (long(sequence.size()) < sequenceLength) {
    if (!lines.Next(&line)) return FailStructureRead(kSequenceError);
    const char* p = line.c_str();
    while (*p != '\0' && long(sequence.size()) < sequenceLength) {
      while (*p == ' ' || *p == '\t') ++p;
      // The writer leaves a blank after each number. Without this test the end of such a line
      // would be taken for an entry that is not a number.
      if (*p == '\0') break;
      char* end = nullptr;
      const long entry = std::strtol(p, &end, 10);
      // Each entry must end at a blank or at the end of the line, so "3x" is refused. Entries
      // count from 1: with 4 layers, 1 to 4 are valid and 0 is not.
      if (end == p || (*end != '\0' && *end != ' ' && *end != '\t') || entry < 1 || entry > layerCount)
        return FailStructureRead(kSequenceError);
      sequence.push_back(std::int16_t(entry));
      p = end;
    }
  }
  layers.mSequence = std::move(sequence);
  layers.SetThickness();

  if (!ReadMicroscopeThroughCentres(lines, r)) return false;
  // The last argument says that no mono-layer line follows and allows the vibration line the full
  // length.
  if (!ReadOptionalLines(lines, r, true)) return false;
  if (!(r.mLensIntensity >= kMinLensIntensity && r.mLensIntensity <= kMaxLensIntensity)) r.mLensIntensity = 8;

  auto& s = r.mStructure;
  s.spaceGroup = 1;
  // Replaces whatever angles the cell line gave; gamma alone is taken from the file.
  s.alpha = s.beta = 90;
  // There are no atoms or operators to check here, so the cell is tested directly. The negated
  // comparisons also turn down NaN.
  if (!FiniteValues({s.a, s.b, s.c, s.gamma, r.mGMax}) || !(s.a > 0) || !(s.b > 0) || !(s.c > 0) ||
      !(s.gamma > 0 && s.gamma < 180) || !(r.mGMax > 0))
    return FailStructureRead("The layers' cell or g-max in the file cannot be used");
  if (!FiniteValues({r.mVoltage, r.mLaueCenterH, r.mLaueCenterK, r.mThicknessStart, r.mThicknessEnd,
                     r.mThicknessStep, r.mFocus, r.mFocusEnd, r.mFocusStep, r.mAperture, r.mInnerAperture,
                     r.mApertureCenterH, r.mApertureCenterK, r.mOpticAxisH, r.mOpticAxisK}))
    return FailStructureRead("The file holds a simulation parameter that is not a number");
  return true;
}

// The counterpart of ReadLayeredStructureFileText. The space group 1, the two right angles and the
// zone 0 0 1 are constants, as the reader sets them itself.
std::string WriteLayeredStructureFileText(const TSpecimen& specimen, const TMicroscope& microscope,
                                          const TSimulation* simulation, const TLayerList& layers) {
  std::string out;
  out += "Quorvalis Layered Structure File\n1\n";
  out += platform::FormatText("%f %f %f %f %f %f\n", double(specimen.mA), double(specimen.mB), double(specimen.mC),
                              90.0, 90.0, double(RadToDegree(specimen.mGamma)));
  out += platform::FormatText("%f\n", double(specimen.mGMax));
  out += "0 0 1\n";
  out += platform::FormatText("%d %d\n", layers.NumberOfLayers(), layers.SequenceLength());
  // Volume 0 and folder -9999 mark a file not yet located: the original reads the lines of
  // this system and finds each layer's file by its name.
  for (const TLayer& layer : layers.mLayers)
    out += platform::FormatText("%f %s %d %ld\n", double(layer.sliceThickness), layer.name.c_str(), 0, -9999L);
  for (std::size_t k = 0; k < layers.mSequence.size(); ++k) {
    // Breaks the sequence after every 30 entries, so 65 entries take lines of 30, 30 and 5. Thirty
    // numbers of five digits with their blanks make 180 characters, within the 255 the reader
    // accepts.
    if (k != 0 && k % 30 == 0) out += "\n";
    out += platform::FormatText("%d ", int(layers.mSequence[k]));
  }
  // With an empty sequence the reader asks for no sequence line, so an empty line here would be
  // taken for the microscope line.
  if (!layers.mSequence.empty()) out += "\n";
  WriteMicroscopeThroughCentres(out, specimen, microscope, simulation);
  WriteStateThroughAbsorption(out, specimen, microscope, simulation);
  // Follows the absorption directly, since this kind of file has no mono-layer line.
  out += platform::FormatText("%f\n", double(microscope.mLensIntensity));
  return out;
}
