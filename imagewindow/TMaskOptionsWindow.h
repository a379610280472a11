#pragma once
// The small option window of a Fourier mask, from a layout of "Processing1" or "Processing2".
// Every kind shares check box 1 (stop mask, 'dg01') and, where it has a soft edge, check box 2
// ('dg02') with edit text 3 (the edge width). A value typed into a field acts at once: an
// accepted one is stored into the mask, which tells its window ('cMsk'); a refused one changes
// nothing and sends nothing. The mask owns the window; closing the window tells the mask.

#include "app/ui/TWindow.h"

#include <optional>
#include <string>

class TWindowMask;

class TMaskOptionsWindow : public TWindow {
public:
  ~TMaskOptionsWindow() override;

  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  // Rewrites the value fields from the mask.
  virtual void Update();
  // The mask is going: the window no longer refers to it.
  void ForgetMask() { mMask = nullptr; }

protected:
  TMaskOptionsWindow(const std::string& nibFile, const std::string& windowName, TWindowMask* mask, bool softEdge);
  // Stores a typed value of the kind's own fields; false when refused (or not the kind's field).
  virtual bool AcceptField(int controlId, double value) = 0;
  // The number in a field as atof reads it (text that is no number reads 0).
  double FieldValue(int controlId) const;
  // Sets check box 1 and, with a soft edge, box 2 and field 3 from the mask, then Update().
  void FillCommonFields();

  TWindowMask* mMask;
  bool mSoftEdge;
};
