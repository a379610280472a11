#pragma once
// What a reader of an image file gives: one image, or a stack of images (whose first image the
// caller shows), and the further single images a file may hold besides, each shown on its own.
// All empty when the file was refused (the reader's TReadOrRefusal then says why).

#include "image/TImage.h"
#include "image/TImageStack.h"

#include <memory>
#include <vector>

struct TImageFileContents {
  std::unique_ptr<TImage> image;       // a single image; empty when there is a stack
  std::unique_ptr<TImageStack> stack;  // the images of a file of several
  std::vector<std::unique_ptr<TImage>> others;  // single images before the one above, in file order
  bool Empty() const { return !image && !stack; }
};
