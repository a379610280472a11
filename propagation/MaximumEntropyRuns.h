#pragma once
// The two maximum-entropy deconvolution runs: the image normalised to mean 1, the transfer, a
// noise image and a Wiener-type default model, then the kernel iterations with a status line
// and Command-period abort. The image is never changed.

#include "propagation/MEMRecord.h"
#include "propagation/WPO_MEMRecord.h"

#include <memory>
#include <string>

class TImage;

struct TMEMRunResult {
  std::string error;                      // empty on success; nothing else is set then
  std::unique_ptr<TImage> estimate;       // "Deconvoluted Image" / "Extended Potential Map"
  std::unique_ptr<TImage> prediction;     // "Predicted Image From Signal" / "... Extended Potential Map"
  std::unique_ptr<TImage> transfer;       // "Blurring Function" / "CTF", when asked to show it
  std::unique_ptr<TImage> noise;          // "Noise", when asked to show it
  long iterations = 0;                    // iterations carried out
};

// The general run on the image with the record's parameters. With `squareEstimate` (the Option
// key held when the run starts) the estimate shown is f² given the amplitude spectrum of f.
TMEMRunResult MaximumEntropyDeconvolution(const TImage& image, const MEMRecord& record, bool squareEstimate = false);
// The weak-phase-object run.
TMEMRunResult WPOMaximumEntropyDeconvolution(const TImage& image, const WPO_MEMRecord& record);

// A new complex width × height image "CTF" in transform order: E(g)·(cos χ, sin χ) with
// χ = π λ g² (Δf + ½ C3 g²), E the temporal and spatial envelopes, on frequency steps 1/(W s)
// along x and 1/(H s) along y (s in Å per pixel). Null for sizes or a sampling that are not
// positive.
std::unique_ptr<TImage> GenerateCTFImage(const WPO_MEMRecord& record, long width, long height, float sampling);
// A width × height Gaussian of peak 1 that falls to 1/2 at halfWidth pixels, peak at the origin
// (transform order). Null for a half width below 1.
std::unique_ptr<TImage> GaussianBlurringFunction(long width, long height, long halfWidth);
