/*
 * Turns bytes from a C file or from text in memory into structure-file lines, and supplies the
 * comparisons, range tests, atom typing and tilt conversions that go with reading them. Both byte
 * sources feed one template, so blank lines, cuts and end marks behave alike in either. The tilt
 * functions build a reciprocal cell, square with pixel size d or taken from the specimen, and pass
 * it to shared helpers that convert between angle and position.
 */
#include "document/StructureFileHelpers.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "app/UserMessages.h"
#include "numeric/TReciprocalCell2D.h"
#include "specimen/TSpecimen.h"

namespace {

// The shared line rule over a source of bytes (next() gives a byte or EOF).
template <class NextByte>
bool ReadOneStructureLine(NextByte next, std::string* line, long length, bool* truncated = nullptr) {
  line->clear();
  if (truncated != nullptr) *truncated = false;
  if (length < 1) return false;
  for (;;) {
    const int c = next();
    // A last line without a line end still counts: what was gathered is returned, and the next
    // call, meeting the end with nothing gathered, fails.
    if (c == EOF || c == 255) return !line->empty();
    if (c == '\r' || c == '\n') {
      if (line->empty()) continue;
      return true;
    }
    if (c == ' ' && line->empty()) continue;
    line->push_back(static_cast<char>(c));
    // With length 4, ABCDE gives ABC: D fills the fourth place and is dropped, and the next call
    // starts at E. ABC followed by a line end is not cut.
    if (static_cast<long>(line->size()) >= length) {
      line->pop_back();  // the terminator takes the last place
      if (truncated != nullptr) *truncated = true;
      return true;
    }
  }
}

void UpperCopyForCompare(const char* s, char out[256]) {
  std::size_t i = 0;
  // toupper is undefined for negative values other than EOF, hence the cast for bytes above 127.
  for (; s[i] != '\0' && i < 255; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  out[i] = '\0';
}

}  // namespace

char* ReadLine(char* buffer, long length, std::FILE* file) {
  if (buffer == nullptr || file == nullptr || length < 1) return nullptr;
  std::string line;
  // A byte 255 ends the file for good: it is put back, so that every later call meets it again.
  auto next = [file] {
    const int c = std::fgetc(file);
    if (c == 255) std::ungetc(c, file);
    return c;
  };
  if (!ReadOneStructureLine(next, &line, length)) return nullptr;
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  return buffer;
}

int TStructureLineReader::Next() {
  if (mPos >= mText.size()) return EOF;
  // Read as unsigned, so that byte 255 stays distinct from EOF, which is negative.
  const int c = static_cast<unsigned char>(mText[mPos]);
  if (c != 255) ++mPos;  // a byte 255 ends the text for good
  return c;
}

// Unlike ReadLine this keeps leading blanks, has no length limit and leaves mTruncated alone.
std::string TStructureLineReader::RestOfLine() {
  // A line read last that ended in CR LF has its LF still waiting.
  if (mPos > 0 && mPos < mText.size() && mText[mPos - 1] == '\r' && mText[mPos] == '\n') ++mPos;
  std::string rest;
  while (mPos < mText.size()) {
    const char c = mText[mPos];
    if (static_cast<unsigned char>(c) == 255) return rest;
    ++mPos;
    if (c == '\n') return rest;
    if (c == '\r') {
      if (mPos < mText.size() && mText[mPos] == '\n') ++mPos;
      return rest;
    }
    rest.push_back(c);
  }
  return rest;
}

bool TStructureLineReader::ReadLine(std::string* line, long length) {
  return ReadOneStructureLine([this] { return Next(); }, line, length, &mTruncated);
}

int STRCMP(const char* a, const char* b) {
  char ua[256], ub[256];
  UpperCopyForCompare(a, ua);
  UpperCopyForCompare(b, ub);
  return std::strcmp(ua, ub);
}

bool TestFloatValue(float x, float low, float high) { return !(x < low || x > high); }
bool TestIntValue(long x, long low, long high) { return !(x < low || x > high); }

void StructureFileReadError(const char* message) { PutMessage(message); }

long types(TAtom* atoms, long count) {
  long numTypes = 0;
  for (long i = 0; i < count; ++i) {
    // 0 marks an atom not matched yet; the first equal atom before it passes on its number. O, Si,
    // O with one B and then O with another B get 1, 2, 1, 3.
    atoms[i].type = 0;
    for (long j = 0; j < i; ++j)
      if (atoms[j].symbol == atoms[i].symbol && atoms[j].debyeWaller == atoms[i].debyeWaller) {
        atoms[i].type = atoms[j].type;
        break;
      }
    if (atoms[i].type == 0) atoms[i].type = static_cast<std::int16_t>(++numTypes);
  }
  return numTypes;
}

long types(std::vector<TAtom>& atoms) { return types(atoms.data(), static_cast<long>(atoms.size())); }

namespace {

// The third value is the cosine of the angle between the axes, 0 for a right angle.
TReciprocalCell2D<double> SquareCell(float d) { return {d, d, 0}; }

TReciprocalCell2D<double> PlaneCellOf(const TSpecimen* s) {
  return {s->mRecipA, s->mRecipB, std::cos(double(s->mRecipGamma))};
}

float TiltAngleIn(const TReciprocalCell2D<double>& cell, float h, float k, float lambda) {
  return static_cast<float>(TiltOfLaueCentre(cell, lambda, h, k).mrad * 0.001);
}

// Just the direction is taken from the result, so the wavelength passed is a plain 1.
float PositionAngleIn(const TReciprocalCell2D<double>& cell, float h, float k) {
  return static_cast<float>(TiltOfLaueCentre(cell, 1, h, k).degrees);
}

// Takes theta in mrad, while TiltAngleIn returns radians: an angle from there needs a factor of
// 1000 first.
void TiltPositionIn(const TReciprocalCell2D<double>& cell, float theta, float phi, float lambda, float* h, float* k) {
  const std::array<double, 2> centre = LaueCentreOfTilt(cell, lambda, {double(theta), double(phi)});
  *h = static_cast<float>(centre[0]);
  *k = static_cast<float>(centre[1]);
}

}  // namespace

float CalculateTiltAngle(float h, float k, float lambda, float d) { return TiltAngleIn(SquareCell(d), h, k, lambda); }

float CalculatePositionAngle(float h, float k, float d) { return PositionAngleIn(SquareCell(d), h, k); }

void CalculateTiltPosition(float theta, float phi, float lambda, float d, float* h, float* k) {
  TiltPositionIn(SquareCell(d), theta, phi, lambda, h, k);
}

float CalculateTiltAngle(float h, float k, float lambda, const TSpecimen* s) {
  return TiltAngleIn(PlaneCellOf(s), h, k, lambda);
}

float CalculatePositionAngle(float h, float k, const TSpecimen* s) { return PositionAngleIn(PlaneCellOf(s), h, k); }

void CalculateTiltPosition(float theta, float phi, float lambda, const TSpecimen* s, float* h, float* k) {
  TiltPositionIn(PlaneCellOf(s), theta, phi, lambda, h, k);
}
