#include "reconstruction/TIERecord.h"

TIERecord gTIERecord;
