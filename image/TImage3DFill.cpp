// Filling a volume from projections taken at known tilts (real-space back-projection of planes,
// or central sections of the volume's transform), and the test pattern of small balls.

#include "image/TImage3D.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TSectionImage.h"
#include "numeric/Rounding.h"

#include <cmath>
#include <cstdlib>

namespace {

// The place of the plane point (u, w) tilted by a about the in-plane axis at b from x:
// C(u, w, 0) = (cos b·P − sin b·cos a·R, sin b·P + cos b·cos a·R, −sin a·R) with
// P = cos b·u + sin b·w and R = −sin b·u + cos b·w.
struct PlaneOrientation {
  float sa, ca, sb, cb;
  PlaneOrientation(float a, float b) {
    SnappedSinCos(a, sa, ca);
    SnappedSinCos(b, sb, cb);
  }
  void Map(float u, float w, float& x, float& y, float& z) const {
    const float p = cb * u + sb * w;
    const float r = -sb * u + cb * w;
    x = cb * p - sb * ca * r;
    y = sb * p + cb * ca * r;
    z = -sa * r;
  }
};

}  // namespace

void TImage3D::InitializeFill() {
  mFillWeights = std::make_unique<TArray3D>(mWidth, mHeight, mDepth);
  mFillWeights->mStorageMode = mData->mStorageMode;
  *mFillWeights = 1.0f;
}

bool TImage3D::Fill(const TImage& image, float a, float b) {
  if (!mFillWeights) {
    PutMessage("No fill of the volume '" + mName + "' is in progress: begin the fill first");
    return false;
  }
  if (image.mIsRealSpace != mIsRealSpace) {
    mIsRealSpace = image.mIsRealSpace;
    mData->mStorageMode = mIsRealSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
    if (mSection != nullptr) mSection->mIsRealSpace = mIsRealSpace;
  }
  if (image.mIsComplex && !mIsComplex) {
    mData->MakeComplex();
    mIsComplex = true;
    ResetData();
  }
  if (mIsComplex && !image.mIsComplex) return true;  // a real image adds nothing to a complex volume

  const PlaneOrientation c(a, b);
  const long W = image.mWidth;
  const long H = image.mHeight;
  const long cx = mWidth / 2, cy = mHeight / 2, cz = mDepth / 2;
  const TArray& pixels = *image.mData;
  const long e = mData->ValuesPerElement();
  float* weights = mFillWeights->mData;
  auto add = [&](long X, long Y, long Z, const float* value) {
    const long n = X + mWidth * (Y + mHeight * Z);
    for (long k = 0; k < e; ++k) mData->mData[n * e + k] += value[k];
    weights[n] += 1.0f;
  };
  if (mIsRealSpace || !mIsComplex) {
    for (long j = 0; j < H; ++j)
      for (long i = 0; i < W; ++i) {
        float x, y, z;
        c.Map(static_cast<float>(i - W / 2), static_cast<float>(j - H / 2), x, y, z);
        // Image rows run opposite to the volume's y: row 0 lands on the last row.
        const long X = numeric::near(static_cast<float>(cx) + x);
        const long Y = mHeight - 1 - numeric::near(static_cast<float>(cy) + y);
        const long Z = numeric::near(static_cast<float>(cz) + z);
        if (X < 0 || X >= mWidth || Y < 0 || Y >= mHeight || Z < 0 || Z >= mDepth) continue;
        add(X, Y, Z, pixels.GetRealHK(i, j));
      }
  } else {
    // A transform in centred order is read at its centred place, so every coefficient is taken
    // at its own frequency whichever order the image keeps.
    const bool centred = pixels.mStorageMode == kRealSpaceStorage;
    mData->mStorageMode = kReciprocalSpaceStorage;
    for (long j = 0; j < H; ++j)
      for (long i = 0; i < W; ++i) {
        const long u = i <= W / 2 ? i : i - W;
        const long w = j <= H / 2 ? j : j - H;
        float x, y, z;
        c.Map(static_cast<float>(u), static_cast<float>(w), x, y, z);
        const long kx = numeric::near(x), ky = numeric::near(y), kz = numeric::near(z);
        if (std::fabs(x - static_cast<float>(kx)) > 0.01f || std::fabs(y - static_cast<float>(ky)) > 0.01f ||
            std::fabs(z - static_cast<float>(kz)) > 0.01f)
          continue;
        // Every frequency of the volume's sizes is taken, both signs of an even size's Nyquist
        // frequency included (they share one voxel, and the fill averages what lands there).
        if (std::labs(kx) > cx || std::labs(ky) > cy || std::labs(kz) > cz) continue;
        const float* value = centred ? pixels.GetRealHK((u + W / 2) % W, (w + H / 2) % H) : pixels.GetRealHK(i, j);
        add(kx < 0 ? kx + mWidth : kx, ky < 0 ? ky + mHeight : ky, kz < 0 ? kz + mDepth : kz, value);
      }
  }
  return true;
}

void TImage3D::EndFill() {
  if (!mFillWeights) return;
  float* w = mFillWeights->mData;
  for (long i = 0; i < mFillWeights->mCount; ++i)
    if (w[i] > 1) w[i] -= 1;
  *mData /= *mFillWeights;
  mFillWeights.reset();
}

void TImage3D::CreateTestVolume() {
  if (mWidth <= 16 || mHeight <= 16 || mDepth <= 16) return;
  const long sz = mDepth / 8, sy = mHeight / 16, sx = mWidth / 4;
  const long e = mData->ValuesPerElement();
  for (long z = 8; z < mDepth - 8; ++z) {
    if (z % sz != 0) continue;
    for (long y = 8; y < mHeight - 8; ++y) {
      if (y % sy != 0) continue;
      for (long x = 8; x < mWidth - 8; ++x) {
        if (x % sx != 0) continue;
        for (long dz = -4; dz <= 4; ++dz)
          for (long dy = -4; dy <= 4; ++dy)
            for (long dx = -4; dx <= 4; ++dx)
              if (dx * dx + dy * dy + dz * dz <= 16)
                mData->mData[((x + dx) + mWidth * ((y + dy) + mHeight * (z + dz))) * e] = 1.0f;
      }
    }
  }
}
