#include "platform/ui/Port.h"
#include "platform/AsciiCase.h"

#include "platform/ui/PlatformInternal.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace platform {

struct TPort::TState {
  Point penLocation;
  Point penSize{1, 1};
  TPattern penPattern = kBlackPattern;
  TransferMode penMode = TransferMode::Copy;
  RGBColor fore = kBlack;
  RGBColor back = kWhite;
  bool clipWideOpen = true;
  QRegion clip;  // local coordinates, when not wide open
  Point origin;
  std::string fontFamily = "geneva";
  int textSize = 12;
  std::uint8_t textFace = kPlainText;
  TransferMode textMode = TransferMode::Or;
};

struct TPort::TImpl {
  QImage* image = nullptr;
  TState state;
  std::function<void(const QRect&)> changed;
  std::shared_ptr<TPictureRecorder> recorder;
  // Nearest-colour lookups of an indexed image, by 24-bit colour.
  mutable std::map<QRgb, int> indexCache;
  mutable QList<QRgb> cachedTable;
};

namespace {

TPort* gCurrentPort = nullptr;

// The widest clip: far beyond any window, yet safe from overflow when translated.
constexpr int kWideOpen = 1 << 28;

int NearestIndex(const TPort::TImpl& impl, QRgb color) {
  const QList<QRgb> table = impl.image->colorTable();
  if (table != impl.cachedTable) {
    impl.cachedTable = table;
    impl.indexCache.clear();
  }
  color |= 0xff000000u;
  if (auto it = impl.indexCache.find(color); it != impl.indexCache.end()) return it->second;
  int best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (int i = 0; i < table.size(); ++i) {
    const long dr = qRed(table[i]) - qRed(color);
    const long dg = qGreen(table[i]) - qGreen(color);
    const long db = qBlue(table[i]) - qBlue(color);
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  impl.indexCache[color] = best;
  return best;
}

// The pixels a one-pixel-wide line from a to b touches (Bresenham), as one span per row, with
// the pen rectangle hung below and to the right of every point.
// The box (local coordinates) widened by the pen, which hangs right and down from each point,
// and by a margin that keeps the rounding of a cut end from taking away a pixel the pen would
// reach.
struct TReach {
  std::int64_t left, top, right, bottom;
  bool Holds(std::int64_t h, std::int64_t v) const { return h >= left && h <= right && v >= top && v <= bottom; }
};

// The ends of a line between two points that both lie out of reach, cut by Liang and Barsky's
// parametric clip of a + t (b − a), 0 ≤ t ≤ 1, and rounded; nothing when no part is in reach.
std::optional<std::pair<Point, Point>> CutLine(Point a, Point b, const TReach& reach) {
  const double x0 = a.h, y0 = a.v, dx = static_cast<double>(b.h) - a.h, dy = static_cast<double>(b.v) - a.v;
  double t0 = 0, t1 = 1;
  const auto cut = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!cut(-dx, x0 - static_cast<double>(reach.left)) || !cut(dx, static_cast<double>(reach.right) - x0) ||
      !cut(-dy, y0 - static_cast<double>(reach.top)) || !cut(dy, static_cast<double>(reach.bottom) - y0))
    return std::nullopt;
  const auto at = [&](double t) {
    return Point{static_cast<std::int32_t>(std::lround(x0 + t * dx)), static_cast<std::int32_t>(std::lround(y0 + t * dy))};
  };
  return std::pair{at(t0), at(t1)};
}

// The pixels of a line drawn with the pen, walked only while they can reach the box: a line of
// billions of points that ends far outside the port costs what its visible part costs. The walk
// starts from an end in reach, so a line with one end in the port sets exactly the pixels it
// would set walked whole; a line with both ends out of reach is cut to the box first.
TReach ReachOf(Point pen, const QRect& box) {
  return {std::int64_t{box.left()} - pen.h - 2, std::int64_t{box.top()} - pen.v - 2, std::int64_t{box.right()} + 2,
          std::int64_t{box.bottom()} + 2};
}

std::optional<std::pair<Point, Point>> WalkEnds(Point from, Point to, const TReach& reach) {
  if (reach.Holds(from.h, from.v)) return std::pair{from, to};
  if (reach.Holds(to.h, to.v)) return std::pair{to, from};
  return CutLine(from, to, reach);
}

QRegion LineRegion(Point from, Point to, Point pen, const QRect& box) {
  if (pen.h <= 0 || pen.v <= 0) return {};
  const TReach reach = ReachOf(pen, box);
  const auto ends = WalkEnds(from, to, reach);
  if (!ends) return {};
  const auto [a, b] = *ends;
  std::map<int, std::pair<int, int>> rows;  // v -> [min h, max h] of the thin line
  std::int64_t x = a.h, y = a.v;
  const std::int64_t dx = std::abs(std::int64_t{b.h} - a.h), dy = -std::abs(std::int64_t{b.v} - a.v);
  const int sx = a.h < b.h ? 1 : -1, sy = a.v < b.v ? 1 : -1;
  std::int64_t error = dx + dy;
  // A straight line that has left the (convex) reach never comes back into it. A cut end may lie
  // half a pixel outside, so the walk stops only once it has been inside; a cut line is short.
  bool entered = false;
  for (;;) {
    if (reach.Holds(x, y)) entered = true;
    else if (entered) break;
    auto [it, inserted] = rows.try_emplace(static_cast<int>(y), static_cast<int>(x), static_cast<int>(x));
    if (!inserted) {
      it->second.first = std::min(it->second.first, static_cast<int>(x));
      it->second.second = std::max(it->second.second, static_cast<int>(x));
    }
    if (x == b.h && y == b.v) break;
    const std::int64_t e2 = 2 * error;
    if (e2 >= dy) { error += dy; x += sx; }
    if (e2 <= dx) { error += dx; y += sy; }
  }
  if (rows.empty()) return {};
  const int thinTop = rows.begin()->first, thinBottom = rows.rbegin()->first;
  const int top = thinTop, bottom = thinBottom + pen.v;
  QList<QRect> rects;
  for (int row = top; row < bottom; ++row) {
    // The pen hanging from the thin rows row - pen.v + 1 … row covers the row. Those rows follow
    // one another (each step of the walk moves at most one row) and the line runs one way across
    // them, so the ends of the run hold its extremes: a tall pen costs no more than a short one.
    const auto& first = rows.at(std::max(row - pen.v + 1, thinTop));
    const auto& last = rows.at(std::min(row, thinBottom));
    const int lo = std::min(first.first, last.first), hi = std::max(first.second, last.second);
    rects << QRect(lo, row, hi - lo + pen.h, 1);
  }
  QRegion region;
  region.setRects(rects.constData(), static_cast<int>(rects.size()));
  return region;
}

// The inside border of a region, as wide as the pen: the region less its erosion by the pen.
QRegion FrameOf(const QRegion& shape, Point pen) {
  if (pen.h <= 0 || pen.v <= 0) return {};
  QRegion inner = shape;
  inner &= shape.translated(pen.h, 0);
  inner &= shape.translated(-pen.h, 0);
  inner &= shape.translated(0, pen.v);
  inner &= shape.translated(0, -pen.v);
  return shape.subtracted(inner);
}

// The region of the pixels set in a mask image, offset to `topLeft`.
QRegion RegionOfMask(const QImage& mask, QPoint topLeft) {
  QList<QRect> rects;
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    int x = 0;
    while (x < mask.width()) {
      while (x < mask.width() && qAlpha(line[x]) < 128) ++x;
      const int start = x;
      while (x < mask.width() && qAlpha(line[x]) >= 128) ++x;
      if (x > start) rects << QRect(topLeft.x() + start, topLeft.y() + y, x - start, 1);
    }
  }
  QRegion region;
  region.setRects(rects.constData(), static_cast<int>(rects.size()));
  return region;
}

}  // namespace

