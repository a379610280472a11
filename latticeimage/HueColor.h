#pragma once
// The hue scale of the cell maps: the angle (value − min)/(max − min) · 360° through red,
// yellow, green, cyan, blue, magenta; 360° itself is red. A value outside min..max, or an empty
// scale, is black.

#include <array>

// Red, green, blue in 0..1.
std::array<double, 3> HueColor(double min, double max, double value);
// The same for the angle x · 360°.
std::array<double, 3> HueOfFraction(double x);
