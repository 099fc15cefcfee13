// Writes two of Tallowmere's trace lines through its trace function and ends; the test around it
// (trace_destination.py) reads where they went.
#include "tallowmere/Trace.h"

int main() {
  Trace("Timer Event: %lld, %lld", 1003LL, 1000LL);
  Trace("Exe status: %d", -1);
  return 0;
}
