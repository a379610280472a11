#pragma once
// The lattice commands of image windows ('AdLt', 'edla', 'ftla', 'kPkL', 'rPkL') and of graph
// windows ('edla', 'ftla', 'kPkL', 'rPkL'), and the rotate tool, which places a lattice where it
// clicks on either kind of window.

#include "platform/Geometry.h"

#include <cstdint>

class TGraphWindow;
class TImageWindow;
class TLatticeObject;
struct TPeakArray;

void InstallLatticeCommands();

// The lattice placed on the image window at the point (image pixels), selected and current.
TLatticeObject* AddLatticeAt(TImageWindow& window, platform::Point p);
// The one-dimensional lattice placed on the graph window at the window point.
TLatticeObject* AddLatticeAt(TGraphWindow& window, platform::Point p);
// Refines the lattice against the peaks until a pass changes the residual by no more than 0.001
// (at most 100 passes); the last residual.
float RefineLatticeRepeatedly(TLatticeObject& lattice, const TPeakArray& peaks, float tolerance);
// The graph lattice commands: whether the id is one of them (and its enabling), and the command.
bool GraphLatticeCommandStatus(TGraphWindow& window, std::uint32_t cmd, bool& enabled);
bool HandleGraphLatticeCommand(TGraphWindow& window, std::uint32_t cmd);
