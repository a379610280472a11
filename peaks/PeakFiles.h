#pragma once
// Peak files in three forms: 1 text ("X\tY\tIntensity" and a line per peak), 2 a structure file
// in which every peak is a copper atom of a one-layer cell spanning the image, 3 the raw floats
// of an outside image-processing system (x − W/2, H/2 − y and the values, each as count
// little-endian 32-bit floats). A file is written whole beside its place and then put there, so
// a failed save leaves the old file as it was.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Geometry.h"

class TImage;
class TPeakList;
struct TPeakArray;
class TObjectWindow;

enum class PeakFileType : int { kText = 1, kStructure = 2, kSemper = 3 };

// The area the peaks are placed in: the selection (or the whole image) of the window's image,
// with its size in Å per pixel; 512 × 512 pixels of 1 Å without an image.
struct TPeakFileGeometry {
  float left = 0, top = 0;
  float width = 512, height = 512;  // [pixels]
  float scale = 1;                  // [Å per pixel]
};

// From the image (its calibration per pixel, nm turned into Å) and the selection rectangle.
TPeakFileGeometry PeakFileGeometry(const TImage* image, const std::optional<platform::Rect>& selection);
// The geometry of the window the object lies on (image and selection through the window sinks).
TPeakFileGeometry PeakFileGeometryOf(TObjectWindow* window);

// The bytes of the form; an unknown form gives an empty file.
std::string PeakFileBytes(const TPeakArray& peaks, PeakFileType type, const TPeakFileGeometry& geometry);
// Writes the form; "Unable to write %s" and false when the file cannot be written.
bool SavePeakArray(const TPeakArray& peaks, const std::filesystem::path& path, PeakFileType type,
                   const TPeakFileGeometry& geometry);
// A name ending in ".at": an extension beginning with ".at" (any case) stays, any other is
// replaced, a name without one gets it.
std::filesystem::path StructureFileName(const std::filesystem::path& path);

// Ask for the name ("Save Peaks as Text File:", "Peaks.txt"; "Save Peaks as Structure File:",
// "Peaks.at") and save the list's peaks (without the excluded ones) in the geometry of its
// window; false when cancelled or not written.
bool SaveAsTextFile(const TPeakList& list);
bool SaveAsQuorvalisFile(const TPeakList& list);
