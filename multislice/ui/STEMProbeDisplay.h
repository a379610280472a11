#pragma once
// The probe preview the STEM dialogs share: the probe turned into the displayed quantity, the
// probe drawn into its pane, the profile of its middle row with a read-out marker, and the
// fields of the probe's non-round aberrations.

#include <memory>
#include <optional>

#include "platform/Geometry.h"

class TArray;
class TImage;
class TWindow;
struct TAberrations;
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

// Fields 12 to 22 of both STEM dialogs: two-fold, three-fold astigmatism and coma [Å] (12, 16,
// 20) and their azimuths [degrees] (14, 18, 22), shown "%.0f".
void ShowProbeAberrationFields(TWindow& dialog, const TAberrations& aberrations);
// A number typed into one of those fields stored (azimuths from degrees); false for another field.
bool TypeProbeAberrationField(int field, double value, TAberrations& aberrations);
