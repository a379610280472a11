#pragma once
// The document's record of the one-dimensional CTF plot: the range of the plot and the lens
// values the CTF window edits, in the window's units. It takes the microscope's values when made
// and never writes back to the microscope. Whoever shows the record learns when it goes.

#include <functional>

class TMicroscope;

class TCTFDataObject {
public:
  explicit TCTFDataObject(const TMicroscope& microscope);
  ~TCTFDataObject();
  TCTFDataObject(const TCTFDataObject&) = delete;
  TCTFDataObject& operator=(const TCTFDataObject&) = delete;

  long mAutoRange = 1;      // 1 automatic range of g, 0 fixed
  float mMaxG = 1.0f;       // the fixed range [1/Å]
  float mDefocus = 0;       // [Å]
  float mCsMm = 0;
  float mCs5Mm = 0;
  float mSpread = 0;        // [Å]
  float mConvergenceMrad = 0;
  float mVoltage = 0;       // [kV]
  float mWavelength = 0;    // [Å]; kept, not used by the plot

  // Called with the record as it is destroyed (the CTF window closes then).
  static void SetDestroyedHook(std::function<void(TCTFDataObject*)> hook);
};
