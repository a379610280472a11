/*
 * Turns stored fits into electron scattering factors and gives the inelastic absorption of the
 * Lenz model. Loading looks up one fit per atom type, by atomic number in a binary table or by
 * symbol in the built-in one, and keeps them in the order of the types; ScatteringFactor then
 * finds a fit by that position, so loading has to come first and under the same table flags. The
 * Lenz functions use no table and work from atomic number, voltage and wavelength alone.
 */
#include "specimen/ScatteringFactors.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <numbers>
#include <cstring>
#include <iterator>
#include <utility>

#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "platform/Resources.h"

namespace {

// The key is upper case, padded with spaces to four characters and closed by a zero, because the
// lookup compares all five bytes.
struct FiveGaussianTableRow {
  char key[5];
  float a[5];
  float b[5];
  float c;
};

const FiveGaussianTableRow kFiveGaussianTable[] = {
#include "resources/tables/FiveGaussianXRay.inc"
};

// A row is a 4-byte symbol, a 4-byte atomic number and four (a, b) pairs of floats, 4 + 4 + 32 =
// 40 bytes; the X-ray row adds the constant c, giving 44.
constexpr std::size_t kStoredRows = 92;
constexpr std::size_t kElectronRowBytes = 40;
constexpr std::size_t kXRayRowBytes = 44;

// Reads a big-endian word whatever the byte order of the machine. The range is not checked here,
// so the caller must have made sure that at + 3 lies inside the table.
std::uint32_t ScatteringTableWord(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

float ScatteringTableFloat(std::span<const std::uint8_t> b, std::size_t at) {
  return std::bit_cast<float>(ScatteringTableWord(b, at));
}

// A symbol that fills all four bytes has no terminator in the table; clearing the larger
// destination first supplies it.
void CopyFitSymbol(char (&dest)[8], std::span<const std::uint8_t> b, std::size_t at) {
  std::memset(dest, 0, sizeof dest);
  for (std::size_t i = 0; i < 4 && b[at + i] != 0; ++i) dest[i] = static_cast<char>(b[at + i]);
}

void CopyFitSymbol(char (&dest)[8], const std::string& symbol) {
  std::memset(dest, 0, sizeof dest);
  std::memcpy(dest, symbol.data(), std::min<std::size_t>(symbol.size(), sizeof dest - 1));
}

// "Si" is looked up as "SI" followed by two spaces. Text of more than four characters cannot match
// a key and is turned away before it could overrun the buffer.
const FiveGaussianTableRow* FindFiveGaussianRow(const std::string& text) {
  if (text.empty() || text.size() > 4) return nullptr;
  char key[5] = {' ', ' ', ' ', ' ', 0};
  for (std::size_t i = 0; i < text.size(); ++i)
    key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  for (const auto& row : kFiveGaussianTable)
    if (std::memcmp(row.key, key, 5) == 0) return &row;
  return nullptr;
}

// Stops at the first character that is not a letter, or after two: "O2-" gives "O" and "Si4+"
// gives "Si".
std::string ElementPartOfSymbol(const char* symbol) {
  std::string element;
  for (const char* p = symbol; *p && std::isalpha(static_cast<unsigned char>(*p)) && element.size() < 2; ++p)
    element += *p;
  return element;
}

}  // namespace

// The whole symbol is tried first, so a row for an ion wins over that of its element. Both a and b
// need room for five values, and nothing is written when no row is found.
bool Load5PameterScatteringFactors(float* a, float* b, float& c, const char* symbol) {
  if (!symbol) return false;
  const FiveGaussianTableRow* row = FindFiveGaussianRow(symbol);
  if (!row) row = FindFiveGaussianRow(ElementPartOfSymbol(symbol));
  if (!row) return false;
  std::copy(std::begin(row->a), std::end(row->a), a);
  std::copy(std::begin(row->b), std::end(row->b), b);
  c = row->c;
  return true;
}

// The row is found by position, not by its stored number: z = 14 starts at byte 13 * 40 = 520 and
// needs a table of at least 560 bytes. An empty or short table therefore fails before the record
// is touched.
bool DecodeStoredElectronFit(std::span<const std::uint8_t> table, int z, ElectronFitRecord& out) {
  if (z < 1 || z > static_cast<int>(kStoredRows)) return false;
  const std::size_t at = static_cast<std::size_t>(z - 1) * kElectronRowBytes;
  if (table.size() < at + kElectronRowBytes) return false;
  CopyFitSymbol(out.symbol, table, at);
  out.z = static_cast<std::int32_t>(ScatteringTableWord(table, at + 4));
  for (std::size_t i = 0; i < 4; ++i) {
    out.a[i] = ScatteringTableFloat(table, at + 8 + 8 * i);
    out.b[i] = ScatteringTableFloat(table, at + 12 + 8 * i);
  }
  return true;
}

bool DecodeStoredXRayFit(std::span<const std::uint8_t> table, int z, XRayFitRecord& out) {
  if (z < 1 || z > static_cast<int>(kStoredRows)) return false;
  const std::size_t at = static_cast<std::size_t>(z - 1) * kXRayRowBytes;
  if (table.size() < at + kXRayRowBytes) return false;
  CopyFitSymbol(out.symbol, table, at);
  out.z = static_cast<std::int32_t>(ScatteringTableWord(table, at + 4));
  for (std::size_t i = 0; i < 4; ++i) {
    out.a[i] = ScatteringTableFloat(table, at + 8 + 8 * i);
    out.b[i] = ScatteringTableFloat(table, at + 12 + 8 * i);
  }
  // The record has room for five Gaussians but this table stores four; a zero fifth pair adds
  // nothing to a sum over five.
  out.a[4] = 0;
  out.b[4] = 0;
  out.c = ScatteringTableFloat(table, at + 40);
  return true;
}

namespace {

// The user's fit tables when installed; empty: the bundle's.
std::vector<std::uint8_t>& InstalledElectronFits() {
  static std::vector<std::uint8_t> table;
  return table;
}
std::vector<std::uint8_t>& InstalledXRayFits() {
  static std::vector<std::uint8_t> table;
  return table;
}

}  // namespace

// Affects later loads only, as fits already loaded are copies. Passing an empty table for either
// one brings back the bundle's pair.
void InstallStoredFitTables(std::vector<std::uint8_t> electronTable, std::vector<std::uint8_t> xrayTable) {
  InstalledElectronFits() = std::move(electronTable);
  InstalledXRayFits() = std::move(xrayTable);
}

bool TScatteringParameters::LoadScatteringFactors(const std::vector<TAtomTypeKey>& types) {
  // The installed tables count only as a pair; with one of them empty, both come from the
  // resources. A resource that is not found becomes an empty span, which matters only if the
  // chosen kind of fit reads that table.
  if (!InstalledElectronFits().empty() && !InstalledXRayFits().empty())
    return LoadScatteringFactors(types, InstalledElectronFits(), InstalledXRayFits());
  const auto electron = platform::GetResource("elSF", 128);
  const auto xray = platform::GetResource("ScFL", 128);
  return LoadScatteringFactors(types, electron ? std::span<const std::uint8_t>(*electron) : std::span<const std::uint8_t>(),
                               xray ? std::span<const std::uint8_t>(*xray) : std::span<const std::uint8_t>());
}

// Entry k of the list serves atom type k + 1. The fits are gathered in a local vector and moved in
// once every type has been found, so a refused type leaves the earlier fits in place.
bool TScatteringParameters::LoadScatteringFactors(const std::vector<TAtomTypeKey>& types,
                                                  std::span<const std::uint8_t> electronTable,
                                                  std::span<const std::uint8_t> xrayTable) {
  auto refuse = [](const TAtomTypeKey& t) {
    PutMessage("No scattering factors for the atom type \"" + t.symbol + "\" (Z = " + std::to_string(t.z) + ").");
    return false;
  };
  if (useElectronFits) {
    std::vector<ElectronFitRecord> fits(types.size());
    for (std::size_t k = 0; k < types.size(); ++k)
      if (!DecodeStoredElectronFit(electronTable, types[k].z, fits[k])) return refuse(types[k]);
    electronFits = std::move(fits);
    return true;
  }
  std::vector<XRayFitRecord> fits(types.size());
  for (std::size_t k = 0; k < types.size(); ++k) {
    // The built-in table goes by symbol and takes no notice of xrayTable; the atomic number is
    // just copied into the record.
    if (useFiveParameterTable) {
      if (!Load5PameterScatteringFactors(fits[k].a, fits[k].b, fits[k].c, types[k].symbol.c_str()))
        return refuse(types[k]);
      CopyFitSymbol(fits[k].symbol, types[k].symbol);
      fits[k].z = types[k].z;
    } else if (!DecodeStoredXRayFit(xrayTable, types[k].z, fits[k])) {
      return refuse(types[k]);
    }
  }
  xrayFits = std::move(fits);
  return true;
}

// Mott's formula needs Z minus the X-ray factor. With Z taken as the sum of the a plus c, the
// constant cancels and a (1 - e^{-b s^2}) remains for each Gaussian, which is why fit.c is not
// read.
double MottElectronFactor(const XRayFitRecord& fit, int n, double s2) {
  double sum = 0;
  // At s = 0 the quotient is 0 / 0; its limit is the sum of a times b.
  if (s2 <= 0) {
    for (int i = 0; i < n; ++i) sum += double(fit.a[i]) * double(fit.b[i]);
    return kMottConstant * sum;
  }
  // a (1 - e^{-b s^2}) / s^2, with expm1 keeping its precision as s -> 0.
  for (int i = 0; i < n; ++i) sum += -double(fit.a[i]) * std::expm1(-double(fit.b[i]) * s2);
  return kMottConstant * sum / s2;
}

// The fits are in s = g / 2, hence s^2 = g^2 / 4. With g2 = 4 and B = 0.5, s^2 is 1 and the
// damping e^-0.5, about 0.61. A type outside the loaded list gives 0 without a message.
float TScatteringParameters::ScatteringFactor(float g2, short type, short /*z*/, float thermal) const {
  const double s2 = 0.25 * double(g2);
  const double damping = std::exp(-double(thermal) * s2);
  if (type < 1) return 0;
  const auto k = static_cast<std::size_t>(type - 1);
  if (useElectronFits) {
    if (k >= electronFits.size()) return 0;
    const ElectronFitRecord& e = electronFits[k];
    double f = 0;
    for (int i = 0; i < 4; ++i) f += double(e.a[i]) * std::exp(-double(e.b[i]) * s2);
    return static_cast<float>(f * damping);
  }
  if (k >= xrayFits.size()) return 0;
  // The flag is read again here: clearing it after loading five-Gaussian fits would drop their
  // last term.
  return static_cast<float>(MottElectronFactor(xrayFits[k], useFiveParameterTable ? 5 : 4, s2) * damping);
}

namespace {

// The parameters of the Lenz cross-section at voltage [kV]: gamma, k0 [1/nm], the characteristic
// angle thetaE and the screening angle theta0 [rad], and the factor 4 gamma^2 z / (a0^2 k0^4)
// [nm^2] of the differential cross-section.
struct TLenzParameters {
  double gamma, k0, thetaE, theta0, prefactor;
};

// Needs z and voltage above 0, since k0 vanishes at gamma = 1 and is divided by. The square root
// is v / c, and 1000 voltage (gamma + 1) / gamma^2 is the rest mass times v^2 in eV. The
// 0.00279841 is 0.0529 squared, so the two must change together.
TLenzParameters LenzParameters(short z, float voltage) {
  const double gamma = RelativisticGamma(voltage);
  const double k0 = 2590.0 * gamma * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  const double thetaE = (13.5 * z * 0.5) / (1000.0 * voltage * (gamma + 1.0) / (gamma * gamma));
  const double theta0 = (1.0 / k0) / (0.0529 / std::pow(double(z), 0.35));
  const double k04 = k0 * k0 * k0 * k0;
  return {gamma, k0, thetaE, theta0, 4.0 * gamma * gamma * z / (0.00279841 * k04)};
}

}  // namespace

double InelasticAbsorptionLenzModel(float x, short z, float /*thermal*/, float voltage, float wavelength) {
  const TLenzParameters p = LenzParameters(z, voltage);
  const double theta = static_cast<float>(x * wavelength);
  const double t2 = theta * theta + p.thetaE * p.thetaE;
  const double theta04 = p.theta0 * p.theta0 * p.theta0 * p.theta0;
  // The bracket lies between 0 and 1 because t2 is positive; the clamp below keeps a rounding
  // residue from reaching the square root as a negative number. The root is in nm, and the factor
  // 10 makes it Å.
  const double inner = p.prefactor / (t2 * t2) *
                       (1.0 - theta04 / ((t2 + p.theta0 * p.theta0) * (t2 + p.theta0 * p.theta0)));
  return 10.0 * std::sqrt(std::max(inner, 0.0));
}

double InelasticCrossSectionLenzModel(short z, float voltage) {
  if (z < 1 || !(voltage > 0)) return 0;
  const TLenzParameters p = LenzParameters(z, voltage);
  // dsigma/dOmega = C / u^2 (1 - theta0^4 / (u + theta0^2)^2), u = theta^2 + thetaE^2, and
  // dOmega = pi du: the integral from thetaE^2 up is C pi [(2 / theta0^2) ln(1 + theta0^2 /
  // thetaE^2) - 1 / (thetaE^2 + theta0^2)].
  const double e = p.thetaE * p.thetaE, a = p.theta0 * p.theta0;
  const double nm2 = p.prefactor * std::numbers::pi * ((2.0 / a) * std::log1p(a / e) - 1.0 / (e + a));
  // From nm^2 to Å^2.
  return 100.0 * nm2;
}

double InelasticAbsorptionAmplitude(short z, float voltage, float wavelength) {
  if (!(wavelength > 0)) return 0;
  const double gamma = RelativisticGamma(voltage);
  return InelasticCrossSectionLenzModel(z, voltage) / (2.0 * wavelength * gamma);
}

