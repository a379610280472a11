#pragma once
// What a drawable object needs of the window it lies in. The model classes (images, volumes,
// stacks) hold their window through this interface only, so they build and test without any
// window code; the window classes implement it.
//
// Lifetime: a window that shows an object usually owns it and deletes it when it closes. An
// object that is destroyed while a window still refers to it calls ObjectDestroyed first, so the
// window never keeps a dangling pointer. A window deleting its own object may receive that call
// from inside its own close; it only has to drop the pointer.

#include "platform/Geometry.h"

#include <string_view>

class TObject;

class TObjectWindow {
public:
  virtual ~TObjectWindow() = default;

  // The bounds of the window's drawing port in window coordinates: the rectangle a new object
  // placed on the window takes.
  virtual platform::Rect PortBounds() const = 0;
  // The object was renamed. Image, graph and table windows retitle themselves
  // "<window tag> : <name>"; other windows ignore it.
  virtual void ObjectRenamed(TObject& object, std::string_view name) = 0;
  // The window forgets the object (it must not delete it) and then closes and deletes itself.
  virtual void DetachAndClose(TObject& object) = 0;
  // The object is being destroyed: the window drops every reference to it.
  virtual void ObjectDestroyed(TObject& object) = 0;
};
