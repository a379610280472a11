#pragma once
// The module's eight integer analysis parameters, at their defaults.

struct NVParam {
  int minPeakLevel = 5;        // a clustered maximum stays a candidate only above this grey value
  int extremumRadius = 5;      // half-width [px] of the extremum line windows; border of parabola nodes
  int clusterPoints = 150;     // spiral points searched when maxima are merged
  int fitPoints = 100;         // least number of spiral samples of a peak fit
  int fitTolerance = 3;        // largest move [px] of a fitted centre from its start pixel, in x and y
  int gridSnap = 25;           // spiral points searched for a peak around a predicted node
  int medianMinCount = 5;      // a line needs more values than this for a strain median
  int parabolaMinPoints = 10;  // least points of a parabola line; index offset of the rebuilt grid
};
