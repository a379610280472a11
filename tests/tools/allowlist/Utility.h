// A header of functions outside any class: its line would let any function added later in, so
// the check refuses it; the function listed by name stays.
#pragma once

void Helper();
void Planted();
