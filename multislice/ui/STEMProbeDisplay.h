#pragma once
// The probe preview the STEM dialogs share: the probe turned into the displayed quantity, the
// probe drawn into its pane, and the profile of its middle row with a read-out marker.

#include <memory>
#include <optional>

#include "platform/Geometry.h"

class TArray;
class TImage;
namespace platform {
class TPort;
}

// The quantity shown (0 intensity, 1 real part, 2 imaginary part, 3 modulus, 4 phase) of the
// probe as an image, statistics renewed, turned top to bottom.
std::unique_ptr<TImage> ProbeDisplayImage(const TArray& probe, int displayKind);
// White pane, the image scaled into it, a black frame.
void DrawProbePane(platform::TPort& port, const platform::Rect& pane, const TImage* image);
// The middle row against its column, scaled to the image's range, and at the marker's column a
// red line with the position [Å] on a field of `extent` and the value.
void DrawProbeProfilePane(platform::TPort& port, const platform::Rect& pane, const TImage* image,
                          std::optional<int> markerColumn, double extent);
// The column of n under the window point of the profile pane, within 0..n-1.
int ProbeProfileColumn(const platform::Rect& pane, long n, platform::Point p);
// The value of the middle row at the column.
std::optional<float> ProbeProfileValue(const TImage* image, std::optional<int> column);
