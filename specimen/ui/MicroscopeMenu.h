#pragma once
// The pop-up menu of the user's microscopes: one item per named microscope of the list and a last
// item "Unknown".

#include <string>

#include "platform/Geometry.h"

// Pops the menu up at `where` (global coordinates) with the microscope chosen last
// (gWhichMicroscope) under the pointer. A choice makes its item the chosen one and copies its
// text into `name`; without a choice `name` keeps its text. True when an item was chosen.
bool SetMicroscopeName(platform::Point where, std::string& name);
