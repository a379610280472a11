#pragma once
// The origin of a crystal image that suits a plane group: an exhaustive search over the phases of
// its Fourier transform, the phase change of an origin shift, and the phase image of a transform.
// The image is sampled along its own cell axes, so reflection (h, k) is element (h, k) of the
// transform (wrapped).

#include <vector>

#include "crystal/PlaneGroup.h"
#include "numeric/ParallelBlocks.h"

class TArray;
class TImage;

// Whether a W × H image whose cell angle is gamma [degrees] suits the plane group: a right angle
// within 1° for the rectangular groups, also equal sizes (0.03 · (1/W) > |1/W − 1/H|) for the
// square ones, 120° or 60° within 1° and equal sizes for the hexagonal ones; any cell for p1 and p2.
bool CellSuitsPlaneGroup(long width, long height, double gamma, PlaneGroup planeGroup);

// The shift (x along the width, y along the height, 0 to size − 1) at which the phases of the
// strong reflections (modulus at least the mean modulus without the origin) deviate least,
// weighted by modulus, from the phases the plane group demands. transform is the image's complex
// Fourier transform. (0, 0) for p1, a cell that does not suit the group, or a
// transform with nothing to weigh. Among equal figures the first shift in (x, y) order wins.
// The trials run on the threads the options allow; false, with (0, 0), when the run is stopped.
bool FindOrigin(const TArray& transform, double gamma, PlaneGroup planeGroup, long& x, long& y,
                const numeric::TParallelOptions& parallel = {});

// Adds 2π·(sx·h/W + sy·k/H) to the phase of every reflection of the half plane (the mate of each
// gets the conjugate). The origin and the Nyquist row and column keep their values. Moving the
// phases by (sx, sy) moves the image content by (−sx, −sy).
void ShiftPhaseOrigin(TArray& transform, long sx, long sy);

// Moves the origin of a real image to the best origin of the plane group: its transform
// is searched (the transform's cell angle 180 − gamma), its phases shifted and transformed back
// in place; x and y get the shift [pixels]. False, with nothing changed, for a complex image or
// a search stopped.
bool SetMotifOrigin(TImage& image, PlaneGroup planeGroup, long& x, long& y);

// The reflections the origin search relates to a visited (h, k) for the plane group (not p1),
// (h, k) itself first: each with its sign factor (−1: the phase differs by π), and whether the
// set's target is restricted to 0 or π; empty when the search leaves (h, k) out.
struct TOriginSearchMember {
  long h, k;
  int sign;
};
std::vector<TOriginSearchMember> OriginSearchMembers(PlaneGroup planeGroup, long h, long k, bool& centric);
