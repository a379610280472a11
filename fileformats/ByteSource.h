#pragma once
// A bounded source of bytes for the readers that walk a file: a file read piece by piece, or
// bytes held in memory (fuzzing, tests). Nothing is ever read past its end. A cursor reads
// big- or little-endian values at a moving position and fails, for good, at the first read that
// would pass the end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TInputFile;
}

class TByteSource {
public:
  virtual ~TByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies n bytes from offset; false, with nothing promised in `out`, when they are not all
  // there.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n);
  // Bytes copied out so far (a reader that steps over data reads none of it).
  std::uint64_t BytesRead() const { return mBytesRead; }
  // Whether a read failed because the source changed while it was read (a file cut short).
  virtual bool Changed() const { return false; }
  // The message a reader gives when a read failed: the source's own reason when it has one (the
  // file changed while it was read), else `text`.
  virtual std::string FailureMessage(const std::string& text) const { return text; }

protected:
  virtual bool Fetch(std::uint64_t offset, void* out, std::size_t n) = 0;

private:
  std::uint64_t mBytesRead = 0;
};

class TMemoryByteSource : public TByteSource {
public:
  TMemoryByteSource(const std::uint8_t* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}
  std::uint64_t Size() const override { return mSize; }

protected:
  bool Fetch(std::uint64_t offset, void* out, std::size_t n) override;

private:
  const std::uint8_t* mBytes;
  std::size_t mSize;
};

// A file kept open while the reader works, at the size it had when opened: large reads (pixels)
// go straight to their buffer, small ones are served from a block read ahead. Nothing is mapped:
// a file cut short meanwhile fails the read that passes its new end, and FailureMessage says so.
class TFileByteSource : public TByteSource {
public:
  // Open() tells whether the file could be opened; anything but a regular file is refused.
  explicit TFileByteSource(const std::filesystem::path& path);
  ~TFileByteSource() override;
  TFileByteSource(const TFileByteSource&) = delete;
  TFileByteSource& operator=(const TFileByteSource&) = delete;
  bool Open() const;
  std::uint64_t Size() const override;
  bool Changed() const override;
  std::string FailureMessage(const std::string& text) const override;

protected:
  bool Fetch(std::uint64_t offset, void* out, std::size_t n) override;

private:
  std::unique_ptr<platform::TInputFile> mFile;
  std::vector<std::uint8_t> mBlock;
  std::uint64_t mBlockStart = 0;
};

class TByteCursor {
public:
  explicit TByteCursor(TByteSource& source, std::uint64_t position = 0)
      : mSource(source), mPosition(position) {}

  bool Failed() const { return mFailed; }
  std::uint64_t Position() const { return mPosition; }
  std::uint64_t Remaining() const {
    return mPosition < mSource.Size() ? mSource.Size() - mPosition : 0;
  }
  // Moves to the position; fails when it lies past the end.
  bool Seek(std::uint64_t position);
  bool Skip(std::uint64_t n);
  bool Bytes(void* out, std::size_t n);
  // n bytes as text (n checked against what is left first).
  std::string Text(std::uint64_t n);

  std::uint8_t U8();
  std::uint16_t U16(bool bigEndian);
  std::uint32_t U32(bool bigEndian);
  std::uint64_t U64(bool bigEndian);
  std::uint16_t BE16() { return U16(true); }
  std::uint32_t BE32() { return U32(true); }
  std::uint64_t BE64() { return U64(true); }
  void Fail() { mFailed = true; }

private:
  TByteSource& mSource;
  std::uint64_t mPosition;
  bool mFailed = false;
};
