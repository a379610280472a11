#pragma once
// Reading the volumes and peak lists of the tomography code: the real part of a voxel, and the
// entries of a 3-D peak list in ascending index order (oldest first), one step each.

#include "image/TImage3D.h"
#include "image/TPeak3D.h"
#include "numeric/TArray3D.h"
#include "numeric/TListArray.h"

#include <vector>

inline float VoxelValue(const TArray3D& a, long i) { return a.mIsComplex ? a.mData[2 * i] : a.mData[i]; }

inline float VoxelValue(const TImage3D& v, long x, long y, long z) {
  return VoxelValue(*v.mData, x + v.mWidth * (y + v.mHeight * z));
}

inline std::vector<TPeak3D*> PeakEntries(TListArray<TPeak3D>& list) {
  std::vector<TPeak3D*> entries;
  entries.reserve(static_cast<std::size_t>(list.GetCount()));
  for (long i = 0; i < list.GetCount(); ++i) entries.push_back(list.GetEntry(i));
  return entries;
}
