#include "LooksCalled.h"

void BehindOperandBytes() {}

// OperandBytes loads the constant e8 f3 ff ff ff 00 00 00, whose first five bytes, read from
// inside the instruction, would be a call of the local function just before it, which calls
// BehindOperandBytes.
extern "C" void OperandBytes();
asm("  .text\n"
    "  .type LocalBehindOperand, @function\n"
    "LocalBehindOperand:\n"
    "  call _Z18BehindOperandBytesv\n"
    "  ret\n"
    "  .size LocalBehindOperand, .-LocalBehindOperand\n"
    "  .globl OperandBytes\n"
    "  .type OperandBytes, @function\n"
    "OperandBytes:\n"
    "  movabsq $0x000000fffffff3e8, %rax\n"
    "  ret\n"
    "  .size OperandBytes, .-OperandBytes\n");

void RunsOperandBytes() { OperandBytes(); }

namespace {
template <typename T>
T Made() {
  return T{};
}
}  // namespace

int MadeFromLambdaType() { return Made<decltype(LambdaMaker())>()(); }
