#pragma once
#include "app/StopRequests.h"
// The microscope's image formation as the reconstructions use it: the aberration phase of the
// objective lens, the envelopes of partial coherence and vibration, the objective aperture, the
// transfer-function image, and the image of an exit wave in the linear envelope model and in the
// non-linear model that sums over pairs of beams.
//
// The microscope is in simulation units: wavelength, focus, spreads and aberrations in Å, the
// convergence semi-angle in radians, aperture radii in 1/Å, aperture and optic-axis centres in
// pixels of the Fourier grid, angles in degrees. A W × H array with pixel size s [Å] has the
// reciprocal pixel sizes 1/(W s) and 1/(H s); the frequency index pair (x, y) means
// (x/(W s), y/(H s)).

class TArray;
class TImage;
class TMicroscope;

// The image becomes complex and holds, in centred layout with the vertical axis pointing up
// (index pair (x, y) at column x + W/2, row H/2 − y), the transfer A·exp(−iχ)·Et·Es, times the
// microscope's phase plate when it has an active one; calibrated in 1/Å.
void CalculateCTF(TImage& image, const TMicroscope& microscope, float sampling);

// transform is the unscaled Fourier transform of a wave (complex, FFT order). result (resized
// to the transform's size) receives the image intensity in real space: the transferred beams,
// with the vibration envelope, inversely transformed with normalisation and squared.
void CalculateLinearImage(const TArray& transform, const TMicroscope& microscope, float sampling, TArray& result);
// As above in the non-linear model: a double sum over the beams above the microscope's beam
// threshold, weighted by the mixed envelopes of every pair. Polls events every 1000 beams and
// stops when runStop is stopped (result is then a partial sum in reciprocal space). The result is the
// modulus of the unnormalised inverse transform of the sum (complex storage, zero imaginary
// parts); the same on any number of threads.
void CalculateNonLinearImage(const TArray& transform, const TMicroscope& microscope, float sampling, TArray& result, std::stop_token runStop = CurrentStop());
// The image of a real-space wave, in the linear or the non-linear model.
void CalculateImageFromWaveFunction(const TArray& wave, const TMicroscope& microscope, float sampling,
                                    TArray& result, bool linear);

// The mixed envelope of two beams of frequency indices (x1, y1) and (x2, y2) whose squared
// frequencies are q1 and q2: exp(ct (q1 − q2)² − (q1 A² + q2 B² − 2 A B S)) with A = c1 q1 + c0,
// B = c1 q2 + c0 and S = x1 x2 wx + y1 y2 wy.
float XTransferFunction(float x1, float y1, float x2, float y2, float q1, float q2, float c0, float c1, float ct,
                        float wx, float wy);