QFont FontFor(const std::string& family, int pixels, std::uint8_t styleBits) {
  const std::string lower = AsciiLower(family);
  QFont font(QString::fromStdString(family));
  if (lower == "times" || lower == "new york")
    font.setStyleHint(QFont::Serif);
  else if (lower == "monaco" || lower == "courier")
    font.setStyleHint(QFont::TypeWriter);
  else
    font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, pixels));
  font.setBold(styleBits & kBoldText);
  font.setItalic(styleBits & kItalicText);
  font.setUnderline(styleBits & kUnderlineText);
  // Hard-edged glyphs: text drawn in Xor must restore the pixels when drawn again.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  return font;
}

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
  return families;
}

TPort::TPort(std::unique_ptr<TImpl> impl) : mImpl(std::move(impl)) {}
TPort::~TPort() {
  if (gCurrentPort == this) gCurrentPort = nullptr;
}

std::unique_ptr<TPort> MakePort(QImage* image, Point origin) {
  auto impl = std::make_unique<TPort::TImpl>();
  impl->image = image;
  impl->state.origin = origin;
  return std::make_unique<TPort>(std::move(impl));
}

void SetPortImage(TPort& port, QImage* image) { port.Impl().image = image; }
void SetPortChangeNotifier(TPort& port, std::function<void(const QRect&)> changed) {
  port.Impl().changed = std::move(changed);
}
QImage& PortImage(TPort& port) { return *port.Impl().image; }
const QImage& PortImage(const TPort& port) { return *port.Impl().image; }
std::shared_ptr<TPictureRecorder>& PortPictureRecorder(TPort& port) { return port.Impl().recorder; }
const std::shared_ptr<TPictureRecorder>& PortPictureRecorder(const TPort& port) {
  return port.Impl().recorder;
}

