#pragma once
// The space-group coding shared by every crystal model of the program. Each of the 230 space
// groups is a short text record (the table 'TEXT' 1000, 90 bytes per group) that names a few
// generators; a generator is one of 64 fixed rotations plus a translation coded in one hexadecimal
// number. The whole group is multiplied out from them (CloseSpaceGroup).
//
// Operators are TMatrix values: rotation in the upper-left 3x3, fractional translation in column
// 3, bottom row 0 0 0 1.
//
// Rotation code: six octal digits, from the most significant: signs of row x, members of row x,
// signs of row y, members of row y, signs of row z, members of row z; in each digit 4 stands for
// column x, 2 for y, 1 for z. A member digit puts 1 in the named columns, the sign digit negates
// them: 040201 is x,y,z and 260401 is x-y,x,z.
// Translation code: six hexadecimal digits, numerator and denominator of x, of y, of z; a
// numerator digit 9..15 means -1..-7, a denominator 0 gives translation 0. So 120012 is
// (1/2, 0, 1/2).
//
// Record: blank-separated tokens: an unused integer; the centrosymmetric flag (nonzero: the group
// is completed by the inversion); the number n of generator pairs (0..20); n pairs of generator
// number (1..64, decimal) and translation code (hexadecimal); the setting flag; when it is
// nonzero, the rotation (octal) and translation (hexadecimal) codes of the setting
// transformation P that moves the generators into the group's alternative setting.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "numeric/TMatrix.h"

inline constexpr int kMaxSymops = 192;
inline constexpr int kMaxGenerators = 20;
inline constexpr int kNumSpaceGroups = 230;
inline constexpr int kSpaceGroupRecordSize = 90;

// Rotation codes of the 64 generator rotations, numbered 1..64 (entry n - 1): 1-24 the proper
// rotations of the cube, 25-48 the same times the inversion, 49-56 proper and 57-64 improper
// rotations on hexagonal axes.
extern const std::uint32_t generators[64];

extern const TMatrix gIdentityMatrix;
// The inversion -x,-y,-z.
extern const TMatrix inverseGenerator;

struct TSpaceGroupRecord {
  int centrosymmetric = 0;
  int numGenerators = 0;
  std::array<int, kMaxGenerators> generatorNumber{};
  std::array<std::uint32_t, kMaxGenerators> translationCode{};
  bool hasSetting = false;
  std::uint32_t settingRotation = 0;
  std::uint32_t settingTranslation = 0;
};

// Parses a record; nothing when it breaks the grammar above (a missing or non-numeric token, more
// than 20 pairs, a generator number outside 1..64, a token of 80 characters or more, or text
// after the last token). error, when given, receives what was wrong.
std::optional<TSpaceGroupRecord> ParseSpaceGroupRecord(const char* record,
                                                       std::string* error = nullptr);
// The text of record n (1..230) of the table 'TEXT' 1000; nothing when the table is missing or
// too short, or n is out of range.
std::optional<std::string> GetSpaceGroupRecord(int n);
// The same from the table's bytes: the record's 90-byte slot up to its first zero byte (a slot cut
// short by the table's end gives what is there); nothing when the slot begins past the table's
// end or n is out of range.
std::optional<std::string> SpaceGroupRecordFromTable(std::span<const std::uint8_t> table, int n);

// The operator of a rotation code and a translation code (translations not reduced).
TMatrix DecodeOperatorCodes(std::uint32_t rotationCode, std::uint32_t translationCode);

// Each translation t becomes numeric::one(t), and then 0 when below 0.001 or above 0.999.
void ReduceTranslation(TMatrix* m);
// True when every one of the 16 elements differs by at most 0.001.
bool SameOperator(const TMatrix& a, const TMatrix& b);

// out = a times b (all 16 elements), translation reduced. out may be a or b.
void ApplyGenerator(const TMatrix* a, const TMatrix* b, TMatrix* out);
// out = the exact inverse of m: rotation R⁻¹ and translation -R⁻¹t (not reduced); the bottom row
// is copied from m. out may be m.
void GetInverse(const TMatrix* m, TMatrix* out);

// The sixth power of every crystallographic operator (orders 1, 2, 3, 4, 6) is the identity
// modulo lattice translations; a generator whose powers do not come back within this many is
// refused.
inline constexpr int kMaxGeneratorPowers = 6;

// The operators of one space-group record, identity first.
struct TSpaceGroupOperators {
  std::vector<TMatrix> operators;
  bool centrosymmetric = false;
  // The record carries a setting transformation (whether or not it was used).
  bool hasAlternateSetting = false;
};

// Multiplies a record out: the identity, then, generator by generator and power by power, the
// products of each power with the operators present before that generator that are new (within
// 0.001); then, for a centrosymmetric record, the inverted copies in order. With
// `alternateSetting` and a record that has a setting transformation P, every generator W is
// first moved to P·W·P⁻¹. Nothing, with the reason in *error, for a malformed record, a
// generator that does not close within kMaxGeneratorPowers powers, or more than 192 operators.
std::optional<TSpaceGroupOperators> CloseSpaceGroup(const char* record, bool alternateSetting,
                                                    std::string* error = nullptr);
