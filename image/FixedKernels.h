/*
 * Gives each fixed kernel a type of its own that adds nothing to TKernel but a default
 * constructor. The type therefore only selects a size and a set of weights, and once built the
 * object works entirely through its base class.
 */
#pragma once
// The fixed kernels offered for convolution: smoothing (low-pass) and sharpening (high-pass)
// kernels in three strengths and a Laplacian, each 3 × 1, 5 × 1, 3 × 3 and 5 × 5 (columns × rows:
// the × 1 kernels act along x only). Every one is symmetric under left-right and top-bottom
// mirroring.

#include "image/TKernel.h"

// In the low-pass families, light leaves the centre its largest share of the sum and heavy weights
// all elements equally.
class TLowPassKernel3X1Light : public TKernel {
public:
  TLowPassKernel3X1Light();
};

class TLowPassKernel3X1Medium : public TKernel {
public:
  TLowPassKernel3X1Medium();
};

class TLowPassKernel3X1Heavy : public TKernel {
public:
  TLowPassKernel3X1Heavy();
};

class TLowPassKernel5X1Light : public TKernel {
public:
  TLowPassKernel5X1Light();
};

class TLowPassKernel5X1Medium : public TKernel {
public:
  TLowPassKernel5X1Medium();
};

class TLowPassKernel5X1Heavy : public TKernel {
public:
  TLowPassKernel5X1Heavy();
};

// The × 1 high-pass kernels do not sum to 1, unlike the 3 × 3 and 5 × 5 ones, so the two groups
// need different scaling to keep brightness.
class THighPassKernel3X1Light : public TKernel {
public:
  THighPassKernel3X1Light();
};

class THighPassKernel3X1Medium : public TKernel {
public:
  THighPassKernel3X1Medium();
};

class THighPassKernel3X1Heavy : public TKernel {
public:
  THighPassKernel3X1Heavy();
};

class THighPassKernel5X1Light : public TKernel {
public:
  THighPassKernel5X1Light();
};

class THighPassKernel5X1Medium : public TKernel {
public:
  THighPassKernel5X1Medium();
};

class THighPassKernel5X1Heavy : public TKernel {
public:
  THighPassKernel5X1Heavy();
};

// The Laplacians sum to 0: they respond to changes and drop the image's mean level.
class TLaplacianKernel3X1 : public TKernel {
public:
  TLaplacianKernel3X1();
};

class TLaplacianKernel5X1 : public TKernel {
public:
  TLaplacianKernel5X1();
};

class TLowPassKernel3X3Light : public TKernel {
public:
  TLowPassKernel3X3Light();
};

class TLowPassKernel3X3Medium : public TKernel {
public:
  TLowPassKernel3X3Medium();
};

class TLowPassKernel3X3Heavy : public TKernel {
public:
  TLowPassKernel3X3Heavy();
};

// Light is the only 3 × 3 high-pass kernel with positive corners.
class THighPassKernel3X3Light : public TKernel {
public:
  THighPassKernel3X3Light();
};

class THighPassKernel3X3Medium : public TKernel {
public:
  THighPassKernel3X3Medium();
};

class THighPassKernel3X3Heavy : public TKernel {
public:
  THighPassKernel3X3Heavy();
};

class TLaplacianKernel3X3 : public TKernel {
public:
  TLaplacianKernel3X3();
};

class TLowPassKernel5X5Light : public TKernel {
public:
  TLowPassKernel5X5Light();
};

class TLowPassKernel5X5Medium : public TKernel {
public:
  TLowPassKernel5X5Medium();
};

class TLowPassKernel5X5Heavy : public TKernel {
public:
  TLowPassKernel5X5Heavy();
};

// The 5 × 5 high-pass kernels mix signs outside the centre as well.
class THighPassKernel5X5Light : public TKernel {
public:
  THighPassKernel5X5Light();
};

class THighPassKernel5X5Medium : public TKernel {
public:
  THighPassKernel5X5Medium();
};

class THighPassKernel5X5Heavy : public TKernel {
public:
  THighPassKernel5X5Heavy();
};

// Adding 1 to its centre gives the heavy 5 × 5 high-pass kernel, so that one equals the image plus
// this Laplacian.
class TLaplacianKernel5X5 : public TKernel {
public:
  TLaplacianKernel5X5();
};
