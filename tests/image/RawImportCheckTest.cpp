// The size check of a raw import: the header and width × height values of the type must fit in
// the file, whatever numbers are typed.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "image/RawImageFileRecord.h"

namespace {

TEST(RawImportCheck, AcceptsExactlyWhatTheFileHolds) {
  constexpr std::int64_t kBig = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t width, height, offset;
    ImageDataType type;
    std::int64_t fileSize;
    RawImportFault fault;
  } cases[] = {
      {512, 256, 0, ImageDataType::kFloat32, 524288, RawImportFault::kNone},
      {512, 512, 1024, ImageDataType::kUnsigned8, 512 * 512 + 1024, RawImportFault::kNone},
      {512, 512, 1025, ImageDataType::kUnsigned8, 512 * 512 + 1024, RawImportFault::kFileSize},
      {600, 600, 0, ImageDataType::kUnsigned16, 524288, RawImportFault::kFileSize},
      {1, 1, 0, ImageDataType::kComplex64, 15, RawImportFault::kFileSize},
      {0, 5, 0, ImageDataType::kSigned8, 100, RawImportFault::kWidth},
      {5, -1, 0, ImageDataType::kSigned8, 100, RawImportFault::kHeight},
      {10, 10, -1, ImageDataType::kSigned8, 1000, RawImportFault::kHeaderOffset},
      // A product far beyond any integer type wraps nowhere.
      {kBig, kBig, 0, ImageDataType::kComplex64, kBig, RawImportFault::kFileSize},
      {std::int64_t{1} << 32, std::int64_t{1} << 32, 0, ImageDataType::kSigned8, 1000,
       RawImportFault::kFileSize},
      {1, 1, kBig, ImageDataType::kSigned8, kBig, RawImportFault::kFileSize},
      {1, 1, 0, ImageDataType::kSigned8, -1, RawImportFault::kFileSize},
      // A type without a size reads nothing, so no size of it can be checked.
      {std::int64_t{1} << 40, std::int64_t{1} << 40, 0, ImageDataType::kRGB32, 1000,
       RawImportFault::kDataType},
      {1, 1, 0, ImageDataType::kNoDataType, 1000, RawImportFault::kDataType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " + " << c.offset
                                    << " of type " << static_cast<int>(c.type) << " in "
                                    << c.fileSize);
    const TRawImportCheck check =
        CheckRawImportSize(c.width, c.height, c.offset, c.type, c.fileSize);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.message.empty(), c.fault == RawImportFault::kNone);
  }
}

TEST(RawImportCheck, SaysHowManyBytesTheFileHoldsAndNeeds) {
  const TRawImportCheck check =
      CheckRawImportSize(600, 600, 16, ImageDataType::kUnsigned16, 524288);
  EXPECT_EQ(check.message,
            "The file holds 524288 bytes, fewer than the 720016 bytes that the header and the "
            "image of that size and type need");
}

}  // namespace
