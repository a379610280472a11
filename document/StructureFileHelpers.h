#pragma once
// Helpers the structure-file readers share: the one rule by which their lines are read, a
// case-insensitive comparison, range tests, the typing and ordering of atoms read without types,
// and the conversions between a tilt given as an angle and a direction and the same tilt given as
// a position in reciprocal space.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/SortAtoms.h"  // SortAtoms, for the readers and writers
#include "crystal/TAtom.h"

class TSpecimen;

// Reads the next non-empty line of `file` into `buffer` (of `length` bytes) and returns it, or
// null when the file ends before any character. CR and LF both end a line, line ends and spaces
// (not tabs) before the first character are skipped, and a byte 255 counts as the end of the
// file. At most length - 1 characters are kept: the rest of a longer line is read by the next
// call, the character at the cut being dropped.
char* ReadLine(char* buffer, long length, std::FILE* file);

// The same rule over text in memory.
class TStructureLineReader {
public:
  explicit TStructureLineReader(std::string_view text) : mText(text) {}
  // The next line, of at most length - 1 characters; false at the end of the text. Truncated()
  // tells whether it was cut (the line went on past the limit).
  bool ReadLine(std::string* line, long length = 256);
  bool Truncated() const { return mTruncated; }
  // What is left of the physical line (possibly empty), consumed with its line end: for lines
  // whose place counts even when they are empty, as the comment of an XYZ file.
  std::string RestOfLine();

private:
  int Next();
  std::string_view mText;
  std::size_t mPos = 0;
  bool mTruncated = false;
};

// strcmp of the two texts upper-cased; texts longer than 255 characters compare by their first 255.
int STRCMP(const char* a, const char* b);

// False when x lies below low or above high.
bool TestFloatValue(float x, float low, float high);
bool TestIntValue(long x, long low, long high);

// Shows the message of a failed structure-file read.
void StructureFileReadError(const char* message);

// Numbers the atoms' types from 1 in order of first appearance: the same element and exactly the
// same B make one type. Returns the number of types (0 for no atoms).
long types(TAtom* atoms, long count);
long types(std::vector<TAtom>& atoms);

// Tilts on a reciprocal grid of pixel size d [1/Å]: angle [rad] and direction [degrees] of the
// position (h, k) in pixels, and the position of a tilt theta [mrad] in direction phi [degrees].
float CalculateTiltAngle(float h, float k, float lambda, float d);
float CalculatePositionAngle(float h, float k, float d);
void CalculateTiltPosition(float theta, float phi, float lambda, float d, float* h, float* k);
// The same in reciprocal-lattice units of the specimen's cell.
float CalculateTiltAngle(float h, float k, float lambda, const TSpecimen* specimen);
float CalculatePositionAngle(float h, float k, const TSpecimen* specimen);
void CalculateTiltPosition(float theta, float phi, float lambda, const TSpecimen* specimen, float* h,
                           float* k);
