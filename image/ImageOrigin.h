#pragma once
// Whole-pixel moves of an image's origin with wrap-around: the rotational averages centre a
// transform with it, and crystallographic image processing moves a motif's origin.

class TImage;

// Pixel (x, y) moves to ((x + dx) mod W, (y + dy) mod H); complex pixels move whole. The cached
// statistics are kept (the values are the same).
void ShiftImageOrigin(TImage& image, long dx, long dy);
