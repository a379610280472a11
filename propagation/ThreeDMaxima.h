#pragma once
// Three-dimensional maxima of a real volume (a complex volume is read by its real parts).
//
// The plane search runs the plateau peak search on every XY, XZ and YZ plane, keeps the voxels
// found as a 2-D peak in all three orientations, and then, strongest first, clears every kept
// voxel within the radius R (inclusive) of a stronger one. The line search finds 2-D peaks in the
// XY sections, 1-D peaks along z below them, and keeps the largest voxel in each neighbourhood
// of radius R (exclusive). Samplings and R are in Å; positions of the results are whole voxels.

#include "image/TPeak3D.h"
#include "numeric/TListArray.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TImage3D;

struct TPlaneMaximaSettings {
  float minValue = 0, maxValue = 0;  // value range of the 2-D peaks
  float radius = 1;                  // R [Å]
  float sx = 1, sy = 1, sz = 1;      // samplings [Å per voxel]
  short xyBorder = 1;                // border of the XY searches (the window uses 2)
  // Only XY peaks whose voxel (x horizontal, y vertical) lies in [left, right) × [top, bottom).
  bool restrictXY = false;
  long left = 0, top = 0, right = 0, bottom = 0;
  // The planes are searched on all cores (0), on at most that many threads (2 or more), or on the
  // calling thread alone (1); the result is the same either way.
  int threads = 0;
  const TImage3D* phase = nullptr;   // gives the phases of the result when it has the same size
  // Called on the calling thread before every chunk of planes and every candidate with the percentage and a message (null for
  // none); returning false stops the search (no list).
  std::function<bool(double, const char*)> poll;
  std::function<void(const std::string&)> log;  // progress lines of the script form
};

// The plane search, or null when stopped by poll or refused; *error then says why (empty when
// stopped): samplings that are not positive, a radius that is negative or too large for them
// (distances in pixels beyond 32767), or no memory for the plane searches.
std::unique_ptr<TListArray<TPeak3D>> PlaneMaximaSearch(const TImage3D& volume, const TPlaneMaximaSettings& settings,
                                                      std::string* error = nullptr);

// The samplings of a volume in Å (an nm calibration ×10; others as they are).
void VolumeSamplingsInAngstrom(const TImage3D& volume, float& sx, float& sy, float& sz);

// The plane search for scripts on the volume's own samplings (R in the volume's length unit),
// border 1, logging its progress:
// the volume's 3-D peak list is deleted first; the caller owns the result. Null, said, when the
// search cannot run.
std::unique_ptr<TListArray<TPeak3D>> ExperimentalFindMaxima(TImage3D* volume, float minValue, float maxValue,
                                                            float radius);

// The line search on the volume's own samplings; the volume's own peak list is deleted first. Null when the samplings or the
// radius cannot be used.
std::unique_ptr<TListArray<TPeak3D>> FindMaxima(TImage3D* volume, float minValue, float maxValue, float radius);

// Orders the peaks by value: read from the newest entry the values do not increase (a shell
// sort, so equal values keep the order it leaves). Flags stay with their entries.
void SortPeaks(TListArray<TPeak3D>* list);

// Two stages of the plane search, on their own.

// The voxels listed exactly three times across the lists of the three orientations (each list
// ascending; an XY plane lists a voxel once), ascending; nz sections of `plane` voxels.
std::vector<long> VoxelsFoundThrice(const std::vector<std::vector<long>> (&hits)[3], long nz, long plane);

struct TClosePeakRemoval {
  long nx = 0, ny = 0, nz = 0;
  float sx = 1, sy = 1, sz = 1;  // samplings [Å per voxel]
  float radius = 0;              // R [Å]
  std::function<bool()> poll;    // asked every 64 candidates; false stops
};
// Close-peak removal, strongest first: `sorted` holds the candidates weakest first (as SortPeaks
// leaves them), and from its end every candidate still standing clears every other within R
// (inclusive). standing[k] then says whether candidate voxel k (voxels ascending) is left. False
// when stopped.
bool ClearClosePeaks(const TClosePeakRemoval& removal, const std::vector<long>& voxels,
                     const std::vector<TPeak3D*>& sorted, std::vector<char>& standing);
