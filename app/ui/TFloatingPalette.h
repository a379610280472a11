#pragma once
// A floating palette of a fixed size: shown at once, above the document windows.

#include <string>

#include "app/ui/TWindow.h"

class TFloatingPalette : public TWindow {
public:
  TFloatingPalette(const std::string& title, int width, int height);
};
