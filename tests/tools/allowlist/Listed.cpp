/*
 * Defines functions with empty bodies and a main that calls some of them, returning 0 when
 * MadeFromLambdaType gives 2.
 */
#include "Listed.h"
#include "LooksCalled.h"
#include "Spare.h"
#include "Utility.h"

void TKit::First() {}
void TKit::Second() {}
TMade::TMade() = default;
void TMade::Run() {}
void TMade::Idle() {}
void Used() {}
void Forgotten() {}
void TSpare::Spare() {}
void TSpare::Extra() {}
void Helper() {}
void Planted() {}

int main() {
  Used();
  TMade made;
  made.Run();
  RunsOperandBytes();
  return MadeFromLambdaType() == 2 ? 0 : 1;
}
