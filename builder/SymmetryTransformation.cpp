/*
 * Prepares the input of the shared change-of-setting code and formats its atoms for a list.
 */
#include "builder/SymmetryTransformation.h"

#include <cstdio>

#include "builder/StructureWriting.h"
#include "builder/Xtal.h"
#include "crystal/TStructureRecord.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

TSettingTransformation SettingTransformationOf(const Xtal& crystal) {
  // With p1 false the record keeps the crystal's own group and operators; as in a written file,
  // atoms without positive occupancy are left out.
  return TSettingTransformation(XtalWriteRecord(crystal, false));
}

TMatrix SettingMatrix(const float axes[3][3], const float origin[3]) {
  TMatrix p(1.0f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) p.m[i][j] = axes[i][j];
    p.m[i][3] = origin[i];
  }
  return p;
}

std::string SettingAtomLine(const char* symbol, float x, float y, float z) {
  char line[96];
  platform::FormatInto(line, sizeof line, "%s %.3f,%.3f,%.3f", symbol ? symbol : "?", x, y, z);
  return line;
}

}  // namespace qrvs::builder
