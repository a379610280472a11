/*
 * Keeps the process-wide hook set in a function-local static, created on first use and replaced
 * whole on installation.
 */
#include "reconstruction/ReconstructionHooks.h"

#include <utility>

namespace {

TReconstructionHooks& Host() {
  static TReconstructionHooks host;
  return host;
}

}  // namespace

TReconstructionHooks InstallReconstructionHooks(TReconstructionHooks host) { return std::exchange(Host(), std::move(host)); }

const TReconstructionHooks& ReconstructionHooks() { return Host(); }
