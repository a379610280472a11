#pragma once
// A number as the program shows it in fields, tables and script text: whole numbers without
// decimals, others with as many decimals as their size calls for.

#include <string>

// Whole in single precision: with y = |x| + 0.5 and n = trunc(y), x is whole when
// |(y − n) − 0.5| < 1e-8 (only exactly 0 when n is 0). So every integer below 2^23 is whole,
// nothing at or above 2^23 is, and magnitudes up to about 3e-8 print "0".
bool IsWholeNumber(float x);

// A whole number as "%ld" of x rounded half away from zero; otherwise by magnitude: below 1e-4
// "%e", below 1 "%f", below 100 "%.4f", below 10000 "%.2f", below 1e5 "%.1f", below 1e6
// "%.0f", else "%.4e". Not a number gives "nan".
std::string EncodeNumber(float x);
// The pair (re, im) as "<re>, <im>", each part by the rule above.
std::string EncodeNumber(float re, float im);
