/*
 * Builds exit wave records from a number and thickness or from a finished text; either way the
 * base class receives the text.
 */
#include "image/TExitWaveInfo.h"

#include "image/TImageInfo.h"
#include "platform/NumberText.h"

#include <cstdio>

namespace {

std::string ExitWaveText(std::int32_t number, float thickness) {
  char text[256];
  platform::FormatInto(text, sizeof text, "ExitWave # %ld T = %.0fA", static_cast<long>(number),
                       static_cast<double>(thickness));
  return text;
}

}  // namespace

TExitWaveInfo::TExitWaveInfo(std::int32_t number, float thickness)
    : TObjectInfo(ExitWaveText(number, thickness)), mNumber(number), mThickness(thickness) {
  mInfoKind = kExitWaveInfo;
}

// The text is not parsed, so mNumber and mThickness stay 0 whatever it says.
TExitWaveInfo::TExitWaveInfo(std::string_view text) : TObjectInfo(text) {
  mInfoKind = kExitWaveInfo;
}

void TExitWaveInfo::Show() { ShowImageInfo(*this); }
