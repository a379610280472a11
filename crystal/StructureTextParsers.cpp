/*
 * Parses the text of three structure formats into a TStructureRecord, without opening files or
 * showing messages. A line reader hands out lines in order, ScanLine takes values from a line and
 * returns how many it found, and that count mostly decides whether the line is usable. A refusal
 * fills the error text and returns nothing, while warnings collect in the caller's list and
 * parsing goes on. A record that is returned has passed CheckedRecord.
 */
#include "crystal/StructureTextParsers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "crystal/ElementData.h"
#include "crystal/SpaceGroup.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

namespace {

// XYZ positions [Å] further out than this would make a box beyond the longest cell edge.
constexpr float kMaxXYZCoordinate = kMaxCellEdge / 4;

// The lines of a text in memory, read one after another.
class TLineReader {
public:
  // The reader keeps a view, not a copy, so the text must outlive it.
  explicit TLineReader(std::string_view text) : mText(text) {}

  // The next line: blanks, line feeds and carriage returns before it are skipped, and the line
  // ends at (and consumes) the next line feed or carriage return. False at the end of the text.
  bool ReadLine(std::string* line) {
    // Blank lines vanish here, so a line returned is never empty and its first character can be
    // read without a test. Tabs are not skipped: a line of one tab counts as a line.
    while (mPos < mText.size() &&
           (mText[mPos] == ' ' || mText[mPos] == '\n' || mText[mPos] == '\r'))
      ++mPos;
    if (mPos >= mText.size()) return false;
    const std::size_t end = mText.find_first_of("\r\n", mPos);
    const std::size_t stop = end == std::string_view::npos ? mText.size() : end;
    line->assign(mText.substr(mPos, stop - mPos));
    // Only one character of the line end is consumed. The LF of a CR LF pair is skipped by the
    // next ReadLine, while ReadPhysicalLine has to look for it through mLastEnd.
    mPos = stop == mText.size() ? stop : stop + 1;
    mLastEnd = stop;
    return true;
  }
  // The rest of the current physical line (empty when the line read last ended it), consumed
  // with its line end.
  std::string ReadPhysicalLine() {
    // A line read last that ended in CR LF has its LF still waiting.
    if (mLastEnd < mText.size() && mText[mLastEnd] == '\r' && mPos < mText.size() &&
        mText[mPos] == '\n')
      ++mPos;
    // In "2\r\nnote\r\nH 0 0 0" ReadLine returns "2" and stops before the first LF. The step above
    // passes that LF, so "note" is the line found here; without it the LF would end an empty line,
    // and "note" would be read as an atom line.
    const std::size_t end = mText.find_first_of("\r\n", mPos);
    const std::size_t stop = end == std::string_view::npos ? mText.size() : end;
    std::string line(mText.substr(mPos, stop - mPos));
    mPos = stop;
    if (mPos < mText.size() && mText[mPos] == '\r') ++mPos;
    if (mPos < mText.size() && mText[mPos] == '\n') ++mPos;
    // The whole line end is gone by now, so a second call must not drop an LF that belongs to the
    // next, empty line.
    mLastEnd = std::string_view::npos;
    return line;
  }

private:
  std::string_view mText;
  std::size_t mPos = 0;
  // Index of the character that ended the last line from ReadLine; npos before the first line and
  // after ReadPhysicalLine.
  std::size_t mLastEnd = std::string_view::npos;
};

// Reads values from a line as the C library's scanf family does: each conversion skips white
// space, takes the longest prefix that forms its kind of value and fails (ending the scan) when
// there is none.
class TScanner {
public:
  // Points into the line, which must stay alive and unchanged while the scanner is in use.
  explicit TScanner(const std::string& line) : mP(line.c_str()) {}

