#pragma once
// The option dialogs of the kinematical patterns: selected-area spot pattern, kinematical CBED
// pattern and ring pattern, from the nib file "options" (windows "SADPattern",
// "KinematicalCBEDPattern", "RingPattern"). They edit a TRecipLattice; the lattice changes only
// when the dialog is confirmed (the colours are a working copy until then).

#include <cstdint>
#include <map>

#include "app/ui/TNibDialog.h"
#include "platform/Geometry.h"

class TRecipLattice;

class TPatternOptionDialog : public TNibDialog {
public:
  TPatternOptionDialog(const char* windowName, TRecipLattice* lattice);

  // Every number within its range (voltage, g-max, scale, excitation error, convergence or disc
  // radius positive; the reflection table of a reasonable size); else says which and returns
  // its item.
  short VerifyInput() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // Paints every swatch in its colour, framed in black.
  void Draw() override;

  // The working colour of a swatch (items 1, 2, 3, 33).
  platform::RGBColor SwatchColor(int item) const;
  // The picker on a swatch; true when a new colour was chosen.
  bool PickSwatchColor(int item);

protected:
  // Reads a number or a whole number from a text item (0 when it does not read).
  double ItemNumber(int item) const;
  bool Checked(int item) const { return GetControlValue(item) != 0; }
  void SetChecked(int item, bool on) { SetControlValue(item, on ? 1 : 0); }
  void Enable(int item, bool on);
  // The commands shared by the three dialogs: the swatches, the spacing switch and its radios.
  bool DoSharedCommand(std::uint32_t cmd);
  void FillLabelItems();
  void CollectLabelItems();

  TRecipLattice* mLattice;
  std::map<int, platform::RGBColor> mSwatches;
  int mConvergenceItemIsDisc = 0;
};

// The spot-pattern and CBED dialogs share their items: zone, tilts, x direction, scale, voltage,
// convergence (disc radius), excitation error, g-max, minimum amplitude and the Kikuchi switches.
class TSpotPatternOptionDialog : public TPatternOptionDialog {
public:
  TSpotPatternOptionDialog(const char* windowName, TRecipLattice* lattice, bool cbed);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // After a key in a zone item: the shortest strong reflection of the typed zone becomes the
  // proposed x direction.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  void ShowTypedZone();
  bool mCBED;
  bool mZoneChanged = false;
};

class TSADPatternOptionDialog : public TSpotPatternOptionDialog {
public:
  explicit TSADPatternOptionDialog(TRecipLattice* lattice)
      : TSpotPatternOptionDialog("SADPattern", lattice, false) {}
};

class TKCBEDPatternOptionDialog : public TSpotPatternOptionDialog {
public:
  explicit TKCBEDPatternOptionDialog(TRecipLattice* lattice)
      : TSpotPatternOptionDialog("KinematicalCBEDPattern", lattice, true) {}
};

class TRingPatternOptionDialog : public TPatternOptionDialog {
public:
  explicit TRingPatternOptionDialog(TRecipLattice* lattice);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
};

// Runs the option dialog of the lattice's pattern type; true when confirmed. The CBED spot
// pattern has none.
bool RunPatternOptionDialog(TRecipLattice& lattice);
