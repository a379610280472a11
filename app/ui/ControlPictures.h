#pragma once
// The pictures of the results palette's buttons, drawn by the program itself at the size of the
// button: 1101 potential, 1102 exit wave, 1103 diffraction pattern, 1104 image, 1105 Fourier
// transform, 1106 display, 1107 file, 1108 cancel; 1201 … 1208 are the same pictures selected
// (white on black). Each shows a small sign of what it stands for and its word.

#include <memory>

namespace platform {
class TOffscreenWorld;
}

// The picture of the number at width × height pixels; null for a number without a picture.
std::unique_ptr<platform::TOffscreenWorld> MakeControlPicture(short id, int width, int height);
