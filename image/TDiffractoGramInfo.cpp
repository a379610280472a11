/*
 * Formats the pattern's text once, at construction, and Show writes that stored text to the status
 * line.
 */
#include "image/TDiffractoGramInfo.h"

#include "app/UserMessages.h"
#include "platform/NumberText.h"

#include <cstdio>

namespace {

std::string PatternText(float thickness) {
  char text[256];
  // Rounded to whole ångströms: 123.7 gives "Diffraction Pattern T = 124A".
  platform::FormatInto(text, sizeof text, "Diffraction Pattern T = %.0fA", static_cast<double>(thickness));
  return text;
}

}  // namespace

TDiffractoGramInfo::TDiffractoGramInfo(float thickness)
    : mText(PatternText(thickness)), mThickness(thickness) {
  mInfoKind = kDiffractionPatternInfo;
}

void TDiffractoGramInfo::Show() { WriteStatus(mText); }
