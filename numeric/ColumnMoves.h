#pragma once
// Moving the columns of a plane of complex elements into rows and back, for transforms that run
// plans of rows over a plane's columns (a large plane's second pass, a volume's lines along z).

namespace numeric {

// Columns c0 … c0 + n − 1 of a plane of complex rows of `width` elements, `height` rows, gathered
// into n rows of `height` elements in `rows` (gather), or put back from there. The values are
// moved, not computed: the bits are those of the plane.
void MoveColumns(float* plane, long width, long height, long c0, long n, float* rows, bool gather);

}  // namespace numeric
