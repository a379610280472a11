#pragma once
// A multislice of the tests' own, in double precision, to hold the program's against: it reads
// the slices the program wrote (its potential file, turned into phase gratings by the program's
// own absorption rules) and propagates them with the Fresnel propagator of a tilted plane wave
// written from the geometry of the Ewald sphere, through discrete Fourier sums of its own.

#include <complex>
#include <vector>

class TSimulation;

// The beams of one wave: A(h, k), the amplitude of g = h a* + k b* (a unit incident wave has
// A(0, 0) = 1 in vacuum), held for the indices of a nx × ny calculation.
class TReferenceBeams {
public:
  TReferenceBeams(long nx, long ny) : mNx(nx), mNy(ny), mA(std::size_t(nx * ny)) {}
  std::complex<double>& operator()(long h, long k) { return mA[std::size_t(Wrap(k, mNy) * mNx + Wrap(h, mNx))]; }
  std::complex<double> operator()(long h, long k) const { return mA[std::size_t(Wrap(k, mNy) * mNx + Wrap(h, mNx))]; }
  long Nx() const { return mNx; }
  long Ny() const { return mNy; }

private:
  static long Wrap(long i, long n) { return ((i % n) + n) % n; }
  long mNx, mNy;
  std::vector<std::complex<double>> mA;
};

// The beams after each of `slices` (ascending counts of slices) of a plane wave whose Laue
// circle is centred at (laueH a* + laueK b*): the incident wave's transverse wave vector is
// minus that centre, and a beam g advances over Δz by the phase −πλΔz(|g − c|² − |c|²) relative
// to the incident beam, the difference of the longitudinal wave numbers in the small-angle form.
// The beams are those inside the simulation's calculation aperture, which stays on the untilted
// beam. The simulation's potential file must hold its slices.
std::vector<TReferenceBeams> ReferenceMultislice(TSimulation& sim, double laueH, double laueK,
                                                 const std::vector<int>& slices);

// The beams of a wave of the program (real space, complex, nx × ny).
class TArray;
TReferenceBeams BeamsOf(const TArray& wave);
