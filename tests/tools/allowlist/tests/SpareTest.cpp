// What the check's own test names as a test would: one of the two functions the whole line of
// Spare.h covers.
#include "../Spare.h"

void Exercise(TSpare& spare) { spare.Spare(); }
