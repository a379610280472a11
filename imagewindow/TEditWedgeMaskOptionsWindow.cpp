/*
 * Sets up the wedge mask's window, leaving the work to the base class.
 */
#include "imagewindow/TEditWedgeMaskOptionsWindow.h"

#include "imagewindow/TWedgeMask.h"

TEditWedgeMaskOptionsWindow::TEditWedgeMaskOptionsWindow(TWedgeMask* mask)
    : TMaskOptionsWindow("Processing2", "WedgeMask", mask, false) {
  FillCommonFields();
}
