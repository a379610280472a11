#pragma once
// The kinematical patterns on the screen: painting a pattern's geometry into a port, the CBED
// spot pattern through an offscreen buffer, the window side of the lattice's hooks (option
// dialogs, mouse tracking, redraws), and the simulation commands 'sadp', 'ring' and 'kcbd'.

#include <functional>
#include <memory>
#include <vector>

#include "app/TListener.h"
#include "platform/Geometry.h"
#include "simulation/PatternGeometry.h"
#include "simulation/TRecipLattice.h"

class TCrystal;
namespace platform {
class TPort;
}

// Paints the shapes in order; colour-table entries come from the application's colour table.
void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry);
// Lays the pattern out for the port and paints it (the display object's draw).
void DrawRecipLattice(TRecipLattice& lattice, platform::TPort& port);
// The CBED spot pattern of the CBED parameter dialog, drawn in one piece through an offscreen
// buffer into rect of the port.
void DrawCBEDSpotPattern(TRecipLattice& lattice, platform::TPort& port, const platform::Rect& rect);

// Connects the lattice's option dialog, mouse tracking and redraws to the windows.
void InstallRecipLatticeWindowHooks();

// The simulation's kinematical pattern commands on the display window: 'sadp', 'ring' and
// 'kcbd' make a pattern of the document's crystal on its zone axis and run its option dialog;
// confirmed, the pattern is rendered into an image or kept as a display object of the window.
class TKinematicalPatternCommands : public TListener {
public:
  struct TSource {
    // The document's crystal (null: no document) and its microscope's voltage [kV], wavelength
    // [Å] and convergence semi-angle [rad].
    std::function<const TCrystal*()> crystal;
    float voltage = 200, wavelength = 0.025078041f, convergence = 0.00015f;
  };
  explicit TKinematicalPatternCommands(TSource source);
  void DoCommand(long id, bool* handled) override;
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;
  using TListener::GetCommandStatus;

  // The patterns placed as display objects, oldest first.
  const std::vector<std::unique_ptr<TRecipLattice>>& Patterns() const { return mPatterns; }
  // Draws every placed pattern; the topmost pattern whose spot or ring lies under the point.
  void DrawPatterns(platform::TPort& port);
  TRecipLattice* PatternAt(platform::Point p) const;

private:
  TSource mSource;
  std::vector<std::unique_ptr<TRecipLattice>> mPatterns;
};
