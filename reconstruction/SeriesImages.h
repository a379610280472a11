#pragma once
// What the reconstruction runs share on the way in: the series read (files by the record's
// series rule, or the images of its stack), the area of the run, the calibration of the images
// and the test for Ctrl+period between stages.

#include "numeric/FRect.h"
#include "numeric/Rect.h"

#include <memory>
#include <vector>

class TImage;
struct TIERecord;

// The area of a run on W × H images: corners near(W left), near(H top), near(W right),
// near(H bottom) of the fractions (halves away from zero), held inside the image and at least
// one pixel wide and high; its size is that of the rounded corners, so every image cut to it has
// the same size.
numeric::Rect RunArea(const FRect& fractions, long width, long height);

// Images first, first + 1, … first + n − 1 of the series (0-based): copies of the stack's images
// when the record has a stack (which is then deleted), else the numbered files. Empty when an
// image is missing: the file's "Canceled. Could not open file %s" goes to a message box or, with
// logOnly, to the log, a missing stack image to the log as "Canceled. Could not set Image # %d";
// the status becomes "IDLE".
std::vector<std::unique_ptr<TImage>> ReadRunSeries(TIERecord& record, int first, int n, bool logOnly);

// Cuts every image to the area unless it already is the whole image.
void CutToArea(std::vector<std::unique_ptr<TImage>>& images, const numeric::Rect& area);

// Calibrates the image in Å with the pixel size d.
void CalibrateInAngstrom(TImage& image, float d);

// Polls the events; true (the abort cleared, status "Canceled") when Ctrl+period was pressed.
bool RunCancelled();
