#include "simulation/CBEDRecord.h"

// The user's last CBED settings, kept from one calculation to the next for the whole run.
CBEDRecord gCBEDRecord;