QRegion PortDeviceClip(const TPort& port) {
  const auto& s = port.Impl().state;
  QRegion clip(port.Impl().image->rect());
  if (!s.clipWideOpen) clip &= s.clip.translated(-s.origin.h, -s.origin.v);
  return clip;
}

void NotifyPortChanged(TPort& port, const QRect& device) {
  if (port.Impl().changed && !device.isEmpty()) port.Impl().changed(device);
}

namespace {

// Applies a pattern in a transfer mode to the pixels of a local-coordinate region.
// `shape`, when given, is the pen shape the region's pixels are; a recording keeps it as such
// where the clip leaves all of it.
void ApplyPattern(TPort& port, const QRegion& local, TransferMode mode, const TPattern& pattern,
                  const TVectorShape* shape = nullptr) {
  auto& impl = port.Impl();
  const auto& s = impl.state;
  QImage& image = *impl.image;
  const QRegion unclipped = local.translated(-s.origin.h, -s.origin.v);
  const QRegion clip = PortDeviceClip(port);
  const QRegion device = unclipped & clip;
  if (device.isEmpty()) return;
  // A shape is recorded as such only where its smoothed edges, too, stay inside the clip.
  if (impl.recorder)
    RecordPatternFill(port, device.translated(s.origin.h, s.origin.v), mode, pattern, s.fore, s.back,
                      shape != nullptr && GrownByAPixel(unclipped).subtracted(clip).isEmpty() ? shape : nullptr);
  const bool invertPattern = IsInvertedTransfer(mode);
  const TransferMode base = PlainTransfer(mode);
  const bool indexed = image.format() == QImage::Format_Indexed8;
  const QRgb fore = ToQRgb(s.fore), back = ToQRgb(s.back);
  const int foreIndex = indexed ? NearestIndex(impl, fore) : 0;
  const int backIndex = indexed ? NearestIndex(impl, back) : 0;
  // A solid pattern copied into direct colour (erasing, painting in one colour) fills whole rows.
  const bool solid = pattern == kBlackPattern || pattern == kWhitePattern;
  if (solid && !indexed && base == TransferMode::Copy) {
    const QRgb value = (pattern == kBlackPattern) != invertPattern ? fore : back;
    uchar* const bits = image.bits();
    const qsizetype rowBytes = image.bytesPerLine();
    for (const QRect& r : device) {
      // Rows of the whole width follow one another in memory: one run for them all.
      const bool wholeRows = r.left() == 0 && r.width() == image.width() && rowBytes == qsizetype{4} * image.width();
      const qsizetype rows = wholeRows ? 1 : r.height(), run = wholeRows ? qsizetype{r.width()} * r.height() : r.width();
      for (qsizetype y = 0; y < rows; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(bits + (r.top() + y) * rowBytes) + r.left();
        // White is a byte fill.
        if (value == 0xffffffffu)
          std::memset(out, 0xff, static_cast<std::size_t>(run) * sizeof(QRgb));
        else
          std::fill_n(out, run, value);
      }
    }
    NotifyPortChanged(port, device.boundingRect());
    return;
  }
  for (const QRect& r : device) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const std::uint8_t row = pattern.rows[static_cast<unsigned>(y + s.origin.v) & 7u];
      uchar* line = image.scanLine(y);
      for (int x = r.left(); x <= r.right(); ++x) {
        bool bit = (row >> (7 - (static_cast<unsigned>(x + s.origin.h) & 7u))) & 1u;
        if (invertPattern) bit = !bit;
        if (indexed) {
          uchar& p = line[x];
          switch (base) {
            case TransferMode::Copy: p = static_cast<uchar>(bit ? foreIndex : backIndex); break;
            case TransferMode::Or: if (bit) p = static_cast<uchar>(foreIndex); break;
            case TransferMode::Xor: if (bit) p ^= 0xffu; break;
            default: if (bit) p = static_cast<uchar>(backIndex); break;
          }
        } else {
          QRgb& p = reinterpret_cast<QRgb*>(line)[x];
          switch (base) {
            case TransferMode::Copy: p = bit ? fore : back; break;
            case TransferMode::Or: if (bit) p = fore; break;
            case TransferMode::Xor: if (bit) p ^= 0x00ffffffu; break;
            default: if (bit) p = back; break;
          }
        }
      }
    }
  }
  NotifyPortChanged(port, device.boundingRect());
}

