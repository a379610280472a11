#pragma once
// The analysis window's 400-point spiral search pattern: offsets within a 25 × 25 window whose
// centre is at (13, 13), met along the spiral (13 + k sin(k/10)/100, 13 + k cos(k/10)/100) for
// k = 0, 1, … (truncated toward zero; x takes the sine). All 400 lie within 12.17 px of the
// centre.

#include "numeric/NVSpiral.h"

constexpr int kWindowSpiralCentre = 13;
constexpr int kWindowSpiralPoints = 400;

// Logs "SprialInit: creating spiral.\n", and a line when the table cannot be filled.
NVSpiral MakeWindowSpiral();
