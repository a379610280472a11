#pragma once
// An image of the ordinary multislice pipeline as a refinement draws it.

#include <memory>

class TImage;
class TSimulation;

// Image n of the calculated series (thickness-major), mirrored top to bottom, cell angle 90°;
// null when the calculation fails.
std::unique_ptr<TImage> PipelineImage(TSimulation& simulation, int n);
