#pragma once
// The 3 × 3 neighbourhood maximum and minimum of an image, clipped to the image (9 values inside,
// 6 on an edge, 4 in a corner), on row-major float buffers (element (x, y) at y·W + x). Width and
// height are at least 2; the row forms need at least 2 elements.

void CreateMaxOfImage(const float* source, float* destination, long width, long height);
void CreateMinOfImage(const float* source, float* destination, long width, long height);
void CreateMaxOf1DImage(const float* source, float* destination, long count);
void CreateMinOf1DImage(const float* source, float* destination, long count);
// A copy of the source with a cross of the marker (maxima or minima) 1 and 2 pixels left,
// right, above and below each candidate (the pixel itself in a one-row image), cut at the edge.
void CreateCrossImage(const float* source, const float* candidates, float* destination, long width, long height,
                      float maxMarker, float minMarker, bool maxima);
