#pragma once
// What the peak-fit drivers of this folder share, and nothing outside it uses: the fit jobs on
// the workers, the size checks, the table of accepted rows and the status line of one fit.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TArray;

// Calls job(j) for j = 0 … count − 1, on up to gPeakFitWorkers threads, the caller's among
// them. Jobs must not share writable state; each writes its own result, which the caller takes
// in order. Jobs start in ascending order, so a job may wait for one before it, never for one
// after it.
void RunFitJobs(long count, const std::function<void(long)>& job);

// The size checks ("Peak Size is too small" below leastSize, the pixels message below 10 pixels
// per peak), the table of the accepted rows (null when none) and the status line of one fit
// ("Fitted <what> #n (chisq=…)").
bool CheckFitSizes(int peakSize, int pixelsPerPeak, int leastSize, const char* pixelsMessage);
std::unique_ptr<TArray> FitTableOf(const std::vector<std::vector<float>>& rows, long width);
void WriteFitStatus(const char* what, std::size_t accepted, double chiPerPixel);
