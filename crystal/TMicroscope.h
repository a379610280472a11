#pragma once
// The imaging microscope's accelerating voltage and what follows from it: the relativistic
// electron wavelength and the interaction constant sigma of the phase-object approximation.

#include <string>

// Relativistic electron wavelength in A at an accelerating voltage in kV.
double ElectronWavelength(double kilovolts);

// Interaction constant sigma in 1/(V A) for a wavelength in A.
double InteractionConstant(double wavelength);

class TMicroscope {
 public:
  std::string name;
  float voltage = 300;                        // kV
  float wavelength = 0.019686453f;            // A
  float interactionConstant = 0.00065272185f;  // 1/(V A)

  TMicroscope() = default;

  // Stores the voltage and recomputes wavelength and sigma. A voltage that is not a positive
  // finite number is refused with a message and the old values are kept.
  virtual bool SetVoltage(float kilovolts);
  // Recomputes wavelength and sigma from the stored voltage.
  void Update();

  virtual ~TMicroscope() = default;
};
