/*
 * Defines the one program-wide record, starting at the header's default values.
 */
#include "propagation/TPropagateWaveRecord.h"

TPropagateWaveRecord gPropagateWaveRecord;
