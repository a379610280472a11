// Kept whole by one line of the uncalled-function check's test.
#pragma once

void Spare();
void Extra();
