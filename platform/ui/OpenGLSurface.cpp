/*
 * Create builds the surface, context and framebuffer once, and Render then makes that context
 * current, runs the caller's drawing and stores the result as a QImage. Pixel and CopyTo read only
 * that stored image, so they need no current context and show nothing new until the next
 * successful Render. The context is made current just for the span of a call, so drawing code must
 * run inside Render.
 */
#include "platform/ui/OpenGLSurface.h"

#include "platform/ui/PlatformInternal.h"
#include "platform/ui/Port.h"

#include <QPainter>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

namespace platform {

// Members are destroyed in reverse order, so the context goes before the surface it was made
// current on; keep the surface declared first.
struct TOpenGLSurface::TImpl {
  QOffscreenSurface surface;
  QOpenGLContext context;
  std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
  QImage picture;
  int width = 0, height = 0;
};

TOpenGLSurface::TOpenGLSurface() : mImpl(std::make_unique<TImpl>()) {}

TOpenGLSurface::~TOpenGLSurface() {
  // The framebuffer belongs to the context: release it while the context is current.
  if (mImpl->framebuffer && mImpl->context.makeCurrent(&mImpl->surface)) {
    mImpl->framebuffer.reset();
    mImpl->context.doneCurrent();
  }
}

std::unique_ptr<TOpenGLSurface> TOpenGLSurface::Create(int width, int height, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return std::unique_ptr<TOpenGLSurface>();
  };
  if (width < 1 || height < 1 || width > 8192 || height > 8192)
    return fail("The OpenGL picture must measure 1 to 8192 pixels each way");
  std::unique_ptr<TOpenGLSurface> s(new TOpenGLSurface());
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  s->mImpl->surface.setFormat(format);
  s->mImpl->surface.create();
  if (!s->mImpl->surface.isValid()) return fail("No offscreen OpenGL surface on this platform");
  s->mImpl->context.setFormat(format);
  if (!s->mImpl->context.create()) return fail("No OpenGL context on this platform");
  if (!s->mImpl->context.makeCurrent(&s->mImpl->surface))
    return fail("The OpenGL context cannot be made current");
  if (s->mImpl->context.isOpenGLES()) {
    s->mImpl->context.doneCurrent();
    return fail("Only OpenGL ES is offered; the views need desktop OpenGL");
  }
  QOpenGLFramebufferObjectFormat fboFormat;
  fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  s->mImpl->framebuffer = std::make_unique<QOpenGLFramebufferObject>(width, height, fboFormat);
  const bool valid = s->mImpl->framebuffer->isValid();
  s->mImpl->context.doneCurrent();
  // Tested after doneCurrent so that success and failure alike leave no context current; on
  // failure the destructor makes it current again to release the framebuffer.
  if (!valid) return fail("No OpenGL framebuffer of that size");
  s->mImpl->width = width;
  s->mImpl->height = height;
  return s;
}

int TOpenGLSurface::Width() const { return mImpl->width; }
int TOpenGLSurface::Height() const { return mImpl->height; }

bool TOpenGLSurface::Render(const std::function<void()>& draw) {
  if (!mImpl->context.makeCurrent(&mImpl->surface)) return false;
  mImpl->framebuffer->bind();
  QOpenGLFunctions* gl = mImpl->context.functions();
  gl->glViewport(0, 0, mImpl->width, mImpl->height);
  // The context lives on between calls, so state that draw changes carries over to the next
  // Render; only the binding and viewport are set afresh.
  if (draw) draw();
  gl->glFinish();
  // OpenGL's rows start at the bottom; the true argument flips them so that row 0 is the top.
  // RGB32 drops alpha, which makes CopyTo paint opaquely.
  mImpl->picture = mImpl->framebuffer->toImage(true).convertToFormat(QImage::Format_RGB32);
  mImpl->framebuffer->release();
  mImpl->context.doneCurrent();
  return true;
}

RGBColor TOpenGLSurface::Pixel(Point p) const {
  if (p.h < 0 || p.v < 0 || p.h >= mImpl->picture.width() || p.v >= mImpl->picture.height())
    return RGBColor{0, 0, 0};
  const QRgb c = mImpl->picture.pixel(p.h, p.v);
  // Multiplying by 257 spreads 8 bits over 16 exactly: 255 becomes 65535 and 128 becomes 32896.
  return RGBColor{static_cast<std::uint16_t>(qRed(c) * 257), static_cast<std::uint16_t>(qGreen(c) * 257),
                  static_cast<std::uint16_t>(qBlue(c) * 257)};
}

void TOpenGLSurface::CopyTo(TPort& port, Point at) const {
  if (mImpl->picture.isNull()) return;
  const Point origin = port.Origin();
  // Port coordinates become image pixels by subtracting the origin: h 30 with origin h 10 lands in
  // column 20.
  const QPoint device(at.h - origin.h, at.v - origin.v);
  QImage& target = PortImage(port);
  {
    // The inner block ends the painter before the port's change is announced.
    QPainter painter(&target);
    painter.setClipRegion(PortDeviceClip(port));
    painter.drawImage(device, mImpl->picture);
  }
  NotifyPortChanged(port, QRect(device, mImpl->picture.size()));
}

}  // namespace platform
