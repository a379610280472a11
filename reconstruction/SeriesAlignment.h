#pragma once
// The two operations on the series a record describes: aligning it (the aligned-images window
// shows the result, the shifts optionally go to "<baseName>_ImageShifts.txt" in the series
// folder, SeriesResultName) and gathering its files into an image stack. Both read image k by the
// record's series rule (TIERecord::ReadSeriesImage) and report through the status line, the log
// and messages.

#include "reconstruction/ImageAlignment.h"

#include <string>
#include <vector>

struct TIERecord;

// Reads the numberOfImages images of the series (or copies them from the record's stack, which
// is then deleted), removes detector defects (threshold 10 standard deviations), calibrates them
// with the record's sampling [Å] and aligns each to the one before. The shifts, one per image,
// (0, 0) first; empty when the run stopped (a file that could not be read, Ctrl+period). The
// aligned images go to the host's aligned-images window.
std::vector<TImageShift> AlignImageSeries(TIERecord& record);

// The lines of the image-shifts file: "dx\tdy\n" per image with four decimals.
std::string FormatImageShifts(const std::vector<TImageShift>& shifts);

// Reads the numberOfImages files first, first + increment, … into a stack in memory and hands it
// to the host to show. False when a file could not be read (said; nothing shown).
bool CreateImageStack(TIERecord& record);
