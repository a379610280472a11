// Encoding and decoding of the stored-amplitudes file.

#include "multislice/StoredAmplitudesFile.h"

#include "app/FileSaving.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kAmplitudeTitleBytes = 40;
// Title, three cell edges, nx and ny, voltage, the two counts, slice thickness and g-max: 72 bytes
// in front of the variable part.
constexpr std::size_t kAmplitudeFixedBytes = 40 + 12 + 4 + 4 + 4 + 4 + 4;

// Shifting the unsigned value writes the low byte first whatever the machine's byte order: −2 is
// 0xFFFE and goes out as FE FF.
void AppendInt16(std::vector<std::uint8_t>& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<std::uint8_t>(u & 0xff));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

void AppendFloat(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// A cursor over the bytes that does no bounds check of its own. The caller must have compared the
// size with what it is about to read.
struct TAmplitudeReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  std::int16_t Int16() {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
    at += 2;
    return v;
  }
  float Float() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes[at + std::size_t(i)]) << (8 * i);
    at += 4;
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
};

}  // namespace

// The record must be consistent: values holds 2 × R × S floats and thicknesses S, and both counts
// fit an int16. Nothing here compares them, and the decoder finds each field by the counts alone.
std::vector<std::uint8_t> EncodeStoredAmplitudes(const TStoredAmplitudes& r) {
  std::vector<std::uint8_t> out(kAmplitudeTitleBytes, 0);
  std::memcpy(out.data(), r.title.data(), std::min(r.title.size(), kAmplitudeTitleBytes));
  AppendFloat(out, r.a);
  AppendFloat(out, r.b);
  AppendFloat(out, r.c);
  AppendInt16(out, r.nx);
  AppendInt16(out, r.ny);
  AppendFloat(out, r.voltage);
  AppendInt16(out, static_cast<std::int16_t>(r.reflections.size()));
  AppendInt16(out, static_cast<std::int16_t>(r.slices));
  AppendFloat(out, r.sliceThickness);
  AppendFloat(out, r.gMax);
  // Indices go out by component, not by beam: (1,0,0) and (0,2,0) are written as 1 0, 0 2, 0 0.
  for (int j = 0; j < 3; ++j)
    for (const auto& hkl : r.reflections) AppendInt16(out, hkl[std::size_t(j)]);
  for (float v : r.values) AppendFloat(out, v);
  for (float t : r.thicknesses) AppendFloat(out, t);
  return out;
}

std::optional<TStoredAmplitudes> DecodeStoredAmplitudes(std::span<const std::uint8_t> bytes, std::string& message) {
  if (bytes.size() < kAmplitudeFixedBytes) {
    message = "The stored-amplitudes file is too short for its header";
    return std::nullopt;
  }
  TAmplitudeReader in{bytes};
  TStoredAmplitudes r;
  const auto* title = reinterpret_cast<const char*>(bytes.data());
  // A title that fills all 40 bytes has no terminating zero, so the length is bounded.
  r.title.assign(title, strnlen(title, kAmplitudeTitleBytes));
  in.at = kAmplitudeTitleBytes;
  // The comma operator fixes the order of these reads, which the moving cursor depends on.
  r.a = in.Float(), r.b = in.Float(), r.c = in.Float();
  r.nx = in.Int16(), r.ny = in.Int16();
  r.voltage = in.Float();
  const int reflections = in.Int16();
  r.slices = in.Int16();
  r.sliceThickness = in.Float();
  r.gMax = in.Float();
  if (reflections < 0 || r.slices < 0) {
    message = "The stored-amplitudes file holds a negative count";
    return std::nullopt;
  }
  const std::size_t R = std::size_t(reflections), S = std::size_t(r.slices);
  // R = 3 and S = 10 need 72 + 18 + 240 = 330 bytes. The test comes before the resizes, so a bad
  // count cannot ask for more memory than the file's size justifies.
  const std::size_t need = kAmplitudeFixedBytes + 6 * R + 8 * R * S;
  if (bytes.size() < need) {
    message = "The stored-amplitudes file is shorter than its " + std::to_string(R) + " reflections and " +
              std::to_string(S) + " slices need";
    return std::nullopt;
  }
  r.reflections.resize(R);
  for (int j = 0; j < 3; ++j)
    for (auto& hkl : r.reflections) hkl[std::size_t(j)] = in.Int16();
  r.values.resize(2 * R * S);
  for (auto& v : r.values) v = in.Float();
  // The default is filled in first and replaced only if all S thicknesses are present; a partial
  // list is ignored.
  r.thicknesses.assign(S, r.sliceThickness);
  if (bytes.size() >= need + 4 * S)
    for (auto& t : r.thicknesses) t = in.Float();
  return r;
}

bool WriteStoredAmplitudesFile(const std::filesystem::path& path, const TStoredAmplitudes& record) {
  const auto bytes = EncodeStoredAmplitudes(record);
  return SaveWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       "Error creating the file " + path.filename().string());
}
