#include "Listed.h"
#include "Spare.h"

void TKit::First() {}
void TKit::Second() {}
void Used() {}
void Forgotten() {}
void Spare() {}
void Extra() {}

int main() {
  Used();
  return 0;
}