  // Stops at the first character that is no digit: "12ab" gives 12 and leaves "ab" to the next
  // step. When no number is found, *value keeps what the caller put there, which is how defaults
  // survive; Float and Word do the same.
  bool Integer(long* value) {
    SkipSpace();
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(mP, &end, 10);
    if (end == mP) return Stop();
    mP = end;
    *value = v;  // saturated at the limits of long on overflow
    return true;
  }
  bool Float(float* value) {
    SkipSpace();
    char* end = nullptr;
    const float v = platform::ReadFloat(mP, &end);
    if (end == mP) return Stop();
    mP = end;
    *value = v;
    return true;
  }
  bool Word(std::string* word) {
    SkipSpace();
    const char* start = mP;
    while (*mP != '\0' && !std::isspace(static_cast<unsigned char>(*mP))) ++mP;
    if (mP == start) return Stop();
    word->assign(start, mP);
    return true;
  }
  bool Ok() const { return mOk; }

private:
  void SkipSpace() {
    while (*mP != '\0' && std::isspace(static_cast<unsigned char>(*mP))) ++mP;
  }
  bool Stop() {
    mOk = false;
    return false;
  }
  const char* mP;
  bool mOk = true;
};

// Scans the conversions in turn while they succeed; returns how many did.
template <class... Steps>
int ScanLine(const std::string& line, Steps... steps) {
  // Values beyond the count returned keep their presets: "4 4 6" scanned for a cell gives 3 and
  // leaves the angles at 90.
  TScanner scanner(line);
  int count = 0;
  for (const auto& step : {std::function<bool(TScanner&)>(steps)...}) {
    // A step can also return false without having touched the scanner, as the optional steps of
    // ParseEMSText do, so its result is tested besides Ok().
    if (!scanner.Ok() || !step(scanner)) break;
    ++count;
  }
  return count;
}

std::optional<TStructureRecord> Refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

void AddWarning(std::vector<std::string>* warnings, std::string message) {
  if (warnings) warnings->push_back(std::move(message));
}

std::string UnknownElementMessage(const char* what, long number, const std::string& symbol) {
  return std::string(what) + " #" + std::to_string(number) + ": '" + symbol.substr(0, 40) +
         "' is no element symbol";
}

// A record checked as every parser's result must be.
std::optional<TStructureRecord> CheckedRecord(TStructureRecord record, std::string* error) {
  if (const auto why = CheckStructureRecord(record))
    return Refuse(error, "The structure cannot be used: " + *why);
  return record;
}

// What is wrong with an atom line's Debye-Waller factor [Å²] and occupancy, if anything. Only a
// true 0 makes an empty site: a NaN, an infinity, a negative value or an occupancy beyond what
// rounding puts above 1 is no site the file can mean.
std::optional<std::string> SiteValuesProblem(float debyeWaller, float occupancy) {
  constexpr float kMaxOccupancy = 1.01f;  // 1 and what a writer's rounding adds to it
  // A NaN compares false with every number and would slip through the range tests, hence isfinite.
  // 1.005 is accepted, 1.02 is refused.
  if (!std::isfinite(occupancy) || occupancy < 0 || occupancy > kMaxOccupancy)
    return platform::FormatText("the occupancy %g is not between 0 and 1", double(occupancy));
  if (!std::isfinite(debyeWaller) || debyeWaller < 0)
    return platform::FormatText("the Debye-Waller factor %g Å² is not 0 or more", double(debyeWaller));
  return std::nullopt;
}

std::string AtomLineMessage(long number, const std::string& line, const std::string& why) {
  return platform::FormatText("Atom line #%ld", number) + " '" + line.substr(0, 80) + "': " + why;
}

// The refusal of a file with more atoms than the caller's tables take; `what` is "announces" for
// a count the file gives, "holds" for atom lines read past the limit.
std::string CapacityMessage(const char* what, long count, const TAtomCapacity& capacity) {
  // An atom past the limit proves only a lower bound. With a limit of 1000 and no raisedWhere,
  // "announces" and 5000 give "The file announces 5000 atoms; 1 to 1000 are possible", while
  // "holds" and 1001 give "The file holds 1001 atoms or more; 1 to 1000 are possible".
  const char* atLeast = std::strcmp(what, "holds") == 0 ? " or more" : "";
  // A count beyond the integers read stands at their limit: the file gives more than that.
  const std::string counted = count == std::numeric_limits<long>::max()
                                  ? platform::FormatText("more than %ld atoms", count)
                                  : platform::FormatText("%ld atoms%s", count, atLeast);
  if (capacity.raisedWhere.empty())
    return platform::FormatText("The file %s %s; 1 to %ld are possible", what, counted.c_str(), capacity.maxAtoms);
  return platform::FormatText("The file %s %s; at most %ld can be read", what, counted.c_str(), capacity.maxAtoms) +
         capacity.raisedWhere;
}

void WarnOfEmptySites(std::vector<std::string>* warnings, long count) {
  if (count == 1) AddWarning(warnings, "1 atom of occupancy 0 (an empty site) was left out");
  if (count > 1)
    AddWarning(warnings, platform::FormatText("%ld atoms of occupancy 0 (empty sites) were left out", count));
}

void StoreOperatorText(TStructureRecord& r, std::size_t i, const std::string& text) {
  std::snprintf(r.symopTexts[i].data(), kSymopTextSize, "%s", text.c_str());
}

}  // namespace

