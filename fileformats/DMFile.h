#pragma once
// DigitalMicrograph files of versions 3 and 4 (".dm3", ".dm4"): the tag tree is walked, a table
// of the image entries it names (where each entry's pixels lie, their type, the dimensions and
// the calibration of the first axis) is kept, and the results are built from it: a
// two-dimensional image, a one-row spectrum, or a stack for three-dimensional data.
//
// Version 4 widens counts, sizes and offsets to 64 bits and gives each tag entry its size, by
// which entries this reader does not read are stepped over. Tag values are in the order the
// header's byte-order word names, as are the pixels. Every count, size and offset is checked
// against the bytes left before anything is allocated; an image entry whose pixels do not lie
// within the file refuses the file with a refusal naming it. Files above a size limit give
// file-backed stacks: only image 0 is read.

#include "fileformats/ByteSource.h"
#include "fileformats/ImageFileContents.h"
#include "fileformats/TFocalSeriesValues.h"
#include "platform/TReadOrRefusal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>


struct TDMReadResult {
  TImageFileContents contents;
  TFocalSeriesValues focal;
};

// version 3 or 4. `fileName` names the file in refusals and images; `path` is where a
// file-backed stack reads its later images (empty: stacks are always held in memory). A refused
// file gives empty contents and the refusal, which the reader does not tell; entries it cannot
// read beside others it reads are said as the file opens.
TReadOrRefusal<TDMReadResult> LoadDM(TByteSource& source, int version, const std::string& fileName,
                                     const std::filesystem::path& path = {},
                                     std::uint64_t fileBackedAbove = 1'000'000'000);
// The file at the path; "Unable to open the file" when it cannot be opened.
TReadOrRefusal<TDMReadResult> LoadDMFile(const std::filesystem::path& path, int version);
// LoadDMFile with its refusal told to the user.
TDMReadResult ReadDMFile(const std::filesystem::path& path, int version);