QRegion RectRegion(const Rect& r) { return r.IsEmpty() ? QRegion() : QRegion(ToQRect(r)); }

QRegion PolyFrameRegion(const std::vector<Point>& polygon, Point pen, const QRect& box) {
  QRegion region;
  if (polygon.empty()) return region;
  for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
    region += LineRegion(polygon[i], polygon[i + 1], pen, box);
  if (!(polygon.front() == polygon.back()))
    region += LineRegion(polygon.back(), polygon.front(), pen, box);
  if (polygon.size() == 1) region += LineRegion(polygon[0], polygon[0], pen, box);
  return region;
}

// The port's drawable pixels in local coordinates, as one rectangle.
QRect LocalClipBox(const TPort& port) {
  const auto& s = port.Impl().state;
  return PortDeviceClip(port).boundingRect().translated(s.origin.h, s.origin.v);
}

}  // namespace

Rect TPort::Bounds() const {
  const auto& s = mImpl->state;
  return MakeRect(s.origin.h, s.origin.v, s.origin.h + mImpl->image->width(),
                  s.origin.v + mImpl->image->height());
}

void TPort::SetOrigin(std::int32_t h, std::int32_t v) {
  // The clip keeps its local coordinates, so it moves over the pixels with the origin.
  mImpl->state.origin = {h, v};
}
Point TPort::Origin() const { return mImpl->state.origin; }
int TPort::Depth() const { return mImpl->image->format() == QImage::Format_Indexed8 ? 8 : 32; }

