#pragma once
// What a reader of an image file gives: one image, or a stack of images (whose first image the
// caller shows). Both empty when the file was refused (the reader has said why).

#include "image/TImage.h"
#include "image/TImageStack.h"

#include <memory>

struct TImageFileContents {
  std::unique_ptr<TImage> image;       // a single image; empty when there is a stack
  std::unique_ptr<TImageStack> stack;  // the images of a file of several
  bool Empty() const { return !image && !stack; }
};
