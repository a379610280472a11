#pragma once
// One peak of a two-dimensional image: its position [image pixels; on a graph, the curve's
// abscissa in samples], its value, its lattice indices and what its producer stored beside them.

#include <cstdint>

struct TPeak {
  TPeak() = default;
  TPeak(float px, float py, float v, long pn = 0, long pm = 0, std::int32_t pstatus = 0)
      : x(px), y(py), value(v), n(pn), m(pm), status(pstatus) {}
  // A copy is never highlighted: the highlight belongs to the list the peak lies in.
  TPeak(const TPeak& o)
      : x(o.x), y(o.y), value(o.value), n(o.n), m(o.m), level(o.level), weight(o.weight), status(o.status) {}
  TPeak& operator=(const TPeak& o) {
    x = o.x;
    y = o.y;
    value = o.value;
    n = o.n;
    m = o.m;
    level = o.level;
    weight = o.weight;
    status = o.status;
    highlighted = 0;
    return *this;
  }

  float x = 0, y = 0;
  float value = 0;
  long n = 0, m = 0;    // lattice indices along the lattice's first and second vector
  float level = 0;      // background level or fitted level, as the producer sets it
  float weight = 1.0f;  // weight, or a goodness of fit (chi-square per pixel)
  std::uint8_t highlighted = 0;
  // 0 found, 1 included by the user, 2 excluded: excluded peaks are left out of every array
  // made from their list.
  std::int32_t status = 0;
};
