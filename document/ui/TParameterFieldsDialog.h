#pragma once
// The fields both parameter dialogs share: numbers read and written by the ids of their items,
// the wavelength of the voltage typed in item 59, and the live rules of the three tilts, each
// given both as a centre (h, k) and as a tilt and direction.

#include <map>
#include <string>

#include "app/ui/TNibDialog.h"

class TQuorvalisDataObject;
struct TStructureEntries;

class TParameterFieldsDialog : public TNibDialog {
public:
  TParameterFieldsDialog(const std::string& nibFile, const std::string& windowName, TQuorvalisDataObject& document);

protected:
  // A field as OK reads it: its number, not-a-number for text that is none (which the checks
  // refuse), 0 for a field the layout lacks.
  float Entry(int id) const;
  // A field as the live conversions read it while it is typed: text that is no number yet is 0.
  float Value(int id) const;
  // [Å], of the voltage in item 59 (the microscope's while it holds none).
  float Wavelength() const;
  // Centre (h, k) items to tilt and direction items, and back.
  void CentreToTilt(int h, int k, int tilt, int direction);
  void TiltToCentre(int tilt, int direction, int h, int k);
  // The three tilts after the voltage changed.
  void RefreshTilts();
  // The rules of the tilt pairs: a centre typed gives its tilt and direction and the other way
  // round; false for any other field.
  bool TiltFieldTyped(int id);
  // The entries of the fields both dialogs have: the microscope, the thickness and defocus
  // series, the apertures, the three tilts, vibration, aberrations, intensity, linear imaging.
  void ReadMicroscopeAndSeriesEntries(TStructureEntries& e) const;
  // Shows those entries, with the microscope's name, the stored-amplitudes answer and the phase
  // plate's state; the apertures in apertureFormat ("%.3f"), and the phase plate's button
  // (phasePlateButton) dimmed when the microscope has none.
  void ShowMicroscopeAndSeriesEntries(const TStructureEntries& e, const char* apertureFormat, int phasePlateButton);
  // OK's step: every entry verified, then all stored; on a failure the message is shown, nothing
  // is stored and the item to correct is answered. 0 when stored.
  short VerifyAndStore(const TStructureEntries& e);
  // Ticks the boxes "Potential / Exit waves / Images done" (items 203-205, those the layout has)
  // as the document's results stand.
  void ShowCalculationState();
  // What the boxes ask: a box the person ticked counts its results as done; a box shown ticked
  // and cleared has that result and the later ones computed again. A box left as shown asks
  // nothing, so the other fields still decide what runs again.
  void ReadCalculationState(TStructureEntries& e) const;

  TQuorvalisDataObject& mDocument;

  // Shows the value in the format and keeps it whole behind the shown text: while the field shows
  // that text, Entry and Value read the value, not its rounding (a centre shown to two decimals
  // keeps the tilt it was made from, and its tilt shows as typed).
  void ShowHeld(int id, const char* format, double value);

private:
  struct THeld {
    std::string text;
    float value = 0;
  };
  std::map<int, THeld> mHeld;
  bool mShownDone[3] = {false, false, false};
};