bool CompleteAtom(TAtom& atom, const char* symbolText) {
  // SetElement must accept z before the tables are indexed. They start at the first element, so
  // element 6 is entry 5, and they serve only when SetAtomColorAndRadius returns false.
  const int z = atomno(symbolText);
  if (!atom.SetElement(z)) return false;
  if (!SetAtomColorAndRadius(&atom)) {
    atom.radius = gCovRad[z - 1];
    atom.color = gColors[z - 1];
  }
  return true;
}

// Reads the format by line position. The number of operators stands before the atoms but the
// operators themselves follow the simulation settings, so the count is kept until those settings
// have been passed over.
std::optional<TStructureRecord> ParseStructureFileText(std::string_view text, std::string* error,
                                                       std::vector<std::string>* warnings,
                                                       const TAtomCapacity& capacity) {
  TLineReader lines(text);
  TStructureRecord r;
  std::string line;

  lines.ReadLine(&line);  // the title
  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading the space group number");
  {
    std::string number = line;
    // Only the character after the first dash counts: "167-h" gives group 167 with hexagonal axes,
    // "48-2" gives group 48 in the alternate setting.
    if (const auto dash = line.find('-'); dash != std::string::npos) {
      number = line.substr(0, dash);
      const char suffix = dash + 1 < line.size() ? line[dash + 1] : '\0';
      if (suffix == 'h') r.hexagonalAxes = 1;
      if (suffix == '2') r.alternateSetting = 1;
    }
    long group = 0;
    TScanner(number).Integer(&group);  // text without digits reads as 0
    if (group == 0) group = 1;
    if (group < 1 || group > kNumSpaceGroups)
      return Refuse(error, "Error interpreting the spacegroup number");
    r.spaceGroup = static_cast<std::int16_t>(group);
  }

  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading a,b,c,alpha,beta,gamma");
  {
    float cell[6] = {0, 0, 0, 90, 90, 90};
    const int n = ScanLine(line, [&](TScanner& s) { return s.Float(&cell[0]); },
                       [&](TScanner& s) { return s.Float(&cell[1]); },
                       [&](TScanner& s) { return s.Float(&cell[2]); },
                       [&](TScanner& s) { return s.Float(&cell[3]); },
                       [&](TScanner& s) { return s.Float(&cell[4]); },
                       [&](TScanner& s) { return s.Float(&cell[5]); });
    // The angles a line leaves out are right angles; the three edges are required.
    if (n < 3) return Refuse(error, "Error reading a,b,c,alpha,beta,gamma");
    r.a = cell[0], r.b = cell[1], r.c = cell[2];
    r.alpha = cell[3], r.beta = cell[4], r.gamma = cell[5];
  }
  // The g-max and zone axis lines must be present, but their contents are not used.
  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading g-max");
  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading zone axis");

  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading the File. EOF found");
  long numSymops = 0;
  if (ScanLine(line, [&](TScanner& s) { return s.Integer(&numSymops); }) < 1)
    return Refuse(error, "Error reading the number of symmetry operators");
  if (numSymops < 1 || numSymops > kMaxSymops)
    return Refuse(error, platform::FormatText("The file announces %ld symmetry operators; 1 to %ld are possible",
                                              long(numSymops), long(kMaxSymops)));

  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading the File. EOF found");
  long numAtoms = 0, numTypes = 0;
  if (ScanLine(line, [&](TScanner& s) { return s.Integer(&numAtoms); },
           [&](TScanner& s) { return s.Integer(&numTypes); }) < 2)
    return Refuse(error,
                  "Error reading the number of atoms in the basis or different type of atoms");
  if (numAtoms == 0) return Refuse(error, "The file contains no atoms");
  if (numAtoms < 0)
    return Refuse(error, platform::FormatText("The file announces %ld atoms in the basis; 1 to %ld are possible",
                                              long(numAtoms), long(capacity.maxAtoms)));
  if (numAtoms > capacity.maxAtoms) return Refuse(error, CapacityMessage("announces", numAtoms, capacity));
  // Clamped first, so that a count outside the 16-bit range does not wrap in the conversion.
  r.numTypes = static_cast<std::int16_t>(std::clamp<long>(numTypes, 0, 32767));

  // A missing B or occupancy is that of the line before (B 0.5 Å² and occupancy 1 at first).
  TAtom scratch;
  long emptySites = 0;
  // Because scratch lives across the turns, "1 Si 0 0 0 0.4 0.5" followed by "1 Si 0.5 0.5 0.5"
  // gives the second atom B 0.4 and occupancy 0.5. An occupancy of 0 is carried over in the same
  // way. Coordinates cannot be, since a line with fewer than five values is refused.
  for (long i = 0; i < numAtoms; ++i) {
    const std::string message =
        platform::FormatText("Error reading atom coordinates for atom #%ld", static_cast<long>(r.atoms.size()) + 1);
    if (!lines.ReadLine(&line)) return Refuse(error, message);
    long type = 1;
    std::string symbol;
    const int n = ScanLine(line, [&](TScanner& s) { return s.Integer(&type); },
                       [&](TScanner& s) { return s.Word(&symbol); },
                       [&](TScanner& s) { return s.Float(&scratch.x); },
                       [&](TScanner& s) { return s.Float(&scratch.y); },
                       [&](TScanner& s) { return s.Float(&scratch.z); },
                       [&](TScanner& s) { return s.Float(&scratch.debyeWaller); },
                       [&](TScanner& s) { return s.Float(&scratch.occupancy); });
    if (n < 5) return Refuse(error, message);
    scratch.type = static_cast<std::int16_t>(std::clamp<long>(type, -32768, 32767));
    if (const auto why = SiteValuesProblem(scratch.debyeWaller, scratch.occupancy))
      return Refuse(error, AtomLineMessage(i + 1, line, *why));
    // SiteValuesProblem has already refused NaN and negative values, so this catches a true 0. The
    // symbol of an empty site is not looked up.
    if (scratch.occupancy == 0) {  // an empty site takes no place in the basis
      ++emptySites;
      continue;
    }
    // CompleteAtom works on a copy, so the element's data do not pass to the next line through
    // scratch.
    TAtom atom = scratch;
    if (!CompleteAtom(atom, symbol.c_str()))
      return Refuse(error, UnknownElementMessage("Atom line", i + 1, symbol));
    r.atoms.push_back(atom);
  }
  if (r.atoms.empty()) return Refuse(error, "The file contains no atoms");
  r.numBasisAtoms = static_cast<std::int32_t>(r.atoms.size());
  WarnOfEmptySites(warnings, emptySites);

  // The microscope and simulation settings: four lines, the flag line (with "y": a count and
  // that many index lines), then three more.
  for (int i = 0; i < 4; ++i) lines.ReadLine(&line);
  // The tests run in order and stop at the first that fails: after a "NO" line no count line is
  // read, and the next line is left for the loop further down. line[0] exists because ReadLine
  // returns no empty line.
  if (lines.ReadLine(&line) && (line[0] == 'y' || line[0] == 'Y') && lines.ReadLine(&line)) {
    long count = 0;
    ScanLine(line, [&](TScanner& s) { return s.Integer(&count); });
    // The end of the text ends this loop too, so a count far too large costs no more than the
    // lines left.
    for (long i = 0; i < count && lines.ReadLine(&line); ++i) {
    }
  }
  // ReadLine's result can be ignored in this section, because a text that ends early is refused at
  // the first operator below.
  for (int i = 0; i < 3; ++i) lines.ReadLine(&line);

  r.numSymops = static_cast<std::int16_t>(numSymops);
  r.symopTexts.resize(static_cast<std::size_t>(numSymops));
  for (long i = 0; i < numSymops; ++i) {
    if (!lines.ReadLine(&line))
      return Refuse(error, platform::FormatText("Error reading symmetry operator #%ld", i + 1));
    // The length is tested after blanks are dropped, so "x, y, z" counts as the five characters
    // "x,y,z".
    std::string compact;
    for (const char ch : line)
      if (ch != ' ' && ch != '\t') compact += ch;
    TMatrix op;
    if (compact.size() >= kSymopTextSize)
      return Refuse(error, platform::FormatText("Symmetry operator #%ld is longer than %ld characters", i + 1,
                                                static_cast<long>(kSymopTextSize) - 1));
    // op serves only as a test; the record keeps the text, and FinishReadCrystal decodes it again.
    if (!DecodeGeneralSymop(compact.c_str(), &op))
      return Refuse(
          error, platform::FormatText("Symmetry operator #%ld", i + 1) + " '" + compact + "' does not read as x,y,z");
    StoreOperatorText(r, static_cast<std::size_t>(i), compact);
  }
  return CheckedRecord(std::move(r), error);
}

