// Two functions that only look called, for the uncalled-function check's own test: the walk must
// report both.
#pragma once

// Called only by a local function that nothing calls, though bytes inside another instruction of
// its object read as a call of it.
void BehindOperandBytes();
// Never called, though a reached function's return type names a lambda of its own.
inline auto LambdaMaker() {
  return [] { return 2; };
}

// Called by main: the one runs the instruction whose operand holds those bytes, the other makes
// the lambda's type without calling LambdaMaker.
void RunsOperandBytes();
int MadeFromLambdaType();
