#pragma once
// The items of the peak context menu ("PeakOptionsMenu") for a peak list or a peak array on an
// image or graph window: fits of Gaussians, moving peaks onto the local maximum or the vertex of
// a parabola, tables, lattice and selection filters, saving and the Argand listing.

#include "platform/Geometry.h"

#include <memory>

class TImage;
class TPeakList;
struct TPeakArray;

// Pops the menu up at the window point and carries out the chosen item.
void RunPeakListMenu(TPeakList& list, const platform::Point& where);
void RunPeakArrayMenu(TPeakArray& array, const platform::Point& where);
// Carries out one item; false when the id is none of the menu's (or not the container's).
bool RunPeakListCommand(TPeakList& list, platform::FourCharCode id);
bool RunPeakArrayCommand(TPeakArray& array, platform::FourCharCode id);

// The image itself when it is real; else a copy made real as it is shown (modulus, phase,
// intensity, real or imaginary part). Null for a complex image shown another way.
std::unique_ptr<TImage> RealCopyAsShown(const TImage& image);
