#include "image/RawImageFileRecord.h"

#include "platform/NumberText.h"

#include <cstdio>

std::int16_t RawImportElementBytes(ImageDataType type) {
  const auto t = static_cast<int>(type);
  return t >= 1 && t <= 10 ? static_cast<std::int16_t>(BytesPerPixel(type)) : 0;
}

TRawImportCheck CheckRawImportSize(std::int64_t width, std::int64_t height,
                                   std::int64_t headerOffset, ImageDataType type,
                                   std::int64_t fileSize) {
  if (width < 1 || height < 1)
    return {width < 1 ? RawImportFault::kWidth : RawImportFault::kHeight,
            "The width and height of the image must be at least 1 pixel"};
  if (headerOffset < 0)
    return {RawImportFault::kHeaderOffset, "The header length must not be negative"};
  const std::int64_t bytes = RawImportElementBytes(type);
  if (bytes == 0)
    return {RawImportFault::kDataType, "Choose one of the listed types of pixel values"};
  // The pixels the file holds after the header, and whether width × height of them fit, without
  // forming a product that could overflow.
  const std::int64_t pixels = headerOffset <= fileSize ? (fileSize - headerOffset) / bytes : -1;
  if (pixels >= 0 && width <= pixels / height) return {};
  // The bytes asked for, for the message: exact up to 2^64, which covers every file.
  const long double needed = static_cast<long double>(width) * static_cast<long double>(height) *
                                 static_cast<long double>(bytes) +
                             static_cast<long double>(headerOffset);
  char neededText[64];
  platform::FormatInto(neededText, sizeof neededText, "%.0Lf", needed);
  return {RawImportFault::kFileSize,
          "The file holds " + std::to_string(fileSize) + " bytes, fewer than the " + neededText +
              " bytes that the header and the image of that size and type need"};
}
