/*
 * Checks each read against the source's size in ReadAt before the virtual Fetch runs, so a Fetch
 * copies without checking again. The file source answers small reads from one block it holds and
 * large ones directly. TByteCursor adds a position and a failure that lasts: once a step fails,
 * later reads give zeros or empty text, so a reader may take several values and test Failed once.
 */
#include "fileformats/ByteSource.h"

#include "platform/TInputFile.h"

#include <algorithm>
#include <cstring>

bool TByteSource::ReadAt(std::uint64_t offset, void* out, std::size_t n) {
  const std::uint64_t size = Size();
  // Written as a subtraction because offset + n could wrap around. With size 100 and offset 90, n
  // may be at most 10.
  if (offset > size || n > size - offset) return false;
  if (n == 0) return true;
  if (!Fetch(offset, out, n)) return false;
  mBytesRead += n;
  return true;
}

bool TMemoryByteSource::Fetch(std::uint64_t offset, void* out, std::size_t n) {
  std::memcpy(out, mBytes + offset, n);
  return true;
}

namespace {
constexpr std::size_t kReadAheadBlock = 1 << 16;
}

TFileByteSource::TFileByteSource(const std::filesystem::path& path)
    : mFile(std::make_unique<platform::TInputFile>(path)) {}

TFileByteSource::~TFileByteSource() = default;

bool TFileByteSource::Open() const { return mFile->IsOpen(); }

std::uint64_t TFileByteSource::Size() const { return mFile->Size(); }

bool TFileByteSource::Changed() const { return mFile->Changed(); }

std::string TFileByteSource::FailureMessage(const std::string& text) const {
  return mFile->Changed() ? platform::FileChangedMessage(mFile->Path()) : text;
}

bool TFileByteSource::Fetch(std::uint64_t offset, void* out, std::size_t n) {
  // Pixel data go straight to their buffer.
  if (n >= kReadAheadBlock) return mFile->ReadAt(offset, out, n);
  if (mBlock.empty() || offset < mBlockStart || offset + n > mBlockStart + mBlock.size()) {
    // ReadAt has checked that offset + n lies within the size and n is below the block size here,
    // so the new block holds all n bytes.
    mBlock.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBlock, Size() - offset)));
    if (!mFile->ReadAt(offset, mBlock.data(), mBlock.size())) {
      // An empty block makes the next call read again instead of serving a half-filled one.
      mBlock.clear();
      return false;
    }
    mBlockStart = offset;
  }
  std::memcpy(out, mBlock.data() + (offset - mBlockStart), n);
  return true;
}

bool TByteCursor::Seek(std::uint64_t position) {
  if (mFailed || position > mSource.Size()) {
    mFailed = true;
    return false;
  }
  mPosition = position;
  return true;
}

bool TByteCursor::Skip(std::uint64_t n) {
  if (mFailed || n > Remaining()) {
    mFailed = true;
    return false;
  }
  mPosition += n;
  return true;
}

bool TByteCursor::Bytes(void* out, std::size_t n) {
  if (mFailed || !mSource.ReadAt(mPosition, out, n)) {
    mFailed = true;
    // Callers that do not test the answer get zeros, not leftover memory.
    std::memset(out, 0, n);
    return false;
  }
  mPosition += n;
  return true;
}

std::string TByteCursor::Text(std::uint64_t n) {
  // Tested before the string is made, so a corrupt length cannot ask for a huge one.
  if (mFailed || n > Remaining()) {
    mFailed = true;
    return {};
  }
  std::string text(static_cast<std::size_t>(n), '\0');
  Bytes(text.data(), text.size());
  return text;
}

std::uint8_t TByteCursor::U8() {
  std::uint8_t b = 0;
  Bytes(&b, 1);
  return b;
}

namespace {
template <typename T>
T ByteCursorValue(TByteCursor& cursor, bool bigEndian) {
  std::uint8_t b[sizeof(T)];
  // The value is put together from its highest byte down, whatever the machine's order: bytes 34
  // 12 read as little-endian give 0x1234.
  cursor.Bytes(b, sizeof(T));
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v = static_cast<T>((v << 8) | b[bigEndian ? i : sizeof(T) - 1 - i]);
  return v;
}
}  // namespace

std::uint16_t TByteCursor::U16(bool bigEndian) { return ByteCursorValue<std::uint16_t>(*this, bigEndian); }
std::uint32_t TByteCursor::U32(bool bigEndian) { return ByteCursorValue<std::uint32_t>(*this, bigEndian); }
std::uint64_t TByteCursor::U64(bool bigEndian) { return ByteCursorValue<std::uint64_t>(*this, bigEndian); }
