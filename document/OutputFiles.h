#pragma once
// The files the Display palette writes a simulation's results to: the format a save panel's
// creator and type choose, the name of each output file, and the MRC stack that holds every
// output of a montage in one file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

class TArray;

enum class OutputFileFormat { kText = 1, kBinary = 2, kTiff8 = 3, kTiff16 = 4, kTiff = 5, kFocalSeries = 6, kMRC = 7 };

// The format of a save panel's creator and type; none for another pair.
std::optional<OutputFileFormat> OutputFormatOf(platform::FourCharCode creator, platform::FourCharCode type);

// The name of output `sequence` (from 1) of `count` for the name chosen in the panel. One output:
// binary stem_001.bin, TIFF stem_001.tif, a focal-series image stem_00n.dat with the first image
// number n, MRC the chosen name with ".MRC" (unless it has it), text the chosen name. Several:
// stem_00n or stem_0nn with the sequence number and the format's extension (txt, bin, tif,
// dat); MRC puts them all into the one file. The stem is the chosen name up to its first ".".
std::string OutputFileName(const std::string& chosen, OutputFileFormat format, int count, int sequence,
                           int firstImageNumber = 1);

// Writes the arrays (all of the first one's size and kind) as one MRC stack: a header with
// nz = mz = the number of arrays (mode 2, or 4 for complex data; cell width × height [Å] and
// angle gamma [degrees]; statistics of all of them), then their values in order as 32-bit
// floats. The file is replaced whole or not at all; false (said, naming the file) when it cannot
// be written or the arrays do not match.
bool WriteOutputMRCStack(const std::filesystem::path& file, const std::vector<const TArray*>& outputs, float widthA,
                         float heightA, float gammaDegrees);