// Makes a box around free atoms: positions are collected in Å, the box is measured with a margin,
// and the positions are then turned into fractions of it.
std::optional<TStructureRecord> ParseXYZText(std::string_view text, std::string* error,
                                             std::vector<std::string>* warnings, TVector* boxCorner,
                                             const TAtomCapacity& capacity) {
  TLineReader lines(text);
  std::string line;
  long announced = 0;
  if (!lines.ReadLine(&line) ||
      ScanLine(line, [&](TScanner& s) { return s.Integer(&announced); }) < 1)
    return Refuse(error, "Error reading the number of atoms in the file");
  if (announced < 1)
    return Refuse(error, platform::FormatText("The file announces %ld atoms; 1 to %ld are possible", long(announced),
                                              long(capacity.maxAtoms)));
  if (announced > capacity.maxAtoms) return Refuse(error, CapacityMessage("announces", announced, capacity));
  // The comment is the second line as written, even when it is empty.
  lines.ReadPhysicalLine();

  std::vector<TAtom> atoms;
  while (lines.ReadLine(&line)) {
    std::string symbol;
    float x = 0, y = 0, z = 0, rgb[3] = {0, 0, 0};
    const int n = ScanLine(line, [&](TScanner& s) { return s.Word(&symbol); },
                       [&](TScanner& s) { return s.Float(&x); },
                       [&](TScanner& s) { return s.Float(&y); },
                       [&](TScanner& s) { return s.Float(&z); },
                       [&](TScanner& s) { return s.Float(&rgb[0]); },
                       [&](TScanner& s) { return s.Float(&rgb[1]); },
                       [&](TScanner& s) { return s.Float(&rgb[2]); });
    // A line without a symbol and three numbers is passed over and not counted. This comes before
    // the test for surplus atoms, so such a line after the last atom brings no warning.
    if (n < 4) continue;
    if (static_cast<long>(atoms.size()) == announced) {
      AddWarning(warnings, platform::FormatText("The file holds more than the %ld atoms it announces; the rest are "
                                                "ignored",
                                                announced));
      break;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
        std::fabs(x) > kMaxXYZCoordinate || std::fabs(y) > kMaxXYZCoordinate ||
        std::fabs(z) > kMaxXYZCoordinate)
      return Refuse(error,
                    platform::FormatText("Atom #%ld has a position that is not a coordinate within ±%ld Å",
                                         static_cast<long>(atoms.size()) + 1, static_cast<long>(kMaxXYZCoordinate)));
    TAtom atom;
    if (!CompleteAtom(atom, symbol.c_str()))
      return Refuse(error,
                    UnknownElementMessage("Atom", static_cast<long>(atoms.size()) + 1, symbol));
    atom.x = x, atom.y = y, atom.z = z;
    atom.type = 1;
    atom.occupancy = 1.0f;
    atom.debyeWaller = 0.5f;
    // A color needs all three values; with one or two extra numbers the atom keeps the one
    // CompleteAtom gave it.
    if (n == 7) {
      std::uint16_t channel[3];
      for (int i = 0; i < 3; ++i) {
        // Infinity and NaN become 0, since converting a NaN to an integer is undefined. 0.5 gives
        // 0.5 · 65535 = 32767.5, cut to 32767.
        const float f = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0f, 1.0f) : 0.0f;
        channel[i] = static_cast<std::uint16_t>(f * 65535.0f);
      }
      atom.color = {channel[0], channel[1], channel[2]};
    }
    atoms.push_back(atom);
  }
  if (atoms.empty()) return Refuse(error, "The file contains no atoms");
  if (static_cast<long>(atoms.size()) != announced)
    AddWarning(warnings,
               platform::FormatText("Found only %ld of %ld atoms", static_cast<long>(atoms.size()), announced));

  float low[3], high[3];
  for (int i = 0; i < 3; ++i) low[i] = std::numeric_limits<float>::max(), high[i] = -low[i];
  for (const TAtom& a : atoms) {
    const float p[3] = {a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
  }
  float edge[3];
  for (int i = 0; i < 3; ++i) {
    // low is moved first and the edge is taken from the moved value, which puts 2 Å on both sides.
    // Atoms at x = 1 and x = 5 give low -1 and edge 8, and so the fractions 0.25 and 0.75. A
    // single atom or a flat layer gets an edge of 4, so the division below is never by 0.
    low[i] -= 2.0f;
    edge[i] = high[i] + 2.0f - low[i];
  }
  for (TAtom& a : atoms) {
    a.x = (a.x - low[0]) / edge[0];
    a.y = (a.y - low[1]) / edge[1];
    a.z = (a.z - low[2]) / edge[2];
  }
  // With this corner a caller can go back to the file's positions: fraction times edge plus
  // corner.
  if (boxCorner) *boxCorner = TVector(low[0], low[1], low[2], 0);
  TStructureRecord r = P1Record(std::move(atoms));
  r.a = edge[0], r.b = edge[1], r.c = edge[2];
  return CheckedRecord(std::move(r), error);
}

