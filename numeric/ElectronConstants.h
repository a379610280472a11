#pragma once
// The beam electron of a transmission microscope: the CODATA 2018 constants it is computed from,
// and its relativistic factor, wavelength and interaction constant at an accelerating voltage.
// Every part of both programs takes these numbers from here.

#include <numbers>

// SI constants, CODATA 2018 (h, e and c exact by definition).
inline constexpr double kPlanckConstant = 6.62607015e-34;      // h [J s]
inline constexpr double kElementaryCharge = 1.602176634e-19;   // e [C]
inline constexpr double kSpeedOfLight = 299792458.0;           // c [m/s]
inline constexpr double kElectronRestMass = 9.1093837015e-31;  // m0 [kg]

// m0 c² [keV] (510.99895).
inline constexpr double kElectronRestEnergyKeV = kElectronRestMass * kSpeedOfLight * kSpeedOfLight / kElementaryCharge / 1e3;
// h c [eV Å] (12398.42).
inline constexpr double kPlanckTimesLightEVAngstrom = kPlanckConstant * kSpeedOfLight / kElementaryCharge * 1e10;
// The electron's Compton wavelength h / (m0 c) [Å] (0.0242631).
inline constexpr double kComptonWavelengthAngstrom = kPlanckConstant / (kElectronRestMass * kSpeedOfLight) * 1e10;
// 2π m0 e / h² [1/(V Å²)] (0.0208866): σ / (γ λ).
inline constexpr double kInteractionPerGammaWavelength =
    2 * std::numbers::pi * kElectronRestMass * kElementaryCharge / (kPlanckConstant * kPlanckConstant) * 1e-20;

// γ = 1 + eU / (m0 c²) at an accelerating voltage U [kV].
double RelativisticGamma(double kilovolts);
// λ = h c / √(eU (2 m0 c² + eU)) [Å] at an accelerating voltage U [kV].
double ElectronWavelength(double kilovolts);
// σ = 2π m e λ / h² [1/(V Å)] with the relativistic mass m = γ m0 of an electron of wavelength λ
// [Å], γ = √(1 + (h / (m0 c λ))²).
double InteractionConstant(double wavelength);
