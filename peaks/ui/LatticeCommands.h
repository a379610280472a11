#pragma once
// The lattice commands of image windows ('AdLt', 'edla', 'ftla', 'kPkL', 'rPkL') and of graph
// windows and graph panes ('edla', 'ftla', 'kPkL', 'rPkL'), and the rotate tool, which places a
// lattice where it clicks on any of them.

#include "platform/Geometry.h"

#include <cstdint>

class TGraphPane;
class TGraphWindow;
class TImageWindow;
class TLattice;
struct TPeakArray;

void InstallLatticeCommands();

// The lattice placed on the image window at the point (image pixels), selected and current.
TLattice* AddLatticeAt(TImageWindow& window, platform::Point p);
// The one-dimensional lattice placed on the graph window (or pane) at the window point.
TLattice* AddLatticeAt(TGraphWindow& window, platform::Point p);
TLattice* AddLatticeAt(TGraphPane& pane, platform::Point p);
// Refines the lattice against the peaks until a pass changes the residual by no more than 0.001
// (at most 100 passes); the last residual.
float RefineLatticeRepeatedly(TLattice& lattice, const TPeakArray& peaks, float tolerance);
// The graph lattice commands: whether the id is one of them (and its enabling), and the command.
bool GraphLatticeCommandStatus(TGraphWindow& window, std::uint32_t cmd, bool& enabled);
bool HandleGraphLatticeCommand(TGraphWindow& window, std::uint32_t cmd);
bool GraphLatticeCommandStatus(TGraphPane& pane, std::uint32_t cmd, bool& enabled);
bool HandleGraphLatticeCommand(TGraphPane& pane, std::uint32_t cmd);
