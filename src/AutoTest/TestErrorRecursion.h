// TestErrorRecursion.h - the self-test of the guard that halts chains of nested raises.
#pragma once

#include "Infrastructure/QorCore/Export.h"

// Raises an error whose raising raises a successor, which raises its own, and so on; returns
// normally when the guard has halted the chain at exactly the library's limit of nested raises and
// the calling thread's raise depth is 0 before and after. A failed check raises Test::Failure.
// Each run writes the guard's report of the halted chain to standard error, once.
QORCORE_INTERNAL void TestErrorRecursion();
