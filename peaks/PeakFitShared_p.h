#pragma once
// What the peak-fit drivers of this folder share, and nothing outside it uses: the size checks,
// the table of accepted rows and the status line of one fit.

#include <cstddef>
#include <memory>
#include <vector>

class TArray;

// The size checks ("Peak Size is too small" below leastSize, the pixels message below 10 pixels
// per peak), the table of the accepted rows (null when none) and the status line of one fit
// ("Fitted <what> #n (chisq=…)").
bool CheckFitSizes(int peakSize, int pixelsPerPeak, int leastSize, const char* pixelsMessage);
std::unique_ptr<TArray> FitTableOf(const std::vector<std::vector<float>>& rows, long width);
void WriteFitStatus(const char* what, std::size_t accepted, double chiPerPixel);