void TPort::PenSize(std::int32_t width, std::int32_t height) { mImpl->state.penSize = {width, height}; }
Point TPort::GetPenSize() const { return mImpl->state.penSize; }
void TPort::PenPattern(const TPattern& pattern) { mImpl->state.penPattern = pattern; }
void TPort::PenMode(TransferMode mode) { mImpl->state.penMode = mode; }
TransferMode TPort::GetPenMode() const { return mImpl->state.penMode; }
void TPort::PenNormal() {
  auto& s = mImpl->state;
  s.penSize = {1, 1};
  s.penPattern = kBlackPattern;
  s.penMode = TransferMode::Copy;
}
void TPort::MoveTo(std::int32_t h, std::int32_t v) { mImpl->state.penLocation = {h, v}; }
void TPort::Move(std::int32_t dh, std::int32_t dv) {
  mImpl->state.penLocation.h += dh;
  mImpl->state.penLocation.v += dv;
}
void TPort::LineTo(std::int32_t h, std::int32_t v) {
  auto& s = mImpl->state;
  const TVectorShape line{TVectorShape::Kind::kLine, s.penLocation, {h, v}, {}, s.penSize};
  ApplyPattern(*this, LineRegion(s.penLocation, {h, v}, s.penSize, LocalClipBox(*this)), s.penMode, s.penPattern,
               &line);
  s.penLocation = {h, v};
}
Point TPort::PenLocation() const { return mImpl->state.penLocation; }

std::optional<std::pair<Point, Point>> LineWalkEnds(Point from, Point to, Point pen, const Rect& box) {
  if (pen.h <= 0 || pen.v <= 0 || box.IsEmpty()) return std::nullopt;
  return WalkEnds(from, to, ReachOf(pen, ToQRect(box)));
}

void TPort::ForeColor(RGBColor color) { mImpl->state.fore = color; }
void TPort::BackColor(RGBColor color) { mImpl->state.back = color; }
RGBColor TPort::GetForeColor() const { return mImpl->state.fore; }
RGBColor TPort::GetBackColor() const { return mImpl->state.back; }

void TPort::FrameRect(const Rect& rect) {
  const auto& s = mImpl->state;
  const TVectorShape frame{TVectorShape::Kind::kFrameRect, {}, {}, rect, s.penSize};
  ApplyPattern(*this, FrameOf(RectRegion(rect), s.penSize), s.penMode, s.penPattern, &frame);
}
void TPort::PaintRect(const Rect& rect) {
  ApplyPattern(*this, RectRegion(rect), mImpl->state.penMode, mImpl->state.penPattern);
}
void TPort::EraseRect(const Rect& rect) {
  ApplyPattern(*this, RectRegion(rect), TransferMode::Copy, kWhitePattern);
}
void TPort::InvertRect(const Rect& rect) {
  ApplyPattern(*this, RectRegion(rect), TransferMode::Xor, kBlackPattern);
}
void TPort::FillRect(const Rect& rect, const TPattern& pattern) {
  ApplyPattern(*this, RectRegion(rect), TransferMode::Copy, pattern);
}
void TPort::FrameOval(const Rect& rect) {
  const auto& s = mImpl->state;
  const Rect inner = MakeRect(rect.left + s.penSize.h, rect.top + s.penSize.v,
                              rect.right - s.penSize.h, rect.bottom - s.penSize.v);
  const TVectorShape frame{TVectorShape::Kind::kFrameOval, {}, {}, rect, s.penSize};
  ApplyPattern(*this, OvalRegion(rect).subtracted(OvalRegion(inner)), s.penMode, s.penPattern, &frame);
}
void TPort::PaintOval(const Rect& rect) {
  const TVectorShape oval{TVectorShape::Kind::kPaintOval, {}, {}, rect, {}};
  ApplyPattern(*this, OvalRegion(rect), mImpl->state.penMode, mImpl->state.penPattern, &oval);
}
void TPort::EraseOval(const Rect& rect) {
  const TVectorShape oval{TVectorShape::Kind::kPaintOval, {}, {}, rect, {}};
  ApplyPattern(*this, OvalRegion(rect), TransferMode::Copy, kWhitePattern, &oval);
}
void TPort::InvertOval(const Rect& rect) {
  ApplyPattern(*this, OvalRegion(rect), TransferMode::Xor, kBlackPattern);
}
void TPort::FramePoly(const std::vector<Point>& polygon) {
  const auto& s = mImpl->state;
  ApplyPattern(*this, PolyFrameRegion(polygon, s.penSize, LocalClipBox(*this)), s.penMode, s.penPattern);
}
void TPort::PaintPoly(const std::vector<Point>& polygon) {
  PaintRegion(TRegion::FromPolygon(polygon));
}
void TPort::ErasePoly(const std::vector<Point>& polygon) {
  EraseRegion(TRegion::FromPolygon(polygon));
}
void TPort::InvertPoly(const std::vector<Point>& polygon) {
  InvertRegion(TRegion::FromPolygon(polygon));
}
void TPort::FrameRegion(const TRegion& region) {
  const auto& s = mImpl->state;
  ApplyPattern(*this, FrameOf(region.Impl().region, s.penSize), s.penMode, s.penPattern);
}
void TPort::PaintRegion(const TRegion& region) {
  ApplyPattern(*this, region.Impl().region, mImpl->state.penMode, mImpl->state.penPattern);
}
void TPort::EraseRegion(const TRegion& region) {
  ApplyPattern(*this, region.Impl().region, TransferMode::Copy, kWhitePattern);
}
void TPort::InvertRegion(const TRegion& region) {
  ApplyPattern(*this, region.Impl().region, TransferMode::Xor, kBlackPattern);
}

