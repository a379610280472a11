#pragma once
// The info record of a projected potential.

#include "app/TObjectInfo.h"

#include <cstdint>
#include <string_view>

class TPotentialInfo : public TObjectInfo {
public:
  // The text is "Projected Potential" whatever the number and thickness [Å].
  TPotentialInfo(std::int32_t number, float thickness);
  // A record of kind 4 carrying a copied text.
  explicit TPotentialInfo(std::string_view text);
  // Writes the text to the status line and redraws the owner image's display settings.
  void Show() override;

  std::int32_t mNumber = 0;
  float mThickness = 0;  // [Å]
};
