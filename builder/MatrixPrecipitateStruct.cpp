#include "builder/MatrixPrecipitateStruct.h"

#include <cmath>

namespace qrvs::builder {

float ElectronWavelength(float kiloVolts) {
  return 12.263652f / std::sqrt((kiloVolts * kiloVolts * 0.0009785025f + kiloVolts) * 1000.0f);
}

}  // namespace qrvs::builder
