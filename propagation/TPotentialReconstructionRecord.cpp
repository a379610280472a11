/*
 * Defines the program-wide parameter record and its destructor, where the owned image type is
 * complete.
 */
#include "propagation/TPotentialReconstructionRecord.h"

#include "image/TImage.h"

TPotentialReconstructionRecord::TPotentialReconstructionRecord() = default;
TPotentialReconstructionRecord::~TPotentialReconstructionRecord() = default;

TPotentialReconstructionRecord gPotentialReconstructionRecord;
