/*
 * Keeps an image in memory with a drawing port on it, and copies pixels into a port from another
 * port or from a raw byte buffer. CopyBits and CopyIndexedPixels share one scheme: the destination
 * rectangle is moved from port coordinates to image pixels by subtracting the port's origin, cut
 * by the port's clip, and the remaining pixels are traced back to source pixels. A destination
 * with a picture recorder has the copy recorded as well, and at the end the port is told what
 * changed. CopyBitsAveraged scales with smoothing first and leaves the rest to CopyBits.
 */
#include "platform/ui/OffscreenWorld.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/ui/PlatformInternal.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// The port is made from the address of image, so image is declared first and destroyed last.
// bounds keeps the rectangle as it was given, even when the image had to be made larger.
struct TOffscreenWorld::TImpl {
  Rect bounds;
  QImage image;
  std::unique_ptr<TPort> port;
};

namespace {

ColorTable GreyTable() {
  ColorTable table(256);
  for (int i = 0; i < 256; ++i) {
    // 257 is 0x101, which spreads a byte over 16 bits: 0 stays 0, 128 becomes 0x8080 and 255
    // becomes 65535.
    const auto level = static_cast<std::uint16_t>(i * 257);
    table[i] = RGBColor{level, level, level};
  }
  return table;
}

QList<QRgb> ToQtTable(const ColorTable& colors) {
  QList<QRgb> table;
  for (std::size_t i = 0; i < colors.size() && i < 256; ++i) table << ToQRgb(colors[i]);
  while (table.size() < 256) table << qRgb(0, 0, 0);  // every index must have a colour
  return table;
}

}  // namespace

// Only depth 8 gives an indexed image; any other depth gives 32-bit colour. An indexed world
// starts filled with index 0, whose colour depends on the table (black in the grey one), a direct
// one with white.
TOffscreenWorld::TOffscreenWorld(const Rect& bounds, int depth, const ColorTable& colors)
    : mImpl(std::make_unique<TImpl>()) {
  mImpl->bounds = bounds;
  // An empty rectangle still gets a 1 × 1 image, because a QImage without pixels is null and would
  // end in the bad_alloc below.
  const int width = std::max(1, bounds.Width()), height = std::max(1, bounds.Height());
  if (depth == 8) {
    mImpl->image = QImage(width, height, QImage::Format_Indexed8);
    mImpl->image.setColorTable(ToQtTable(colors.empty() ? GreyTable() : colors));
    mImpl->image.fill(0);
  } else {
    mImpl->image = QImage(width, height, QImage::Format_RGB32);
    mImpl->image.fill(qRgb(255, 255, 255));
  }
  if (mImpl->image.isNull()) throw std::bad_alloc();
  // The top left corner of bounds becomes the port's origin: with bounds starting at (10, 20),
  // port point (10, 20) is image pixel (0, 0).
  mImpl->port = MakePort(&mImpl->image, Point{bounds.left, bounds.top});
}

TOffscreenWorld::~TOffscreenWorld() = default;

Rect TOffscreenWorld::Bounds() const { return mImpl->bounds; }
TPort& TOffscreenWorld::Port() { return *mImpl->port; }
const TPort& TOffscreenWorld::Port() const { return *mImpl->port; }

namespace {

bool IsWhite(QRgb c) { return (c & 0x00ffffffu) == 0x00ffffffu; }

// n pixels copied with their alpha byte set, four at a time.
void CopyOpaque(QRgb* out, const QRgb* in, std::size_t n) {
  // i runs on from the vector loop into the plain one: for n = 10, two rounds of four, then two
  // single pixels. Loads and stores are the unaligned kind, as a run may start at any pixel.
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), alpha));
#endif
  for (; i < n; ++i) out[i] = in[i] | 0xff000000u;
}

}  // namespace

