// An object for the reach walk's own test (ctest ReachedSymbolsPastSwitchTables): a switch dense
// enough to become a table of jumps in read-only data, and after it, in the same section, a
// function that main calls and whose call comes late in its code. Each entry of such a table
// holds its case's place relative to the table, so it must not be read as a place in the code:
// read so, the entries cut the function after the switch into pieces that nothing reaches, and
// Callee would seem uncalled. Table itself is called by nobody.

// clang-format off
#define QRVS_CASE(n) \
  case n:            \
    return (n) * 7 + 3;
#define QRVS_CASES8(n) \
  QRVS_CASE((n)) QRVS_CASE((n) + 1) QRVS_CASE((n) + 2) QRVS_CASE((n) + 3) QRVS_CASE((n) + 4) QRVS_CASE((n) + 5) QRVS_CASE((n) + 6) QRVS_CASE((n) + 7)
#define QRVS_STORES8(n) \
  gSink = (n);        \
  gSink = (n) + 1;    \
  gSink = (n) + 2;    \
  gSink = (n) + 3;    \
  gSink = (n) + 4;    \
  gSink = (n) + 5;    \
  gSink = (n) + 6;    \
  gSink = (n) + 7;

extern "C" {

volatile int gSink;

int Table(int k) {
  switch (k) {
    QRVS_CASES8(0) QRVS_CASES8(8) QRVS_CASES8(16) QRVS_CASES8(24)
    QRVS_CASES8(32) QRVS_CASES8(40) QRVS_CASES8(48) QRVS_CASES8(56)
  }
  return -1;
}

void Callee();

void Caller() {
  QRVS_STORES8(0) QRVS_STORES8(8) QRVS_STORES8(16) QRVS_STORES8(24) QRVS_STORES8(32)
  Callee();
}

void Callee() { gSink = -1; }

// clang-format on

int main() {
  Caller();
  return 0;
}
}
