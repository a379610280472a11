#pragma once
// What the fuzz targets of the lattice-image analysis's raw stores share: an analysis session on
// an 8 × 8 ramp (a map of 64 pixels) and the input as a stream, as the loaders read it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "image/TImage.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/TNullNuvarCanvas.h"

inline NVSession& FuzzSession() {
  static TNullNuvarCanvas canvas;
  static const std::unique_ptr<TImage> image = [] {
    auto ramp = std::make_unique<TImage>(8, 8);
    for (int k = 0; k < 64; ++k) ramp->Pixels()[k] = static_cast<float>(k);
    return ramp;
  }();
  static NVSession session(*image, canvas, std::filesystem::temp_directory_path());
  return session;
}

struct TFuzzStreamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFuzzStream = std::unique_ptr<std::FILE, TFuzzStreamCloser>;

// The bytes as a stream that ends where they end.
inline TFuzzStream FuzzStream(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return TFuzzStream(std::tmpfile());
  return TFuzzStream(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
}
