#pragma once
// The image window's commands on two images: ask for the images in their dialog, compute, and
// show the result in a new window. The window the command was given in is preselected.

class TImageWindow;
class TWindowList;

// Cross-correlation of the two chosen images (normalised, zero shift at the centre).
void CrossCorrelateImages(const TWindowList* windows, TImageWindow* given);
// Convolution, or regularised deconvolution, of an image with a point-spread image.
void ConvolveImages(const TWindowList* windows, TImageWindow* given, bool deconvolve);
