#include "fileformats/ByteSource.h"

#include "platform/WholeFile.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>

bool TByteSource::ReadAt(std::uint64_t offset, void* out, std::size_t n) {
  const std::uint64_t size = Size();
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
    : mFile(platform::OpenRegularFileStream(path)) {
  // Only a regular file: a named pipe or a device would block the reader or never end.
  if (mFile == nullptr) return;
  struct stat info {};
  if (::fstat(fileno(mFile), &info) == 0 && info.st_size > 0) {
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fileno(mFile), 0);
    if (mapped != MAP_FAILED) {
      mMapped = static_cast<const std::uint8_t*>(mapped);
      mSize = static_cast<std::uint64_t>(info.st_size);
      std::fclose(mFile);
      mFile = nullptr;
      return;
    }
  }
  if (std::fseek(mFile, 0, SEEK_END) != 0) {
    std::fclose(mFile);
    mFile = nullptr;
    return;
  }
  const auto end = ftello(mFile);
  mSize = end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

TFileByteSource::~TFileByteSource() {
  if (mFile != nullptr) std::fclose(mFile);
  if (mMapped != nullptr) ::munmap(const_cast<std::uint8_t*>(mMapped), static_cast<std::size_t>(mSize));
}

bool TFileByteSource::Fetch(std::uint64_t offset, void* out, std::size_t n) {
  if (mMapped != nullptr) {
    std::memcpy(out, mMapped + offset, n);
    return true;
  }
  if (mFile == nullptr) return false;
  if (n >= kReadAheadBlock) {
    // Pixel data go straight to their buffer.
    if (fseeko(mFile, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, mFile) == n;
  }
  if (offset < mBlockStart || offset + n > mBlockStart + mBlock.size()) {
    mBlock.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBlock, mSize - offset)));
    if (fseeko(mFile, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(mBlock.data(), 1, mBlock.size(), mFile) != mBlock.size()) {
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
    std::memset(out, 0, n);
    return false;
  }
  mPosition += n;
  return true;
}

std::string TByteCursor::Text(std::uint64_t n) {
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
