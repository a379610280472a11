#pragma once
// One number in a printf format, as the refinement dialogs and windows show their values.

#include <string>

std::string NumberText(const char* format, double value);
