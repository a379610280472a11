#pragma once
// A number as the program shows it in fields and tables: whole numbers without decimals, others
// with as many decimals as their size calls for.

#include <string>

// A whole number (within 1e-8, and exactly 0 for magnitudes below 0.5) as "%ld"; otherwise by
// magnitude: below 1e-4 "%e", below 1 "%f", below 100 "%.4f", below 10000 "%.2f", below 1e5
// "%.1f", below 1e6 "%.0f", else "%.4e". Not a number gives the empty text.
std::string EncodeNumber(float x);
