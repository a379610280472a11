#include "image/PlainBitmap.h"

#include <cctype>

namespace {

class TPlainBitmapScanner {
public:
  TPlainBitmapScanner(const std::uint8_t* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}

  // The next token of non-space characters (comments skipped); empty at the end.
  std::string Token() {
    SkipSpaceAndComments();
    std::string token;
    while (mAt < mSize && !std::isspace(mBytes[mAt]) && mBytes[mAt] != '#' && token.size() < 16)
      token.push_back(static_cast<char>(mBytes[mAt++]));
    return token;
  }
  // The next pixel: a single 0 or 1 (they may be written without spaces between them).
  int Pixel() {
    SkipSpaceAndComments();
    if (mAt >= mSize) return -1;
    const std::uint8_t c = mBytes[mAt++];
    return c == '0' ? 0 : c == '1' ? 1 : -2;
  }

private:
  void SkipSpaceAndComments() {
    while (mAt < mSize) {
      if (std::isspace(mBytes[mAt])) {
        ++mAt;
      } else if (mBytes[mAt] == '#') {
        while (mAt < mSize && mBytes[mAt] != '\n') ++mAt;
      } else {
        break;
      }
    }
  }
  const std::uint8_t* mBytes;
  std::size_t mSize;
  std::size_t mAt = 0;
};

// A whole number of at most four digits, or −1.
int SideOf(const std::string& token) {
  if (token.empty() || token.size() > 4) return -1;
  int value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<TPlainBitmap> Refuse(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<TPlainBitmap> ReadPlainBitmap(const std::uint8_t* bytes, std::size_t size, std::string* error) {
  if (bytes == nullptr) size = 0;
  TPlainBitmapScanner scan(bytes, size);
  if (scan.Token() != "P1") return Refuse(error, "not a plain bitmap (no \"P1\" at its start)");
  TPlainBitmap bitmap;
  bitmap.width = SideOf(scan.Token());
  bitmap.height = SideOf(scan.Token());
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > kLargestPlainBitmapSide ||
      bitmap.height > kLargestPlainBitmapSide)
    return Refuse(error, "bitmap size out of range (1 to " + std::to_string(kLargestPlainBitmapSide) + " pixels)");
  const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
  // Every pixel takes at least one byte: a size the data cannot hold is refused before allocating.
  if (count > size) return Refuse(error, "the bitmap holds fewer pixels than its size asks for");
  bitmap.ink.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int pixel = scan.Pixel();
    if (pixel == -1) return Refuse(error, "the bitmap holds fewer pixels than its size asks for");
    if (pixel < 0) return Refuse(error, "a pixel of the bitmap is neither 0 nor 1");
    bitmap.ink[i] = static_cast<std::uint8_t>(pixel);
  }
  return bitmap;
}
