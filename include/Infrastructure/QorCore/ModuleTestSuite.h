// ModuleTestSuite.h - the library's entry to its own self-tests, "QorCore Tests".
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

#include <boost/shared_ptr.hpp>

// A C++ return type under C linkage is what the plain export asks for; clang warns of it.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {
// A new suite "QorCore Tests" holding, in this order, one new object of each of the sixteen suites
// "Smart Pointer Tests", "BadPixel Tests", "PerformanceTimer Tests", "StringTools Tests", "PathName
// Tests", "GraphAlgo Tests", "container_ptr Tests", "Notification Tests", "Encryption Tests", "I/O
// Tests" (its nine tests, then "XML Tests" with two), "UnitDescriptor Tests", "UnitDictionary
// Tests", "UnitizedValue Tests", "Error Handling Tests", "Callback template & macro Tests" and
// "Qor::Core::Time Tests": 82 tests. The exported suites of threads, readers-writer mutexes and the
// atom dictionary are not among them; a client constructs and runs those itself.
//
// Every call builds a tree of its own that the caller owns and may run, enable, disable or discard;
// nothing is shared between calls, so any thread may call it. Nothing is caught: an error thrown
// while a suite is built leaves the call, and what was built so far is released.
QORCORE_API boost::shared_ptr<Qor::Core::TestSuite> GetModuleTestSuite();
}

#ifdef __clang__
#pragma clang diagnostic pop
#endif
