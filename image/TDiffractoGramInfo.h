#pragma once
// The info record of a diffraction pattern. Its text lies in a field of its own; the inherited
// info text stays empty, so copies of a pattern carry an empty text.

#include "app/TObjectInfo.h"

#include <string>

class TDiffractoGramInfo : public TObjectInfo {
public:
  // "Diffraction Pattern T = <thickness>A", thickness [Å] to whole Å.
  explicit TDiffractoGramInfo(float thickness);
  // Writes its own text to the status line, nothing else.
  void Show() override;

  std::string mText;
  float mThickness = 0;  // [Å]
};
