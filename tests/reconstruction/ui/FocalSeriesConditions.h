#pragma once
// The microscope and run conditions the focal series of tests/data/reconstruction/focal_series
// was made with, typed into the Gerchberg-Saxton dialog as a person types them.

#include "platform/ui/PlatformWindow.h"

#include <map>

namespace focal_series {

inline void TypeConditions(platform::TPlatformWindow& w) {
  const std::map<int, const char*> fields{{3, "300"}, {4, "0.6"},   {42, "0"},   {5, "-400"}, {22, "133.33333"},
                                          {6, "0"},   {7, "0"},     {28, "1.5"}, {23, "0.2"}, {14, "10"},
                                          {50, "3"},  {51, "0.01"}, {20, "7"}};
  for (const auto& [id, text] : fields) w.SetControlText(platform::QrvsId(id), text);
  w.SetControlValue(platform::QrvsId(25), 1);  // simulated images
  w.SetControlValue(platform::QrvsId(52), 0);
  w.SetControlValue(platform::QrvsId(35), 1);
}

}  // namespace focal_series
