// Volumes read from and saved as MRC files.

#include "app/UserMessages.h"
#include "image/TImage3D.h"
#include "image/TMRCFileHeader.h"
#include "image/TSectionImage.h"
#include "platform/FileReplace.h"
#include "platform/TInputFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The voxels of a file whose columns, rows and sections run along the axes `order` (0 X, 1 Y,
// 2 Z), rearranged so that x runs fastest, then y, then z. Null when there is no memory for them.
std::unique_ptr<TArray3D> InAxisOrder(const TArray3D& stored, const std::array<int, 3>& order) {
  const long n[3] = {stored.mNx, stored.mNy, stored.mNz};
  long size[3] = {1, 1, 1};
  for (int d = 0; d < 3; ++d) size[order[static_cast<std::size_t>(d)]] = n[d];
  std::unique_ptr<TArray3D> out;
  try {
    out = TArray3D::Unfilled(size[0], size[1], size[2], stored.mIsComplex ? kComplexArray : kRealArray);
  } catch (const TOutOfMemory&) {
    return nullptr;
  }
  // The step in the output for one column, row and section of the file.
  const long axisStep[3] = {1, size[0], size[0] * size[1]};
  const long step[3] = {axisStep[order[0]], axisStep[order[1]], axisStep[order[2]]};
  const long values = stored.ValuesPerElement();
  const float* from = stored.mData;
  for (long s = 0; s < n[2]; ++s)
    for (long r = 0; r < n[1]; ++r)
      for (long c = 0; c < n[0]; ++c, from += values) {
        float* to = out->mData + (c * step[0] + r * step[1] + s * step[2]) * values;
        for (long v = 0; v < values; ++v) to[v] = from[v];
      }
  return out;
}

}  // namespace

std::unique_ptr<TImage3D> TImage3D::ReadMRC(const std::filesystem::path& path) { return TellRefusal(LoadMRC(path)); }

TReadOrRefusal<std::unique_ptr<TImage3D>> TImage3D::LoadMRC(const std::filesystem::path& path) {
  using TRead = TReadOrRefusal<std::unique_ptr<TImage3D>>;
  const std::string fileName = path.filename().string();
  // Header and values from one opening, checked against the size the file had then.
  platform::TInputFile file(path);
  TMRCFileHeader header;
  if (std::string refusal = header.Load(file); !refusal.empty()) return TRead::Refused(refusal);
  const bool complex = header.IsComplex();
  // Every value is written by the read: the block is not zeroed first.
  std::unique_ptr<TArray3D> data;
  try {
    data = TArray3D::Unfilled(header.nx, header.ny, header.nz, complex ? kComplexArray : kRealArray);
  } catch (const TOutOfMemory&) {
    return TRead::Refused("Out of Memory");
  }
  const std::size_t count = static_cast<std::size_t>(header.nx) * static_cast<std::size_t>(header.ny) *
                            static_cast<std::size_t>(header.nz);
  if (!ReadMRCValues(file, header, header.DataOffset(), count, data->mData))
    return TRead::Refused(file.Changed() ? platform::FileChangedMessage(path)
                                         : "The MRC file \"" + fileName + "\" could not be read to its end.");
  if (!header.StoredInAxisOrder()) {
    data = InAxisOrder(*data, header.AxisOrder());
    if (!data) return TRead::Refused("Out of Memory");
  }
  auto volume = std::make_unique<TImage3D>(1, 1, 1, nullptr, ImageDataType::kFloat32, 90.0f);
  volume->mData = std::move(data);
  volume->SetSizesFromData();
  const auto transform = header.IsSTEMData() ? std::nullopt : header.TransformUnit();
  if (header.gamma > 0.0f && header.gamma < 180.0f) volume->mGamma = transform ? 180.0f - header.gamma : header.gamma;
  const auto xs = header.XScale();
  const auto ys = header.YScale();
  const auto zs = header.ZScale();
  if (transform) {
    // A transform over the real-space cell it belongs to: its voxel is 1 / that cell's extent; a
    // cell that gives no finite voxel is no calibration.
    const CalibrationUnit unit = *transform;
    const auto x = xs ? TMRCFileHeader::TransformScale(*xs, volume->mWidth, unit, header.gamma) : std::nullopt;
    const auto y = ys ? TMRCFileHeader::TransformScale(*ys, volume->mHeight, unit, header.gamma) : std::nullopt;
    if (x && y) {
      volume->mXScale = *x;
      volume->mYScale = *y;
      volume->mCalibrationUnit = unit;
      const auto z = zs ? TMRCFileHeader::TransformScale(*zs, volume->mDepth, unit) : std::nullopt;
      if (z) volume->mZScale = *z;
    }
  } else {
    if (xs && ys) {
      volume->mXScale = *xs;
      volume->mYScale = *ys;
      volume->mCalibrationUnit = CalibrationUnit::kAngstrom;
    }
    if (zs) volume->mZScale = *zs;
  }
  if (header.IsSTEMData()) {
    volume->mImageKind = 8;
    volume->mWavelength = header.STEMWavelength().value_or(0.0);
  }
  volume->SetFilePath(path);
  volume->UpdateCalibrationUnitString();
  volume->BuildSection("untitled", true);
  if (TSectionImage* section = volume->Section()) {
    section->SetFilePath(path);
    if (header.dmin < header.dmax) section->SetBlackAndWhiteLimits(header.dmin, header.dmax);
    section->mModified = false;
  }
  return {std::move(volume), {}};
}

void TImage3D::SetFilePath(const std::filesystem::path& path) {
  mFilePath = path.string();
  mName = path.stem().string();
}

bool TImage3D::Save(const std::filesystem::path& path) const {
  const std::filesystem::path target = MRCFileName(path);
  if (!mData) {
    PutMessage("Unable to save " + target.filename().string());
    return false;
  }
  const TMRCFileHeader header(*this);
  const auto bytes = header.Encode();
  std::string why;
  std::FILE* out = platform::OpenReplacementFile(target, "wb", &why);
  if (out != nullptr) {
    const std::size_t floats =
        static_cast<std::size_t>(mData->mCount) * static_cast<std::size_t>(mData->ValuesPerElement());
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                         std::fwrite(mData->mData, sizeof(float), floats, out) == floats;
    if (platform::CommitReplacementFile(out, written, target, &why)) return true;
  }
  PutMessage("Unable to save " + target.filename().string() + ": " + why);
  return false;
}
