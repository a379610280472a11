#pragma once
// SER series files (".ser"): a header, a table of data elements and a table of tags; every
// element is a spectrum (one-dimensional, calibrated in eV) or an image (two-dimensional,
// calibrated in nm) with its own element type. One element gives one image, several give a
// stack. Offsets of 4 bytes (version 0x210 and older) or 8 bytes (0x220 and newer); the
// byte-order mark "II" or "MM" decides the order of every value. Every offset, count and size
// is checked against the file before use; a damaged or implausible file is refused with a reason
// naming the file and the value.

#include "fileformats/ByteSource.h"
#include "fileformats/ImageFileContents.h"
#include "platform/TReadOrRefusal.h"

#include <filesystem>
#include <string>

// Empty contents and the refusal, untold, when the file is refused.
TReadOrRefusal<TImageFileContents> LoadSER(TByteSource& source, const std::string& fileName);
// "Failed to open the file" when the file cannot be opened.
TReadOrRefusal<TImageFileContents> LoadSERFile(const std::filesystem::path& path);
// LoadSERFile with its refusal told to the user.
TImageFileContents ReadSERFile(const std::filesystem::path& path);
