#pragma once
// Scattering-factor parameters of a specimen's atom types and the electron scattering factor
// computed from them. Electron fits are four Gaussians in A; X-ray fits are four or five
// Gaussians plus a constant, in electrons, turned into electron factors by the Mott formula.
// s = sin(theta)/lambda = |g|/2 in 1/A; b in A^2; thermal parameters are Debye-Waller B in A^2.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct ElectronFitRecord {
  char symbol[8] = {};
  std::int32_t z = 0;
  float a[4] = {};
  float b[4] = {};
};

struct XRayFitRecord {
  char symbol[8] = {};
  std::int32_t z = 0;
  float a[5] = {};
  float b[5] = {};
  float c = 0;
};

// The Mott constant m0 e^2 / (8 pi^2 eps0 hbar^2) in A: f_e(s) = 0.023934 (Z - f_x(s)) / s^2.
inline constexpr double kMottConstant = 0.023934;

// Looks the species up in the built-in five-Gaussian X-ray table (keys: element symbol, optional
// charge digit and sign, upper case, blank padded to four characters; "Fe", "FE3+", "O2-").
// An unknown ion or bonded species falls back to its neutral element's row. Returns false,
// writing nothing, when neither is in the table.
bool Load5PameterScatteringFactors(float* a, float* b, float& c, const char* symbol);

// Row of the stored tables for atomic number z (1..92), decoded from the big-endian layout:
// electron rows of 40 bytes (symbol[4], Z, A1 B1 .. A4 B4), X-ray rows of 44 (.. then C).
// False when z is out of range or the table is too short.
bool DecodeStoredElectronFit(std::span<const std::uint8_t> table, int z, ElectronFitRecord& out);
bool DecodeStoredXRayFit(std::span<const std::uint8_t> table, int z, XRayFitRecord& out);

// The stored fit tables that LoadScatteringFactors(types) reads: the bundle's 'elSF' 128 and
// 'ScFL' 128, or the user's edited copies (those of the preferences) once they are installed.
// Empty tables put the bundle's back.
void InstallStoredFitTables(std::vector<std::uint8_t> electronTable, std::vector<std::uint8_t> xrayTable);

// One atom type as the parameters are loaded for it: its symbol (as in the structure) and Z.
struct TAtomTypeKey {
  std::string symbol;
  int z = 0;
};

// The per-type parameters a specimen keeps, and the electron scattering factor made from them.
class TScatteringParameters {
 public:
  bool useElectronFits = false;
  bool useFiveParameterTable = true;
  std::vector<ElectronFitRecord> electronFits;
  std::vector<XRayFitRecord> xrayFits;

  // Rebuilds the entries of the kind in force, one per type in order. The stored tables are the
  // bundle's 'elSF' 128 and 'ScFL' 128 unless the caller passes the preferences' copies.
  // A type that no table covers is refused: a message names it and false is returned, the
  // entries are then left as they were.
  bool LoadScatteringFactors(const std::vector<TAtomTypeKey>& types);
  bool LoadScatteringFactors(const std::vector<TAtomTypeKey>& types, std::span<const std::uint8_t> electronTable,
                             std::span<const std::uint8_t> xrayTable);

  // Electron scattering factor in A of type number `type` (from 1) at g2 = |g|^2 (1/A^2), for a
  // nucleus of atomic number z, damped by exp(-B s^2) = exp(-B g2 / 4). Type out of range: 0.
  float ScatteringFactor(float g2, short type, short z, float thermal) const;
};

// Electron factor from one X-ray fit (n Gaussians plus c) by the Mott formula, evaluated as
// 0.023934 * sum a_i (1 - exp(-b_i s^2)) / s^2 so that the fit's own f(0) offset does not blow
// up at small s; at s = 0 the limit 0.023934 * sum a_i b_i. No damping.
double MottElectronFactor(const XRayFitRecord& fit, int n, double s2);

// Absorptive amplitude in A of the Lenz model at x = |g|/2 for atomic number z, voltage in kV
// and wavelength in A; `thermal` is not read.
double InelasticAbsorptionLenzModel(float x, short z, float thermal, float voltage, float wavelength);

// Total inelastic cross-section [Å²] of the Lenz model for atomic number z at a voltage in kV:
// the differential cross-section above integrated over all scattering angles (small angles).
double InelasticCrossSectionLenzModel(short z, float voltage);

// The absorptive forward amplitude [Å] that removes exactly that cross-section from the beam:
// by the optical theorem sigma / (2 lambda), divided by gamma so that it converts to volts with
// the same rest-mass constant (47.874 V Å²) as the elastic factors. With it the absorptive
// potential V_i = 47.874 / V Σ f makes the intensity fall as exp(-n sigma t).
double InelasticAbsorptionAmplitude(short z, float voltage, float wavelength);

