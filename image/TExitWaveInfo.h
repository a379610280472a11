#pragma once
// The info record of a simulated exit wave.

#include "app/TObjectInfo.h"

#include <cstdint>
#include <string_view>

class TExitWaveInfo : public TObjectInfo {
public:
  // "ExitWave # <number> T = <thickness>A", thickness [Å] to whole Å.
  TExitWaveInfo(std::int32_t number, float thickness);
  // A record of kind 5 carrying a copied text.
  explicit TExitWaveInfo(std::string_view text);
  // Writes the text to the status line and redraws the owner image's display settings.
  void Show() override;

  std::int32_t mNumber = 0;
  float mThickness = 0;  // [Å]
};