std::optional<TStructureRecord> ParseEMSText(std::string_view text, std::string* error,
                                             std::vector<std::string>* warnings, const TEMSOptions& options,
                                             const TAtomCapacity& capacity) {
  (void)warnings;
  TLineReader lines(text);
  std::string line;
  lines.ReadLine(&line);  // the title
  if (!lines.ReadLine(&line)) return Refuse(error, "Error reading the cell of the file");
  long ignored = 0;
  std::string word;
  float cell[6] = {0, 0, 0, 90, 90, 90};
  // The first field of the cell line is passed over, but it must read as a word or an integer,
  // depending on the layout; otherwise the scan ends before the cell.
  auto lead = [&](TScanner& s) { return options.emsLayout ? s.Word(&word) : s.Integer(&ignored); };
  const int scanned = ScanLine(line, lead,
                           [&](TScanner& s) { return s.Float(&cell[0]); },
                           [&](TScanner& s) { return s.Float(&cell[1]); },
                           [&](TScanner& s) { return s.Float(&cell[2]); },
                           [&](TScanner& s) { return s.Float(&cell[3]); },
                           [&](TScanner& s) { return s.Float(&cell[4]); },
                           [&](TScanner& s) { return s.Float(&cell[5]); });
  const int n = scanned - 1;  // cell values after the ignored first value
  // One value is a cube and two are a and b = c: "0 0.3 0.5" gives edges 0.3, 0.5 and 0.5. Four or
  // five values are refused, as the angles come all together or not at all.
  switch (n) {
    case 1: cell[1] = cell[2] = cell[0]; break;
    case 2: cell[2] = cell[1]; break;
    case 3:
    case 6: break;
    default:
      return Refuse(error, platform::FormatText("Error reading the cell of the file: %ld values where 1, 2, 3 "
                                                "or 6 are expected",
                                                long(std::max(n, 0))));
  }
  TStructureRecord r = P1Record({});
  r.a = cell[0] * 10, r.b = cell[1] * 10, r.c = cell[2] * 10;  // nm to Å
  r.alpha = cell[3], r.beta = cell[4], r.gamma = cell[5];

  while (lines.ReadLine(&line)) {
    // Tested before the line is parsed: exactly maxAtoms lines are accepted and one more is
    // refused.
    if (static_cast<long>(r.atoms.size()) == capacity.maxAtoms)
      return Refuse(error, CapacityMessage("holds", capacity.maxAtoms + 1, capacity));
    std::string symbol;
    TAtom atom;
    atom.x = atom.y = atom.z = 0;
    float occupancy = 1.0f, thermal = 0.005f;  // thermal [nm²]
    // With occupancyAndThermal off, the fifth step returns false and ends the scan, so further
    // columns are ignored.
    ScanLine(line, [&](TScanner& s) { return s.Word(&symbol); },
         [&](TScanner& s) { return s.Float(&atom.x); },
         [&](TScanner& s) { return s.Float(&atom.y); },
         [&](TScanner& s) { return s.Float(&atom.z); },
         [&](TScanner& s) { return options.occupancyAndThermal && s.Float(&occupancy); },
         [&](TScanner& s) { return options.occupancyAndThermal && s.Float(&thermal); });
    if (!CompleteAtom(atom, symbol.c_str()))
      return Refuse(error,
                    UnknownElementMessage("Atom", static_cast<long>(r.atoms.size()) + 1, symbol));
    atom.type = 1;
    // The preset of 0.005 nm² becomes 0.5 Å², the same factor as with the option off. An atom of
    // occupancy 0 is kept here, unlike in ParseStructureFileText.
    atom.occupancy = options.occupancyAndThermal ? occupancy : 1.0f;
    atom.debyeWaller = options.occupancyAndThermal ? thermal * 100.0f : 0.5f;  // nm² to Å²
    if (const auto why = SiteValuesProblem(atom.debyeWaller, atom.occupancy))
      return Refuse(error, AtomLineMessage(static_cast<long>(r.atoms.size()) + 1, line, *why));
    r.atoms.push_back(atom);
  }
  if (r.atoms.empty()) return Refuse(error, "The file contains no atoms");
  r.numBasisAtoms = static_cast<std::int32_t>(r.atoms.size());
  return CheckedRecord(std::move(r), error);
}
