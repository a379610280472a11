#pragma once
// The histogram that the histogram built-ins make of an image argument.

#include <memory>
#include <string>
#include <vector>

class TImage;

namespace qrvs::script {

class TBuiltinCall;

struct TScriptHistogram {
  std::vector<float> centres;      // the value at the middle of each entry
  std::unique_ptr<TImage> counts;  // n + 1 entries, one row
  std::string title;               // "Histogram of <argument>"
};

// Reads (image, numberOfBins [, lo [, hi]]): n bins of width (hi − lo)/(n − 1) from lo (the
// image's extremes by default); entry i counts the values in [lo + i·w, lo + (i + 1)·w), its
// centre lo + (i + ½)·w. Fewer than two bins or an empty range of values are refused (thrown).
TScriptHistogram ScriptHistogram(TBuiltinCall& call);

}  // namespace qrvs::script
