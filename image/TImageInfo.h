#pragma once
// The info record of an image: a simulated image with its number, focus and thickness, or the
// plain record "Image" that the image constructors attach. Showing it also redraws the image's
// display settings in the image-control window.

#include "app/TObjectInfo.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TImageInfo : public TObjectInfo {
public:
  // "Image # <number> F = <focus>A T = <thickness>A", focus and thickness [Å] to whole Å.
  TImageInfo(std::int32_t number, float thickness, float focus);
  // A record of kind 6 with the given text.
  explicit TImageInfo(std::string_view text = "Image");
  void Show() override;

  std::int32_t mNumber = 0;
  float mThickness = 0;  // [Å]
  float mFocus = 0;      // [Å]
};

// Writes the record's text to the status line and redraws the display settings of the image it
// describes in the image-control window; the Show of the image, exit-wave and potential records.
void ShowImageInfo(const TObjectInfo& info);

// A new record for a copy of an image whose record is source: kind 5 an exit-wave record, kind 4
// a potential record, any other kind an image record of kind 6, each with the source's text (a
// diffraction pattern's text lies in its own field, so its copy's text is empty). Without a
// source, an image record "Image". With plainForOtherKinds set, kinds other than 4, 5 and 6 give
// "Image" instead of the source's text.
std::unique_ptr<TObjectInfo> CopyImageInfo(const TObjectInfo* source, bool plainForOtherKinds);
