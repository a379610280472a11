#pragma once
// The reciprocal lattice of one crystal: every reflection h k l out to the radius gmax with its
// squared length g² = 1/d² and the kinematical amplitude |V_g| [V] of the crystal potential's
// Fourier coefficient, and every option of its drawing (scale, spot size, wavelength, thickness,
// excitation tolerance, colours, label switches). A new lattice takes its drawing defaults from
// the matrix/precipitate settings.
//
// The table is built on demand (the first drawing, or a caller that asks) for the crystal the
// lattice belongs to, whose cell it reads afresh each time; a copy takes the options only and
// builds its own table, so a lattice carried over to a changed crystal never shows the old one.
// Records run l outermost, then k, then h: (h, k, l) sits at
// (h + H) + (2H + 1)·((k + K) + (2K + 1)·(l + L)).
//
// Drawing is one pass over the records: it writes their shown flags, screen positions, radii and
// drawn amplitudes, which the hit tests then read (canvas pixels, v downwards).

#include <cstdint>
#include <vector>

#include "builder/MatrixPrecipitateStruct.h"
#include "crystal/TReciprocalCell.h"
#include "numeric/TMatrix.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

struct Xtal;
class TBuilderState;

struct Reflection {
  bool shown = false;  // drawn by the last drawing; the hit tests consider only these
  std::int16_t screenH = 0, screenV = 0;  // centre [canvas pixels]
  std::int16_t radius = 0;                // [pixels]
  std::int16_t h = 0, k = 0, l = 0;
  float g2 = 0;         // 1/d² [1/Å²]
  float amplitude = 0;  // |V_g| [V]; 0 beyond gmax
  float drawnAmplitude = 0;  // amplitude as the last drawing painted it [V]
};

enum class TLatticeBuild { kBuilt, kStopped, kFailed };

class TBuilderRecipLattice {
public:
  explicit TBuilderRecipLattice(const MatrixPrecipitateStruct& defaults);
  // The options of other (gmax, minAmplitude, spotSize, scale, wavelength, voltage, thickness,
  // excitationTolerance, both colours, every switch); no table, enabled.
  TBuilderRecipLattice(const TBuilderRecipLattice& other);
  TBuilderRecipLattice& operator=(const TBuilderRecipLattice& other);
  ~TBuilderRecipLattice();
  // Takes the options of an edited copy and keeps the table, unless the radius changed: then
  // there is no table until the next drawing builds it.
  void TakeOptions(const TBuilderRecipLattice& edited);

  // Index limits from gmax and the crystal's reciprocal cell, the table, and every record's
  // h, k, l, g² and amplitude (those with g² ≤ gmax²), computed on up to maxThreads threads (0:
  // all cores) with the same bits on any number. A stop request of the current run ends it with
  // no table (kStopped, nothing said; the next drawing starts again). A table that cannot be
  // held, a cell without volume or a missing scattering-factor table is said and disables the
  // lattice (kFailed) until it is replaced; the program goes on.
  TLatticeBuild CreateReciprocalLattice(const Xtal& crystal, const TBuilderState& state,
                                        long maxThreads = 0);
  // Frees the table and builds it again (after gmax changed).
  TLatticeBuild ReCalculate(const Xtal& crystal, const TBuilderState& state);
  // What a drawing does first: true when the lattice is enabled and has its table, building it
  // when it has none.
  bool EnsureReflections(const Xtal& crystal, const TBuilderState& state);

  bool HasReflections() const { return !reflections.empty(); }
  // H, K, L for the radius and reciprocal cell lengths [1/Å]: trunc(gmax/a* + 1) and so on.
  static void IndexLimits(float gmax, float aStar, float bStar, float cStar, std::int32_t limits[3]);
  // Records of a table with these limits, and its size in bytes.
  static std::uint64_t TableRecords(const std::int32_t limits[3]);
  static std::uint64_t TableBytes(const std::int32_t limits[3]);
  std::size_t Index(int h, int k, int l) const {
    return static_cast<std::size_t>(h + hmax) +
           static_cast<std::size_t>(2 * hmax + 1) *
               (static_cast<std::size_t>(k + kmax) +
                static_cast<std::size_t>(2 * kmax + 1) * static_cast<std::size_t>(l + lmax));
  }
  // The record of h k l, null outside the table.
  const Reflection* Find(int h, int k, int l) const;

  // The first shown record under p (spots: inside the square of the radius, right and bottom
  // edges outside; rings: within 3.5 pixels of the ring), or null.
  const Reflection* FindReflection(platform::Point p) const;
  // True when p hits a shown record; then above = p.v < centerV and left = p.h < centerH.
  bool InPattern(platform::Point p, bool& above, bool& left) const;

  // --- The table and the reciprocal cell of its last build --------------------------------
  std::vector<Reflection> reflections;
  Reflection firstPick, secondPick;  // the angle tool's picks
  std::int16_t hmax = 0, kmax = 0, lmax = 0;
  TMatrix recipMetric = TMatrix(1.0f);  // G*, the inverse of the crystal's metric
  TReciprocalCell reciprocal;
  float cellVolume = 0;  // [Å³]
  // Largest amplitude among the reflections excited in the last drawing [V].
  float maxAmplitude = 0;
  std::int16_t centerH = 0, centerV = 0;  // pattern centre of the last drawing [pixels]
  bool enabled = true;

  // --- Options -------------------------------------------------------------------------------
  float gmax = 2.0f;          // radius of the lattice [1/Å]
  float minAmplitude = 0.1f;  // reflections of this amplitude or less are not drawn [V]
  float spotSize;
  std::int16_t spotColor = 255;     // entries of the canvas colour table
  std::int16_t kikuchiColor = 255;
  bool showUnexcited = false;
  bool showIndices = false;
  bool showValues = false;
  bool showPotential = false, showDSpacing = false, showGLength = false;
  bool ringPattern = false;
  bool kikuchiLines = false;
  bool hollowSpots = false;
  float scale = 150.0f;  // [pixels per 1/Å]
  float wavelength;      // [Å]
  float voltage;         // [kV]
  float thickness;       // [Å]
  float excitationTolerance;  // [1/Å]

private:
  void CopyOptions(const TBuilderRecipLattice& other);
  // The reciprocal cell of the crystal; false when the cell has no volume.
  bool SetReciprocalCell(const Xtal& crystal);
  bool HitsRecord(const Reflection& r, platform::Point p) const;
};

}  // namespace qrvs::builder
