#pragma once
// Small checks that the whole program shares.

#include <cstdio>

#include "platform/Geometry.h"

// True for a pointer that is not null; otherwise says "Failed to allocate requested memory".
bool AssertAllocation(const void* pointer);
// True when |x| lies within 1e-4 of a whole number.
bool NumberIsInteger(float x);
// True when a lies inside b, edges included.
bool RectInRect(const platform::Rect& a, const platform::Rect& b);
// Closes the stream; false when the data could not be written out.
bool CloseOutputFile(std::FILE* file);
