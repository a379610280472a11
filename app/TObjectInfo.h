#pragma once
// The text record attached to a drawable object: what the status line shows when the object is
// clicked or selected. Derived records (images, exit waves, potentials, diffraction patterns,
// crystals) format their own text in their constructors and may show more in Show().

#include <cstdint>
#include <string>
#include <string_view>

class TObject;

class TObjectInfo {
public:
  // Kinds of record; code that receives an object's record tests the kind before it reads the
  // fields of a derived record.
  static constexpr std::int32_t kPlainInfo = 0;
  static constexpr std::int32_t kCrystalInfo = 1;
  static constexpr std::int32_t kDiffractionPatternInfo = 3;
  static constexpr std::int32_t kPotentialInfo = 4;
  static constexpr std::int32_t kExitWaveInfo = 5;
  static constexpr std::int32_t kImageInfo = 6;

  TObjectInfo() = default;
  explicit TObjectInfo(std::string_view text) : mInfoText(text) {}
  virtual ~TObjectInfo() = default;
  TObjectInfo(const TObjectInfo&) = delete;
  TObjectInfo& operator=(const TObjectInfo&) = delete;

  // Writes the info text to the status line.
  virtual void Show();

  std::string mInfoText;
  TObject* mObject = nullptr;  // the object the record describes; set by TObject::SetInfo
  std::int32_t mInfoKind = kPlainInfo;
};