// Each rectangle is in its own port's coordinates, the mask in the destination's. Destination
// pixels whose source would lie outside the source image stay as they were.
void CopyBits(const TPort& source, TPort& destination, const Rect& sourceRect,
              const Rect& destinationRect, TransferMode mode, const TRegion* mask) {
  if (sourceRect.IsEmpty() || destinationRect.IsEmpty()) return;
  const QImage& from = PortImage(source);
  QImage& to = PortImage(destination);
  const Point so = source.Origin(), dOrigin = destination.Origin();
  QRegion area(ToQRect(destinationRect));
  if (mask) area &= mask->Impl().region;
  // From here on area is in image pixels. The loops below write to every position in it without
  // another bounds check, so the device clip must lie within the destination image.
  area = area.translated(-dOrigin.h, -dOrigin.v) & PortDeviceClip(destination);
  if (area.isEmpty()) return;
  // Recording comes on top of the pixel copy, not in its place; the recorder gets the area back in
  // port coordinates.
  if (PortPictureRecorder(destination))
    RecordImageCopy(destination, PortImage(source), so, sourceRect, destinationRect,
                    area.translated(dOrigin.h, dOrigin.v), mode);
  const bool fromIndexed = from.format() == QImage::Format_Indexed8;
  const bool toIndexed = to.format() == QImage::Format_Indexed8;
  const QList<QRgb> fromTable = fromIndexed ? from.colorTable() : QList<QRgb>();
  const TransferMode base = mode == TransferMode::NotCopy ? TransferMode::Copy : mode;
  const bool invert = mode == TransferMode::NotCopy;
  const QRect fromRect = from.rect();
  // A plain copy into direct colour, the common case of every window redraw, takes a short road:
  // indexed sources through a full table of 256 colours.
  const bool plainCopy = base == TransferMode::Copy && !invert && !toIndexed;
  std::array<QRgb, 256> table{};
  // All 256 entries are filled, so the loops can look up any source byte unchecked; indices past
  // the source's own table come out black.
  if (fromIndexed)
    for (std::size_t i = 0; i < table.size(); ++i)
      table[i] = (i < static_cast<std::size_t>(fromTable.size()) ? fromTable[static_cast<qsizetype>(i)] : 0u) |
                 0xff000000u;
  // Unscaled, a row of the area is one run of the source row: copied straight, or with the alpha
  // byte set, without a column table.
  const bool unscaled = sourceRect.Width() == destinationRect.Width() && sourceRect.Height() == destinationRect.Height();
  std::vector<int> sourceColumn;
  for (const QRect& r : area) {
    if (plainCopy && unscaled) {
      // Source column of destination pixel x: x + shift; only the part inside the source is copied.
      const int shift = dOrigin.h - destinationRect.left + sourceRect.left - so.h;
      // The end is exclusive, hence the + 1 on QRect's inclusive right(). With both origins 0, a
      // destination left of 100 and a source left of 10, shift is -90: pixel 100 reads column 10,
      // and a source 50 wide limits the run to pixels 90 to 139.
      const int x0 = std::max(r.left(), -shift), x1 = std::min(r.right() + 1, fromRect.width() - shift);
      if (x0 >= x1) continue;
      const auto n = static_cast<std::size_t>(x1 - x0);
      const int rowShift = dOrigin.v - destinationRect.top + sourceRect.top - so.v;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const int sy = y + rowShift;
        if (sy < 0 || sy >= fromRect.height()) continue;
        const uchar* sourceLine = from.constScanLine(sy);
        QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(y)) + x0;
        if (fromIndexed) {
          const uchar* in = sourceLine + x0 + shift;
          for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
        } else {
          CopyOpaque(out, reinterpret_cast<const QRgb*>(sourceLine) + x0 + shift, n);
        }
      }
      continue;
    }
    // Destination pixel -> source pixel by the ratio of the two rectangles (replication);
    // -1 marks a column outside the source. 64-bit products: large worlds at high zoom.
    sourceColumn.resize(static_cast<std::size_t>(r.width()));
    // dx counts from the left of the whole destination rectangle, not of the clipped piece r, so a
    // partial redraw picks the same source pixels as a full one. From 10 columns to 20, dx = 7
    // reads column 3; from 20 to 10, dx = 3 reads column 6 and column 7 is skipped.
    for (int x = r.left(); x <= r.right(); ++x) {
      const std::int64_t dx = x + dOrigin.h - destinationRect.left;
      const int sx = static_cast<int>(sourceRect.left + dx * sourceRect.Width() / destinationRect.Width()) - so.h;
      sourceColumn[static_cast<std::size_t>(x - r.left())] = sx >= 0 && sx < fromRect.width() ? sx : -1;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const std::int64_t dy = y + dOrigin.v - destinationRect.top;
      const int sy = static_cast<int>(sourceRect.top + dy * sourceRect.Height() / destinationRect.Height()) - so.v;
      if (sy < 0 || sy >= fromRect.height()) continue;
      const uchar* sourceLine = from.constScanLine(sy);
      uchar* targetLine = to.scanLine(y);
      if (plainCopy) {
        QRgb* out = reinterpret_cast<QRgb*>(targetLine) + r.left();
        const int* column = sourceColumn.data();
        const int n = r.width();
        if (fromIndexed) {
          for (int i = 0; i < n; ++i)
            if (column[i] >= 0) out[i] = table[sourceLine[column[i]]];
        } else {
          const QRgb* in = reinterpret_cast<const QRgb*>(sourceLine);
          for (int i = 0; i < n; ++i)
            if (column[i] >= 0) out[i] = in[column[i]] | 0xff000000u;
        }
        continue;
      }
      for (int x = r.left(); x <= r.right(); ++x) {
        const int sx = sourceColumn[static_cast<std::size_t>(x - r.left())];
        if (sx < 0) continue;
        // Between indexed images Copy and Xor work on the index bytes, and neither colour table is
        // consulted; inverting turns index 0 into 255. Or and Bic need to know what is white, so
        // they go through colours below.
        if (fromIndexed && toIndexed && (base == TransferMode::Copy || base == TransferMode::Xor)) {
          uchar value = sourceLine[sx];
          if (invert) value = static_cast<uchar>(~value);
          targetLine[x] = base == TransferMode::Xor ? static_cast<uchar>(targetLine[x] ^ value) : value;
          continue;
        }
        QRgb value = fromIndexed ? fromTable.value(sourceLine[sx]) : reinterpret_cast<const QRgb*>(sourceLine)[sx];
        if (invert) value ^= 0x00ffffffu;
        const QRgb current = toIndexed ? to.color(targetLine[x]) : reinterpret_cast<const QRgb*>(targetLine)[x];
        QRgb result = current;
        switch (base) {
          case TransferMode::Copy: result = value; break;
          // Xor leaves the alpha byte out, so a black source changes nothing and white inverts. Or
          // lets white source pixels leave the destination alone; Bic paints white wherever the
          // source is not white.
          case TransferMode::Xor: result = current ^ (value & 0x00ffffffu); break;
          case TransferMode::Or: if (!IsWhite(value)) result = value; break;
          case TransferMode::Bic: if (!IsWhite(value)) result = qRgb(255, 255, 255); break;
          default: result = value; break;
        }
        result |= 0xff000000u;
        // SetPixel takes port coordinates, so the origin subtracted earlier is added back.
        if (toIndexed)
          destination.SetPixel(Point{x + dOrigin.h, y + dOrigin.v}, FromQRgb(result));
        else
          reinterpret_cast<QRgb*>(targetLine)[x] = result;
      }
    }
  }
  // Unlike the recorder, this is given image pixels; the bounding rectangle may include pixels
  // that were not written.
  NotifyPortChanged(destination, area.boundingRect());
}

