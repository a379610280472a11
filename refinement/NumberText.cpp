/*
 * Formats one number, cutting the text at 63 characters.
 */
#include "refinement/NumberText.h"

#include <cstdio>

std::string NumberText(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
