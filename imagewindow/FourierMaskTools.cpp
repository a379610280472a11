/*
 * Makes the mask that belongs to a palette tool, adds it to the window as the selected object, and
 * announces it once it is in place.
 */
#include "imagewindow/FourierMaskTools.h"

#include "app/ui/ToolPalette.h"
#include "imagewindow/TCircleMask.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLatticeMask.h"
#include "imagewindow/TLineMask.h"
#include "imagewindow/TSpotMask.h"
#include "imagewindow/TWedgeMask.h"

TWindowMask* AddMaskForTool(TImageWindow& window, ToolType tool) {
  TWindowMask* mask = nullptr;
  switch (tool) {
    case kSpotMaskTool: mask = new TSpotMask(&window); break;
    case kLatticeMaskTool: mask = new TLatticeMask(&window); break;
    case kCircleMaskTool: mask = new TCircleMask(&window); break;
    case kWedgeMaskTool: mask = new TWedgeMask(&window); break;
    case kLineMaskTool: mask = new TLineMask(&window); break;
    // Leaves before the selection or the current tool is touched.
    default: return nullptr;
  }
  window.DeSelectAllObjects();
  window.AddDisplayObject(mask);
  mask->SetWindow(&window);
  mask->Select(true);
  window.DoUpdate();
  SetCurrentTool(kPointerTool);
  // Sent last, so that whoever handles the message finds the mask already added and selected.
  mask->SendMaskChanged();
  return mask;
}
