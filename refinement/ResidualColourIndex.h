#pragma once
// The colour of a residual pixel on the application colour table: black (193) where the residual
// lies within the noise (|v| < 1), yellow-green (144) just above it, and hues running from red
// (129) for large positive residuals to blue-violet (176) for large negative ones, the step from
// 144 growing as e^|v|.

#include <cstdint>

std::uint8_t ResidualColourIndex(float residual);