void TPort::SetClip(const TRegion& clip) {
  mImpl->state.clipWideOpen = false;
  mImpl->state.clip = clip.Impl().region;
}
void TPort::ClipRect(const Rect& rect) { SetClip(TRegion::FromRect(rect)); }
void TPort::ClipWideOpen() {
  mImpl->state.clipWideOpen = true;
  mImpl->state.clip = QRegion();
}
TRegion TPort::GetClip() const {
  if (!mImpl->state.clipWideOpen) {
    TRegion clip;
    clip.Impl().region = mImpl->state.clip;
    return clip;
  }
  return TRegion::FromRect(MakeRect(-kWideOpen, -kWideOpen, kWideOpen, kWideOpen));
}

void TPort::TextFont(const std::string& family) { mImpl->state.fontFamily = family; }
void TPort::TextSize(int pixels) { mImpl->state.textSize = pixels; }
void TPort::TextFace(std::uint8_t styleBits) { mImpl->state.textFace = styleBits; }
void TPort::TextMode(TransferMode mode) { mImpl->state.textMode = mode; }
std::string TPort::GetTextFont() const { return mImpl->state.fontFamily; }
int TPort::GetTextSize() const { return mImpl->state.textSize; }
std::uint8_t TPort::GetTextFace() const { return mImpl->state.textFace; }

int TPort::StringWidth(std::string_view text) const {
  const auto& s = mImpl->state;
  const QFontMetrics metrics(FontFor(s.fontFamily, s.textSize, s.textFace));
  int width = metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // Outline and shadow glyphs are a pixel wider, as their outline is drawn around them.
  if (s.textFace & (kOutlineText | kShadowText)) width += 1 + ((s.textFace & kShadowText) ? 1 : 0);
  return width;
}

TFontInfo TPort::GetFontInfo() const {
  const auto& s = mImpl->state;
  const QFontMetrics metrics(FontFor(s.fontFamily, s.textSize, s.textFace));
  return TFontInfo{metrics.ascent(), metrics.descent(), metrics.maxWidth(), metrics.leading()};
}

