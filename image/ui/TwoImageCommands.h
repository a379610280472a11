#pragma once
// The image window's command on two images: asks for the images in their dialog, computes, and
// shows the result in a new window. The window the command was given in is preselected.

class TImageWindow;
class TWindowList;

// Cross-correlation of the two chosen images (normalised, zero shift at the centre).
void CrossCorrelateImages(const TWindowList* windows, TImageWindow* given);
