#include "builder/MatrixPrecipitateStruct.h"

#include "specimen/TMicroscope.h"

namespace qrvs::builder {

float ElectronWavelength(float kiloVolts) {
  return static_cast<float>(::ElectronWavelength(static_cast<double>(kiloVolts)));
}

}  // namespace qrvs::builder