void TPort::DrawString(std::string_view utf8) {
  auto& s = mImpl->state;
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const QFont font = FontFor(s.fontFamily, s.textSize, s.textFace);
  const QFontMetrics metrics(font);
  const int width = StringWidth(utf8);
  if (text.isEmpty()) return;
  const int pad = 2 + s.textSize / 3;  // room for italic overhang and negative bearings
  QImage mask(width + 2 * pad, metrics.ascent() + metrics.descent() + 2 * pad,
              QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter painter(&mask);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(pad, pad + metrics.ascent()), text);
  }
  const QPoint topLeft(s.penLocation.h - pad, s.penLocation.v - metrics.ascent() - pad);
  // A recorded picture keeps the string as text where it can (not for outlined or shadowed
  // glyphs); the glyphs' pixels then reach the port alone.
  std::shared_ptr<TPictureRecorder> recorder;
  if (mImpl->recorder && !(s.textFace & (kOutlineText | kShadowText)) &&
      RecordText(*this, s.penLocation, metrics.ascent() + metrics.descent(), width, text, font, s.textMode, s.fore,
                 s.back))
    recorder = std::move(mImpl->recorder);
  QRegion glyphs = RegionOfMask(mask, topLeft);
  if (s.textFace & (kOutlineText | kShadowText)) {
    QRegion grown = glyphs.translated(1, 0) + glyphs.translated(-1, 0) + glyphs.translated(0, 1) +
                    glyphs.translated(0, -1) + glyphs;
    if (s.textFace & kShadowText) grown += grown.translated(1, 1);
    glyphs = grown.subtracted(glyphs);
  }
  const TransferMode base = PlainTransfer(s.textMode);
  if (base == TransferMode::Copy) {
    // Copy mode paints the text's box in the back colour first, then the glyphs.
    const QRegion box(QRect(s.penLocation.h, s.penLocation.v - metrics.ascent(), width,
                            metrics.ascent() + metrics.descent()));
    ApplyPattern(*this, box.subtracted(glyphs), TransferMode::Copy, kWhitePattern);
    ApplyPattern(*this, glyphs, TransferMode::Copy, kBlackPattern);
  } else {
    ApplyPattern(*this, glyphs, s.textMode, kBlackPattern);
  }
  if (recorder) mImpl->recorder = std::move(recorder);
  s.penLocation.h += width;
}

RGBColor TPort::GetPixel(Point pixel) const {
  const auto& s = mImpl->state;
  const QPoint device(pixel.h - s.origin.h, pixel.v - s.origin.v);
  if (!mImpl->image->rect().contains(device)) return kWhite;
  return FromQRgb(mImpl->image->pixel(device));
}

void TPort::SetPixel(Point pixel, RGBColor color) {
  const auto& s = mImpl->state;
  const QPoint device(pixel.h - s.origin.h, pixel.v - s.origin.v);
  if (!PortDeviceClip(*this).contains(device)) return;
  if (mImpl->recorder)
    RecordPatternFill(*this, QRegion(QRect(pixel.h, pixel.v, 1, 1)), TransferMode::Copy, kBlackPattern,
                      color, color);
  if (mImpl->image->format() == QImage::Format_Indexed8)
    mImpl->image->setPixel(device, static_cast<uint>(NearestIndex(*mImpl, ToQRgb(color))));
  else
    mImpl->image->setPixel(device, ToQRgb(color));
  NotifyPortChanged(*this, QRect(device, QSize(1, 1)));
}

std::uint8_t* TPort::BaseAddress() { return mImpl->image->bits(); }
const std::uint8_t* TPort::BaseAddress() const { return mImpl->image->constBits(); }
int TPort::RowBytes() const { return static_cast<int>(mImpl->image->bytesPerLine()); }
void TPort::Flush() { NotifyPortChanged(*this, mImpl->image->rect()); }

std::shared_ptr<const TPort::TState> TPort::SaveState() const {
  return std::make_shared<const TState>(mImpl->state);
}
void TPort::RestoreState(const TState& state) { mImpl->state = state; }

TPort* CurrentPort() { return gCurrentPort; }
void SetCurrentPort(TPort* port) { gCurrentPort = port; }

}  // namespace platform
