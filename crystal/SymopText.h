#pragma once
// Symmetry operators as text, such as -x+1/2,-y,z+1/2: three comma-separated parts giving the
// images of x, y and z. A part is a sum of terms; a term is a sign, an optional coefficient
// (integer, decimal or fraction) and a letter x, y or z, or else a constant. Only constant terms
// make the translation: 2x is the coefficient 2, never a translation of 1/2. Blanks are ignored
// and letters may be of either case when reading.
//
// An operator is a TMatrix with the rotation in the upper-left 3x3 block, the fractional
// translation in column 3 and the bottom row 0 0 0 1.

#include <cstddef>
#include <string>

#include "numeric/TMatrix.h"

// Room for one operator text in a crystal (63 characters and the terminating zero).
inline constexpr std::size_t kSymopTextSize = 64;

// The axis letters, in row and column order.
extern const char symb[3];

struct TTranslationText {
  float value;
  const char* text;
};
// The fractions written as such, in the order in which numbers are matched against them
// (first entry within 0.001 wins).
extern const TTranslationText translations[11];

// The general text of m. Each number is written as a fraction of the table above (within 0.001),
// an integer (within 0.001, below 10^18), or in decimals, and m is set to what its text says, so
// that decoding the text gives m back: a coefficient or translation near a table fraction becomes
// that fraction, a negative translation is folded into [0, 1).
std::string EncodeGeneralSymop(TMatrix* m);
// The same into a buffer of size bytes. When the text does not fit, writes an empty text and
// returns false.
bool EncodeGeneralSymop(char* text, std::size_t size, TMatrix* m);
// As EncodeGeneralSymop, but every nonzero coefficient writes only its sign and its letter.
std::string EncodeSymopSigns(TMatrix* m);

// Reads a general text into m (rotation, translation and bottom row). False, with m unchanged,
// when the text is not three parts of terms as described above, or a number or a sum of terms is
// too large for a float.
bool DecodeGeneralSymop(const char* text, TMatrix* m);
// An operation of a lattice onto itself: the rotation block holds whole numbers and has the
// determinant 1 or -1 (a proper or an improper rotation), and the translation is finite. "2x,y,z"
// or "x,,z" reads as an operator but maps no crystal onto itself.
bool IsSymmetryOperation(const TMatrix& m);
// Reads a text whose coefficients count only by their sign (magnitudes are not read).
bool DecodeSymopSigns(const char* text, TMatrix* m);

// The coefficient text of a non-negative number: empty for 1, a table fraction, an integer, or
// six decimals.
std::string EncodeValueText(float v);
// The signed number that follows the rightmost axis letter of the text (or starts the text when
// it has none); a fraction a/b gives a divided by b. 0 when there is no number. False when the
// text after the letter is not a number or too large for a float.
bool DecodeValueText(const char* text, float* v);
// 1/3, 2/3, 1/6 or 5/6 (as close as a float holds them) when x lies within 0.0001 of one of them,
// else x.
float CheckIrratNum(float x);