void CopyBitsAveraged(const TPort& source, TPort& destination, const Rect& sourceRect, const Rect& destinationRect) {
  if (sourceRect.IsEmpty() || destinationRect.IsEmpty()) return;
  if (sourceRect.Width() == destinationRect.Width() && sourceRect.Height() == destinationRect.Height()) {
    CopyBits(source, destination, sourceRect, destinationRect, TransferMode::Copy);
    return;
  }
  const Point origin = source.Origin();
  // Cutting the part out first keeps pixels beyond sourceRect from blending into its edges. It
  // becomes RGB before scaling because averaging palette indices would give unrelated colours.
  const QImage part =
      PortImage(source)
          .copy(sourceRect.left - origin.h, sourceRect.top - origin.v, sourceRect.Width(), sourceRect.Height())
          .convertToFormat(QImage::Format_RGB32);
  QImage scaled =
      part.scaled(destinationRect.Width(), destinationRect.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The scaled image gets a temporary port with origin (0, 0), so the final copy is unscaled and
  // CopyBits does the clipping, recording and notifying. scaled is declared before port and
  // therefore outlives it.
  const std::unique_ptr<TPort> port = MakePort(&scaled, Point{0, 0});
  CopyBits(*port, destination, MakeRect(0, 0, destinationRect.Width(), destinationRect.Height()), destinationRect,
           TransferMode::Copy);
}

// sourceRect counts from the buffer's first pixel as (0, 0), and successive rows lie rowBytes
// apart. A null buffer or an empty rectangle draws nothing, and pixels traced outside width ×
// height are left alone.
void CopyIndexedPixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t rowBytes, const ColorTable& colors, TPort& destination,
                       const Rect& sourceRect, const Rect& destinationRect) {
  if (pixels == nullptr || sourceRect.IsEmpty() || destinationRect.IsEmpty()) return;
  QImage& to = PortImage(destination);
  const Point dOrigin = destination.Origin();
  const QRegion area = QRegion(ToQRect(destinationRect)).translated(-dOrigin.h, -dOrigin.v) &
                       PortDeviceClip(destination);
  if (area.isEmpty()) return;
  if (PortPictureRecorder(destination)) {
    QImage wrapped(pixels, width, height, rowBytes, QImage::Format_Indexed8);
    QList<QRgb> wrappedTable;
    for (const RGBColor& c : colors) wrappedTable << ToQRgb(c);
    while (wrappedTable.size() < 256) wrappedTable << qRgb(0, 0, 0);
    wrapped.setColorTable(wrappedTable);
    RecordImageCopy(destination, wrapped, Point{0, 0}, sourceRect, destinationRect,
                    area.translated(dOrigin.h, dOrigin.v), TransferMode::Copy);
  }
  const bool toIndexed = to.format() == QImage::Format_Indexed8;
  std::array<QRgb, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = (i < colors.size() ? ToQRgb(colors[i]) : qRgb(0, 0, 0)) | 0xff000000u;
  std::vector<int> sourceColumn;
  for (const QRect& r : area) {
    sourceColumn.resize(static_cast<std::size_t>(r.width()));
    for (int x = r.left(); x <= r.right(); ++x) {
      const std::int64_t dx = x + dOrigin.h - destinationRect.left;
      const std::int64_t sx = sourceRect.left + dx * sourceRect.Width() / destinationRect.Width();
      sourceColumn[static_cast<std::size_t>(x - r.left())] = sx >= 0 && sx < width ? static_cast<int>(sx) : -1;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const std::int64_t dy = y + dOrigin.v - destinationRect.top;
      const std::int64_t sy = sourceRect.top + dy * sourceRect.Height() / destinationRect.Height();
      if (sy < 0 || sy >= height) continue;
      const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(sy) * rowBytes;
      uchar* line = to.scanLine(y);
      const int* column = sourceColumn.data();
      const int n = r.width();
      // At the source's own size the row's columns follow one another.
      if (!toIndexed && n > 0 && column[0] >= 0 && column[n - 1] == column[0] + n - 1) {
        // Columns rise evenly, so a first and last exactly n - 1 apart leave no room for a repeat,
        // a gap or a -1 between them: 5, 6, 7, 8 qualifies, 5, 5, 6, 7 does not. The run then
        // needs no check per pixel.
        QRgb* out = reinterpret_cast<QRgb*>(line) + r.left();
        const std::uint8_t* from = in + column[0];
        for (int i = 0; i < n; ++i) out[i] = table[from[i]];
        continue;
      }
      // An indexed destination receives the raw index bytes; colors plays no part, so they show in
      // the destination's own table.
      if (toIndexed) {
        for (int i = 0; i < n; ++i)
          if (column[i] >= 0) line[r.left() + i] = in[column[i]];
      } else {
        QRgb* out = reinterpret_cast<QRgb*>(line) + r.left();
        for (int i = 0; i < n; ++i)
          if (column[i] >= 0) out[i] = table[in[column[i]]];
      }
    }
  }
  NotifyPortChanged(destination, area.boundingRect());
}

}  // namespace platform
